// Tests of the halftone, special-toner and generic-function-type loaders on fixture PPDs whose
// private keywords hold good, empty, missing, broken and wrongly shaped data: good data fills
// the items, anything else leaves them as defined (logged when the shape is wrong).
#include "context_testsupport.h"
#include "model/database/capsdb.h"
#include "model/loaders/genericfunctiontypeloader.h"
#include "model/loaders/halftoneloader.h"
#include "model/loaders/specialtonernameloader.h"

#include <gtest/gtest.h>

namespace {

using qz::GenericFunctionTypeLoader;
using qz::HalftoneLoader;
using qz::QVSpecialTonerNameLoader;

// Runs three loaders on one fixture PPD at a time and checks what they change in a small database.
// SetUp defines the items the loaders may fill, loadAll passes the same database to each loader in
// turn, and the reading helpers flatten the items into text that can be compared with the
// untouched constants. The database lasts for one test, so a second loadAll in the same test
// starts from what the first one left. The log checks read log_, which the base class provides.
class PPDLoadersTest : public qztest::ContextTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the next statement already uses testBundle().
        ContextTest::SetUp();
        // The metadata object is shared beyond one test, so every test initialises it again, here
        // with a bundle and null for the other arguments.
        qz::Metadata::sharedInstance()->initWithCapsDB(nullptr, nullptr, testBundle(), nullptr,
                                                       nullptr, nullptr);
        db_.addItem(qztest::pickOne("phlftn_set", {"auto", "175Dot"}));
        // The tests expect the first choice, "unknown" here and "disable" below, as long as no
        // loader has set a value.
        db_.addItem(qztest::pickOne("specialtoner_bidistatus",
                                   {"unknown", "torvawhite", "torvahighglossclear", "torvaother"}));
        // Nine items are more than the good fixture has entries for, so the later ones show that a
        // loader leaves items without data alone.
        for (int i = 1; i <= 9; ++i) {
            db_.addItem(qztest::pickOne("genericfunctiontype" + std::to_string(i),
                                       {"disable", "outsingle", "outbundle"}));
        }
    }

    // The PPD object lives to the end of this method because the loaders work on the pointer it
    // hands out.
    void loadAll(const std::string& fixture) {
        qztest::OpenedPPD ppd(qztest::contextFixture(fixture));
        HalftoneLoader(ppd.ppd()).updateCapsDB(db_);
        QVSpecialTonerNameLoader(ppd.ppd()).updateCapsDB(db_);
        GenericFunctionTypeLoader(ppd.ppd()).updateCapsDB(db_);
    }

    std::vector<std::pair<std::string, std::string>> halftones() const {
        std::vector<std::pair<std::string, std::string>> list;
        const auto item = std::dynamic_pointer_cast<qz::PickOneItem>(db_.item("phlftn_set"));
        for (const auto& element : item->elementList()) {
            list.emplace_back(*element->value()->stringValue(),
                              element->value()->localizedValue().value_or("<none>"));
        }
        return list;
    }

    // Position 0 of the result belongs to genericfunctiontype1, position 8 to
    // genericfunctiontype9.
    std::vector<std::string> functionTypes() const {
        std::vector<std::string> values;
        for (int i = 1; i <= 9; ++i) {
            values.push_back(qztest::valueText(db_, "genericfunctiontype" + std::to_string(i)));
        }
        return values;
    }

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Pairs untouchedHalftones{{"auto", "<none>"}, {"175Dot", "<none>"}};
    // Round brackets matter here: they make nine copies of "disable", while braces would ask for a
    // list of elements.
    const std::vector<std::string> untouchedTypes = std::vector<std::string>(9, "disable");
    qz::CapsDB db_;
};

TEST_F(PPDLoadersTest, GoodDataFillsTheItems) {
    loadAll("context-good.ppd");
    // The two choices from SetUp stay in front and keep having no display text; the new ones
    // follow. Custom1 is not in the halftone map, so it is shown under its own name.
    EXPECT_EQ(halftones(), (Pairs{{"auto", "<none>"},
                                  {"175Dot", "<none>"},
                                  {"175Line", "175 lpi Line"},
                                  {"Custom1", "Custom1"}}))
        << "only the first list; known names shown by their lower-case key";
    EXPECT_EQ(qztest::valueText(db_, "specialtoner_bidistatus"), "torvawhite");
    EXPECT_EQ(functionTypes(),
              (std::vector<std::string>{"outsingle", "disable", "outbundle", "disable", "disable",
                                        "disable", "disable", "disable", "disable"}));
}

TEST_F(PPDLoadersTest, GenericFunctionTypesTouchOnlyStoredEntries) {
    qztest::OpenedPPD ppd(qztest::contextFixture("context-good.ppd"));
    const qz::GenericFunctionTypeDict types =
        GenericFunctionTypeLoader::loadGenericFunctionType(*ppd.ppd());
    // The dictionary has keys for just four entries, so items 5 to 9 get nothing from this
    // fixture.
    EXPECT_EQ(types.keyEnumerator(),
              (std::vector<std::string>{"genericfunctiontype1", "genericfunctiontype2",
                                        "genericfunctiontype3", "genericfunctiontype4"}));
    EXPECT_EQ(types.objectForKey("genericfunctiontype4"), "disable") << "\"9\" maps to disable";

    // A value other than the default is stored first. If the loader reset items without an entry,
    // this would turn back into "disable".
    db_.setValue(qz::Value::valueWithString("outbundle"), "genericfunctiontype5");
    GenericFunctionTypeLoader(ppd.ppd()).updateCapsDB(db_);
    EXPECT_EQ(qztest::valueText(db_, "genericfunctiontype5"), "outbundle");
    EXPECT_EQ(GenericFunctionTypeLoader::QV_dictGenericFunctionTypes().size(), 3u);
}

TEST_F(PPDLoadersTest, EmptyAndMissingDataLeaveTheDefaults) {
    // Both fixtures run against the same database, so the second pass also fails if the first one
    // left something behind.
    for (const char* fixture : {"context-empty.ppd", "context-plain.ppd"}) {
        loadAll(fixture);
        EXPECT_EQ(halftones(), untouchedHalftones) << fixture;
        EXPECT_EQ(qztest::valueText(db_, "specialtoner_bidistatus"), "unknown") << fixture;
        EXPECT_EQ(functionTypes(), untouchedTypes) << fixture;
    }
    // The search is for the bare word, so a message that contains "Loader" from any source fails
    // the test.
    EXPECT_EQ(log_.text().find("Loader"), std::string::npos) << "absent keys are not logged";
}

TEST_F(PPDLoadersTest, BrokenChainsAndCorruptDataLeaveTheDefaults) {
    loadAll("context-broken.ppd");
    EXPECT_EQ(halftones(), untouchedHalftones);
    EXPECT_EQ(qztest::valueText(db_, "specialtoner_bidistatus"), "unknown");
    EXPECT_EQ(functionTypes(), untouchedTypes);
}

TEST_F(PPDLoadersTest, WronglyShapedDataFallsBackAndIsLogged) {
    loadAll("context-malformed.ppd");
    EXPECT_EQ(halftones(), untouchedHalftones);
    EXPECT_EQ(qztest::valueText(db_, "specialtoner_bidistatus"), "unknown");
    EXPECT_EQ(functionTypes(), untouchedTypes);
    const std::string log = log_.text();
    // One fixture has the wrong shape for all three keywords, and each loader must report its own,
    // so one failure does not stop the next loader.
    EXPECT_NE(log.find("QZHalftone is not a list of name lists"), std::string::npos);
    EXPECT_NE(log.find("QZSpecialTonerName does not start with a name"), std::string::npos);
    EXPECT_NE(log.find("QZGenericFunctionType is not a list"), std::string::npos);
}

TEST_F(PPDLoadersTest, EntriesThatAreNotTextAreSkipped) {
    loadAll("context-nottext.ppd");
    EXPECT_EQ(halftones(), (Pairs{{"auto", "<none>"},
                                  {"175Dot", "<none>"},
                                  {"175Line", "175 lpi Line"},
                                  {"Custom1", "Custom1"}}));
    // A skipped entry keeps its position: the second item stays "disable" and the third still gets
    // "outsingle". The log counts from 0, so its entry 1 is genericfunctiontype2.
    EXPECT_EQ(functionTypes(),
              (std::vector<std::string>{"outbundle", "disable", "outsingle", "disable", "disable",
                                        "disable", "disable", "disable", "disable"}));
    EXPECT_NE(log_.text().find("entry 1 of QZGenericFunctionType is not text"), std::string::npos);
}

TEST_F(PPDLoadersTest, MissingItemsAreNotCreated) {
    // A database without items replaces db_ here; good data must not add any, because loaders only
    // fill what is already defined.
    qz::CapsDB empty;
    qztest::OpenedPPD ppd(qztest::contextFixture("context-good.ppd"));
    HalftoneLoader(ppd.ppd()).updateCapsDB(empty);
    QVSpecialTonerNameLoader(ppd.ppd()).updateCapsDB(empty);
    GenericFunctionTypeLoader(ppd.ppd()).updateCapsDB(empty);
    EXPECT_EQ(empty.count(), 0u);
}

TEST_F(PPDLoadersTest, HalftoneMapKnowsTheThirtyFiveNames) {
    const auto& map = HalftoneLoader::QV_dictPPDtoPSD();
    EXPECT_EQ(map.size(), 35u);
    EXPECT_EQ(map.at("InterferenceReduction"), "interferencereduction");
    EXPECT_EQ(map.at("200LineFineTextLineArtShade"), "200linefinetextlineartshade");
    // A name missing from the map is still accepted as a choice, as the good-data test shows for
    // Custom1.
    EXPECT_EQ(map.count("Custom1"), 0u);
}

} // namespace
