// Checks the English strings table: it reads as "key" = "value"; lines, holds no key twice, and
// gives every item name and every choice value of the vocabulary a display text (either under
// "item_value" or under the bare value), so that no setting shows a raw name.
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

} // namespace
