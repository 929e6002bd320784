// Tests of the table bound to a table item through the UI driver: the rows it shows, row
// actions after sorting by a header and under a filter (they act on the item row the selected
// line shows), passing rows to another table, edits from elsewhere, the filter list with its
// blank-search warning, column order, and the item's escaped row text after each change.
#include "controls_testsupport.h"
#include "dialog/controls/qvtableview.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/graphics/cairocontext.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::testing::UiDriver;
using qz::QVTableView;

std::string tablesFixture(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/tables/" + name;
}

constexpr const char* kInitialPapers =
    "Plain:210:80;Film\\c Clear:216:120;Heavy:297:250;Bond:100:75;";

// Both tables sit on one database in one window. A test clicks through the UI driver, then
// compares two sides of the same item: value() gives the raw escaped text, shown() the texts of
// the table's lines. A row action has to leave both right.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        // The tables are never handed this database. It goes into the shared Metadata, which is
        // therefore set up before any table is made or woken.
        db = qz::CapsDB::capsDBWithDirectory(tablesFixture("psd"), nullptr, "TBL-1");
        // A fatal failure here skips the test body, so a fixture without data is reported at this
        // point and not as a row of wrong table contents.
        ASSERT_GT(db->count(), 0u);
        qz::Metadata::sharedInstance()->initWithCapsDB(
            db, nullptr, std::make_shared<platform::Bundle>(tablesFixture("bundle")), nullptr,
            nullptr, nullptr);
        window = std::make_shared<platform::NSWindow>(platform::NSMakeRect(0, 0, 700, 400));
        window->setTitle("Papers");
        papers = addTable("papers", platform::NSMakeRect(10, 150, 400, 240));
        // The destination is named by item, not by table. Passed rows land in the item "chosen",
        // and the second table shows them because it is bound to that same item.
        papers->destTableItem = "chosen";
        papers->filterConfig = "paperfilters";
        chosen = addTable("chosen", platform::NSMakeRect(420, 150, 270, 240));
        // The properties above are set before awakeFromNib, the order nib loading also keeps, so a
        // table wakes with its destination and filter settings in place.
        papers->awakeFromNib();
        chosen->awakeFromNib();
        // Each string serves as button title, action and map key at once. press() looks the button
        // up with at(), so an action missing from this list throws there. The target of every
        // button is papers, never chosen.
        const char* actions[] = {
            "upSelected:", "downSelected:", "passSelected:",    "removeSelected:",
            "removeAll:",  "filter:",       "restoreFiltering:"};
        // The driver clicks real positions, so the buttons must not overlap: 90 wide in steps of
        // 95, the seventh runs from 580 to 670 in the 700 wide window, and all lie below the
        // tables, which start at 150.
        double x = 10;
        for (const char* action : actions) {
            auto button = platform::NSButton::buttonWithTitle(action, papers, action);
            button->setFrame(platform::NSMakeRect(x, 10, 90, 30));
            window->contentView()->addSubview(button);
            buttons[action] = button;
            x += 95;
        }
        window->makeKeyAndOrderFront(nullptr);
        ui = std::make_unique<UiDriver>(window);
    }
    // The driver goes before the window it works on. The application and Metadata are shared by
    // the whole process, so both are reset to keep one test's state out of the next.
    void TearDown() override {
        ui.reset();
        window->close();
        platform::NSApplication::sharedApplication()->resetForTesting();
        qz::Metadata::resetSharedInstanceForTesting();
    }

    // The table is not awake yet: the caller sets the optional properties first and then calls
    // awakeFromNib. Several tables may be bound to one item.
    std::shared_ptr<QVTableView> addTable(const std::string& item, platform::NSRect frame) {
        auto table = std::make_shared<QVTableView>();
        table->setFrame(frame);
        table->setItemName(item);
        window->contentView()->addSubview(table);
        return table;
    }
    // The display texts of a column, line by line as the table shows them.
    static std::vector<std::string> shown(QVTableView& table, const std::string& column = "name") {
        std::vector<std::string> texts;
        const auto tableColumn = table.tableColumnWithIdentifier(column);
        for (long row = 0; row < table.numberOfRows(); ++row) {
            const auto cell = std::dynamic_pointer_cast<qz::ImageTextCellObject>(
                table.objectValueAt(tableColumn.get(), row).object());
            texts.push_back(cell ? cell->localizedValue() : "<none>");
        }
        return texts;
    }
    // Escapes stay as stored: the row shown as "Film: Clear" reads "Film\c Clear" here, because a
    // plain colon separates columns.
    std::string value(const std::string& name) const { return qztest::valueText(*db, name); }
    void press(const std::string& action) { ui->click(buttons.at(action)); }

    qztest::CapturedLog log_;
    // A member is built before SetUp runs and destroyed after TearDown, so the tables live
    // entirely under this locale.
    platform::ScopedLocaleOverride locale_{qztest::metricPeriodLocale()};
    std::shared_ptr<qz::CapsDB> db;
    std::shared_ptr<platform::NSWindow> window;
    std::shared_ptr<QVTableView> papers;
    std::shared_ptr<QVTableView> chosen;
    std::map<std::string, std::shared_ptr<platform::NSButton>> buttons;
    std::unique_ptr<UiDriver> ui;
};

using Names = std::vector<std::string>;

TEST_F(TableTest, ShowsTheItemsRowsWithLocalizedColumnsAndCells) {
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper", "Film: Clear", "Heavy", "Bond"}));
    EXPECT_EQ(shown(*papers, "weight"), (Names{"80", "120", "250", "75"}));
    ASSERT_EQ(papers->numberOfColumns(), 3);
    for (const auto& column : papers->tableColumns()) {
        EXPECT_GE(column->width(), 80.0) << column->identifier();
        // A header click sorts by the column's prototype, so a column without one could not be
        // sorted by the user.
        EXPECT_TRUE(column->sortDescriptorPrototype().has_value());
    }
    // Only the title is localized; code and stored column orders keep using the identifier "name".
    EXPECT_EQ(papers->tableColumnWithIdentifier("name")->title(), "Paper Name");
    EXPECT_TRUE(chosen->tableData().empty());
    const auto png = std::filesystem::temp_directory_path() / "qz-table-papers.png";
    // Only the success of drawing and writing is checked; the picture is not compared with
    // anything.
    EXPECT_TRUE(ui->snapshotPng(window, png.string()));
}

TEST_F(TableTest, MovingRowsUpAndDownRewritesTheItem) {
    ui->clickRow(papers, 1);
    press("upSelected:");
    EXPECT_EQ(value("papers"), "Film\\c Clear:216:120;Plain:210:80;Heavy:297:250;Bond:100:75;");
    EXPECT_EQ(papers->selectedRow(), 0);
    press("upSelected:"); // the first row stays
    EXPECT_EQ(papers->selectedRow(), 0);
    ui->clickRow(papers, 3);
    press("downSelected:"); // the last row stays
    EXPECT_EQ(value("papers"), "Film\\c Clear:216:120;Plain:210:80;Heavy:297:250;Bond:100:75;");
    ui->clickRow(papers, 2);
    press("downSelected:");
    EXPECT_EQ(value("papers"), "Film\\c Clear:216:120;Plain:210:80;Bond:100:75;Heavy:297:250;");
    EXPECT_EQ(papers->selectedRow(), 3);
    EXPECT_EQ(shown(*papers), (Names{"Film: Clear", "Plain Paper", "Bond", "Heavy"}));
}

TEST_F(TableTest, RowActionsAfterSortingActOnTheRowTheSelectedLineShows) {
    ui->clickHeader(papers, "name");
    EXPECT_EQ(shown(*papers), (Names{"Bond", "Film: Clear", "Heavy", "Plain Paper"}));
    ui->clickRow(papers, 0); // Bond, the item's last row
    press("removeSelected:");
    EXPECT_EQ(value("papers"), "Plain:210:80;Film\\c Clear:216:120;Heavy:297:250;");
    // The reload shows the item's order again.
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper", "Film: Clear", "Heavy"}));

    ui->clickHeader(papers, "weight");
    EXPECT_EQ(shown(*papers),
              (Names{"Film: Clear", "Heavy", "Plain Paper"})); // "120" < "250" < "80"
    ui->clickRow(papers, 1);                                   // Heavy, item row 2
    press("upSelected:");
    EXPECT_EQ(value("papers"), "Plain:210:80;Heavy:297:250;Film\\c Clear:216:120;");
    EXPECT_EQ(papers->selectedRow(), 1) << "the moved row stays selected";
    EXPECT_EQ(shown(*papers)[1], "Heavy");
}

TEST_F(TableTest, RowActionsUnderAFilterActOnTheRowTheSelectedLineShows) {
    // The filter reads its text from this item, not from the action. "l" occurs in "Plain Paper"
    // and "Film: Clear" but not in "Heavy" or "Bond".
    ASSERT_TRUE(db->setValue(qz::Value::valueWithString("l"), "searchtext"));
    press("filter:");
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper", "Film: Clear"}));
    ui->clickRow(papers, 1);
    press("passSelected:");
    EXPECT_EQ(value("chosen"), "Film\\c Clear:216:120;");
    // Passing moves the row: it is appended to the destination and taken out of the source. Rows
    // hidden by the filter stay in the item.
    EXPECT_EQ(value("papers"), "Plain:210:80;Heavy:297:250;Bond:100:75;");
    EXPECT_EQ(shown(*chosen), (Names{"Film: Clear"}));
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper"})) << "the reload filters again";

    // Restoring clears the search text and shows every row.
    press("restoreFiltering:");
    EXPECT_EQ(value("searchtext"), "");
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper", "Heavy", "Bond"}));
    ui->clickRow(papers, 2); // the last row: the one before it is selected afterwards
    press("passSelected:");
    EXPECT_EQ(value("chosen"), "Film\\c Clear:216:120;Bond:100:75;");
    EXPECT_EQ(papers->selectedRow(), 1);
}

TEST_F(TableTest, ABlankSearchWarnsAndKeepsTheRows) {
    press("filter:");
    // This must be fatal, since the next line indexes the first alert.
    ASSERT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(ui->alerts()[0].informativeText, "Enter a text to search for.");
    EXPECT_EQ(shown(*papers).size(), 4u);
    // A reload filters without the check: no warning.
    ASSERT_TRUE(db->setValue(qz::Value::valueWithString("Plain:210:80;"), "papers"));
    EXPECT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper"}));
}

TEST_F(TableTest, EditsFromElsewhereReloadAndEqualValuesKeepTheSort) {
    int loads = 0;
    // The observer is limited to notifications sent by papers. Its lambda refers to the local
    // counter, so it is removed before the test ends.
    const auto token = platform::NotificationCenter::defaultCenter().addObserverForName(
        "TableViewDidLoadFromDBNotification", papers,
        [&loads](const platform::Notification&) { ++loads; });
    ASSERT_TRUE(
        db->setValue(qz::Value::valueWithString("Plain:210:90;Bond\\s2:100:75;"), "papers"));
    // "\s" stands for a semicolon inside a cell, as a plain one ends the row: "Bond\s2:100:75;" is
    // one row named "Bond;2".
    EXPECT_EQ(shown(*papers), (Names{"Plain Paper", "Bond;2"}));
    EXPECT_EQ(shown(*papers, "weight"), (Names{"90", "75"}));
    EXPECT_EQ(loads, 1);
    ui->clickHeader(papers, "weight");
    EXPECT_EQ(shown(*papers), (Names{"Bond;2", "Plain Paper"}));
    papers->QV_loadCapsDB(); // same value: rows and sort stay, nothing posted
    // The item's own order starts with Plain Paper, so a reload would be visible here as the two
    // names changing places.
    EXPECT_EQ(shown(*papers), (Names{"Bond;2", "Plain Paper"}));
    EXPECT_EQ(loads, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token.get());
    // Removing every row needs a selected row.
    press("removeAll:");
    EXPECT_EQ(value("papers"), "Plain:210:90;Bond\\s2:100:75;");
    ui->clickRow(papers, 0);
    press("removeAll:");
    EXPECT_EQ(value("papers"), "");
    EXPECT_TRUE(shown(*papers).empty());
}

TEST_F(TableTest, ColumnOrderShowsTheAlwaysShownColumnsThenTheItemsAndHidesTheRest) {
    auto ordered = addTable("papers", platform::NSMakeRect(10, 150, 400, 240));
    ordered->columnOrderItem = "columnorder";
    // The column order is applied while waking, so columnOrderItem has to be set before this call.
    ordered->awakeFromNib();
    std::vector<std::string> order;
    std::vector<bool> hidden;
    for (const auto& column : ordered->tableColumns()) {
        order.push_back(column->identifier());
        hidden.push_back(column->isHidden());
    }
    EXPECT_EQ(order, (Names{"size", "weight", "name"}));
    EXPECT_EQ(hidden, (std::vector<bool>{false, false, false}));
    ASSERT_TRUE(db->setValue(qz::Value::valueWithString("weight:"), "columnorder"));
    ordered->QV_updateColumnOrder();
    // A hidden column is not removed: it is still found by its identifier and moves behind the
    // shown ones.
    EXPECT_TRUE(ordered->tableColumnWithIdentifier("name")->isHidden());
    EXPECT_EQ(ordered->tableColumns().back()->identifier(), "name");
}

TEST(QVTableViewMatching, OperatorsFollowTheirOwnRules) {
    const qz::ImageTextCellObject tray10("Tray-10", std::string("Tray-10"));
    const qz::ImageTextCellObject empty("", std::string(""));
    // The stored value and the shown text differ on purpose, so a case can tell which of the two
    // was searched.
    const qz::ImageTextCellObject shownOther("a4", std::string("A4 Paper 210"));
    const struct {
        const qz::ImageTextCellObject* cell;
        const char* key;
        // "==" compares the whole text while "!=" means "does not contain", so they are no
        // opposites: for the cell "Tray-10" and the key "Tray-1" both are false. An operator
        // outside the known ones, such as "~", matches nothing.
        const char* op;
        // True searches the stored value, false the shown text. "Paper" is in "A4 Paper 210" but
        // not in "a4", so "!=" turns from false to true.
        bool searchByPSD;
        bool matched;
    } cases[] = {
        {&tray10, "Tray-1", "==", false, false},
        {&tray10, "Tray-1", "!=", false, false},
        {&tray10, "Tray-10", "==", false, true},
        {&empty, "", "==", false, true},
        {&empty, "", "!=", false, false},
        {&shownOther, "Paper", "!=", false, false},
        {&shownOther, "Paper", "!=", true, true},
        {&shownOther, " 100", "<", false, true}, // no leading number: 0
        {&shownOther, "3", ">", false, false},
        {&tray10, "x", "~", false, false},
    };
    for (const auto& c : cases) {
        // The cell is the left operand: "A4 Paper 210" counts as 0, so 0 < 100 holds and 0 > 3
        // does not.
        EXPECT_EQ(QVTableView::isMatched(c.cell, c.key, c.op, c.searchByPSD), c.matched)
            << c.cell->stringValue() << " " << c.op << " " << c.key;
    }
    EXPECT_EQ(qz::ImageTextCellObject::cellWithValue("x")->localizedValue(), "x");
}

} // namespace
