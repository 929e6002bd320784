// The user's locale as the settings model and the dialog read it: metric flag and number
// separators, taken from the environment without ever changing the process locale. Tests and
// callers can put another locale in force for a scope with ScopedLocaleOverride.
#pragma once

#include <string>

namespace platform {

// A locale's measurement and number conventions.
struct Locale {
    std::string identifier;       // e.g. "en_US", "de_DE", "C"
    bool usesMetricSystem = true; // false for the territories US, LR and MM
    std::string decimalSeparator = ".";
    std::string groupingSeparator = ",";

    // The innermost override in force, else the user's locale from LC_ALL, LC_MEASUREMENT /
    // LC_NUMERIC and LANG; "C", POSIX or nothing set gives metric with "." and ",".
    static Locale current();
    // The locale of a locale name such as "de_DE.UTF-8"; unknown names keep "." and ",".
    static Locale fromName(const std::string& name);
};

// Puts a locale in force for Locale::current() until destroyed (overrides nest; innermost wins).
class ScopedLocaleOverride {
public:
    explicit ScopedLocaleOverride(Locale locale);
    ~ScopedLocaleOverride();
    ScopedLocaleOverride(const ScopedLocaleOverride&) = delete;
    ScopedLocaleOverride& operator=(const ScopedLocaleOverride&) = delete;

private:
    unsigned long long token_;
};

} // namespace platform
