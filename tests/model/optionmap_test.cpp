// Tests of the queue's option map: the table stored in the reference PPD (every row names a real
// PPD choice and a vocabulary item value, every choice of a mapped keyword has a row), the item
// values a job's options give through it (PPD options as CUPS marks them, IPP options, the
// item's own name winning), the way back to PPD choices, and misshapen stored rows.
#include "model/ppd/optionmap.h"
#include "model/ppd/qvppdupdater.h"
#include "ppdfile_testsupport.h"
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"
#include "tests/rig/libcupsleaks.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using platform::PropertyList;
using qz::OptionMap;
using qz::OptionSource;
using qztest::OpenPPD;

// A job of the reference queue: its options parsed and marked as the filter does.
class ReferenceJob {
public:
    // The defaults are marked first and the job's options over them. In the opposite order the
    // defaults would overwrite what the job chose, so "Duplex=DuplexNoTumble" would be lost.
    explicit ReferenceJob(const std::string& text) : ppd_(qz::ReferencePpdPath) {
        count_ = cupsParseOptions(text.c_str(), 0, &options_);
        ppdMarkDefaults(ppd_.file);
        cupsMarkOptions(ppd_.file, count_, options_);
    }
    ~ReferenceJob() { cupsFreeOptions(count_, options_); }
    // The job owns the parsed option array, and a copy would free the same array a second time.
    ReferenceJob(const ReferenceJob&) = delete;
    ReferenceJob& operator=(const ReferenceJob&) = delete;

    // The result borrows the option array and the PPD from this job, so the job has to outlive
    // every use of it.
    qz::JobOptions options() const { return {count_, options_, ppd_.file}; }
    ppd_file_t* ppd() const { return ppd_.file; }

private:
    OpenPPD ppd_;
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// The PPD opened here is gone once the function returns, while the tests go on using the map, so a
// map must not depend on the PPD it was read from.
OptionMap referenceMap() {
    const OpenPPD ppd(qz::ReferencePpdPath);
    return OptionMap::mapWithPPD(ppd.file);
}

TEST(OptionMap, ReferenceTableNamesRealChoicesAndVocabularyValues) {
    const OpenPPD ppd(qz::ReferencePpdPath);
    ASSERT_NE(ppd.file, nullptr);
    const OptionMap map = OptionMap::mapWithPPD(ppd.file);
    // With an empty map both loops below would have nothing to visit and the test would pass
    // without checking a row.
    ASSERT_FALSE(map.empty());
    std::map<std::string, std::set<std::string>> choices;
    for (const auto& entry : qz::vocabulary::allEntries()) {
        if (entry.kind == qz::vocabulary::EntryKind::Choice) {
            choices[entry.item].insert(entry.value);
        } else {
            // Indexing alone creates an empty set, which records that the item exists. A row may
            // then name it, but a fixed item value for it would fail the check below.
            choices[entry.item];
        }
    }
    for (const qz::OptionRow& row : map.rows()) {
        SCOPED_TRACE(row.option + "=" + row.optionValue + " -> " + row.item + "=" + row.itemValue);
        // This has to stop the test, because indexing choices with an unknown item further down
        // would quietly add it.
        ASSERT_TRUE(choices.count(row.item)) << "not an item of the vocabulary";
        // A row with this marker has no fixed value to look up, so for it the item name is all
        // that can be checked.
        if (row.itemValue != qz::kAnyOptionValue) {
            EXPECT_TRUE(choices[row.item].count(row.itemValue)) << "not a choice of the item";
        }
        // Rows from other sources name options such as number-up, which are not keywords of the
        // PPD. For a PPD row with an unknown keyword, ppdFindOption gives null and ppdFindChoice
        // passes that on, so the expectation fails without a crash.
        if (row.source == OptionSource::PPDKeyword) {
            EXPECT_NE(
                ppdFindChoice(ppdFindOption(ppd.file, row.option.c_str()), row.optionValue.c_str()),
                nullptr)
                << "not a choice of the PPD";
        }
    }
    // Whatever the queue marks has an item value, so the ticket never loses a PPD choice.
    for (const std::string& keyword : map.ppdKeywords()) {
        const ppd_option_t* option = ppdFindOption(ppd.file, keyword.c_str());
        ASSERT_NE(option, nullptr) << keyword;
        // This walks the PPD's choices, not the map's rows, so a choice added to the PPD without a
        // matching row is caught here although the first loop would still pass.
        for (int c = 0; c < option->num_choices; ++c) {
            EXPECT_TRUE(map.itemValueForChoice(keyword, option->choices[c].choice))
                << keyword << " " << option->choices[c].choice;
        }
    }
}

TEST(OptionMap, JobOptionsGiveItemValues) {
    const OptionMap map = referenceMap();
    struct Case {
        const char* options;
        std::map<std::string, std::string> expected; // a subset of the answer
        std::vector<std::string> unanswered;         // items the answer must not hold
    };
    // The empty job shows what the PPD defaults give on their own. An item set under its own name
    // and value gets no answer from the table: "collate=true" gives "on", but "collate=on" gives
    // nothing, and "documentsize=a5" silences the answer that "media=A3" would give. When two
    // options compete for one item, "nolandscape" is parsed as landscape=false and beats
    // "orientation-requested=4", giving portrait. A value without a row, such as "number-up=6",
    // leaves the item out.
    const Case cases[] = {
        {"",
         {{"documentsize", "a4"},
          {"standardpages_inputtray", "autotrayselect"},
          {"duplex", "off"},
          {"colorbw", "color"},
          {"outputtray", "printerdefault"}},
         {"orientation", "layout", "printpagerange_type", "collate", "mirror"}},
        {"sides=two-sided-short-edge", {{"duplex", "shortedgetoporleftorright"}}, {}},
        {"Duplex=DuplexNoTumble", {{"duplex", "longedgeleftortoporright"}}, {}},
        {"duplex=shortedgetoporleft", {}, {"duplex"}},
        {"media=Tabloid,tray-4",
         {{"documentsize", "11x17"}, {"standardpages_inputtray", "tray4"}},
         {}},
        {"media=A3 documentsize=a5", {}, {"documentsize"}},
        {"print-color-mode=monochrome", {{"colorbw", "blackandwhite"}}, {}},
        {"media-type=photographic-glossy", {{"standardpages_mediatype", "glossy"}}, {}},
        {"MediaType=Cardstock", {{"standardpages_mediatype", "cardstock"}}, {}},
        {"output-bin=stacker", {{"outputtray", "largestackertray"}}, {}},
        {"landscape", {{"orientation", "landscape"}}, {}},
        {"nolandscape orientation-requested=4", {{"orientation", "portrait"}}, {}},
        {"orientation-requested=5", {{"orientation", "landscape"}}, {}},
        {"orientation-requested=4 orientation=portrait", {}, {"orientation"}},
        {"number-up=9", {{"layout", "9pagepersheet"}}, {}},
        {"number-up=6", {}, {"layout"}},
        {"page-ranges=2-4,7",
         {{"printpagerange_type", "printspecified"}, {"printpagerange_value", "2-4,7"}},
         {}},
        {"collate=true", {{"collate", "on"}}, {}},
        {"collate=on", {}, {"collate"}},
        {"multiple-document-handling=separate-documents-uncollated-copies",
         {{"collate", "off"}},
         {}},
        {"mirror=false", {{"mirror", "off"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ReferenceJob job(c.options);
        const auto values = map.itemValuesForJob(job.options());
        for (const auto& [item, value] : c.expected) {
            // The placeholder turns a missing item into a readable mismatch, where at() alone
            // would throw and end the test.
            EXPECT_EQ(values.count(item) ? values.at(item) : "<none>", value) << item;
        }
        // Counting keys means that an item present with an empty value also fails.
        for (const std::string& item : c.unanswered) {
            EXPECT_EQ(values.count(item), 0U) << item;
        }
    }
}

TEST(OptionMap, ItemOwnValueIsSpelledExactly) {
    const OptionMap map = referenceMap();
    struct Case {
        const char* options;
        const char* item;
        std::optional<std::string> expected;
    };
    // The names "Duplex" and "duplex" differ only in case, and "collate=true" even uses the item's
    // own name, yet neither gives an own value. Both are left to the table, which turns
    // "collate=true" into "on" in the test above.
    const Case cases[] = {
        {"duplex=shortedgetoporleft", "duplex", "shortedgetoporleft"},
        {"Duplex=DuplexTumble", "duplex", std::nullopt},
        {"collate=true", "collate", std::nullopt},
        {"collate=off", "collate", "off"},
        {"", "layout", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ReferenceJob job(c.options);
        EXPECT_EQ(map.ownItemValue(c.item, job.options()), c.expected);
    }
}

TEST(OptionMap, ItemValuesLeadBackToOneChoice) {
    const OptionMap map = referenceMap();
    struct Case {
        const char* keyword;
        const char* itemValue;
        std::optional<std::string> choice;
    };
    // Several item values can share one choice, so going there and back need not return the
    // starting value. "longedgeleftortop" leads to DuplexNoTumble, but DuplexNoTumble leads to
    // "longedgeleftortoporright", as checked after the loop. An item value with no counterpart,
    // such as "8k", gives nullopt, and so does an unknown keyword.
    const Case cases[] = {
        {"Duplex", "off", "None"},
        {"Duplex", "longedgeleftortop", "DuplexNoTumble"},
        {"Duplex", "backsideshortedgetoporleftorright", "DuplexTumble"},
        {"PageSize", "12x18", "ARCHB"},
        {"PageSize", "8k", std::nullopt},
        {"InputSlot", "bypasstray", "Bypass"},
        {"ColorModel", "blackandwhite", "Gray"},
        {"OutputBin", "finisheruppertray", "FinisherUpper"},
        {"NoSuchKeyword", "off", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + c.itemValue);
        EXPECT_EQ(map.choiceForItemValue(c.keyword, c.itemValue), c.choice);
    }
    EXPECT_EQ(map.itemValueForChoice("Duplex", "DuplexNoTumble"), "longedgeleftortoporright");
    EXPECT_EQ(map.itemForPPDKeyword("InputSlot"), "standardpages_inputtray");
    // The map does have rows for number-up, but as an IPP option, so the lookup by PPD keyword
    // must not find it.
    EXPECT_EQ(map.itemForPPDKeyword("number-up"), std::nullopt);
}

TEST(OptionMap, MisshapenStoredRowsAreSkipped) {
    struct Case {
        const char* name;
        PropertyList stored;
        std::size_t rows;
    };
    // Builds a stored row from its cells in the order source, option, option value, item, item
    // value.
    const auto row = [](std::vector<std::string> cells) {
        PropertyList::Array array;
        for (auto& cell : cells) {
            array.emplace_back(cell);
        }
        return PropertyList(std::move(array));
    };
    // In the mixed list the first two rows are well formed. The other five each break one rule: an
    // unknown source, four cells where five are needed, an empty option value, a plain string in
    // place of an array, and a number among the cells. Skipping must be row by row, so the count
    // is 2 and not 0.
    const Case cases[] = {
        {"not a list", PropertyList(PropertyList::Dictionary{}), 0},
        {"good and bad rows",
         PropertyList(PropertyList::Array{
             row({"ppd", "Duplex", "None", "duplex", "off"}),
             row({"ipp", "number-up", "2", "layout", "2pagepersheet"}),
             row({"xyz", "Duplex", "None", "duplex", "off"}),
             row({"ppd", "Duplex", "None", "duplex"}),
             row({"ppd", "Duplex", "", "duplex", "off"}),
             PropertyList("ppd Duplex None duplex off"),
             PropertyList(PropertyList::Array{PropertyList("ppd"), PropertyList(1),
                                              PropertyList("None"), PropertyList("duplex"),
                                              PropertyList("off")}),
         }),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scratch PPD, so a table stored by one case cannot be counted in
        // the next.
        qztest::ScratchPPD scratch("keystore-base.ppd");
        std::ostringstream status;
        // The updater writes status lines to the stream and leaves the file alone. They have to be
        // applied to the scratch PPD before it is opened, or the map would be read from the
        // unchanged file.
        ASSERT_TRUE(qz::QVPPDUpdater(status).updatePPDWithNameAndValue("QZPsdOptionMap", c.stored));
        scratch.applyStatusLines(status.str());
        const OpenPPD ppd(scratch.path());
        ASSERT_NE(ppd.file, nullptr);
        EXPECT_EQ(OptionMap::mapWithPPD(ppd.file).rows().size(), c.rows);
    }
    // A null PPD gives an empty map and no failure, so a caller that needs the table has to test
    // for empty() itself.
    EXPECT_TRUE(OptionMap::mapWithPPD(nullptr).empty());
}

} // namespace
