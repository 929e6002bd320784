// Checks the generated vocabulary constants against the checked-in data file they come from:
// nothing lost, nothing doubled, identifiers spelled by the naming rule.
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qz::vocabulary::EntryKind;

struct Row {
    std::string kind, item, value, identifier;
};

std::vector<Row> readDataFile() {
    std::ifstream in(qz::VocabularyDataPath);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::stringstream split(line);
        std::string cell;
        while (std::getline(split, cell, '\t'))
            cells.push_back(cell);
        cells.resize(5);
        rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return rows;
}

std::string camelItemIdentifier(const std::string& item) {
    std::string out = "psd_";
    bool upper = false;
    for (char c : item) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

std::string spelledValue(const std::string& value) {
    std::string out;
    for (char c : value)
        out += c == '.' ? std::string("Dot") : c == '-' ? std::string("Hyphen") : std::string(1, c);
    return out;
}

TEST(Vocabulary, GeneratedTableHoldsExactlyTheDataFileRowsInOrder) {
    const auto rows = readDataFile();
    const auto entries = qz::vocabulary::allEntries();
    ASSERT_FALSE(rows.empty()) << "cannot read " << qz::VocabularyDataPath;
    ASSERT_EQ(rows.size(), entries.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].item + " " + rows[i].value);
        EXPECT_EQ(entries[i].kind, rows[i].kind == "item" ? EntryKind::Item : EntryKind::Choice);
        EXPECT_EQ(entries[i].item, rows[i].item);
        EXPECT_EQ(entries[i].value, rows[i].value);
        if (!rows[i].identifier.empty()) {
            EXPECT_EQ(entries[i].identifier, rows[i].identifier);
        }
    }
}

TEST(Vocabulary, IdentifiersFollowTheNamingRuleAndAreUnique) {
    std::set<std::string> identifiers;
    std::map<std::string, std::string> itemIdentifier;
    for (const auto& row : readDataFile()) {
        if (row.kind == "item")
            itemIdentifier[row.item] =
                row.identifier.empty() ? camelItemIdentifier(row.item) : row.identifier;
    }
    for (const auto& e : qz::vocabulary::allEntries()) {
        EXPECT_TRUE(identifiers.insert(e.identifier).second) << "doubled: " << e.identifier;
        const std::string expected = e.kind == EntryKind::Item
                                         ? itemIdentifier[e.item]
                                         : itemIdentifier[e.item] + "_" + spelledValue(e.value);
        if (std::string(e.item) == "use_metric_system" && e.kind == EntryKind::Choice)
            continue; // the two choices without "_", checked below
        EXPECT_EQ(e.identifier, expected);
    }
}

TEST(Vocabulary, ItemsAndChoicesAreNotDoubledAndChoicesHaveTheirItem) {
    std::set<std::string> items;
    std::set<std::pair<std::string, std::string>> choices;
    for (const auto& e : qz::vocabulary::allEntries()) {
        if (e.kind == EntryKind::Item) {
            EXPECT_TRUE(items.insert(e.item).second) << e.item;
        } else {
            EXPECT_TRUE(items.count(e.item)) << "choice without item: " << e.item;
            EXPECT_TRUE(choices.insert({e.item, e.value}).second) << e.item << " " << e.value;
        }
    }
}

TEST(Vocabulary, ConstantsHoldTheWireSpellings) {
    using namespace qz::vocabulary;
    struct Case {
        const char* constant;
        const char* text;
    };
    const Case cases[] = {
        {psd_accA3Traykit, "acc_a3_traykit"},
        {psd_staple_2atcenter, "2atcenter"},
        {psd_qvSpecialpageRecordtype_chapter, "chapter"},
        {psd_qvSpecialpageRecordtype_tabstock, "tabstock"},
        {psd_useMetricSystem, "use_metric_system"},
        {psd_useMetricSystemNo, "no"},
        {psd_useMetricSystemYes, "yes"},
        {psd_perfectbindingMediacatalogTabNumderRef, "perfectbinding_mediacatalog_tab_numder_ref"},
        {psd_pwmkNamelist_watermarkname_orginal, "watermarkname_orginal"},
        {psd_documentsize_12Dot6x18Dot5, "12.6x18.5"},
        {psd_phfFont_timesHyphennewHyphenroman, "times-new-roman"},
        {psd_insertseparationsheetPrintsize_SRA3, "SRA3"},
        {psd_specialtonerBidistatus, "specialtoner_bidistatus"},
        {psd_spExceptionAdjustimgposLeftrightmarginMmNegate,
         "sp_exception_adjustimgpos_leftrightmargin_mm_negate"},
        {psd_menulist, "menulist"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.constant, c.text);
}

} // namespace
