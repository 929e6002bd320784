// Tests of the permanent values store: the listed items' values loaded from the PPD in one
// change, unlisted or missing values ignored, and storing through the host's printer, which
// sends exactly the StoreUserPresets text, answers the real result and reads back the same.
#include "context_testsupport.h"
#include "model/database/capsdb.h"
#include "model/ppd/permanentvaluesstore.h"
#include "platform/printing/hostcallback.h"

#include <gtest/gtest.h>

namespace {

using platform::PropertyList;
using qz::PSDValuePPDStore;

// Keeps one list of item names per notification, so a test can check both how many changes were
// announced and which items each one carried, in order.
class Recorder : public platform::Object {
public:
    std::string className() const override { return "Recorder"; }
    void changed(const qz::PSDItemList& items) {
        std::vector<std::string> names;
        for (const auto& item : items) {
            names.push_back(item->name());
        }
        lists.push_back(names);
    }
    std::vector<std::vector<std::string>> lists;
};

class PermanentValuesTest : public qztest::ContextTest {
protected:
    // The store is given only a PPD and a list path, and finds its printer through the host
    // registered with the shared Metadata. That registration therefore has to be done before a
    // test stores anything.
    void SetUp() override {
        ContextTest::SetUp();
        db_ = std::make_shared<qz::CapsDB>();
        // Each item starts on its first choice, here "yes". The tests rely on this to tell a
        // loaded value from an untouched one.
        db_->addItem(qztest::pickOne("use_metric_system", {"yes", "no"}));
        db_->addItem(qztest::pickOne("orientation", {"portrait", "landscape"}));
        db_->addItem(qztest::pickOne("colorbw", {"auto", "color", "bw"}));
        db_->addItem(qztest::pickOne("staple", {"off", "on"}));
        db_->addItem(qztest::pickOne("duplex", {"off", "on"}));
        sender_ = std::make_shared<platform::MemoryCommandSender>();
        host_ = std::make_shared<platform::MemoryHostCallback>();
        host_->setPrinter(std::make_shared<platform::PMPrinter>("QPC7100", sender_));
        qz::Metadata::sharedInstance()->initWithCapsDB(db_, host_, testBundle(), nullptr, nullptr,
                                                       nullptr);
    }

    static std::string listPath() {
        return qztest::contextFixture("bundle/permanent_psditems.plist");
    }
    std::string text(const char* name) const { return qztest::valueText(*db_, name); }

    std::shared_ptr<qz::CapsDB> db_;
    std::shared_ptr<platform::MemoryCommandSender> sender_;
    std::shared_ptr<platform::MemoryHostCallback> host_;
};

TEST_F(PermanentValuesTest, NameListComesFromThePropertyListFile) {
    // The name list is read from the property list file alone, so a null PPD will do here.
    const PSDValuePPDStore store(nullptr, listPath());
    ASSERT_TRUE(store.psdNameList());
    // Names are not checked against the database at this stage: "notindatabase" stays in the list
    // and is passed over later, when values are stored.
    EXPECT_EQ(*store.psdNameList(),
              (std::vector<std::string>{"use_metric_system", "colorbw", "orientation",
                                        "notindatabase", "duplex"}))
        << "the number entry is skipped";
    // A missing file and a file of the wrong shape both give no list, which differs from an empty
    // list. The log check below is for the second case.
    EXPECT_FALSE(
        PSDValuePPDStore(nullptr, qztest::contextFixture("bundle/none.plist")).psdNameList());
    EXPECT_FALSE(PSDValuePPDStore(nullptr, qztest::contextFixture("bundle/not-an-array.plist"))
                     .psdNameList());
    EXPECT_NE(log_.text().find("is not an array"), std::string::npos);
}

TEST_F(PermanentValuesTest, ListedStoredValuesAreLoadedInOneChange) {
    auto recorder = std::make_shared<Recorder>();
    // The observer has to be registered before the load, or the single notification would be
    // missed.
    db_->addItemObserver(recorder, &Recorder::changed);
    qztest::OpenedPPD ppd(qztest::contextFixture("context-good.ppd"));
    PSDValuePPDStore(ppd.ppd(), listPath()).loadValuesToCapsDB(*db_);

    EXPECT_EQ(text("use_metric_system"), "no");
    EXPECT_EQ(text("orientation"), "landscape");
    EXPECT_EQ(text("staple"), "off") << "stored but not listed";
    EXPECT_EQ(text("duplex"), "off") << "listed but not stored";
    EXPECT_EQ(text("colorbw"), "auto") << "a value the item refuses is dropped";
    // The whole load is announced once, not once per item. The names follow the list file:
    // use_metric_system comes first, then orientation, because colorbw between them was refused.
    ASSERT_EQ(recorder->lists.size(), 1u);
    ASSERT_GE(recorder->lists[0].size(), 2u);
    EXPECT_EQ(recorder->lists[0][0], "use_metric_system");
    EXPECT_EQ(recorder->lists[0][1], "orientation");
}

TEST_F(PermanentValuesTest, MissingOrBadStoredValuesLoadNothing) {
    // The database is not reset between the two fixtures. It needn't be, as neither may change
    // anything; both rounds expect the starting values.
    for (const char* fixture : {"context-plain.ppd", "context-malformed.ppd"}) {
        qztest::OpenedPPD ppd(qztest::contextFixture(fixture));
        PSDValuePPDStore(ppd.ppd(), listPath()).loadValuesToCapsDB(*db_);
        EXPECT_EQ(text("use_metric_system"), "yes") << fixture;
        EXPECT_EQ(text("orientation"), "portrait") << fixture;
    }
    EXPECT_NE(log_.text().find("QZPSDValues is not a dictionary"), std::string::npos);

    // Bad entries are skipped one by one: the number stored for use_metric_system is ignored,
    // while orientation from the same dictionary is still loaded.
    qztest::OpenedPPD notText(qztest::contextFixture("context-nottext.ppd"));
    PSDValuePPDStore(notText.ppd(), listPath()).loadValuesToCapsDB(*db_);
    EXPECT_EQ(text("use_metric_system"), "yes") << "a number is not a value text";
    EXPECT_EQ(text("orientation"), "landscape");
}

TEST_F(PermanentValuesTest, StoringSendsTheListedValuesTheDatabaseHolds) {
    qztest::OpenedPPD plain(qztest::contextFixture("context-plain.ppd"));
    const PSDValuePPDStore store(plain.ppd(), listPath());
    // Moves orientation off its starting value, so the sent text shows that the current value is
    // stored and not the default.
    ASSERT_TRUE(db_->setValue(qz::Value::valueWithString("landscape"), "orientation"));
    ASSERT_TRUE(store.storeValuesFromCapsDB(*db_));

    ASSERT_EQ(sender_->sent().size(), 1u);
    const auto& sent = sender_->sent()[0];
    EXPECT_EQ(sent.queueName, "QPC7100");
    EXPECT_EQ(sent.jobTitle, "Updating PPD.");
    // Written in the order of the name list, since the comparison below is made on the exact
    // bytes. "staple" is in the database but not in the list, so it is absent.
    const PropertyList::Dictionary expected{{"use_metric_system", "yes"},
                                            {"colorbw", "auto"},
                                            {"orientation", "landscape"},
                                            {"duplex", "off"}};
    const auto xml = platform::propertyListToXML(expected);
    ASSERT_TRUE(xml);
    EXPECT_EQ(sent.commandBytes, qztest::storeCommandHead() + "QZPSDValues\n" + *xml)
        << "listed order, the name the database lacks left out";

    // What the queue stores is what the next start-up loads.
    qztest::ScratchFolder folder;
    // Applies the bytes that were really sent, not the expected ones. The folder is declared
    // before the opened PPD and so is destroyed after it, which keeps the file's folder in place
    // while the PPD is open.
    qztest::OpenedPPD stored(qztest::applyStoreCommand(
        sent.commandBytes, qztest::contextFixture("context-plain.ppd"), folder));
    // Puts orientation back to "portrait" first; otherwise the last check would pass even if
    // nothing were loaded.
    ASSERT_TRUE(db_->setValue(qz::Value::valueWithString("portrait"), "orientation"));
    PSDValuePPDStore(stored.ppd(), listPath()).loadValuesToCapsDB(*db_);
    EXPECT_EQ(text("orientation"), "landscape");
}

TEST_F(PermanentValuesTest, StoringAnswersTheRealResultOfTheSend) {
    qztest::OpenedPPD plain(qztest::contextFixture("context-plain.ppd"));
    const PSDValuePPDStore store(plain.ppd(), listPath());

    sender_->setFailing(true);
    EXPECT_FALSE(store.storeValuesFromCapsDB(*db_)) << "failed send";
    // Ends the simulated failure, so that the next two refusals come from the missing printer and
    // the missing host alone.
    sender_->setFailing(false);

    host_->setPrinter(nullptr);
    EXPECT_FALSE(store.storeValuesFromCapsDB(*db_)) << "host without printer";
    // Initialising Metadata again with a null host changes the answer of the existing store
    // object, so the host is looked up at each call and not kept from construction.
    qz::Metadata::sharedInstance()->initWithCapsDB(db_, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
    EXPECT_FALSE(store.storeValuesFromCapsDB(*db_)) << "no host";
    // None of the three attempts left a command behind, the failed send included.
    EXPECT_TRUE(sender_->sent().empty());
    EXPECT_NE(log_.text().find("no printer from the host"), std::string::npos);
}

TEST_F(PermanentValuesTest, WithoutANameListNothingIsLoadedOrStoredButTheEmptyDictionary) {
    qztest::OpenedPPD good(qztest::contextFixture("context-good.ppd"));
    // This PPD does hold a stored "no" for use_metric_system, as the loading test shows. The value
    // staying "yes" is therefore due to the missing name list.
    const PSDValuePPDStore store(good.ppd(), qztest::contextFixture("bundle/none.plist"));
    store.loadValuesToCapsDB(*db_);
    EXPECT_EQ(text("use_metric_system"), "yes");
    // Unlike loading, storing without a name list is not skipped: it sends one command with an
    // empty dictionary and reports success.
    ASSERT_TRUE(store.storeValuesFromCapsDB(*db_));
    ASSERT_EQ(sender_->sent().size(), 1u);
    EXPECT_EQ(sender_->sent()[0].commandBytes,
              qztest::storeCommandHead() + "QZPSDValues\n" +
                  *platform::propertyListToXML(PropertyList::Dictionary{}));
}

} // namespace
