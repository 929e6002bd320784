// The media selection check's class operations: the fixed pairs of settings, a name tested
// against the shared catalog, and the reset of choices naming media the queue's catalog lacks.
#include "dialog/specialpages/selectedmediacheck.h"
#include "model/items/commonitem.h"
#include "tests/dialog/specialpages/mcfixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qz {
namespace {

using mctest::FixturePpd;
using mctest::mediaEntry;
using platform::PropertyList;

// Gives each name one entry whose "media-id" is that name, keeping the given order. An empty
// vector gives an array without entries, so the PPD then has a catalog that names no media, which
// is a different case from having no PPD at all.
PropertyList catalogOf(const std::vector<const char*>& names) {
    PropertyList::Array entries;
    for (const char* name : names) {
        entries.push_back(mediaEntry({{"media-id", name}}));
    }
    return PropertyList(std::move(entries));
}

// A database of the six pairs: every type item defaults to "manual", every name to "".
std::shared_ptr<CapsDB> pairsDB() {
    auto db = std::make_shared<CapsDB>();
    std::int32_t priority = 0;
    // The table yields the name item first and the type item second. The counter is raised before
    // each use, so the first pair gets priority 1 for its type and 2 for its name, and the six
    // pairs use 1 to 12 without a repeat.
    for (const auto& [name, type] : SelectedMediaCheck::mediaNameAndInputTypeMap()) {
        // "manual" is the default here, so a type item that was set to "mediacatalog" and then
        // reset can be recognised by its value.
        db->addItem(CommonItem::commonItemWithName(type, Value::valueWithString("manual"), true,
                                                   false, ++priority));
        db->addItem(CommonItem::commonItemWithName(name, Value::valueWithString(""), true, false,
                                                   ++priority));
    }
    return db;
}

// Returns the item's current text. An absent item or value reads as "<missing>" and not as "", so
// a test that expects an empty name cannot pass because the item is not there. A value that holds
// no string reads as "".
std::string valueOf(const CapsDB& db, const std::string& itemName) {
    const auto item = db.item(itemName);
    return item && item->value() ? item->value()->stringValue().value_or("") : "<missing>";
}

TEST(SelectedMediaCheck, PairsEveryMediaNameWithItsPaperSelectionType) {
    // The order counts as well as the content: the reset test below matches its rows to this table
    // by position.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"standardpages_mediacatalog_name", "standardpages_paperselectiontype"},
        {"psp_slipsheet_mediacatalog_name", "psp_slipsheet_paperselectiontype"},
        {"bookletcover_mediacatalog_name", "bookletcover_paperselectiontype"},
        {"insertjobseparationsheet_mediacatalog_name",
         "insertjobseparationsheet_paperselectiontype"},
        {"insertseparationsheet_mediacatalog_name", "insertseparationsheet_paperselectiontype"},
        {"perfectbinding_coversheet_mediacatalog_name",
         "perfectbinding_coversheet_paperselectiontype"},
    };
    // Copying into string pairs makes EXPECT_EQ compare the characters and the sequence, whatever
    // element type the table itself uses.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, type] : SelectedMediaCheck::mediaNameAndInputTypeMap()) {
        pairs.emplace_back(name, type);
    }
    EXPECT_EQ(pairs, expected);
}

TEST(SelectedMediaCheck, NamesAreCheckedAgainstTheSharedCatalog) {
    {
        // With no PPD and no model in the context there is no catalog to search, and the answer
        // must be false. The inner block ends this context before the next one is set up.
        mctest::ScopedContext noModel(nullptr, nullptr, nullptr, nullptr);
        EXPECT_FALSE(SelectedMediaCheck::isValidMediaName("Plain 80"));
    }
    const auto ppd = FixturePpd::withCatalog(catalogOf({"Plain 80", "Gloss 300"}));
    // The context is built on the fixture's PPD, so the fixture is declared first and therefore
    // outlives it.
    mctest::ScopedContext context(nullptr, nullptr, ppd->ppd(),
                                  MCModel::modelWithPPDObject(ppd->ppd(), nullptr));
    EXPECT_TRUE(SelectedMediaCheck::isValidMediaName("Plain 80"));
    EXPECT_TRUE(SelectedMediaCheck::isValidMediaName("Gloss 300"));
    // "Gloss" is only the beginning of "Gloss 300"; a name counts when the whole of it matches an
    // entry.
    EXPECT_FALSE(SelectedMediaCheck::isValidMediaName("Gloss"));
    EXPECT_FALSE(SelectedMediaCheck::isValidMediaName(""));
}

TEST(SelectedMediaCheck, ChoicesOfMissingMediaGoBackToTheirDefaultsNamesStay) {
    // The type comes first here, while the pairs table has the name first. The loop that fills the
    // database has to cross them over.
    struct Pair {
        const char* type;
        const char* name;
    };
    const struct {
        const char* what;
        std::vector<const char*> catalog;
        std::vector<Pair> values; // in the order of the pairs table
        // The type items expected back from the check, in the order of the pairs table. The name
        // items never appear here because the check leaves them alone.
        std::vector<std::string> reset;
    } cases[] = {
        {"only choices of missing media",
         {"Plain 80", "Gloss 300"},
         {{"mediacatalog", "Plain 80"},
          {"mediacatalog", "Missing"},
          {"manual", "Missing"},
          {"mediacatalog", ""},
          {"mediacatalog", "Gloss 300"},
          {"manual", ""}},
         {"psp_slipsheet_paperselectiontype", "insertjobseparationsheet_paperselectiontype"}},
        {"an empty catalog resets every catalog choice",
         {},
         {{"mediacatalog", "Plain 80"},
          {"manual", "Plain 80"},
          {"mediacatalog", "Gloss 300"},
          {"manual", ""},
          {"manual", ""},
          {"mediacatalog", "x"}},
         {"standardpages_paperselectiontype", "bookletcover_paperselectiontype",
          "perfectbinding_coversheet_paperselectiontype"}},
        {"names differing in case are missing",
         {"Plain 80"},
         {{"mediacatalog", "plain 80"},
          {"manual", ""},
          {"manual", ""},
          {"manual", ""},
          {"manual", ""},
          {"manual", ""}},
         {"standardpages_paperselectiontype"}},
        {"nothing to reset",
         {"Plain 80"},
         {{"mediacatalog", "Plain 80"},
          {"manual", "Gone"},
          {"manual", ""},
          {"manual", ""},
          {"manual", ""},
          {"manual", ""}},
         {}},
    };
    const auto& pairs = SelectedMediaCheck::mediaNameAndInputTypeMap();
    // Every case builds its own PPD and database, so a reset in one case cannot influence the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ppd = FixturePpd::withCatalog(catalogOf(c.catalog));
        auto db = pairsDB();
        PSDValueDict values;
        // Each case must list as many values as the table has pairs, that is six, because the same
        // index is used for both.
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            values.setObject(Value::valueWithString(c.values[i].type), pairs[i].second);
            values.setObject(Value::valueWithString(c.values[i].name), pairs[i].first);
        }
        // A non-empty answer means that some value was not taken. ASSERT leaves the whole test
        // function, so the remaining cases do not run either.
        ASSERT_TRUE(db->setValues(values).empty());

        // A type is reset when it says "mediacatalog" and its name is not in the catalog. In the
        // first case pair 0 finds "Plain 80" and pair 4 finds "Gloss 300"; pair 1 has "Missing"
        // and pair 3 has "", so both are reset; pairs 2 and 5 are "manual" and stay, even though
        // pair 2 also names "Missing".
        const PSDItemList reset =
            SelectedMediaCheck::validateMediaCatalogSettingsWithCapsDB(*db, ppd->ppd(), nullptr);
        std::vector<std::string> names;
        for (const auto& item : reset) {
            names.push_back(item->name());
        }
        // Comparing the vectors checks the number and the order of the reset items, not just which
        // ones they are.
        EXPECT_EQ(names, c.reset);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const bool wasReset =
                std::find(c.reset.begin(), c.reset.end(), pairs[i].second) != c.reset.end();
            // A reset type must be back at the default given by pairsDB; any other type must still
            // hold the value the case put in.
            EXPECT_EQ(valueOf(*db, pairs[i].second), wasReset ? "manual" : c.values[i].type)
                << pairs[i].second;
            // Checked for reset pairs too: the name of the missing medium stays in the database
            // after its type has gone back.
            EXPECT_EQ(valueOf(*db, pairs[i].first), c.values[i].name) << pairs[i].first;
        }
    }
}

TEST(SelectedMediaCheck, ResetSkipsPairsTheDatabaseLacksAndWorksWithoutAPPD) {
    auto db = std::make_shared<CapsDB>();
    // This database holds one type item and nothing else: no matching name item and none of the
    // other five pairs.
    db->addItem(CommonItem::commonItemWithName("standardpages_paperselectiontype",
                                               Value::valueWithString("manual"), true, false, 1));
    ASSERT_TRUE(
        db->setValue(Value::valueWithString("mediacatalog"), "standardpages_paperselectiontype"));
    // Without a PPD there is no catalog, so a "mediacatalog" choice cannot be confirmed and is
    // reset even though its name item is absent. The pairs that are not in the database add
    // nothing to the result.
    const PSDItemList reset =
        SelectedMediaCheck::validateMediaCatalogSettingsWithCapsDB(*db, nullptr, nullptr);
    // ASSERT is needed here, since the next line reads the first element.
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0]->name(), "standardpages_paperselectiontype");
    EXPECT_EQ(valueOf(*db, "standardpages_paperselectiontype"), "manual");
}

// The reference printer's own settings: the job's paper pair after the print settings named a
// medium the queue's catalog lacks.
TEST(SelectedMediaCheck, ResetsTheReferencePrintersStandardPaperChoice) {
    const auto ppd = FixturePpd::withCatalog(catalogOf({"Plain 80"}));
    const auto db = CapsDB::capsDBWithDirectory(ReferencePsdDir, ppd->file(), ReferenceModelId);
    const char* type = "standardpages_paperselectiontype";
    const char* name = "standardpages_mediacatalog_name";
    // Both items are dereferenced further down, so the test has to stop here if the reference data
    // lacks either.
    ASSERT_TRUE(db->hasItem(type) && db->hasItem(name));
    // The default comes from the loaded data and is copied before any value changes, so the last
    // checks do not depend on a fixed text.
    const std::string defaultType = *db->item(type)->defaultValue()->stringValue();
    // If the default were "mediacatalog" itself, a reset could not be told from a choice that was
    // left alone.
    ASSERT_NE(defaultType, "mediacatalog");
    PSDValueDict values;
    values.setObject(Value::valueWithString("mediacatalog"), type);
    values.setObject(Value::valueWithString("Plain 80"), name);
    ASSERT_TRUE(db->setValues(values).empty());
    // First the good case: "Plain 80" is in the catalog, so nothing is reported and the choice
    // stands.
    EXPECT_TRUE(SelectedMediaCheck::validateMediaCatalogSettingsWithCapsDB(*db, ppd->ppd(), nullptr)
                    .empty());
    EXPECT_EQ(valueOf(*db, type), "mediacatalog");

    // Only the name changes; the type is still "mediacatalog" from before. The same database now
    // holds a choice without a medium, and the next check must reset it.
    ASSERT_TRUE(db->setValue(Value::valueWithString("Gone 90"), name));
    const PSDItemList reset =
        SelectedMediaCheck::validateMediaCatalogSettingsWithCapsDB(*db, ppd->ppd(), nullptr);
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0]->name(), type);
    EXPECT_EQ(valueOf(*db, type), defaultType);
    EXPECT_EQ(valueOf(*db, name), "Gone 90");
}

} // namespace
} // namespace qz
