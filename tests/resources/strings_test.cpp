// Checks the English strings table: it reads as "key" = "value"; lines, holds no key twice, and
// gives every item name and choice value of the vocabulary, and every key the model builds
// beyond it, a display text, so that no setting shows a raw name.
#include "model/loaders/halftoneloader.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/units/predefinedsize.h"
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>

namespace {

std::map<std::string, std::string> readStrings(std::vector<std::string>& problems) {
    std::ifstream in(std::filesystem::path(qz::EnglishStringsDir) / "Localizable.strings");
    const std::regex entry(R"re(^"((?:[^"\\]|\\.)*)" = "((?:[^"\\]|\\.)*)";$)re");
    std::map<std::string, std::string> table;
    std::string line;
    bool inComment = false;
    while (std::getline(in, line)) {
        if (inComment || line.rfind("/*", 0) == 0) {
            inComment = line.find("*/") == std::string::npos;
            continue;
        }
        if (line.empty())
            continue;
        std::smatch m;
        if (!std::regex_match(line, m, entry)) {
            problems.push_back("unreadable line: " + line);
            continue;
        }
        if (!table.emplace(m[1], m[2]).second)
            problems.push_back("key twice: " + m[1].str());
    }
    return table;
}

TEST(EnglishStrings, ReadCleanlyAndNameEverySettingAndChoice) {
    std::vector<std::string> problems;
    const auto table = readStrings(problems);
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    ASSERT_FALSE(table.empty());
    for (const auto& e : qz::vocabulary::allEntries()) {
        if (e.kind == qz::vocabulary::EntryKind::Item) {
            auto it = table.find(e.item);
            ASSERT_NE(it, table.end()) << "no display name for item " << e.item;
            EXPECT_FALSE(it->second.empty()) << e.item;
            continue;
        }
        const bool keyed = table.count(std::string(e.item) + "_" + e.value) != 0;
        EXPECT_TRUE(keyed || table.count(e.value)) << "no text for " << e.item << " " << e.value;
    }
}

// The keys that the model builds beyond the vocabulary, each with the text the user sees: the
// catalog-only paper sizes, the custom paper table's column titles, the halftone names and the
// media catalog table's unit, hole and tray texts.
TEST(EnglishStrings, NameTheKeysTheModelBuilds) {
    std::vector<std::string> problems;
    const auto table = readStrings(problems);
    ASSERT_TRUE(problems.empty());
    const auto textOf = [&table](const std::string& key) {
        const auto it = table.find(key);
        return it == table.end() ? std::string("<missing>") : it->second;
    };

    const std::pair<std::string, std::string> fixed[] = {
        {"pmc_papersize_glt", "GLT (8 x 10.5 in)"},
        {"pmc_papersize_lineslider1", "Line Slider 1 (170 x 210 mm)"},
        {"pmc_papersize_lineslider2", "Line Slider 2 (210 x 340 mm)"},
        {"pmc_papersize_bd", "BD (182 x 210 mm)"},
        {"pmc_papersize_doublepostcard", "Double Postcard (148 x 200 mm)"},
        {"custompapersize_setting_name", "Name"},
        {"custompapersize_setting_unit", "Unit"},
        {"custompapersize_setting_width", "Width"},
        {"custompapersize_setting_length", "Length"},
        {"175line", "175 lpi Line"},
        {"200dotfinetextlineartshade", "200 lpi Dot, Fine Text, Line Art and Shading"},
        {"fmscreen", "FM Screen"},
        {"mediacatalog_unit_mm", "mm"},
        {"mediacatalog_unit_inch", "in"},
        {"pmc_holetype_rxgeneric", "$num holes"},
        {"pmc_papersize_custompapersize", "Custom Size"},
        {"pmc_tray_tray1", "Tray 1"},
        {"pmc_tray_bypasstray", "Bypass Tray"},
    };
    for (const auto& [key, text] : fixed) {
        EXPECT_EQ(textOf(key), text) << key;
    }

    // Every key as the model itself builds it has a text of its own, not the key again.
    std::vector<std::string> built;
    for (const auto& size : qz::PreDefinedSize::paperSizesForCatalogOnly(nullptr)) {
        built.push_back(size->localizedName()); // without a bundle: the key itself
    }
    const auto titles = qz::CustomPaperPPDStore(nullptr).titleKeys();
    built.insert(built.end(), titles.begin(), titles.end());
    for (const auto& [ppdName, key] : qz::HalftoneLoader::QV_dictPPDtoPSD()) {
        built.push_back(key);
    }
    EXPECT_EQ(built.size(), 5u + 4u + 35u);
    for (const std::string& key : built) {
        const std::string text = textOf(key);
        EXPECT_NE(text, "<missing>") << key;
        EXPECT_NE(text, key) << key << " shows its key";
    }
}

} // namespace
