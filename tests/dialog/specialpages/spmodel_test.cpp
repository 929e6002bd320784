// The special-pages model: list operations, snapshots, the special-pages table value, the
// StoreSpecialPages command text and its round trip through the filter's special-pages reader,
// publication through the printer's command sender with the psp_uuid rule, and the caretaker of
// the special-page windows.
#include "dialog/specialpages/capsdbcaretaker.h"
#include "filter/specialpagesinforeader.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "platform/printing/hostcallback.h"
#include "platform/printing/printingmanager.h"
#include "qz/buildconstants.h"
#include "qz/resourcepaths.h"
#include "tests/dialog/specialpages/sprecordnotation.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using platform::NSMakeRange;
using sptest::describe;
using sptest::modelWith;
using sptest::record;

// Keeps the cases apart: "(no item)" for an absent item or value, "(none)" for a value that is not
// a string, and "" for an empty string. A test that expects "" therefore also proves that the item
// exists.
std::string uuidOf(const qz::CapsDB& capsDB) {
    const qz::PSDItemPtr item = capsDB.item("psp_uuid");
    return item && item->value() ? item->value()->stringValue().value_or("(none)") : "(no item)";
}

TEST(SPModelList, AddsSortsAndResolvesAgainstEveryRecord) {
    auto model = qz::SPModel::model();
    model->addRecord(record("E3-8"));
    EXPECT_EQ(describe(model->recordList()), "E3-8");
    // The new exception collides with the first record; the second is still offered the pieces.
    model = modelWith("E1-10#a E20-30#b");
    model->addRecord(record("E5-25#n"));
    // The newer exception wins its pages: 1-10 loses 5-10 and keeps 1-4, and 20-30 loses 20-25 and
    // keeps 26-30. The remaining pieces keep the tags of their records.
    EXPECT_EQ(describe(model->recordList()), "E1-4#a E5-25#n E26-30#b");
}

TEST(SPModelList, ExchangeHoldsUntilTheNextAddition) {
    auto model = modelWith("E1 E5 E9");
    // Swaps the first and third records without sorting, so the list may be out of order until
    // something is added.
    model->exchangeRecordAtIndex(0, 2);
    EXPECT_EQ(describe(model->recordList()), "E9 E5 E1");
    model->exchangeRecordAtIndex(0, 7); // outside the list: nothing
    EXPECT_EQ(describe(model->recordList()), "E9 E5 E1");
    // Adding any record sorts the whole list, which undoes the exchange as well as placing the
    // back cover.
    model->addRecord(record("B"));
    EXPECT_EQ(describe(model->recordList()), "E1 E5 E9 B");
}

TEST(SPModelList, CapacityIsAdvisory) {
    auto model = qz::SPModel::model();
    EXPECT_EQ(model->vacancy(), 1000);
    // Inserts are used because each one stays a record of its own. After 1001 of them the vacancy
    // is 1000 - 1001 = -1: the number goes negative and no addition is refused.
    for (int page = 1; page <= 1001; ++page) {
        model->addRecord(record("I<" + std::to_string(page)));
    }
    EXPECT_EQ(model->recordList().size(), 1001U);
    EXPECT_EQ(model->vacancy(), -1);
}

TEST(SPModelList, RemovesReplacesAndAnswersCopies) {
    // The positions used below are C1- at 0, E3-4 at 1, I<7 at 2, T<8 at 3, T>9 at 4 and B at 5.
    auto model = modelWith("C1- E3-4 I<7 T<8 T>9 B");
    EXPECT_EQ(describe(model->allRecordsWithClass(qz::SpecialPageKind::TabStock)), "T<8 T>9");
    EXPECT_EQ(model->allIndexOfRecordsWithClass(qz::SpecialPageKind::TabStock),
              (std::set<std::size_t>{3, 4}));

    const qz::SPRecordPtr copy = model->recordAtIndex(1);
    // recordAtIndex and allRecords hand out copies, so neither edit may reach the model. If one
    // did, the tag "changed" would show in the description.
    copy->setObject(qz::Value::valueWithString("changed"), sptest::kTag);
    model->allRecords()[1]->setObject(qz::Value::valueWithString("changed"), sptest::kTag);
    EXPECT_EQ(describe(model->recordList()), "C1- E3-4 I<7 T<8 T>9 B");
    // Six records end at index 5; an index past the end gives a null pointer.
    EXPECT_EQ(model->recordAtIndex(6), nullptr);

    // Writes one media name into all tab stock records, so the tabs of a document share their
    // medium.
    model->syncIndexMediaWithValue(qz::Value::valueWithString("Tabs A4"));
    for (const auto& tab : model->allRecordsWithClass(qz::SpecialPageKind::TabStock)) {
        EXPECT_EQ(*tab->objectForKey("psp_insert_mediacatalog_name")->stringValue(), "Tabs A4");
    }

    model->removeRecord(record("E3-4")); // equal by range
    model->removeRecord(record("I<7"));  // sheets are equal only to themselves
    EXPECT_EQ(describe(model->recordList()), "C1- I<7 T<8 T>9 B");
    // The indexes refer to the list as it is before the call. Of the five records, 0 is the
    // chapter and 4 the back cover; after removing 0 first, the cover would have moved to 3 and
    // been missed. Index 9 lies outside and is ignored.
    model->removeRecordsAtIndexes({0, 4, 9});
    EXPECT_EQ(describe(model->recordList()), "I<7 T<8 T>9");
    // Popping returns the tabs and also takes them out, which leaves the insert alone at index 0
    // for the replacement below.
    EXPECT_EQ(describe(model->popAllRecordsWithClass(qz::SpecialPageKind::TabStock)), "T<8 T>9");
    model->replaceRecordAtIndex(0, record("E2"));
    // Only one record is left, so index 3 is outside the list and nothing happens.
    model->replaceRecordAtIndex(3, record("E4"));
    EXPECT_EQ(describe(model->recordList()), "E2");
    // The records are cleared only when "psp_list" is among the restored names; "psp_uuid" alone
    // leaves them.
    model->restoreDefaultRecords({"psp_uuid"});
    EXPECT_EQ(model->recordList().size(), 1U);
    model->restoreDefaultRecords({"psp_uuid", "psp_list"});
    EXPECT_TRUE(model->recordList().empty());
}

TEST(SPModelSnapshot, RestoresTheSavedRecordsEveryTime) {
    auto model = modelWith("C1-#a E3-4#b");
    const auto snapshot = model->createSnapshot();
    // Editing a record in place shows that the snapshot holds its own copies, which a new addition
    // alone would not.
    model->recordList()[0]->setObject(qz::Value::valueWithString("changed"), sptest::kTag);
    model->addRecord(record("B"));
    ASSERT_TRUE(model->restoreSnapshot(*snapshot));
    EXPECT_EQ(describe(model->recordList()), "C1-#a E3-4#b");
    // This edit comes after a restore. If restoring handed the snapshot's own records to the
    // model, the edit would change the snapshot and the second restore would bring back "again".
    model->recordList()[0]->setObject(qz::Value::valueWithString("again"), sptest::kTag);
    ASSERT_TRUE(model->restoreSnapshot(*snapshot));
    EXPECT_EQ(describe(model->recordList()), "C1-#a E3-4#b");
}

TEST(SPModelTable, NumbersTheChapters) {
    const auto model = modelWith("C1- C5- E7");
    // The last argument lists the table's columns, separated by colons; the rows are read by these
    // names below.
    const auto table = qz::TableItem::tableItemWithName(
        "psp_list", qz::Value::valueWithString(""), true, false, 0,
        "psp_chapnum:psp_type:psp_page:psp_items:psp_staple:psp_stapleadd:psp_punch:psp_fold");
    const qz::ValuePtr value = qz::SPTableDataFactory::createValueForRecords(
        model->allRecords(), table.get(), nullptr, nullptr);
    ASSERT_NE(value, nullptr);
    table->setValue(value);
    const qz::TableRowList rows = table->rowList();
    // One row for each record, in list order: two chapters, then the exception.
    ASSERT_EQ(rows.size(), 3U);
    // The number text ends with a space, which is part of the value.
    EXPECT_EQ(*rows[0].at("psp_chapnum")->stringValue(), "1 ");
    EXPECT_EQ(*rows[1].at("psp_chapnum")->stringValue(), "2 ");
    // Only chapters are numbered, so the exception's cell is empty; value_or also accepts a cell
    // without a string.
    EXPECT_EQ(rows[2].at("psp_chapnum")->stringValue().value_or(""), "");
    EXPECT_EQ(*rows[2].at("psp_type")->stringValue(), "psp_type_exception");
    EXPECT_EQ(qz::chapterRecords(model->recordList()).size(), 2U);
}

TEST(SPModelCommand, IsTheStoreSpecialPagesText) {
    // Without records there is no command at all, not a command with an empty list.
    EXPECT_EQ(qz::SPModel::model()->CFFCommandWithUUID(qz::newUuidText()), std::nullopt);
    const auto model = modelWith("F:frontside E3-4");
    const std::string uuid = qz::newUuidText();
    const std::optional<std::string> text = model->CFFCommandWithUUID(uuid);
    ASSERT_TRUE(text.has_value());
    // The text is laid out by lines: the CUPS command file header, the command name, the uuid, and
    // straight after it the property list.
    const std::string start = std::string("#CUPS-COMMAND\n") + qz::VendorCommandPrefix +
                              ".StoreSpecialPages\n" + uuid + "\n<?xml version=\"1.0\"";
    EXPECT_EQ(text->substr(0, start.size()), start);
    // The uuid later names the stored file, so text that is not in the standard uuid form gives no
    // command.
    EXPECT_EQ(model->CFFCommandWithUUID("../../etc/passwd"), std::nullopt);
    // The command's last part is the property list text of the records, nothing after it.
    EXPECT_EQ(qz::parseStoreSpecialPagesCommand(*text)->fileContent,
              qz::SPModel::QV_createPlistStringWithRecords(model->recordList()));
    EXPECT_EQ(qz::SPModel::QV_createPlistStringWithRecords({}), std::nullopt);
}

TEST(SPModelCommand, UuidsAreNewAndInTheStandardForm) {
    const std::string a = qz::newUuidText();
    const std::string b = qz::newUuidText();
    // The same text has to pass two separate checks, so a change to either one must keep to the
    // form newUuidText produces.
    EXPECT_TRUE(qz::isStandardUuidText(a)) << a;
    EXPECT_TRUE(qz::isSpecialPagesUuid(a)) << a;
    EXPECT_NE(a, b);
}

// The records written by the model and read by the filter's reader, as capsquery leaves them.
TEST(SPModelCommand, FilterReadsBackTheSameRecords) {
    // The reader looks for the file in the folder that TMPDIR names, so the variable is pointed at
    // a folder of this test's own.
    qz::rig::TempFolder tmp{"qzsp-tmpdir"};
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied before setenv, which may overwrite the text that getenv returned.
    const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);

    // One record of each kind, with both open and closed exceptions, so that every kind goes
    // through writing and reading.
    auto model = modelWith("F:bothsides C1-#c C6- E3-4#e I>5 T<8 E9- B");
    model->recordList()[1]->setObject(qz::Value::valueWithString("on"), "psp_chapter_staple");
    const std::string uuid = qz::newUuidText();
    const auto command = qz::parseStoreSpecialPagesCommand(*model->CFFCommandWithUUID(uuid));
    ASSERT_TRUE(command.has_value());
    ASSERT_EQ(command->uuid, uuid);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the reader opens it.
    std::ofstream(tmp.file(uuid + ".plist")) << command->fileContent;

    // Widening character by character is enough here, as a uuid is plain ASCII.
    const qz::SpecialPagesT read =
        qz::SpecialPagesInfoReader::loadData(std::wstring(uuid.begin(), uuid.end()));
    ASSERT_EQ(read.size(), model->recordList().size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        // The expected map is the record's own dictionary with keys and values widened, so the
        // reader must return all the keys and add none.
        qz::SpecialPageInfo expected;
        for (const auto& [key, value] : model->recordList()[i]->serializableDictionary()) {
            expected.emplace(std::wstring(key.begin(), key.end()),
                             std::wstring(value.string()->begin(), value.string()->end()));
        }
        EXPECT_EQ(read[i], expected) << describe(*model->recordList()[i]);
    }
    // Loading also removes the file, so a uuid can be read only once.
    EXPECT_FALSE(std::filesystem::exists(tmp.file(uuid + ".plist")));
    // The old pointer is only tested for null here; the value comes from the copy, since the text
    // behind the pointer may have changed.
    if (oldTmp != nullptr) {
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// Uses the real settings database with a sender that keeps its commands in memory, so no scheduler
// is needed.
class Publication : public ::testing::Test {
protected:
    void SetUp() override {
        capsDB =
            qz::CapsDB::capsDBWithDirectory(qz::ReferencePsdDir, nullptr, qz::ReferenceModelId);
        ASSERT_TRUE(capsDB->hasItem("psp_uuid"));
        ASSERT_TRUE(capsDB->hasItem("psp_list"));
        // The test keeps a reference to the sender as well as handing it to the printer, so it can
        // read what was sent and make sending fail.
        sender = std::make_shared<platform::MemoryCommandSender>();
        printer = std::make_shared<platform::PMPrinter>("qpc7100", sender);
    }
    // One test fills the shared Metadata instance; resetting it after each test keeps that
    // database and model from reaching the next.
    void TearDown() override { qz::Metadata::resetSharedInstanceForTesting(); }

    std::shared_ptr<qz::CapsDB> capsDB;
    std::shared_ptr<platform::MemoryCommandSender> sender;
    std::shared_ptr<platform::PMPrinter> printer;
};

TEST_F(Publication, SendsTheCommandAndSetsPspUuid) {
    auto model = modelWith("F:frontside E3-4");
    ASSERT_TRUE(model->publishCFFCommand(*capsDB, printer.get()));
    ASSERT_EQ(sender->sent().size(), 1U);
    const platform::MemoryCommandSender::SentCommand sent = sender->sent()[0];
    EXPECT_EQ(sent.queueName, "qpc7100");
    // The uuid travels twice, as the job title and inside the command, and psp_uuid must agree
    // with both.
    EXPECT_EQ(sent.jobTitle, uuidOf(*capsDB));
    EXPECT_TRUE(qz::isStandardUuidText(uuidOf(*capsDB)));
    // Rebuilding the command with the same uuid gives the same bytes, which shows that nothing
    // else in the text varies from call to call.
    EXPECT_EQ(sent.commandBytes, *model->CFFCommandWithUUID(sent.jobTitle));

    // Publishing unchanged records still sends a new command under a new uuid, and psp_uuid
    // follows the latest one.
    ASSERT_TRUE(model->publishCFFCommand(*capsDB, printer.get()));
    ASSERT_EQ(sender->sent().size(), 2U);
    EXPECT_NE(sender->sent()[1].jobTitle, sent.jobTitle);
    EXPECT_EQ(uuidOf(*capsDB), sender->sent()[1].jobTitle);
}

// psp_uuid never stays pointing at a file that was not written for the next job.
TEST_F(Publication, NothingSentLeavesNoUuid) {
    auto model = modelWith("E3-4");
    ASSERT_TRUE(model->publishCFFCommand(*capsDB, printer.get()));
    ASSERT_NE(uuidOf(*capsDB), "");

    // The uuid of the earlier successful publication must not outlive a failed one.
    sender->setFailing(true);
    EXPECT_FALSE(model->publishCFFCommand(*capsDB, printer.get()));
    EXPECT_EQ(uuidOf(*capsDB), "");

    sender->setFailing(false);
    ASSERT_TRUE(model->publishCFFCommand(*capsDB, printer.get()));
    // A null printer counts as a failure too: the call returns false and clears the uuid.
    EXPECT_FALSE(model->publishCFFCommand(*capsDB, nullptr));
    EXPECT_EQ(uuidOf(*capsDB), "");

    ASSERT_TRUE(model->publishCFFCommand(*capsDB, printer.get()));
    // With no records there is nothing to send, and that counts as success. The uuid is still
    // cleared, so the next job prints without special pages.
    model->removeAllRecords();
    EXPECT_TRUE(model->publishCFFCommand(*capsDB, printer.get()));
    // The three are the successful publications above; the failed send, the null printer and the
    // empty list added none.
    EXPECT_EQ(sender->sent().size(), 3U);
    EXPECT_EQ(uuidOf(*capsDB), "");
}

TEST_F(Publication, UsesTheSharedContextsHostPrinter) {
    auto host = std::make_shared<platform::MemoryHostCallback>();
    host->setPrinter(printer);
    auto model = modelWith("B");
    // The call without arguments takes the database and the model's printer from this shared
    // context, so both have to be set up first.
    qz::Metadata::sharedInstance()->initWithCapsDB(capsDB, host, nullptr, nullptr, model, nullptr);
    ASSERT_TRUE(model->publishCFFCommand());
    ASSERT_EQ(sender->sent().size(), 1U);
    EXPECT_EQ(uuidOf(*capsDB), sender->sent()[0].jobTitle);
}

TEST_F(Publication, CaretakerRestoresDatabaseModelAndTable) {
    auto model = modelWith("C1- E3-4");
    // The snapshot is taken on construction, so everything that should be undone later must be
    // changed after this line.
    qz::CapsDBCaretaker caretaker(capsDB, model);
    int closes = 0;
    caretaker.setWindowCloser([&] {
        // Counts the closes and reports each one back to the caretaker as a closing window would.
        ++closes;
        caretaker.QV_windowWillClose();
    });
    ASSERT_TRUE(capsDB->setValue(qz::Value::valueWithString(qz::newUuidText()), "psp_uuid"));
    model->addRecord(record("B"));

    caretaker.restoreSnapshotWithClosingWindow();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(describe(model->recordList()), "C1- E3-4");
    // The database is restored along with the model, so the uuid set above is gone and the item is
    // empty again.
    EXPECT_EQ(uuidOf(*capsDB), "");
    const auto table = std::dynamic_pointer_cast<qz::TableItem>(capsDB->item("psp_list"));
    ASSERT_NE(table, nullptr);
    // The table shows the two restored records and not the back cover, so it was brought into step
    // with the model.
    EXPECT_EQ(table->rowList().size(), 2U);

    // Confirmed: a later close restores nothing.
    model->addRecord(record("B"));
    caretaker.storeClosingWindow();
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(caretaker.isRestore());
    // Closing again after the confirmation must not bring the snapshot back, so the added back
    // cover stays.
    caretaker.QV_windowWillClose();
    EXPECT_EQ(describe(model->recordList()), "C1- E3-4 B");
}

TEST_F(Publication, CaretakerSkipsMissingParts) {
    auto model = modelWith("E3-4");
    // Without a database the caretaker still guards the model, and its backup simply holds a null
    // database.
    qz::CapsDBCaretaker caretaker(nullptr, model);
    EXPECT_EQ(caretaker.backupData().capsDB, nullptr);
    model->addRecord(record("B"));
    caretaker.restoreSnapshotWithClosingWindow(); // no window hook: restores directly
    EXPECT_EQ(describe(model->recordList()), "E3-4");
    // An empty snapshot has neither a database nor model records to put back, so the list stays as
    // it is and is not cleared.
    caretaker.restoreWithSnapshot({});
    EXPECT_EQ(describe(model->recordList()), "E3-4");
}

} // namespace
