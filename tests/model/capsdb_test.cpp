// Tests of the settings database: loading and priority order, copies on read, the constraint
// pass, the exact lists observers receive for every kind of change, snapshots and the choices
// the PPD adds to pick-one items.
#include "model/database/capsdb.h"
#include "model/items/commonitem.h"
#include "model/items/pickoneitem.h"
#include "tests/model/capsdb_testsupport.h"
#include "tests/model/context_testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz {

// The pass guard, reached the one way a test can: no public operation runs a pass inside a pass.
struct CapsDBInternals {
    // Raises or lowers the guard flag by hand while no pass is running. A test that raises it has
    // to lower it again before it can expect a pass to change anything.
    static void setIsUpdatingConstraints(CapsDB& db, bool updating) {
        db.setIsUpdatingConstraints(updating);
    }
    // Hands the pass the database's own dictionary, so the rules work on the stored items and not
    // on copies. Answers the items the pass changed, which is an empty list while the guard is up.
    static PSDItemList updateConstraint(CapsDB& db) {
        return db.QV_updateConstraint(db.psdItemDict_);
    }
};

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kCapsDBDir = std::string(QZ_FIXTURES_DIR) + "/psd/capsdb";

// Gives "(null)" both for a missing value object and for a value without text, so an expected list
// cannot tell the two apart. A missing item is a third case, which valueOf answers with "(no
// item)".
std::string stored(const ValuePtr& value) {
    return value && value->stringValue() ? *value->stringValue() : "(null)";
}

// "name=value" of each item, joined by ",".
std::string describe(const PSDItemList& items) {
    // An empty list of items gives "". A delivered but empty list therefore shows up as one ""
    // entry in an observer's record, while no delivery at all leaves the record empty. Many
    // expectations below rest on that difference.
    std::string text;
    for (const auto& item : items) {
        // After the first item the text holds at least a "=", so the separator is left out just
        // once, even if a name or a value is empty.
        text += (text.empty() ? "" : ",") + item->name() + "=" + stored(item->value());
    }
    return text;
}

std::vector<std::string> names(const PSDItemList& items) {
    std::vector<std::string> list;
    for (const auto& item : items) {
        list.push_back(item->name());
    }
    return list;
}

// Records every list it receives, as "name=value,...", and keeps the lists themselves.
class RecordingObserver : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVPopUpButton"; }
    // The text is made at the moment of delivery, while `received` keeps the pointers: an item
    // changed later reads differently through `received` but not in `lists`. Recording comes
    // before onCall, so a list counts as received even when the action throws.
    void itemsChanged(const PSDItemList& items) {
        lists.push_back(describe(items));
        received.push_back(items);
        if (onCall) {
            // The copy keeps the running function alive if the action replaces or clears onCall
            // while it is being called.
            auto action = onCall;
            action(items);
        }
    }
    // Forgets the records only. An action set in onCall stays in place.
    void clear() {
        lists.clear();
        received.clear();
    }
    std::vector<std::string> lists;
    std::vector<PSDItemList> received;
    std::function<void(const PSDItemList&)> onCall;
};

// Makes a value without a display text. Tests that need one call Value::valueWithString with two
// arguments.
ValuePtr value(const std::string& text) {
    return Value::valueWithString(text);
}

class CapsDBTest : public ::testing::Test {
protected:
    // Loads without a PPD, so pick-one items have just the choices of the definition files. The
    // count is checked too, because a folder without definitions still gives a database, and a
    // wrong path would otherwise surface as puzzling failures later. The observer joins after
    // loading, so its record starts with the test's own changes.
    void SetUp() override {
        db = CapsDB::capsDBWithDirectory(kCapsDBDir, nullptr, "C-1");
        ASSERT_TRUE(db);
        ASSERT_GT(db->count(), 0u);
        observer = std::make_shared<RecordingObserver>();
        db->addItemObserver(observer, &RecordingObserver::itemsChanged);
    }

    // Reads through item(), so it sees what callers see: a copy of the stored item. Tests that
    // care about object identity go to psdItemDict() instead.
    std::string valueOf(const std::string& name) const {
        auto item = db->item(name);
        return item ? stored(item->value()) : "(no item)";
    }

    std::shared_ptr<CapsDB> db;
    std::shared_ptr<RecordingObserver> observer;
};

TEST_F(CapsDBTest, LoadsInPriorityOrderAndKeepsTheFirstItemOfAName) {
    EXPECT_THAT(names(db->itemList()),
                ElementsAre("trigger", "early", "follower", "watcher", "late", "media", "duplex",
                            "staple", "copies", "documentsize", "menulist", "colorprofile",
                            "halftone"));
    // The list of names looks the same whichever definition of "duplex" was kept, so the priority
    // is what identifies it.
    EXPECT_EQ(db->item("duplex")->priority(), 20);
    EXPECT_EQ(db->psdItemDict().allKeys(), names(db->itemList()));
}

TEST(CapsDBSortTest, EqualPrioritiesKeepTheirOrder) {
    // A lower number comes first. D (5) and B (10) move ahead, while A and C share 1000 and stay
    // in the order they were added, giving D, B, A, C. The check follows validate() because
    // addItem() by itself appends without looking at the priority.
    CapsDB db;
    for (const auto& [name, priority] :
         std::vector<std::pair<std::string, int>>{{"A", 1000}, {"B", 10}, {"C", 1000}, {"D", 5}}) {
        db.addItem(CommonItem::commonItemWithName(name, value("v"), true, false, priority));
    }
    db.validate();
    EXPECT_THAT(db.psdItemDict().allKeys(), ElementsAre("D", "B", "A", "C"));
}

TEST_F(CapsDBTest, ReadsAnswerCopies) {
    auto copy = db->item("duplex");
    // Changing the copy must leave the stored "off" alone. To change the database, a caller has to
    // go through one of its setters or updateItem().
    copy->setValue(value("short"));
    EXPECT_EQ(valueOf("duplex"), "off");
    EXPECT_NE(copy, db->psdItemDict().objectForKey("duplex"));
    auto dict = db->itemDict();
    ASSERT_EQ(dict->count(), db->count());
    EXPECT_EQ(dict->allKeys(), db->psdItemDict().allKeys());
    // Another object with equal content: the two checks together show a real copy, where either
    // one alone would also accept the shared object or an unrelated item.
    EXPECT_NE(dict->objectForKey("media"), db->psdItemDict().objectForKey("media"));
    EXPECT_TRUE(dict->objectForKey("media")->isEqual(db->psdItemDict().objectForKey("media")));
    auto list = db->itemList();
    EXPECT_NE(list.front(), db->psdItemDict().objectForKey(list.front()->name()));
    EXPECT_EQ(db->item("nosuch"), nullptr);
    EXPECT_TRUE(db->hasItem("media"));
    EXPECT_FALSE(db->hasItem("nosuch"));
}

TEST_F(CapsDBTest, SetValueNotifiesTheItemAndThePassChanges) {
    // The order of the steps matters. Staple must hold "left" and duplex "long" first, so that
    // film has a "long" to displace and short edge has a "left" to replace. Each call delivers one
    // list, with the item that was set at the front and the changes of the pass behind it.
    EXPECT_TRUE(db->setValue(value("left"), "staple"));
    EXPECT_TRUE(db->setValue(value("long"), "duplex"));
    // Film makes "long" unavailable: the pass moves duplex to the first available choice.
    EXPECT_TRUE(db->setValue(value("film"), "media"));
    // Short edge fixes staple to "none".
    EXPECT_TRUE(db->setValue(value("short"), "duplex"));
    EXPECT_THAT(observer->lists, ElementsAre("staple=left", "duplex=long", "media=film,duplex=off",
                                             "duplex=short,staple=none"));
    // The recorded text shows values only, so the constrained flag needs a check of its own.
    EXPECT_TRUE(db->item("staple")->isConstrained());
}

TEST_F(CapsDBTest, AValueThePassReplacesIsTakenAndReportedTwice) {
    // A pick-one item takes any value; the pass then falls back to the default.
    EXPECT_TRUE(db->setValue(value("both"), "duplex"));
    EXPECT_THAT(observer->lists, ElementsAre("duplex=off,duplex=off"));
}

TEST_F(CapsDBTest, TheCurrentValueNeedsNoPassAndNoNotification) {
    db->setValueAuto(value("film"), "media", false); // leaves "long"'s constraint stale
    // Yes means that the item holds the value, not that something changed. A caller cannot use the
    // answer to learn whether observers were told.
    EXPECT_TRUE(db->setValue(value("film"), "media"));
    EXPECT_THAT(observer->lists, IsEmpty());
    // A value of equal stored text but another display text is the current value too.
    EXPECT_TRUE(db->setValue(Value::valueWithString("film", "Film"), "media"));
    EXPECT_THAT(observer->lists, IsEmpty());
}

TEST_F(CapsDBTest, ARefusedValueRunsThePassButNotifiesNobody) {
    // Duplex has to hold "long" here so that the pass leaves a trace: film takes "long" away, and
    // a later "off" proves that the pass ran although "5000" was refused for copies. Observers do
    // not hear of that change to duplex either.
    EXPECT_TRUE(db->setValue(value("long"), "duplex"));
    observer->clear();
    db->setValueAuto(value("film"), "media", false); // no pass: duplex still "long"
    EXPECT_EQ(valueOf("duplex"), "long");
    EXPECT_FALSE(db->setValue(value("5000"), "copies"));
    EXPECT_EQ(valueOf("copies"), "1");
    EXPECT_EQ(valueOf("duplex"), "off"); // the pass ran
    EXPECT_THAT(observer->lists, IsEmpty());
}

TEST_F(CapsDBTest, AnUnknownNameRunsThePassAndAnswersNo) {
    // Leaves the rule of "follower" waiting. Its value "followed" afterwards shows that the pass
    // ran, although no item had the given name.
    db->setValueAuto(value("on"), "trigger", false);
    EXPECT_FALSE(db->setValue(value("x"), "nosuch"));
    EXPECT_EQ(valueOf("follower"), "followed");
    EXPECT_THAT(observer->lists, IsEmpty());
}

TEST_F(CapsDBTest, WithoutBroadcastTheValueChangesAndThePassRunsSilently) {
    // Turning the broadcast off silences setValue but keeps the pass. setValueAuto differs:
    // without a broadcast it skips the pass as well.
    EXPECT_TRUE(db->setValue(value("short"), "duplex", false));
    EXPECT_EQ(valueOf("duplex"), "short");
    EXPECT_EQ(valueOf("staple"), "none");
    EXPECT_TRUE(db->item("staple")->isConstrained());
    EXPECT_THAT(observer->lists, IsEmpty());
}

TEST_F(CapsDBTest, ConditionsSeeEarlierItemsAfterTheirRuleAndLaterItemsBeforeIt) {
    // One pass visits each item once, in database order. "follower" changes first, so "watcher"
    // behind it already sees "followed". "early" stands before "late" and is judged while "late"
    // still has its old value, so it needs another pass to catch up. Moving an item's priority can
    // therefore change what a single pass achieves.
    EXPECT_TRUE(db->setValue(value("on"), "trigger"));
    // "watcher" follows "follower" within the pass; "early" was visited before "late" changed.
    EXPECT_THAT(observer->lists,
                ElementsAre("trigger=on,follower=followed,watcher=saw-it,late=lated"));
    EXPECT_EQ(valueOf("early"), "");
    // The second pass finds "late" changed and reports just "early", the one item that still had
    // something to do.
    db->validate();
    EXPECT_EQ(valueOf("early"), "saw-late");
    EXPECT_EQ(observer->lists.back(), "early=saw-late");
}

TEST_F(CapsDBTest, SetValueAutoHandsObserversTheStoredItem) {
    EXPECT_TRUE(db->setValueAuto(value("on"), "trigger", true));
    ASSERT_EQ(observer->received.size(), 1u);
    EXPECT_EQ(observer->lists[0], "trigger=on,follower=followed,watcher=saw-it,late=lated");
    // The item that was set is handed over as the database's own object, while the changes of the
    // pass are copies. An observer that altered the first entry would alter the database.
    EXPECT_EQ(observer->received[0][0], db->psdItemDict().objectForKey("trigger"));
    EXPECT_NE(observer->received[0][1], db->psdItemDict().objectForKey("follower"));
    // No checks of the kind: a range item takes a value beyond its limits.
    EXPECT_TRUE(db->setValueAuto(value("5000"), "copies", false));
    EXPECT_EQ(valueOf("copies"), "5000");
    // The value is already "5000", so the answer is yes without a delivery even though a broadcast
    // was asked for. That is why the count of received lists below is still one.
    EXPECT_TRUE(db->setValueAuto(value("5000"), "copies", true));
    EXPECT_FALSE(db->setValueAuto(value("x"), "nosuch", true));
    EXPECT_EQ(observer->received.size(), 1u);
}

TEST_F(CapsDBTest, SetValueAutoWithoutBroadcastRunsNoPass) {
    // The value goes in alone, and dependent items keep their old state until something else runs
    // a pass. Other tests use this call to set up a pass with work waiting.
    EXPECT_TRUE(db->setValueAuto(value("on"), "trigger", false));
    EXPECT_EQ(valueOf("follower"), "");
    EXPECT_THAT(observer->lists, IsEmpty());
}

TEST_F(CapsDBTest, SetValuesAnswersTheRefusedAndNotifiesTheAcceptedThenThePass) {
    // Gives staple a value that short edge will take away, so the list below ends with a change
    // made by the pass.
    db->setValue(value("left"), "staple");
    observer->clear();
    PSDValueDict values;
    values.setObject(value("5000"), "copies");
    values.setObject(value("short"), "duplex");
    values.setObject(value("x"), "nosuch");
    values.setObject(value("a4"), "documentsize"); // equal, no display text: set again
    // The answer holds refused items with the value they kept, here copies=1 and not the given
    // 5000. The unknown name appears neither there nor in the notification, so an empty answer
    // does not prove that every name was known.
    auto rejected = db->setValues(values);
    EXPECT_EQ(describe(rejected), "copies=1");
    EXPECT_THAT(observer->lists, ElementsAre("duplex=short,documentsize=a4,staple=none"));
}

TEST_F(CapsDBTest, SetValuesKeepsOnlyThePassCopyOfAnItemThePassChanged) {
    PSDValueDict values;
    values.setObject(value("film"), "media");
    // Duplex is accepted as "long" and then moved back to "off" by the pass. It is listed once,
    // with the outcome of the pass, whereas setValue on a single item lists such an item twice.
    values.setObject(value("long"), "duplex");
    EXPECT_THAT(db->setValues(values), IsEmpty());
    EXPECT_THAT(observer->lists, ElementsAre("media=film,duplex=off"));
}

TEST_F(CapsDBTest, SetValuesOfNothingStillRunsThePassAndNotifies) {
    // Three rounds follow. The first settles the items behind "trigger", the second settles
    // "early", and the third has nothing left to do but still delivers an empty list. "trigger"
    // itself is missing from the first list because it was set beforehand without a broadcast.
    db->setValueAuto(value("on"), "trigger", false);
    EXPECT_THAT(db->setValues(PSDValueDict()), IsEmpty());
    EXPECT_THAT(observer->lists, ElementsAre("follower=followed,watcher=saw-it,late=lated"));
    db->setValues(PSDValueDict());
    EXPECT_THAT(observer->lists.back(), "early=saw-late");
    db->setValues(PSDValueDict());
    EXPECT_EQ(observer->lists.back(), "");
    EXPECT_EQ(observer->lists.size(), 3u);
}

TEST_F(CapsDBTest, DocumentSizeAlsoCountsItsDisplayText) {
    struct Step {
        ValuePtr given;
        bool reported;
    };
    const std::vector<Step> steps = {
        {Value::valueWithString("a4", "A4 (210 x 297 mm)"), true},  // display text differs
        {Value::valueWithString("a4", "A4 (210 x 297 mm)"), false}, // the same display text
        {Value::valueWithString("a4"), true},                       // one display text absent
        {Value::valueWithString("a4"), true},                       // both absent: "different"
    };
    // The steps build on each other: the value given in one round is the stored value that the
    // next round is compared with, so they cannot be reordered. Reading the last list is valid
    // after each call because setValues delivers a list even when nothing changed.
    for (size_t i = 0; i < steps.size(); ++i) {
        PSDValueDict values;
        values.setObject(steps[i].given, "documentsize");
        db->setValues(values);
        EXPECT_EQ(observer->lists.back() == "documentsize=a4", steps[i].reported) << i;
    }
    EXPECT_EQ(db->item("documentsize")->value()->localizedValue(), std::nullopt);
    // Other items do not look at display texts.
    PSDValueDict other;
    // Media already holds "plain", so a new display text alone does not count as a change and the
    // delivered list is empty.
    other.setObject(Value::valueWithString("plain", "Plain Paper"), "media");
    db->setValues(other);
    EXPECT_EQ(observer->lists.back(), "");
}

TEST_F(CapsDBTest, RestoringDefaultsReportsEveryRestoredItemThenThePass) {
    // Short edge puts staple under a constraint. Staple's value is "none" before and after the
    // restore, so its entry in the list comes from the lifted constraint alone.
    db->setValue(value("short"), "duplex");
    db->setValue(value("5"), "copies");
    observer->clear();
    // Restored items come in the order of the given names, the unknown name is skipped, and the
    // changes of the pass follow.
    db->restoreDefaultsForItems({"duplex", "copies", "nosuch", "media"});
    // "media" already held its default and is reported too; staple loses its constraint.
    EXPECT_THAT(observer->lists, ElementsAre("duplex=off,copies=1,media=plain,staple=none"));
    EXPECT_FALSE(db->item("staple")->isConstrained());
}

TEST_F(CapsDBTest, RestoreDefaultsCoversEveryItemInDatabaseOrder) {
    db->setValue(value("heavy"), "media");
    observer->clear();
    db->restoreDefaults();
    // Everything arrives in one list. It equals the database order exactly, so the pass added no
    // entries behind the restored items.
    ASSERT_EQ(observer->received.size(), 1u);
    EXPECT_EQ(names(observer->received[0]), names(db->itemList()));
    EXPECT_EQ(valueOf("media"), "plain");
}

TEST_F(CapsDBTest, ValidateNotifiesThePassListEvenWhenEmpty) {
    db->validate();
    EXPECT_THAT(observer->lists, ElementsAre(""));
}

TEST_F(CapsDBTest, SnapshotsLeaveOutTheMenuNameListsAndRestoreAgainAndAgain) {
    db->setValue(value("heavy"), "media");
    db->setValue(value("b"), "menulist");
    auto snapshot = db->createSnapshot();
    EXPECT_THAT(names(snapshot->psdItemList()),
                ElementsAre("trigger", "early", "follower", "watcher", "late", "media", "duplex",
                            "staple", "copies", "documentsize", "colorprofile", "halftone"));
    // The second round matters. If the first restore had put the snapshot's own objects into the
    // database, setting film would write into the snapshot and the second restore would bring back
    // "film" instead of "heavy".
    for (int round = 0; round < 2; ++round) {
        db->setValue(value("film"), "media");
        db->setValue(value("a"), "menulist");
        observer->clear();
        EXPECT_TRUE(db->restoreSnapshot(*snapshot));
        EXPECT_EQ(valueOf("media"), "heavy") << round;
        EXPECT_EQ(valueOf("menulist"), "a") << round; // not in the snapshot: untouched
        // Stops the test here if the count is wrong, since the next lines index into the list.
        ASSERT_EQ(observer->lists.size(), 1u);
        EXPECT_THAT(observer->lists[0], HasSubstr("media=heavy"));
        // A restore reports each item of the snapshot, including those whose value did not differ.
        EXPECT_EQ(names(observer->received[0]), names(snapshot->psdItemList()));
        // Neither the database nor the observers hold the snapshot's own objects.
        EXPECT_NE(db->psdItemDict().objectForKey("media"), snapshot->psdItemList()[5]);
        EXPECT_NE(observer->received[0][5], snapshot->psdItemList()[5]);
    }
}

TEST_F(CapsDBTest, RestoringASnapshotRunsNoPass) {
    auto snapshot = db->createSnapshot();
    db->setValueAuto(value("on"), "trigger", false);
    // The snapshot holds "follower" unfixed; restoring it does not run the pass afterwards.
    db->restoreSnapshot(*snapshot);
    EXPECT_EQ(valueOf("trigger"), "off");
    EXPECT_EQ(valueOf("follower"), "");
}

TEST_F(CapsDBTest, ListsRaisedDuringDeliveryArriveAfterTheCurrentList) {
    auto second = std::make_shared<RecordingObserver>();
    db->addItemObserver(second, &RecordingObserver::itemsChanged);
    // The first observer changes another item while the second is still waiting for its turn. The
    // check of the name limits this to the media list, so the list for copies does not start
    // another change.
    observer->onCall = [&](const PSDItemList& items) {
        if (!items.empty() && items[0]->name() == "media") {
            // Observers propagate values to other items while being called.
            db->setValue(value("5"), "copies");
            // The nested setValue has returned, yet its list is held back. With immediate delivery
            // the second observer would already have "copies=5", ahead of the older "media=heavy".
            EXPECT_THAT(second->lists, IsEmpty());
        }
    };
    EXPECT_TRUE(db->setValue(value("heavy"), "media"));
    EXPECT_THAT(observer->lists, ElementsAre("media=heavy", "copies=5"));
    EXPECT_THAT(second->lists, ElementsAre("media=heavy", "copies=5"));
}

TEST_F(CapsDBTest, AFailingObserverNeitherLeavesSetValueNorSilencesTheOthers) {
    qztest::CapturedLog driverLog;
    auto failing = std::make_shared<RecordingObserver>();
    failing->onCall = [](const PSDItemList&) { throw std::runtime_error("cannot redraw"); };
    // A new database is needed to control the order of registration: the failing observer goes
    // first, so the other one is reached only if delivery carries on after the exception.
    db = CapsDB::capsDBWithDirectory(kCapsDBDir, nullptr, "C-1");
    ASSERT_TRUE(db);
    db->addItemObserver(failing, &RecordingObserver::itemsChanged);
    db->addItemObserver(observer, &RecordingObserver::itemsChanged);
    bool answered = false;
    EXPECT_NO_THROW(answered = db->setValue(value("left"), "staple"));
    EXPECT_TRUE(answered);
    EXPECT_EQ(valueOf("staple"), "left");
    EXPECT_THAT(failing->lists, ElementsAre("staple=left"));
    EXPECT_THAT(observer->lists, ElementsAre("staple=left"));
    EXPECT_THAT(driverLog.text(), HasSubstr("cannot redraw"));
    // A second change shows that the exception did not leave the delivery stuck.
    EXPECT_TRUE(db->setValue(value("long"), "duplex"));
    EXPECT_THAT(observer->lists, ElementsAre("staple=left", "duplex=long"));
}

TEST_F(CapsDBTest, CollectionChangesNeitherRunThePassNorNotify) {
    auto replacement = db->item("media");
    replacement->setValue(value("film"));
    // Stores the given object itself in the old position. Later changes made through `replacement`
    // would therefore reach the database.
    db->updateItem(replacement);
    EXPECT_EQ(db->psdItemDict().objectForKey("media"), replacement);
    EXPECT_EQ(names(db->itemList())[5], "media");
    // An update does not add: a name the database lacks is ignored. addItem() below is the mirror
    // image and leaves an existing name alone, so media stays "film".
    db->updateItem(CommonItem::commonItemWithName("nosuch", value("v"), true, false, 1));
    EXPECT_FALSE(db->hasItem("nosuch"));
    db->addItem(CommonItem::commonItemWithName("media", value("other"), true, false, 1));
    EXPECT_EQ(valueOf("media"), "film");
    // Priority -5 would sort to the front, but the item is appended. Sorting is left to
    // validate().
    db->addItem(CommonItem::commonItemWithName("added", value("v"), true, false, -5));
    EXPECT_EQ(names(db->itemList()).back(), "added");
    EXPECT_THAT(observer->lists, IsEmpty());
    db->removeAllItems();
    EXPECT_EQ(db->count(), 0u);
}

TEST_F(CapsDBTest, APassAskedForDuringAPassDoesNothing) {
    // Leaves work for the pass. Without it, an empty answer would not show whether the guard had
    // stopped anything.
    db->setValueAuto(value("on"), "trigger", false);
    CapsDBInternals::setIsUpdatingConstraints(*db, true);
    EXPECT_THAT(CapsDBInternals::updateConstraint(*db), IsEmpty());
    EXPECT_EQ(valueOf("follower"), "");
    CapsDBInternals::setIsUpdatingConstraints(*db, false);
    EXPECT_EQ(describe(CapsDBInternals::updateConstraint(*db)),
              "follower=followed,watcher=saw-it,late=lated");
    // A pass that ran to its end has lowered the flag it raised.
    EXPECT_FALSE(db->isUpdatingConstraints());
}

TEST(CapsDBEmptyTest, AFolderWithoutDefinitionsGivesAnEmptyDatabase) {
    // Has to exist before the database is loaded, because the expected message is written during
    // loading.
    qztest::CapturedDriverLog log;
    auto db = CapsDB::capsDBWithDirectory(kCapsDBDir + "/none", nullptr, "C-1");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->count(), 0u);
    EXPECT_THAT(db->itemList(), IsEmpty());
    EXPECT_FALSE(db->setValue(value("x"), "media"));
    EXPECT_FALSE(db->loadItemsFromBundle(nullptr, nullptr, "C-1"));
    EXPECT_THAT(log.text(), HasSubstr("no settings items"));
    auto other = CapsDB::capsDBWithDirectory(kCapsDBDir, nullptr, "C-2");
    EXPECT_GT(other->count(), 0u); // the base's items do not depend on the model id
}

// A PPD whose "QZPickOneExtItems" entries add stored choices to pick-one items.
std::string extensionPPDText() {
    using platform::PropertyList;
    PropertyList::Dictionary rgb;
    rgb.set("profiles", PropertyList(PropertyList::Array{"sRGB", "AdobeRGB"}));
    PropertyList::Dictionary profiles;
    profiles.set("rgb", PropertyList(rgb));
    // Each entry covers one case. One and three extend the same item, two follows a key path, four
    // names an item of another kind and five an unknown one. Six points to an absent key, seven is
    // malformed, eight has a number among its texts, nine has a path that leads nowhere, and ten
    // is empty.
    return qztest::ppdHead() +
           "*QZPickOneExtItems one: \"itemName=halftone; ppdKey=QZHalftoneA;\"\n"
           "*QZPickOneExtItems two: \"itemName=colorprofile; ppdKey=QZColorProfile; "
           "keyPath=rgb.profiles;\"\n"
           "*QZPickOneExtItems three: \"itemName=halftone; ppdKey=QZHalftoneB;\"\n"
           "*QZPickOneExtItems four: \"itemName=copies; ppdKey=QZHalftoneA;\"\n"
           "*QZPickOneExtItems five: \"itemName=nosuch; ppdKey=QZHalftoneA;\"\n"
           "*QZPickOneExtItems six: \"itemName=media; ppdKey=QZAbsent;\"\n"
           "*QZPickOneExtItems seven: \"itemName=;= garbage\"\n"
           "*QZPickOneExtItems eight: \"itemName=duplex; ppdKey=QZMixed;\"\n"
           "*QZPickOneExtItems nine: \"itemName=staple; ppdKey=QZColorProfile; keyPath=cmyk;\"\n"
           "*QZPickOneExtItems ten: \"\"\n" +
           qztest::dynamicKeyLines("QZHalftoneA",
                                    PropertyList(PropertyList::Array{"fine", "coarse"})) +
           qztest::dynamicKeyLines("QZHalftoneB", PropertyList(PropertyList::Array{"dots"})) +
           qztest::dynamicKeyLines("QZColorProfile", PropertyList(profiles)) +
           qztest::dynamicKeyLines("QZMixed",
                                    PropertyList(PropertyList::Array{"x", PropertyList(5), "y"}));
}

std::vector<std::string> choices(const PSDItemPtr& item) {
    std::vector<std::string> list;
    // The cast also gives null for a missing item, so an unknown name and an item of another kind
    // both answer an empty list.
    if (auto pickOne = std::dynamic_pointer_cast<PickOneItem>(item)) {
        for (const auto& element : pickOne->elementList()) {
            list.push_back(stored(element->value()));
        }
    }
    return list;
}

TEST(CapsDBPPDChoicesTest, StoredListsBecomeNewChoicesOfPickOneItems) {
    qztest::TestPPD ppd(extensionPPDText());
    ASSERT_NE(ppd.file(), nullptr);
    qztest::CapturedDriverLog log;
    // While loading, both halftone entries start from the stored choice "std". The first gives
    // std, fine, coarse and the third gives std, dots. The later result replaces the earlier one,
    // so "fine" and "coarse" are gone.
    auto db = CapsDB::capsDBWithDirectory(kCapsDBDir, ppd.file(), "C-1");
    // Two entries for one item: only the later one's choices remain.
    EXPECT_THAT(choices(db->item("halftone")), ElementsAre("std", "dots"));
    EXPECT_THAT(choices(db->item("colorprofile")), ElementsAre("auto", "sRGB", "AdobeRGB"));
    EXPECT_THAT(choices(db->item("media")), ElementsAre("plain", "film", "heavy"));
    // Stored entries that are not texts are left out.
    EXPECT_THAT(choices(db->item("duplex")), ElementsAre("off", "long", "short", "x", "y"));
    // A key path that leads to a missing entry adds nothing.
    EXPECT_THAT(choices(db->item("staple")), ElementsAre("none", "left"));
    EXPECT_THAT(log.text(), HasSubstr("copies, which is not a pick-one item"));
    EXPECT_THAT(log.text(), HasSubstr("QZMixed holds a choice that is not a text"));

    // Answers one item for each entry that names a stored pick-one item, even where nothing was
    // added, as for media and staple. Entries four, five, seven and ten give none. The database
    // already holds "dots" from loading, so the first halftone now reads std, dots, fine, coarse.
    auto extended = db->pickOnesByAppendingElementsFromPPDFile(ppd.file());
    EXPECT_THAT(names(extended),
                ElementsAre("halftone", "colorprofile", "halftone", "media", "duplex", "staple"));
    // Each entry starts from a copy of the stored item.
    EXPECT_THAT(choices(extended[0]), ElementsAre("std", "dots", "fine", "coarse"));
    EXPECT_NE(extended[1], db->psdItemDict().objectForKey("colorprofile"));
    // The new choices are plain values: unconstrained, without display text or constraints.
    auto profile = std::dynamic_pointer_cast<PickOneItem>(db->item("colorprofile"));
    const auto& added = profile->elementList()[1];
    EXPECT_FALSE(added->isConstrained());
    EXPECT_FALSE(added->value()->localizedValue());
    EXPECT_THAT(added->constraints(), IsEmpty());
    // A new choice can be selected.
    EXPECT_TRUE(db->setValue(value("sRGB"), "colorprofile"));
    // The yes from setValue is not enough, since a pick-one item takes any value and the pass then
    // falls back. Reading "sRGB" back proves that the choice is available.
    EXPECT_EQ(stored(db->item("colorprofile")->value()), "sRGB");
}

TEST(CapsDBPPDChoicesTest, APPDWithoutEntriesChangesNothing) {
    qztest::TestPPD ppd(qztest::ppdHead());
    ASSERT_NE(ppd.file(), nullptr);
    auto db = CapsDB::capsDBWithDirectory(kCapsDBDir, ppd.file(), "C-1");
    EXPECT_THAT(db->pickOnesByAppendingElementsFromPPDFile(ppd.file()), IsEmpty());
    // Without a PPD the answer is an empty list, the same as for a PPD without entries.
    EXPECT_THAT(db->pickOnesByAppendingElementsFromPPDFile(nullptr), IsEmpty());
    EXPECT_THAT(choices(db->item("halftone")), ElementsAre("std"));
}

} // namespace
} // namespace qz
