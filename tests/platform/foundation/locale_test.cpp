// The user's locale from the environment and the scoped overrides, without touching the
// process locale.
#include "platform/foundation/locale.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
public:
    // A null value unsets the variable. Each call saves the state it finds, so one name may be set
    // several times within a test.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied because the pointer from getenv may stop being valid at the next
        // setenv. The flag tells a variable that was unset from one that was set to an empty text.
        saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentGuard() {
        // Newest entry first: when LANG was cleared and then set, its last entry says "unset" and
        // its first holds the original. Going forwards would leave the variable unset.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) {
                setenv(it->name, it->value.c_str(), 1);
            } else {
                unsetenv(it->name);
            }
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive the guard; the tests pass string
        // literals.
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// Clears every variable named here, so that the shell running the tests cannot influence the
// result. The guard passed in restores them.
void clearLocaleVariables(EnvironmentGuard& env) {
    for (const char* v : {"LC_ALL", "LC_MEASUREMENT", "LC_NUMERIC", "LC_MESSAGES", "LANG"}) {
        env.set(v, nullptr);
    }
}

// One environment and the expected flag; a null text means that the variable is unset.
struct MetricCase {
    const char* lcAll;
    const char* lcMeasurement;
    const char* lang;
    bool metric;
};

TEST(Locale, MetricFlagComesFromTheTerritory) {
    // LC_ALL beats LC_MEASUREMENT, which beats LANG: with de_DE, en_US and en_US in that order the
    // answer is metric. Only the territories US, LR and MM give false here, and no territory at
    // all gives true.
    const MetricCase cases[] = {
        {nullptr, nullptr, nullptr, true},
        {nullptr, nullptr, "C", true},
        {nullptr, nullptr, "POSIX", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "en_LR", false},
        {nullptr, nullptr, "my_MM.UTF-8", false},
        {nullptr, nullptr, "en_GB.UTF-8", true},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", false},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", true},
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
        {"en_US", "de_DE.UTF-8", "de_DE", false},
    };
    for (const MetricCase& c : cases) {
        // Made inside the loop, so each case is undone before the next one starts.
        EnvironmentGuard env;
        clearLocaleVariables(env);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MEASUREMENT", c.lcMeasurement);
        env.set("LANG", c.lang);
        EXPECT_EQ(platform::Locale::current().usesMetricSystem, c.metric)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMeasurement ? c.lcMeasurement : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(Locale, PlainEnvironmentGivesPointAndComma) {
    EnvironmentGuard env;
    clearLocaleVariables(env);
    platform::Locale locale = platform::Locale::current();
    EXPECT_EQ(locale.decimalSeparator, ".");
    EXPECT_EQ(locale.groupingSeparator, ",");
    EXPECT_EQ(locale.identifier, "C");
}

TEST(Locale, UnknownLocaleNameKeepsDefaultSeparators) {
    // The name is passed in directly, so no environment guard is needed. The identifier loses its
    // codeset suffix, and the unknown territory YY counts as metric.
    platform::Locale locale = platform::Locale::fromName("xx_YY.NOPE");
    EXPECT_EQ(locale.decimalSeparator, ".");
    EXPECT_EQ(locale.identifier, "xx_YY");
    EXPECT_TRUE(locale.usesMetricSystem);
}

TEST(Locale, ReadingNeverChangesTheProcessLocale) {
    // A null second argument only queries. The answer is copied because a later setlocale call may
    // overwrite the text behind the pointer.
    std::string before = std::setlocale(LC_ALL, nullptr);
    EnvironmentGuard env;
    env.set("LC_ALL", "de_DE.UTF-8");
    (void)platform::Locale::current();
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

TEST(Locale, OverridesNestAndTheInnermostWins) {
    EnvironmentGuard env;
    clearLocaleVariables(env);
    platform::Locale us{"en_US", false, ".", ","};
    platform::Locale de{"de_DE", true, ",", "."};
    {
        // An override lasts until the end of its block, so the inner one ends first and the outer
        // one shows through again.
        platform::ScopedLocaleOverride outer(us);
        EXPECT_FALSE(platform::Locale::current().usesMetricSystem);
        {
            platform::ScopedLocaleOverride inner(de);
            EXPECT_EQ(platform::Locale::current().decimalSeparator, ",");
            EXPECT_EQ(platform::Locale::current().identifier, "de_DE");
        }
        EXPECT_EQ(platform::Locale::current().identifier, "en_US");
    }
    // With both overrides gone, the cleared environment decides again.
    EXPECT_EQ(platform::Locale::current().identifier, "C");
    EXPECT_TRUE(platform::Locale::current().usesMetricSystem);
}

} // namespace
