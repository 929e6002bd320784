// Bundles made from a folder: strings-file reading, localised lookups with their fallbacks and
// resource paths that refuse to leave the bundle.
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The tests read a sample bundle folder at three levels: the parser for strings files, the
// localised lookup that picks a table by the current locale, and the search for resource files.
// Each level has its own answer for a miss: no table, the given value or else the key, and an
// empty path. Lookups depend on a locale override that lasts for the scope it is declared in.
const std::string kBundle = std::string(QZ_FIXTURES_DIR) + "/bundle/sample";

// Only the identifier differs between the tests; the separators are fixed, as no lookup here is
// about numbers.
platform::Locale localeNamed(const char* identifier) {
    return platform::Locale{identifier, true, ".", ","};
}

TEST(StringsFile, ReadsQuotedBareAndEscapedEntries) {
    auto table = platform::readStringsFile(kBundle + "/en.lproj/Localizable.strings");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->at("duplex_off"), "One-sided");
    EXPECT_EQ(table->at("quote"), "say \"hi\"\tnow");
    EXPECT_EQ(table->at("unicode"), "caf\xC3\xA9");
    EXPECT_EQ(table->at("bare"), "word");
    EXPECT_EQ(table->at("self"), "self");
    // Five entries are checked by key above; the size also catches entries that were lost or
    // wrongly added.
    EXPECT_EQ(table->size(), 6u);
}

TEST(StringsFile, MalformedTextGivesNoTable) {
    const char* bad[] = {
        "\"a\" = \"b\"",      // no semicolon
        "\"a\" = \"b;",       // open quote
        "/* open comment",    // open comment
        "\"a\" = ;",          // no value
        "= \"b\";",           // no key
        "\"a\" = \"\\U12\";", // short escape
    };
    // One mistake refuses the whole text; the entries before it are not returned as a partial
    // table.
    for (const char* text : bad) {
        EXPECT_FALSE(platform::parseStringsText(text).has_value()) << text;
    }
    // The first three bytes are the UTF-8 byte order mark, which must be skipped. A text without
    // entries gives an empty table, which is not the same as none.
    auto empty = platform::parseStringsText("\xEF\xBB\xBF  // only a comment\n");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(platform::readStringsFile(kBundle + "/missing.strings").has_value());
}

struct LookupCase {
    const char* language;
    const char* key;
    const char* value;
    const char* table;
    const char* expected;
};

TEST(Bundle, LocalizedStringFallsBackToValueThenKey) {
    platform::Bundle bundle(kBundle);
    // The language folder is chosen first and the key is then sought only there. So "off" in
    // German comes back as the key, while French, which has no folder, gets the English "Off". A
    // table name with a path in it finds nothing, although that file exists.
    const LookupCase cases[] = {
        {"en_GB", "duplex_off", "", "", "One-sided"},
        {"de_DE", "duplex_off", "", "", "Einseitig"},
        {"de_DE", "off", "", "", "off"}, // the German table lacks it: no per-key fallback
        {"en_US", "missing", "", "", "missing"},
        {"en_US", "missing", "Fallback", "", "Fallback"},
        {"en_US", "ok", "", "Other", "OK"},
        {"en_US", "ok", "", "NoSuchTable", "ok"},
        {"en_US", "ok", "", "../en.lproj/Other", "ok"},
        {"fr_FR", "off", "", "", "Off"}, // no French folder: English
    };
    for (const LookupCase& c : cases) {
        platform::ScopedLocaleOverride locale(localeNamed(c.language));
        EXPECT_EQ(bundle.localizedString(c.key, c.value, c.table), c.expected)
            << c.language << " " << c.key << " " << c.table;
    }
}

TEST(Bundle, PathForResourceFindsFilesAndRefusesEscapes) {
    platform::ScopedLocaleOverride locale(localeNamed("en_US"));
    platform::Bundle bundle(kBundle);
    EXPECT_EQ(bundle.pathForResource("top", "png"), kBundle + "/top.png");
    EXPECT_EQ(bundle.pathForResource("top.png", ""), kBundle + "/top.png");
    EXPECT_EQ(bundle.pathForResource("logo", "png", "images"), kBundle + "/images/logo.png");
    // The caller names no folder; the file is found in the language folder of the overridden
    // locale.
    EXPECT_EQ(bundle.pathForResource("help", "html"), kBundle + "/en.lproj/help.html");
    // "../sample/top" leads back to a file that exists, so it is the form of the name that is
    // refused. Two dots are refused even inside a name, and a subfolder must be passed as the
    // third argument.
    const char* refusedNames[] = {"../sample/top", "images/logo", "..", "a..b", ""};
    for (const char* name : refusedNames) {
        EXPECT_EQ(bundle.pathForResource(name, "png"), "") << name;
    }
    // The extension and the subfolder are checked as strictly as the name.
    EXPECT_EQ(bundle.pathForResource("top", "png/../top.png"), "");
    EXPECT_EQ(bundle.pathForResource("logo", "png", "../sample/images"), "");
    EXPECT_EQ(bundle.pathForResource("absent", "png"), "");
}

TEST(Bundle, MissingFolderMissesEverything) {
    EXPECT_EQ(platform::Bundle::bundleWithPath(kBundle + "/nope"), nullptr);
    // An existing path that is a file is no bundle either.
    EXPECT_EQ(platform::Bundle::bundleWithPath(kBundle + "/top.png"), nullptr);
    ASSERT_NE(platform::Bundle::bundleWithPath(kBundle), nullptr);
    // The constructor accepts a missing folder where bundleWithPath gives null; its lookups then
    // simply miss.
    platform::Bundle missing(kBundle + "/nope");
    EXPECT_EQ(missing.localizedString("off", ""), "off");
    EXPECT_EQ(missing.pathForResource("top", "png"), "");
}

} // namespace
