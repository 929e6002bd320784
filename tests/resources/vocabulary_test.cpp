// Checks the settings vocabulary against the list the plug-in exports (a fixture kept apart from
// the data file the constants are generated from): every exported name has its constant, spelled
// by the naming rule and holding the right text, and every further constant is explained.
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qz::vocabulary::Entry;
using qz::vocabulary::EntryKind;

// The exported list: item names, and the choice values of each pick-one item.
struct ExportedVocabulary {
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::vector<std::string>>> choices;
};

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

ExportedVocabulary readExportedVocabulary() {
    std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/vocabulary/exported-vocabulary.txt");
    ExportedVocabulary list;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            section = line;
        } else if (section == "[items]") {
            list.items.push_back(line);
        } else if (section == "[choices]") {
            const auto colon = line.find(':');
            std::vector<std::string> values;
            std::stringstream split(line.substr(colon + 1));
            for (std::string value; std::getline(split, value, ',');) {
                values.push_back(trimmed(value));
            }
            list.choices.emplace_back(line.substr(0, colon), values);
        }
    }
    return list;
}

// The notes column of the data file, by item name and choice value ("" for an item row).
std::map<std::pair<std::string, std::string>, std::string> dataFileNotes() {
    std::ifstream in(qz::VocabularyDataPath);
    std::map<std::pair<std::string, std::string>, std::string> notes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) {
            cells.push_back(cell);
        }
        cells.resize(5);
        notes[{cells[1], cells[2]}] = cells[4];
    }
    return notes;
}

// "psd_" and the name in lower camel case: each "_" dropped, the letter after it upper-cased.
std::string itemIdentifier(const std::string& item) {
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

// A choice value as it stands in a constant's name: "." spelled "Dot", "-" spelled "Hyphen".
std::string spelledValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        out += c == '.' ? std::string("Dot") : c == '-' ? std::string("Hyphen") : std::string(1, c);
    }
    return out;
}

// The item the exported name stands for: the metric-system switch travels with underscores.
std::string wireItemName(const std::string& exported) {
    return exported == "useMetricSystem" ? "use_metric_system" : exported;
}

std::map<std::string, const Entry*> entriesByIdentifier() {
    std::map<std::string, const Entry*> byIdentifier;
    for (const Entry& entry : qz::vocabulary::allEntries()) {
        byIdentifier.emplace(entry.identifier, &entry);
    }
    return byIdentifier;
}

class VocabularyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(exported.items.size(), 754u) << "cannot read the exported vocabulary";
        ASSERT_EQ(exported.choices.size(), 333u);
        std::size_t values = 0;
        for (const auto& [item, list] : exported.choices) {
            values += list.size();
        }
        ASSERT_EQ(values, 2496u);
    }

    ExportedVocabulary exported = readExportedVocabulary();
    std::map<std::string, const Entry*> byIdentifier = entriesByIdentifier();
};

TEST_F(VocabularyTest, EveryExportedItemHasItsConstant) {
    for (const std::string& item : exported.items) {
        const auto found = byIdentifier.find(itemIdentifier(item));
        ASSERT_NE(found, byIdentifier.end()) << "no constant for item " << item;
        EXPECT_EQ(found->second->kind, EntryKind::Item) << item;
        EXPECT_EQ(found->second->item, wireItemName(item));
    }
}

TEST_F(VocabularyTest, EveryExportedChoiceHasItsConstant) {
    for (const auto& [item, values] : exported.choices) {
        for (const std::string& value : values) {
            const std::string identifier = itemIdentifier(item) + "_" + spelledValue(value);
            const auto found = byIdentifier.find(identifier);
            ASSERT_NE(found, byIdentifier.end()) << "no constant for " << item << " " << value;
            EXPECT_EQ(found->second->kind, EntryKind::Choice) << identifier;
            EXPECT_EQ(found->second->item, wireItemName(item)) << identifier;
            EXPECT_EQ(found->second->value, value) << identifier;
        }
    }
}

TEST_F(VocabularyTest, EveryFurtherConstantIsExplainedInTheDataFile) {
    std::set<std::pair<std::string, std::string>> listed;
    for (const std::string& item : exported.items) {
        listed.insert({wireItemName(item), ""});
    }
    for (const auto& [item, values] : exported.choices) {
        for (const std::string& value : values) {
            listed.insert({wireItemName(item), value});
        }
    }
    const auto notes = dataFileNotes();
    std::size_t further = 0;
    for (const Entry& entry : qz::vocabulary::allEntries()) {
        if (listed.count({entry.item, entry.value}) != 0) {
            continue;
        }
        ++further;
        const auto note = notes.find({entry.item, entry.value});
        ASSERT_NE(note, notes.end()) << entry.identifier;
        EXPECT_FALSE(note->second.empty())
            << entry.identifier << " is not exported and the data file does not say why";
    }
    // The 3250 listed names and the explained ones, each once; the metric-system switch's "no"
    // and "yes" are among the explained ones and make the exported constants 3252.
    EXPECT_EQ(qz::vocabulary::allEntries().size(), 3250u + further);
    EXPECT_EQ(byIdentifier.size(), qz::vocabulary::allEntries().size()) << "doubled identifier";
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
