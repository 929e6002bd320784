// Tests of the custom paper sizes on real PPDs: the factory table by locale, the stored table
// read back and checked, the choices and the table item the loader fills, and the store
// command, which must be exactly the StoreUserPresets text and read back to the same table.
#include "context_testsupport.h"
#include "model/database/capsdb.h"
#include "model/ppd/custompaperppdstore.h"
#include "model/loaders/custompapersizeloader.h"
#include "model/items/tableitem.h"
#include "platform/foundation/plist.h"
#include "platform/printing/hostcallback.h"

#include <gtest/gtest.h>

namespace {

using platform::PropertyList;
using qz::CustomPaperPPDStore;
using qz::CustomPaperSizeLoader;
using Dict = PropertyList::Dictionary;
using Array = PropertyList::Array;

// Gives the store a fixed queue name to address its command to. Tests swap in other names, or
// remove the delegate, to make storing fail.
class QueueDelegate : public platform::ApplicationDelegate {
public:
    explicit QueueDelegate(std::string queue) : queue_(std::move(queue)) {}
    std::string queueName() const override { return queue_; }

private:
    std::string queue_;
};

class CustomPaperTest : public qztest::ContextTest {
protected:
    // The base set-up comes first because it resets the shared context, which would throw away an
    // initialisation done before it.
    void SetUp() override {
        ContextTest::SetUp();
        // The shared context gets the fixture bundle but no database. Tests that need one build it
        // themselves and hand it to the loader.
        qz::Metadata::sharedInstance()->initWithCapsDB(nullptr, nullptr, testBundle(), nullptr,
                                                       nullptr, nullptr);
        sender_ = std::make_shared<platform::MemoryCommandSender>();
        // The sender is kept as a member as well, so tests can read the commands it collected or
        // tell it to fail.
        platform::setCommandSenderForPrinters(sender_);
        platform::setApplicationDelegate(std::make_shared<QueueDelegate>("QPC7100"));
    }
    // The delegate and the sender are process-wide, so both are taken out again before the base
    // class resets the context. Otherwise they would leak into tests of other fixtures.
    void TearDown() override {
        platform::setApplicationDelegate(nullptr);
        platform::setCommandSenderForPrinters(nullptr);
        ContextTest::TearDown();
    }

    // Never fails on a malformed table: a missing key or a column that is no array gives an empty
    // list, and a cell that is no string gives a marker text. The comparison in the test then
    // reports the difference.
    static std::vector<std::string> column(const Dict& table, const char* key) {
        std::vector<std::string> texts;
        const PropertyList* found = table.find(key);
        if (found != nullptr && found->array() != nullptr) {
            for (const PropertyList& cell : *found->array()) {
                texts.push_back(cell.string() != nullptr ? *cell.string() : "<not text>");
            }
        }
        return texts;
    }

    // A database with the paper-size items of the loader (only some of them) and the table.
    static std::shared_ptr<qz::CapsDB> paperDatabase() {
        auto db = std::make_shared<qz::CapsDB>();
        // The numbered choices stand for leftovers of an earlier run, placed between ordinary ones
        // to show that removal works in the middle of a list. The name without a number is an
        // ordinary choice and has to survive.
        db->addItem(qztest::pickOne("documentsize", {"a4", "custompapersize", "custompapersize3",
                                                    "letter", "custompapersize12"}));
        db->addItem(qztest::pickOne("printsize", {"a4"}));
        db->addItem(qztest::pickOne("psp_insert_printsize", {"custompapersize1", "a3"}));
        // The last argument names the four columns, separated by colons, in the order in which the
        // loader writes the cells of a row.
        db->addItem(qz::TableItem::tableItemWithName(
            "custompapersize_setting", qz::Value::valueWithString(""), true, false, 0,
            "custompapersize_setting_name:custompapersize_setting_unit:"
            "custompapersize_setting_width:custompapersize_setting_length"));
        return db;
    }

    // An unknown name, or an item that is not a pick-one item, gives an empty list because the
    // cast yields null. With display set, the texts shown to the user are returned instead of the
    // stored ones.
    static std::vector<std::string> choices(const qz::CapsDB& db, const std::string& name,
                                            bool display) {
        std::vector<std::string> texts;
        const auto item = std::dynamic_pointer_cast<qz::PickOneItem>(db.item(name));
        for (const auto& element : item ? item->elementList() : qz::ElementList{}) {
            const auto& text =
                display ? element->value()->localizedValue() : element->value()->stringValue();
            texts.push_back(text.value_or("<none>"));
        }
        return texts;
    }

    std::shared_ptr<platform::MemoryCommandSender> sender_;
};

TEST_F(CustomPaperTest, FactoryTableFollowsTheLocale) {
    const struct {
        platform::Locale locale;
        std::vector<const char*> entry; // unit, mm pair, inch pair, point pair
    } cases[] = {
        {qztest::metricCommaLocale(), {"mm", "210.0", "297.0", "8.27", "11.69", "595.3", "841.9"}},
        {qztest::inchLocale(), {"inch", "215.9", "279.4", "8.50", "11.00", "612.0", "792.0"}},
    };
    // The order must match the texts in the entry lists above, since the loop below pairs the two
    // by index.
    const char* keys[] = {qz::kCustomPaperUnitKey,       qz::kCustomPaperWidthMmKey,
                          qz::kCustomPaperLengthMmKey,   qz::kCustomPaperWidthInchKey,
                          qz::kCustomPaperLengthInchKey, qz::kCustomPaperWidthPointKey,
                          qz::kCustomPaperLengthPointKey};
    for (const auto& c : cases) {
        platform::ScopedLocaleOverride locale(c.locale);
        const Dict table = CustomPaperPPDStore::QV_dictFactoryDefaultTableData();
        EXPECT_TRUE(CustomPaperPPDStore::isValidCustomPaperTable(table));
        EXPECT_EQ(table.size(), 8u);
        const auto names = column(table, qz::kCustomPaperNameKey);
        ASSERT_EQ(names.size(), 10u);
        EXPECT_EQ(names[0], "Custom 1");
        EXPECT_EQ(names[9], "Custom 10");
        for (std::size_t k = 0; k < 7; ++k) {
            // The ten rows of the factory table differ in their names alone, so a column is
            // compared with ten copies of one text.
            EXPECT_EQ(column(table, keys[k]), std::vector<std::string>(10, c.entry[k]))
                << c.locale.identifier << " " << keys[k];
        }
    }
}

// Both lists run in parallel: the title at an index belongs to the column key at the same index.
// The width and length columns read the mm values but have titles that name no unit. No PPD is
// needed to ask for them.
TEST_F(CustomPaperTest, ColumnsOfTheMaintenanceTable) {
    const auto store = CustomPaperPPDStore::storeWithPPD(nullptr);
    EXPECT_EQ(store->className(), "CustomPaperPPDStore");
    EXPECT_EQ(store->orderedKeys(),
              (std::vector<std::string>{
                  "custompapersize_name_register", "custompapersize_setting_unit",
                  "custompapersize_width_mm_register", "custompapersize_length_mm_register"}));
    EXPECT_EQ(store->titleKeys(), (std::vector<std::string>{"custompapersize_setting_name",
                                                            "custompapersize_setting_unit",
                                                            "custompapersize_setting_width",
                                                            "custompapersize_setting_length"}));
}

// Loading checks the shape of the table and not the meaning of its cells, so the unknown unit
// "bogus" in the fourth row comes back as it was stored.
TEST_F(CustomPaperTest, StoredTableIsReadBackUnchanged) {
    qztest::OpenedPPD ppd(qztest::contextFixture("context-good.ppd"));
    const Dict table = CustomPaperPPDStore(ppd.ppd()).loadCustomPapers();
    EXPECT_EQ(column(table, qz::kCustomPaperNameKey)[0], "Paper 1");
    EXPECT_EQ(column(table, qz::kCustomPaperUnitKey)[1], "point");
    EXPECT_EQ(column(table, qz::kCustomPaperUnitKey)[3], "bogus");
}

TEST_F(CustomPaperTest, MissingOrBadTablesFallBackToTheFactoryTable) {
    // The factory table depends on the locale, so it is built under the same locale that is in
    // force when the PPDs are loaded below.
    const Dict factory = CustomPaperPPDStore::QV_dictFactoryDefaultTableData();
    const struct {
        const char* fixture;
        bool logged;
    } cases[] = {
        {"context-plain.ppd", false},    // no table
        {"context-broken.ppd", false},   // Base64 that does not decode to a zlib stream
        {"context-malformed.ppd", true}, // a column of nine entries
    };
    for (const auto& c : cases) {
        qztest::OpenedPPD ppd(qztest::contextFixture(c.fixture));
        EXPECT_TRUE(CustomPaperPPDStore(ppd.ppd()).loadCustomPapers() == factory) << c.fixture;
    }
    // The text is read from the private log of the fixture, which has been open at level FULL
    // since the test began.
    EXPECT_NE(log_.text().find("is not eight arrays of 10 strings"), std::string::npos);
    // A store without a PPD falls back in the same way instead of failing.
    EXPECT_TRUE(CustomPaperPPDStore(nullptr).loadCustomPapers() == factory);
}

// The refused dictionaries are copies of a valid table with one defect, so a refusal can be traced
// to that defect.
TEST_F(CustomPaperTest, TableShapesThatAreRefused) {
    const Dict good = CustomPaperPPDStore::QV_dictFactoryDefaultTableData();
    EXPECT_TRUE(CustomPaperPPDStore::isValidCustomPaperTable(good));
    // The check accepts a property list of any kind, so a root that is no dictionary has to be
    // refused before columns are looked up.
    EXPECT_FALSE(CustomPaperPPDStore::isValidCustomPaperTable(PropertyList(Array{})));
    EXPECT_FALSE(CustomPaperPPDStore::isValidCustomPaperTable(PropertyList("table")));

    Dict missing = good;
    missing.erase(qz::kCustomPaperLengthPointKey);
    EXPECT_FALSE(CustomPaperPPDStore::isValidCustomPaperTable(missing));

    Dict notArray = good;
    notArray.set(qz::kCustomPaperUnitKey, "mm");
    EXPECT_FALSE(CustomPaperPPDStore::isValidCustomPaperTable(notArray));

    Dict eleven = good;
    // One entry too many is refused just as the nine entries of the malformed fixture are. The
    // length has to be exactly ten.
    Array longer(11, PropertyList("mm"));
    eleven.set(qz::kCustomPaperUnitKey, longer);
    EXPECT_FALSE(CustomPaperPPDStore::isValidCustomPaperTable(eleven));

    Dict number = good;
    Array widths(10, PropertyList("210.0"));
    // The column has the right length, but one cell is a number. Cells must be strings even where
    // the text is a measurement.
    widths[4] = PropertyList(210);
    number.set(qz::kCustomPaperWidthMmKey, widths);
    EXPECT_FALSE(CustomPaperPPDStore::isValidCustomPaperTable(number));

    Dict extra = good;
    // Unknown keys are tolerated: the eight required columns must be present, but they need not be
    // the only ones.
    extra.set("custompapersize_comment", "kept");
    EXPECT_TRUE(CustomPaperPPDStore::isValidCustomPaperTable(extra));
}

// The same sizes appear in two notations. The choices follow the locale and show "210,0", while
// the table item keeps "210.0" because its value is data.
TEST_F(CustomPaperTest, FactoryChoicesAndTableInAMetricCommaLocale) {
    platform::ScopedLocaleOverride locale(qztest::metricCommaLocale());
    qztest::OpenedPPD ppd(qztest::contextFixture("context-plain.ppd"));
    const auto db = paperDatabase();
    CustomPaperSizeLoader(ppd.ppd()).updateCapsDB(*db);

    // From the five starting choices custompapersize3 and custompapersize12 are removed, the other
    // three keep their order, and ten new ones are appended, which makes thirteen.
    std::vector<std::string> values = {"a4", "custompapersize", "letter"};
    // The three surviving choices were created without a display text, and the loader does not add
    // one.
    std::vector<std::string> shown = {"<none>", "<none>", "<none>"};
    for (int i = 1; i <= 10; ++i) {
        values.push_back("custompapersize" + std::to_string(i));
        shown.push_back("Custom " + std::to_string(i) + "(210,0 x 297,0 mm)");
    }
    EXPECT_EQ(choices(*db, "documentsize", false), values);
    EXPECT_EQ(choices(*db, "documentsize", true), shown);
    EXPECT_EQ(choices(*db, "psp_insert_printsize", false).front(), "a3")
        << "old custom choices go, the others stay in front";
    // Of the two starting choices "a3" is left, and the ten new ones bring the list to eleven.
    EXPECT_EQ(choices(*db, "psp_insert_printsize", false).size(), 11u);

    // A row is the choice value, unit, width and length joined by colons. Rows end with a
    // semicolon, the last one included.
    std::string rows;
    for (int i = 1; i <= 10; ++i) {
        rows += "custompapersize" + std::to_string(i) + ":mm:210.0:297.0;";
    }
    EXPECT_EQ(qztest::valueText(*db, "custompapersize_setting"), rows);
}

TEST_F(CustomPaperTest, StoredEntriesShowThePairOfTheirUnit) {
    qztest::OpenedPPD ppd(qztest::contextFixture("context-good.ppd"));
    const CustomPaperSizeLoader loader(ppd.ppd());
    const qz::ElementList elements = loader.QV_customPaperElements();
    ASSERT_EQ(elements.size(), 10u);
    // The fourth entry has an unknown unit, so no pair can be chosen. Its display text has just
    // the unit in parentheses, and its table row keeps the two cells for width and length empty.
    const struct {
        std::size_t index;
        const char* value;
        const char* shown;
    } cases[] = {
        {0, "custompapersize1", "Paper 1(100.0 x 148.0 mm)"},
        {1, "custompapersize2", "Paper 2(283.5 x 419.5 point)"},
        {2, "custompapersize3", "Paper 3(3.94 x 5.83 inch)"},
        {3, "custompapersize4", "Paper 4(bogus)"}, // a unit of none of the three
        {9, "custompapersize10", "Paper 10(210.0 x 297.0 mm)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(elements[c.index]->value()->stringValue(), c.value);
        EXPECT_EQ(elements[c.index]->value()->localizedValue(), c.shown);
    }
    const std::string rows = *loader.QV_valueOfCustomPaperRegisterTablePSD()->stringValue();
    // Cuts the value off where the fifth row begins, so the four rows with differing units are
    // compared without spelling out the rest.
    EXPECT_EQ(rows.substr(0, rows.find("custompapersize5:")),
              "custompapersize1:mm:100.0:148.0;custompapersize2:point:283.5:419.5;"
              "custompapersize3:inch:3.94:5.83;custompapersize4:bogus::;");
}

// A choice is removed when it starts with "custompapersize" and has more text after it. The bare
// name, the shorter "custompaper" and a name with the word further in stay, and they keep their
// order.
TEST_F(CustomPaperTest, OnlyLongerCustomChoicesAreRemoved) {
    auto item =
        qztest::pickOne("printsize", {"custompapersize", "custompapersize3", "a4",
                                     "custompapersize12", "custompaper", "xcustompapersize1"});
    CustomPaperSizeLoader::QV_removeCustomPaperElements(*item);
    std::vector<std::string> left;
    for (const auto& element : item->elementList()) {
        left.push_back(*element->value()->stringValue());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"custompapersize", "a4", "custompaper",
                                              "xcustompapersize1"}));
}

TEST_F(CustomPaperTest, TableCellsAreEscaped) {
    // Colon and semicolon separate cells and rows, so inside a cell they become \c and \s. The
    // backslash itself is doubled.
    EXPECT_EQ(CustomPaperSizeLoader::QV_escapeZadiTableStringValue("a\\b:c;d"), "a\\\\b\\cc\\sd");
    // A cell that already holds the characters \c becomes \\c, which keeps it distinct from an
    // escaped colon.
    EXPECT_EQ(CustomPaperSizeLoader::QV_escapeZadiTableStringValue("\\c"), "\\\\c");
    EXPECT_EQ(CustomPaperSizeLoader::QV_listOfPaperSizePSDItems().size(), 12u);
    EXPECT_EQ(CustomPaperSizeLoader::QV_listOfPaperSizePSDItems().front(), "documentsize");
    EXPECT_EQ(CustomPaperSizeLoader::QV_listOfPaperSizePSDItems().back(), "psp_insert_printsize");
}

// The loader changes items that exist and creates none. This database has one of the twelve
// paper-size items and no table item, so the count stays at one while the choices grow from one to
// eleven.
TEST_F(CustomPaperTest, ItemsTheDatabaseLacksAreSkipped) {
    qztest::OpenedPPD ppd(qztest::contextFixture("context-plain.ppd"));
    qz::CapsDB db;
    db.addItem(qztest::pickOne("printsize", {"a4"}));
    CustomPaperSizeLoader(ppd.ppd()).updateCapsDB(db);
    EXPECT_EQ(db.count(), 1u) << "no item is created";
    EXPECT_EQ(choices(db, "printsize", false).size(), 11u);
}

// The table comes from one PPD and is stored through another that has none, so what is read back
// at the end can only come from the command.
TEST_F(CustomPaperTest, StoringSendsTheCommandThatReadsBackToTheSameTable) {
    qztest::OpenedPPD plain(qztest::contextFixture("context-plain.ppd"));
    qztest::OpenedPPD good(qztest::contextFixture("context-good.ppd"));
    const Dict table = CustomPaperPPDStore(good.ppd()).loadCustomPapers();

    ASSERT_TRUE(CustomPaperPPDStore(plain.ppd()).writePPDCustomPapers(table));
    // Must stop the test on failure, because the next line takes the first sent command.
    ASSERT_EQ(sender_->sent().size(), 1u);
    const auto& sent = sender_->sent()[0];
    EXPECT_EQ(sent.queueName, "QPC7100");
    EXPECT_EQ(sent.jobTitle, "Updating PPD.");
    const auto xml = platform::propertyListToXML(table);
    ASSERT_TRUE(xml);
    // The command is the head, the key, a line break and the table as XML. The first line break
    // ends the key, and applyStoreCommand splits the text there.
    EXPECT_EQ(sent.commandBytes, qztest::storeCommandHead() + "QZCustomPaperSize\n" + *xml);

    // Declared before the PPD that is opened from it, so that the PPD is closed before the folder
    // and its file are removed.
    qztest::ScratchFolder folder;
    // Plays the command through the updater and adds the resulting lines to a copy of the plain
    // PPD. The fixture file itself is not changed.
    const std::string stored = qztest::applyStoreCommand(
        sent.commandBytes, qztest::contextFixture("context-plain.ppd"), folder);
    qztest::OpenedPPD reread(stored);
    EXPECT_TRUE(CustomPaperPPDStore(reread.ppd()).loadCustomPapers() == table);
}

// The same store object is used for most cases and the surroundings are changed around it, so the
// answer has to depend on the state at the time of the call.
TEST_F(CustomPaperTest, StoringAnswersTheRealResultOfTheSend) {
    qztest::OpenedPPD plain(qztest::contextFixture("context-plain.ppd"));
    const CustomPaperPPDStore store(plain.ppd());
    const Dict table = CustomPaperPPDStore::QV_dictFactoryDefaultTableData();

    sender_->setFailing(true);
    EXPECT_FALSE(store.writePPDCustomPapers(table)) << "failed send";
    // Sending works again from here on, so the refusals that follow come from the delegate, the
    // queue name or the PPD.
    sender_->setFailing(false);

    platform::setApplicationDelegate(nullptr);
    EXPECT_FALSE(store.writePPDCustomPapers(table)) << "no application delegate";
    // A queue name with a slash or a space in it is refused before anything reaches the sender.
    for (const char* queue : {"", "bad/queue", "two words"}) {
        platform::setApplicationDelegate(std::make_shared<QueueDelegate>(queue));
        EXPECT_FALSE(store.writePPDCustomPapers(table)) << "queue \"" << queue << "\"";
    }
    // A usable queue is put back first, which leaves the missing PPD as the one reason for the
    // next refusal.
    platform::setApplicationDelegate(std::make_shared<QueueDelegate>("QPC7100"));
    EXPECT_FALSE(CustomPaperPPDStore(nullptr).writePPDCustomPapers(table)) << "no PPD";
    // None of the refused calls left a command behind, and neither did the failed send at the
    // start.
    EXPECT_TRUE(sender_->sent().empty());
    // The store that was refused above now succeeds, so the earlier failures have left no lasting
    // state in it.
    EXPECT_TRUE(store.writePPDCustomPapers(table));
    EXPECT_EQ(sender_->sent().size(), 1u);
}

} // namespace
