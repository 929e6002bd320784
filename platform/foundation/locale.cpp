// The user's locale read from the environment (never through setlocale) and the stack of
// overrides that tests and callers put in force.
#include "platform/foundation/locale.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Answers which locale is in force: the override added last, or, with none, a locale built afresh
// from environment variables at each call. An override object pushes its locale on a shared stack
// and takes it off again in its destructor. overrideMutex guards both the stack and the token
// counter, so an override acts on the whole process and not on one thread. Names pass through
// string helpers for the identifier and the metric flag, and through a temporary locale handle for
// the separators.
std::mutex overrideMutex;
std::vector<std::pair<unsigned long long, Locale>> overrideStack;
unsigned long long nextToken = 1;

std::string environmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// "en_US.UTF-8@euro" -> "en_US".
std::string localeIdentifier(const std::string& name) {
    std::string id = name.substr(0, name.find_first_of(".@"));
    return id.empty() ? std::string("C") : id;
}

// The territory of "en_US.UTF-8" is "US"; none for "C", "POSIX" or "en".
std::string territoryOf(const std::string& name) {
    std::string id = localeIdentifier(name);
    std::size_t underscore = id.find('_');
    return underscore == std::string::npos ? std::string() : id.substr(underscore + 1);
}

bool isMetricName(const std::string& name) {
    // A name without a territory, such as "en", gives an empty string here, which equals none of
    // the three and so counts as metric.
    std::string territory = territoryOf(name);
    return !(territory == "US" || territory == "LR" || territory == "MM");
}

// The separators of a named locale, read through a locale object of our own.
void readSeparators(const std::string& name, Locale& locale) {
    if (name.empty() || name == "C" || name == "POSIX") {
        return;
    }
    locale_t handle = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
    if (handle == static_cast<locale_t>(0)) {
        return;
    }
    // Both texts belong to the handle, so they must be copied into the locale before freelocale.
    const char* radix = nl_langinfo_l(RADIXCHAR, handle);
    const char* grouping = nl_langinfo_l(THOUSEP, handle);
    if (radix && *radix) {
        locale.decimalSeparator = radix;
    }
    if (grouping && *grouping) {
        locale.groupingSeparator = grouping;
    }
    freelocale(handle);
}

// The first non-empty of LC_ALL, the category variable and LANG.
std::string effectiveName(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        std::string value = environmentValue(variable);
        if (!value.empty()) {
            return value;
        }
    }
    return std::string();
}

} // namespace

Locale Locale::fromName(const std::string& name) {
    Locale locale;
    locale.identifier = name.empty() ? std::string("C") : localeIdentifier(name);
    locale.usesMetricSystem = isMetricName(name);
    readSeparators(name, locale);
    return locale;
}

Locale Locale::current() {
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (!overrideStack.empty()) {
            return overrideStack.back().second;
        }
    }
    std::string measurementName = effectiveName("LC_MEASUREMENT");
    std::string numericName = effectiveName("LC_NUMERIC");
    // Only the separators of this locale stay; the other two fields are replaced below, because
    // each category may name another locale. With just LC_NUMERIC=de_DE and LC_MEASUREMENT=en_US
    // set, the identifier is "C" and the metric flag false.
    Locale locale = fromName(numericName);
    std::string messagesName = effectiveName("LC_MESSAGES");
    locale.identifier = messagesName.empty() ? std::string("C") : localeIdentifier(messagesName);
    locale.usesMetricSystem = isMetricName(measurementName);
    return locale;
}

ScopedLocaleOverride::ScopedLocaleOverride(Locale locale) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    token_ = nextToken++;
    overrideStack.emplace_back(token_, std::move(locale));
}

ScopedLocaleOverride::~ScopedLocaleOverride() {
    std::lock_guard<std::mutex> lock(overrideMutex);
    // Searched by token and not popped, so that overrides destroyed out of order each take away
    // their own entry.
    for (auto it = overrideStack.begin(); it != overrideStack.end(); ++it) {
        if (it->first == token_) {
            overrideStack.erase(it);
            break;
        }
    }
}

} // namespace platform
