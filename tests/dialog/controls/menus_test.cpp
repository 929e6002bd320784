// Tests of the menu list through the UI driver (a row of several cells is chosen by its own
// cells), the image-and-text cell's drawing, the fully opening outline view, multi-line text
// sizes, and the settings summary tree with the items it never shows.
#include "controls_testsupport.h"
#include "dialog/controls/qvmenulist.h"
#include "dialog/controls/qvtableview.h"
#include "platform/appkit/application.h"
#include "platform/appkit/testing/uidriver.h"
#include "platform/appkit/window.h"
#include "platform/graphics/recordingcontext.h"

#include <gtest/gtest.h>

namespace {

using platform::testing::UiDriver;

// Exercises the menu list, the image-and-text cell, text measuring and the summary tree. MenusTest
// puts a small table database into the shared Metadata before any control exists, and MenuListTest
// adds a window, a list and a UI driver. Data is checked in both directions: a click must store a
// key in the database, and a write to the database must move the selection or renew the cell text.
// The cell and text size tests need no database and use no fixture.
std::string tablesFixture(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/tables/" + name;
}

class MenusTest : public ::testing::Test {
protected:
    // The reset comes first because Metadata is shared by the whole process. The controls look up
    // their items through it, so it must be filled before one of them wakes.
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        db = qz::CapsDB::capsDBWithDirectory(tablesFixture("psd"), nullptr, "TBL-1");
        ASSERT_GT(db->count(), 0u);
        qz::Metadata::sharedInstance()->initWithCapsDB(
            db, nullptr, std::make_shared<platform::Bundle>(tablesFixture("bundle")), nullptr,
            nullptr, nullptr);
    }
    // The application and Metadata both outlive a test, so whatever is left in them would reach
    // the next one.
    void TearDown() override {
        platform::NSApplication::sharedApplication()->resetForTesting();
        qz::Metadata::resetSharedInstanceForTesting();
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed but runs on with the
    // old value.
    void set(const std::string& name, const std::string& text) {
        ASSERT_TRUE(db->setValue(qz::Value::valueWithString(text), name)) << name;
    }
    std::string value(const std::string& name) const { return qztest::valueText(*db, name); }

    qztest::CapturedLog log_;
    // Members are built before SetUp() runs, so the tables are already loaded under this locale.
    platform::ScopedLocaleOverride locale_{qztest::metricPeriodLocale()};
    std::shared_ptr<qz::CapsDB> db;
};

class MenuListTest : public MenusTest {
protected:
    // The base class must run first: the list copies its initial value from the database when it
    // wakes.
    void SetUp() override {
        MenusTest::SetUp();
        window = std::make_shared<platform::NSWindow>(platform::NSMakeRect(0, 0, 400, 300));
        list = std::make_shared<qz::QVMenuList>();
        list->setFrame(platform::NSMakeRect(10, 10, 380, 280));
        // The columns get empty identifiers on purpose. The list numbers them itself, which is why
        // the second one is later found as "1".
        for (int i = 0; i < 2; ++i) {
            list->addTableColumn(std::make_shared<platform::NSTableColumn>(""));
        }
        list->setItemName("quality");
        list->initialItemName = "quality_initial";
        list->setPlistName("qualitymenu");
        window->contentView()->addSubview(list);
        // No nib is loaded here, so the call is made by hand. It has to follow the columns, item
        // names and plist name, which it works from.
        list->awakeFromNib();
        window->makeKeyAndOrderFront(nullptr);
        ui = std::make_unique<UiDriver>(window);
    }
    // Teardown runs in the reverse order: the driver lets go of the window before it closes, and
    // the database goes last.
    void TearDown() override {
        ui.reset();
        window->close();
        MenusTest::TearDown();
    }
    std::string cellText(long row, long column) const {
        const auto cell = list->tableViewDataCellForTableColumn(
            *list, list->tableColumns()[static_cast<std::size_t>(column)].get(), row);
        return cell ? cell->stringValue() : "<none>";
    }

    std::shared_ptr<platform::NSWindow> window;
    std::shared_ptr<qz::QVMenuList> list;
    std::unique_ptr<UiDriver> ui;
};

TEST_F(MenuListTest, StartsFromTheInitialItemAndChoosesRowsByTheirOwnCells) {
    EXPECT_EQ(value("quality"), "best") << "copied from the initial item";
    // The copied value also selects its row, with no click.
    EXPECT_EQ(list->selectedRow(), 1);
    EXPECT_EQ(list->tableColumns()[1]->identifier(), "1");
    EXPECT_EQ(cellText(2, 0), "Copies: 10");
    EXPECT_EQ(cellText(3, 1), "key_c");

    ui->clickRow(list, 2);
    EXPECT_EQ(value("quality"), "key_a") << "the key is stored, not the text shown";
    // The last row follows a row of two cells: it stores its own cell's key.
    ui->clickRow(list, 4);
    // Row 3 holds two keys, key_b and key_c, so keys and rows do not run in step. Counting one key
    // per row from key_a in row 2 would wrongly give key_c here.
    EXPECT_EQ(value("quality"), "key_d");
    EXPECT_EQ(list->selectedRow(), 4);
    ui->clickRow(list, 3);
    // A click on the row as a whole stores the key of its first cell.
    EXPECT_EQ(value("quality"), "key_b");
    set("quality", "key_c"); // the second cell of the same row
    EXPECT_EQ(list->selectedRow(), 3);
    set("quality", "normal"); // no row
    // A value that no row offers moves the selection to the first row instead of leaving it on row
    // 3.
    EXPECT_EQ(list->selectedRow(), 0);
}

TEST_F(MenuListTest, ChangingTheAppendedItemReloadsTheCellText) {
    set("copies", "25");
    // The list is bound to "quality", yet its text includes the value of "copies", so it has to
    // follow that item too. The test asks for no reload.
    EXPECT_EQ(cellText(2, 0), "Copies: 25");
}

TEST(ImageTextCell, ImageIsSixteenPointsHighAndTheTextFollowsIt) {
    // The image is twice as high as wide. Scaled to 16 points high, it becomes 32 * 16 / 64 = 8
    // points wide.
    std::vector<platform::PixelRGBA> pixels(32 * 64, platform::PixelRGBA{0, 0, 255, 255});
    auto image = platform::NSImage::imageWithPixels(32, 64, pixels);
    ASSERT_NE(image, nullptr);
    auto view = std::make_shared<platform::NSView>(platform::NSMakeRect(0, 0, 300, 20));
    qz::ImageTextCell cell;
    // Cells refer to their object values weakly; the table's rows own them.
    const auto object =
        std::make_shared<qz::ImageTextCellObject>("a4", std::string("A4 Paper"), image, true);
    cell.setObjectValue(platform::ObjectValue(object));
    platform::RecordingContext context(platform::NSMakeSize(300, 20));
    platform::CurrentContextScope scope(context);
    cell.drawInteriorWithFrame(platform::NSMakeRect(10, 0, 280, 20), *view);
    const auto images = context.operationsOfKind(platform::DrawCommand::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].command.rect.size.width, 8);
    EXPECT_EQ(images[0].command.rect.size.height, 16);
    // The frame starts at 10 and the image is set in by 3 points.
    EXPECT_EQ(images[0].command.rect.origin.x, 13);
    EXPECT_EQ(context.drawnTexts(), (std::vector<std::string>{"A4 Paper"}));
    const auto lines = context.operationsOfKind(platform::DrawCommand::Kind::StrokePath);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].state.strokeColor.blueComponent(), 1.0);
    // The first argument is the stored string and the second the text shown. The stored "b" sorts
    // after "a", while the shown "A" would sort before "Z", so only a comparison of stored strings
    // gives this result.
    const qz::ImageTextCellObject a("b", std::string("A")), b("a", std::string("Z"));
    EXPECT_EQ(a.compare(b), platform::ComparisonResult::OrderedDescending)
        << "ordered by stored strings";
}

TEST(DrawingSize, EmptyTextIsOneEmptyLineHigh) {
    const platform::NSFont font = platform::NSFont::systemFontOfSize(13);
    // Empty text has no width but keeps the height of a line, so a layout based on it does not
    // collapse.
    const platform::NSSize empty = qz::QV_lineSizeWithMultilineText("", font);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 0);
    const platform::NSSize two = qz::drawingSizeForFont("ab\ncd", font);
    EXPECT_GT(two.height, qz::drawingSizeForFont("ab", font).height);
    // A second line adds one line height; the half point allows for rounding.
    EXPECT_NEAR(two.height - qz::drawingSizeForFont("ab", font).height, empty.height, 0.5);
}

// The summary's texts as indented lines, depth first.
void flatten(const qz::ConfigTreeItem::List& nodes, const std::string& indent,
             std::vector<std::string>& out) {
    for (const auto& node : nodes) {
        out.push_back(indent + node->stringValue().value_or("<none>"));
        flatten(node->childList(), indent + "  ", out);
    }
}

TEST_F(MenusTest, SummaryTreeSkipsMissingFalseAndNeverShownItems) {
    set("quality", "best");
    auto source = std::make_shared<qz::ConfigTreeDataSource>();
    auto outline = std::make_shared<qz::DefaultExpandTreeView>();
    outline->setFrame(platform::NSMakeRect(0, 0, 300, 300));
    outline->addTableColumn(std::make_shared<platform::NSTableColumn>("tree"));
    outline->setOutlineDataSource(source);
    // Asking for the number of roots is what builds the tree, so this comes before rootList() is
    // read.
    EXPECT_EQ(source->outlineViewNumberOfChildrenOfItem(*outline, nullptr), 3);
    ASSERT_TRUE(source->rootList().has_value());
    std::vector<std::string> lines;
    flatten(*source->rootList(), "", lines);
    // Guards the fixed indices below, which would otherwise read past the end.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Print Quality:");
    EXPECT_EQ(lines[1], "  Best");
    EXPECT_EQ(lines[2], "Copies:");
    EXPECT_EQ(lines[3], "  10");
    EXPECT_EQ(lines[4], "  Papers:");
    EXPECT_EQ(lines.back(), "  <none>") << "the listed item's own display text is absent";
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Driver Options"), std::string::npos) << line;
    }
    // The tree is built once: later changes do not reach it.
    set("quality", "draft");
    EXPECT_EQ(source->outlineViewNumberOfChildrenOfItem(*outline, nullptr), 3);
    // The text is cut at the first colon, here a full-width one, and gets a plain colon instead.
    // The later colon plays no part.
    EXPECT_EQ(qz::ConfigTreeItem::QV_colonWithString("Staple\uFF1Aleft: or right"), "Staple:");

    // The first draw opens every node; a node the user closes stays closed.
    outline->reloadData();
    outline->viewWillDraw();
    // Index 1 is the second root, "Copies:", which has children and so can be opened and closed.
    const auto first = source->outlineViewChildOfItem(*outline, 1, nullptr);
    EXPECT_TRUE(outline->isItemExpanded(first));
    outline->collapseItem(first);
    // A second draw must not open the nodes again, or the user could never keep one closed.
    outline->viewWillDraw();
    EXPECT_FALSE(outline->isItemExpanded(first));
    // An explicit request still opens the closed node.
    outline->expandAll(nullptr);
    EXPECT_TRUE(outline->isItemExpanded(first));
}

TEST_F(MenusTest, ASummaryWithoutNodesIsBuiltAgainAtEveryRequest) {
    // An empty list gives no value at all, not an empty tree. The data source can thus tell
    // "nothing built" from a finished tree.
    EXPECT_FALSE(qz::ConfigTreeItem::QV_parseJsonList(
                     platform::PropertyList(platform::PropertyList::Array{}), *db,
                     *qz::Metadata::sharedInstance()->bundle())
                     .has_value());
    // Keeps the database but swaps in a bundle whose directory has no summary to read.
    qz::Metadata::sharedInstance()->initWithCapsDB(
        db, nullptr, std::make_shared<platform::Bundle>(tablesFixture("nosuchbundle")), nullptr,
        nullptr, nullptr);
    auto source = std::make_shared<qz::ConfigTreeDataSource>();
    auto outline = std::make_shared<platform::NSOutlineView>();
    EXPECT_EQ(source->outlineViewNumberOfChildrenOfItem(*outline, nullptr), 0);
    // The request above left nothing stored, so the next one starts afresh.
    EXPECT_FALSE(source->rootList().has_value());
}

} // namespace
