// Tests of the toolkit's table, outline and tab views, driven as a person would: selection
// notifications only on real changes (also for changes made by code), sorting by header
// clicks, hidden and moved columns, outline expanding and collapsing, tab selection, drawing.
#include "appkitfixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <unistd.h>

namespace {

using namespace platform;
using appkittest::AppKitTest;
using appkittest::eventLog;
using appkittest::note;
using platform::testing::UiDriver;

// Rows of two columns ("name", "size"), with every call the table makes written to the log.
class Rows : public Object, public NSTableViewDataSource, public NSTableViewDelegate {
public:
    // The row callbacks below write nothing but text to the log, so a test can compare whole calls
    // by comparing strings.
    std::string className() const override { return "QZTestRows"; }
    long numberOfRowsInTableView(NSTableView&) override { return long(names.size()); }
    // Both vectors are indexed by the row without a bounds check, so they must stay equally long
    // and the table must ask for no row past names.size(). Any column other than "name" gets the
    // number, not a text.
    ObjectValue tableViewObjectValueForTableColumn(NSTableView&, NSTableColumn* column,
                                                   long row) override {
        const auto r = static_cast<std::size_t>(row);
        return column->identifier() == "name" ? ObjectValue(names[r]) : ObjectValue(sizes[r]);
    }
    // The new order is read back from the table while the old one arrives as the argument, so the
    // table must already hold the new descriptors when it calls. Clicking "name" after "size" was
    // descending gives "sort name+ size- was size-".
    void tableViewSortDescriptorsDidChange(NSTableView& table,
                                           const std::vector<SortDescriptor>& old) override {
        std::string text = "sort";
        for (const auto& d : table.sortDescriptors()) {
            text += " " + d.key + (d.ascending ? "+" : "-");
        }
        text += " was";
        for (const auto& d : old) {
            text += " " + d.key + (d.ascending ? "+" : "-");
        }
        note(text);
    }
    // A row may be selected when the search runs to the end of the refused list without finding
    // it; with refused = {0}, row 0 is turned down and row 2 is allowed.
    bool tableViewShouldSelectRow(NSTableView&, long row) override {
        return refused.end() == std::find(refused.begin(), refused.end(), row);
    }
    // The selection is read from the table that sent the notification, so the log shows the state
    // after the change, such as "delegate (1 3)". A sender that is not a table would show up as
    // "?".
    void tableViewSelectionDidChange(const Notification& notification) override {
        auto* table = dynamic_cast<NSTableView*>(notification.object.get());
        note("delegate " + (table != nullptr ? table->selectedRowIndexes().description() : "?"));
    }
    // Row 0 gets a cell of its own in every real column, marked with tag 77 so that it can be
    // recognised when drawn. The null result for other rows, and for calls without a column,
    // leaves the table to use the column's own cell.
    std::shared_ptr<NSCell> tableViewDataCellForTableColumn(NSTableView&, NSTableColumn* column,
                                                            long row) override {
        if (column == nullptr || row != 0) {
            return nullptr;
        }
        auto cell = std::make_shared<NSTextFieldCell>();
        cell->setTag(77);
        return cell;
    }
    // Each drawn cell is kept as "row:tag", for example "0:77" for the cell made above; this goes
    // to its own list and not to the log, so drawing never disturbs the expected events.
    void tableViewWillDisplayCell(NSTableView&, NSCell& cell, NSTableColumn*, long row) override {
        displayed.push_back(std::to_string(row) + ":" + std::to_string(cell.tag()));
    }
    // One row differs from the rest so that row geometry has to be added up from the single
    // heights and cannot be a plain multiple of rowHeight.
    double tableViewHeightOfRow(NSTableView& table, long row) override {
        return row == 1 ? 30 : table.rowHeight();
    }

    std::vector<std::string> names{"gloss", "matte", "bond", "tab"};
    std::vector<long long> sizes{80, 120, 90, 200};
    // Rows the delegate turns down; while it is empty every row can be selected, which is what
    // tests get unless they fill it.
    std::vector<long> refused;
    std::vector<std::string> displayed;
};

class TablesTest : public AppKitTest {
protected:
    // The base fixture is set up first because the window and the table are made on top of it. The
    // data source and delegate are in place before reloadData, so the table starts each test with
    // four rows and no selection.
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow("Tables", 400, 300);
        table = add<NSTableView>(window, NSMakeRect(10, 10, 380, 280));
        for (const char* id : {"name", "size"}) {
            auto column = std::make_shared<NSTableColumn>(id);
            column->setTitle(std::string(id) == "name" ? "Name" : "Weight");
            // The sort key equals the column identifier and the prototype ascends, so the first
            // click on "size" logs "size+" and the next one "size-".
            column->setSortDescriptorPrototype(SortDescriptor{id, true});
            table->addTableColumn(column);
        }
        table->setDataSource(rows);
        table->setDelegate(rows);
        // The action goes to the fixture's log object, where a click appears as "changed: from
        // NSTableView". Changes made by code must not produce that entry.
        table->setTarget(log);
        table->setAction("changed:");
        // The observer listens to this table alone and writes "posted", next to the delegate's own
        // entry. Having both in the log lets the tests check that the delegate hears of a change
        // before other observers do.
        observer = NotificationCenter::defaultCenter().addObserverForName(
            NSTableViewSelectionDidChangeNotification, table,
            [](const Notification&) { note("posted"); });
        table->reloadData();
    }
    // The default center is shared by all tests in the process, so the observer has to be taken
    // out here or it would stay registered after its test.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(observer.get());
        AppKitTest::TearDown();
    }
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSTableView> table;
    // Made with the fixture, before SetUp runs, and held for the whole test, so a test can change
    // the data or the refused rows and see the effect on its next call.
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<Object> observer;
};

// The steps run on one table and build on each other: each starts from the selection the step
// before it left. Reordering them or adding one in the middle changes what the later ones should
// log.
TEST_F(TablesTest, SelectionChangesFromCodeAreToldOnlyWhenTheyChangeSomething) {
    struct Step {
        const char* name;
        std::function<void(NSTableView&)> change;
        // The exact log the step must leave; an empty list means that neither the delegate nor the
        // observer may be told.
        std::vector<std::string> told;
    };
    // Multiple selection is not switched on here, yet extending (1) by row 3 from code gives (1
    // 3); the flag is tested for clicks further down. Row 9 lies past the four rows, so selecting
    // it leaves the selection as it was and tells nothing.
    const std::vector<Step> steps = {
        {"select row 1",
         [](NSTableView& t) { t.selectRowIndexes(IndexSet(1), false); },
         {"delegate (1)", "posted"}},
        {"select row 1 again", [](NSTableView& t) { t.selectRowIndexes(IndexSet(1), false); }, {}},
        {"extend by row 1", [](NSTableView& t) { t.selectRowIndexes(IndexSet(1), true); }, {}},
        {"select a row past the end",
         [](NSTableView& t) { t.selectRowIndexes(IndexSet(9), true); },
         {}},
        {"deselect an unselected row", [](NSTableView& t) { t.deselectRow(3); }, {}},
        {"extend by row 3",
         [](NSTableView& t) { t.selectRowIndexes(IndexSet(3), true); },
         {"delegate (1 3)", "posted"}},
        {"deselect row 3", [](NSTableView& t) { t.deselectRow(3); }, {"delegate (1)", "posted"}},
        {"deselect all", [](NSTableView& t) { t.deselectAll(nullptr); }, {"delegate ()", "posted"}},
        {"deselect all again", [](NSTableView& t) { t.deselectAll(nullptr); }, {}},
    };
    for (const auto& step : steps) {
        // Without clearing, entries from earlier steps would be compared with this step's list.
        eventLog().clear();
        step.change(*table);
        EXPECT_EQ(eventLog(), step.told) << step.name;
    }
}

TEST_F(TablesTest, ClicksOnRowsTellTheSameWayAndAlwaysSendTheAction) {
    UiDriver ui(window);
    // A click that changes the selection tells the delegate, then the observer, and sends the
    // action last, so an action handler already sees the new selection.
    ui.clickRow(table, 2);
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"delegate (2)", "posted", "changed: from NSTableView"}));
    eventLog().clear();
    // Clicking the row that is already selected changes nothing, so just the action is left in the
    // log.
    ui.clickRow(table, 2);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"changed: from NSTableView"});
    EXPECT_EQ(table->selectedRow(), 2);
    // The row the delegate refuses stays unselected; the click still sends the action.
    rows->refused = {0};
    eventLog().clear();
    ui.clickRow(table, 0);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"changed: from NSTableView"});
    EXPECT_EQ(table->selectedRow(), 2);
    // Rows run from 0 to 3, so 4 is the first one missing. The driver reports this as a test
    // failure of its own; the macro passes when exactly such a failure with this text occurs.
    EXPECT_NONFATAL_FAILURE(ui.clickRow(table, 4), "no row 4");
}

TEST_F(TablesTest, CommandClicksAndRowRangesFollowTheSelectionFlags) {
    UiDriver ui(window);
    // The Command-click on row 2 can add to row 0 only with this flag set.
    table->setAllowsMultipleSelection(true);
    ui.clickRow(table, 0);
    ui.clickRow(table, 2, NSEventModifierFlagCommand);
    EXPECT_EQ(table->selectedRowIndexes().description(), "(0 2)");
    // With rows 0 and 2 selected, the single-row getter answers 2, the row added by the last
    // click, and not the first of the set.
    EXPECT_EQ(table->selectedRow(), 2);
    // A Command-click on a selected row takes it out again: (0 2) becomes (2).
    ui.clickRow(table, 0, NSEventModifierFlagCommand);
    EXPECT_EQ(table->selectedRowIndexes().description(), "(2)");
    eventLog().clear();
    // Two rows are picked as one gesture, so the log must hold one change with the complete set
    // and one action. A separate notification for each row would fail here.
    ui.selectRows(table, {1, 3});
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"delegate (1 3)", "posted", "changed: from NSTableView"}));
    // Without an empty selection neither deselectAll nor a last Command-click empties it.
    table->setAllowsEmptySelection(false);
    // Row 3 is selected before the log is cleared, so that the two attempts to empty the selection
    // start from exactly one row. Of the two, only the click leaves an entry, its action.
    ui.selectRows(table, {3});
    eventLog().clear();
    table->deselectAll(nullptr);
    ui.clickRow(table, 3, NSEventModifierFlagCommand);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"changed: from NSTableView"});
    EXPECT_EQ(table->selectedRowIndexes().description(), "(3)");
    table->setAllowsMultipleSelection(false);
    // Asking for two rows while the table allows one is reported by the driver as a failure
    // instead of quietly selecting just one of them.
    EXPECT_NONFATAL_FAILURE(ui.selectRows(table, {0, 1}), "several selected rows");
}

TEST_F(TablesTest, ReloadingFewerRowsDropsTheirSelectionOnce) {
    // Row 0 survives the cut to two rows and row 3 does not, so the reload has to keep one part of
    // the selection and drop the other.
    table->selectRowIndexes(IndexSet{0, 3}, false);
    // Both vectors are cut to the same length, since the data source uses one row number for both.
    rows->names.resize(2);
    rows->sizes.resize(2);
    eventLog().clear();
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"delegate (0)", "posted"}));
    eventLog().clear();
    // The selection is already (0) and stays so; a reload by itself must not count as a selection
    // change.
    table->reloadData();
    EXPECT_TRUE(eventLog().empty());
}

TEST_F(TablesTest, HeaderClicksSortThroughTheColumnPrototypes) {
    UiDriver ui(window);
    // The first click sorts by the column's prototype, the second flips its direction. The third
    // puts "name" in front and keeps size- behind it as the second key, so earlier sorting still
    // decides between equal names.
    ui.clickHeader(table, "size");
    ui.clickHeader(table, "size");
    ui.clickHeader(table, "name");
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"sort size+ was", "sort size- was size+",
                                                    "sort name+ size- was size-"}));
    EXPECT_EQ(table->highlightedTableColumn(), table->tableColumnWithIdentifier("name"));
    // A column without a prototype does not sort (nor, here, select the column); setting the
    // same descriptors tells nothing.
    table->tableColumnWithIdentifier("size")->setSortDescriptorPrototype(std::nullopt);
    // With column selection allowed, a click on a header that does not sort could select the
    // column instead and write to the log.
    table->setAllowsColumnSelection(false);
    eventLog().clear();
    ui.clickHeader(table, "size");
    table->setSortDescriptors(table->sortDescriptors());
    EXPECT_TRUE(eventLog().empty());
    // Sort descriptors set by code reach the data source too.
    table->setSortDescriptors({SortDescriptor{"size", false}});
    EXPECT_EQ(eventLog(), std::vector<std::string>{"sort size- was name+ size-"});
}

TEST_F(TablesTest, HiddenColumnsTakeNoRoomAndMovedColumnsKeepTheirIdentity) {
    auto name = table->tableColumnWithIdentifier("name");
    auto size = table->tableColumnWithIdentifier("size");
    // A known width puts the second column beyond x = 100 first, which shows that the 0 expected
    // after hiding comes from hiding and not from the starting layout.
    name->setWidth(120);
    const NSRect sizeBefore = table->rectOfColumn(1);
    EXPECT_GT(sizeBefore.origin.x, 100);
    name->setHidden(true);
    // A hidden column keeps its index, so "size" is still column 1 although it now starts at the
    // left edge, and a point at x = 5 falls into it.
    EXPECT_EQ(table->rectOfColumn(1).origin.x, 0);
    EXPECT_EQ(table->columnAtPoint(NSMakePoint(5, 40)), 1);
    UiDriver ui(window);
    EXPECT_NONFATAL_FAILURE(ui.clickHeader(table, "name"), "shows no column");
    name->setHidden(false);

    int moved = 0;
    // The block captures the counter by reference, so the observer must be removed before this
    // function returns; the last line of the test does that.
    auto moveObserver = NotificationCenter::defaultCenter().addObserverForName(
        NSTableViewColumnDidMoveNotification, table, [&](const Notification& n) {
            ++moved;
            EXPECT_EQ(n.userInfo.find("NSOldColumn")->integer(), 0);
        });
    table->moveColumn(0, 1);
    EXPECT_EQ(table->tableColumns()[0], size);
    EXPECT_EQ(table->columnWithIdentifier("name"), 1);
    // With two columns there is no position 5, so the call moves nothing and posts nothing: the
    // counter stays at 1 from the real move before it.
    table->moveColumn(0, 5);
    EXPECT_EQ(moved, 1);
    // The table never resizes columns by itself.
    table->setFrameSize(NSMakeSize(900, 280));
    EXPECT_EQ(name->width(), 120);
    // The local pointer keeps the removed column alive, which makes it possible to check that it
    // no longer points back at the table.
    table->removeTableColumn(size);
    EXPECT_EQ(table->numberOfColumns(), 1);
    EXPECT_EQ(size->tableView(), nullptr);
    NotificationCenter::defaultCenter().removeObserver(moveObserver.get());
}

TEST_F(TablesTest, DrawingAsksTheDelegateForCellsAndRowHeights) {
    UiDriver ui(window);
    table->selectRowIndexes(IndexSet(1), false);
    // Display returns a recording of what was drawn, so the texts can be checked without comparing
    // pixels. "120" is the size of row 1, which shows that numbers are drawn as text as well.
    auto recording = ui.display(window);
    auto texts = recording->drawnTexts();
    for (const char* text : {"Name", "Weight", "gloss", "matte", "bond", "tab", "120"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    // Row 0 uses the delegate's cell, the rest the column's; row 1 is taller.
    EXPECT_NE(std::find(rows->displayed.begin(), rows->displayed.end(), "0:77"),
              rows->displayed.end());
    // Tag 0 belongs to the column's own cell, used because the delegate returned null for row 2.
    EXPECT_NE(std::find(rows->displayed.begin(), rows->displayed.end(), "2:0"),
              rows->displayed.end());
    EXPECT_GT(table->rectOfRow(1).size.height, table->rectOfRow(2).size.height);
    // The middle of row 1 is taken from its own rectangle, so finding the row from a point and
    // giving a rectangle for a row must agree even with uneven heights.
    EXPECT_EQ(table->rowAtPoint(NSMakePoint(5, NSMidY(table->rectOfRow(1)))), 1);
    // The process id in the name keeps test processes running at the same time from writing to, or
    // removing, each other's picture.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qz-appkit-table-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    EXPECT_TRUE(ui.snapshotPng(window, path));
    std::filesystem::remove(path);
}

TEST_F(TablesTest, RowsOutsideTheClipViewAreScrolledIntoSightBeforeTheClick) {
    // This view starts at the same point as the fixture's table and is much lower. A click that
    // missed the inner table would leave that table's selection empty and fail the check.
    auto scroll = add<NSScrollView>(window, NSMakeRect(10, 10, 200, 60));
    auto inner = std::make_shared<NSTableView>(NSMakeRect(0, 0, 200, 60));
    inner->addTableColumn(std::make_shared<NSTableColumn>("name"));
    // The inner table shares the rows but gets no delegate, so neither the refused rows nor the
    // taller row 1 plays a part here.
    inner->setDataSource(rows);
    scroll->setDocumentView(inner);
    inner->reloadData();
    UiDriver ui(window);
    ui.clickRow(inner, 3);
    EXPECT_EQ(inner->selectedRow(), 3);
}

// A tree of named nodes for the outline.
class Node : public Object {
public:
    // The children are passed in ready made, so a tree is built from the leaves upwards.
    explicit Node(std::string name, std::vector<std::shared_ptr<Node>> children = {})
        : name(std::move(name)), children(std::move(children)) {}
    std::string className() const override { return "QZTestNode"; }
    std::string name;
    std::vector<std::shared_ptr<Node>> children;
};

// Source and delegate in one for the outline. A null item stands for the invisible root; any other
// item is one of the nodes this object handed out, which is why the casts to Node are not checked.
class Tree : public Object, public NSOutlineViewDataSource, public NSOutlineViewDelegate {
public:
    std::string className() const override { return "QZTestTree"; }
    long outlineViewNumberOfChildrenOfItem(NSOutlineView&,
                                           const std::shared_ptr<Object>& item) override {
        return long(childrenOf(item).size());
    }
    std::shared_ptr<Object> outlineViewChildOfItem(NSOutlineView&, long index,
                                                   const std::shared_ptr<Object>& item) override {
        return childrenOf(item)[static_cast<std::size_t>(index)];
    }
    // Whether an item can be expanded follows from its children, so "leaf" and "other" cannot be.
    bool outlineViewIsItemExpandable(NSOutlineView&, const std::shared_ptr<Object>& item) override {
        return !childrenOf(item).empty();
    }
    ObjectValue
    outlineViewObjectValueForTableColumnByItem(NSOutlineView&, NSTableColumn*,
                                               const std::shared_ptr<Object>& item) override {
        return ObjectValue(std::static_pointer_cast<Node>(item)->name);
    }
    void outlineViewItemWillExpand(const Notification& n) override { told("will expand", n); }
    void outlineViewItemDidExpand(const Notification& n) override { told("did expand", n); }
    void outlineViewItemWillCollapse(const Notification& n) override { told("will collapse", n); }
    void outlineViewItemDidCollapse(const Notification& n) override { told("did collapse", n); }
    // Logged without the rows, since here it matters when the selection is told in relation to the
    // expand and collapse entries.
    void tableViewSelectionDidChange(const Notification&) override { note("selection"); }

    // The reference points into the node itself and not into the temporary pointer made by the
    // cast, so it stays valid as long as the node lives and its list is not changed.
    const std::vector<std::shared_ptr<Node>>&
    childrenOf(const std::shared_ptr<Object>& item) const {
        return item == nullptr ? roots : std::static_pointer_cast<Node>(item)->children;
    }
    // The item is taken from the outline, which gives the one it is notifying about, so this has
    // to run inside the callback. An unknown sender or item is logged as "?" and fails the
    // comparison.
    void told(const std::string& what, const Notification& n) {
        auto* outline = dynamic_cast<NSOutlineView*>(n.object.get());
        auto node = outline != nullptr ? std::dynamic_pointer_cast<Node>(outline->notifyingItem())
                                       : nullptr;
        note(what + " " + (node != nullptr ? node->name : "?"));
    }

    // Members are initialised in the order they are declared and each node uses the one before it,
    // so this order must stay. The result is top > inner > leaf, with "other" beside top.
    std::shared_ptr<Node> leaf = std::make_shared<Node>("leaf");
    std::shared_ptr<Node> inner = std::make_shared<Node>("inner", std::vector{leaf});
    std::shared_ptr<Node> top = std::make_shared<Node>("top", std::vector{inner});
    std::shared_ptr<Node> other = std::make_shared<Node>("other");
    std::vector<std::shared_ptr<Node>> roots{top, other};
};

class OutlineTest : public AppKitTest {
protected:
    // No reload is needed after setting the data source: the first test reads the two root rows
    // straight away.
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow("Outline", 300, 300);
        outline = add<NSOutlineView>(window, NSMakeRect(10, 10, 280, 280));
        outline->addTableColumn(std::make_shared<NSTableColumn>("name"));
        outline->setOutlineDataSource(tree);
        outline->setOutlineDelegate(tree);
    }
    // Walks the visible rows from top to bottom, so one comparison checks both which items are
    // shown and their order.
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (long r = 0; r < outline->numberOfRows(); ++r) {
            names.push_back(std::static_pointer_cast<Node>(outline->itemAtRow(r))->name);
        }
        return names;
    }
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSOutlineView> outline;
    std::shared_ptr<Tree> tree = std::make_shared<Tree>();
};

TEST_F(OutlineTest, ExpandingAndCollapsingShowChildrenAndTellTheDelegate) {
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"top", "other"}));
    UiDriver ui(window);
    ui.expand(outline, tree->top);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"top", "inner", "other"}));
    EXPECT_EQ(outline->levelForItem(tree->inner), 1);
    EXPECT_EQ(outline->parentForItem(tree->inner), tree->top);
    // Expanding an item that is already open must tell nothing, which is why the log below holds a
    // single pair for top.
    ui.expand(outline, tree->top);
    ui.expand(outline, tree->inner);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"top", "inner", "leaf", "other"}));
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"will expand top", "did expand top",
                                                    "will expand inner", "did expand inner"}));
    // Collapsing keeps an expanded child's state for the next expand.
    eventLog().clear();
    ui.collapse(outline, tree->top);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"top", "other"}));
    EXPECT_TRUE(outline->isItemExpanded(tree->inner));
    // One call brings back both inner and leaf, because inner stayed expanded while it was hidden.
    // The log accordingly has entries for top and none for inner.
    outline->expandItem(tree->top);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"top", "inner", "leaf", "other"}));
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"will collapse top", "did collapse top",
                                                    "will expand top", "did expand top"}));
    EXPECT_NONFATAL_FAILURE(ui.expand(outline, tree->other), "no expandable row");
}

TEST_F(OutlineTest, TheSelectionFollowsItsItemsAndLeavesHiddenOnes) {
    // A null item with the second argument true opens the whole tree, giving rows 0 to 3: top,
    // inner, leaf, other.
    outline->expandItem(nullptr, true);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"top", "inner", "leaf", "other"}));
    // Row 2 is the leaf, which will disappear, and row 3 is "other", which will move up to row 2.
    outline->selectRowIndexes(IndexSet{2, 3}, false);
    eventLog().clear();
    outline->collapseItem(tree->inner);
    // The leaf's row went away (one change told); "other" moved up and stays selected.
    EXPECT_EQ(outline->selectedRowIndexes().description(), "(2)");
    EXPECT_EQ(outline->itemAtRow(2), tree->other);
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"will collapse inner", "selection", "did collapse inner"}));
    eventLog().clear();
    // The leaf returns to row 2 and pushes "other" to 3. The first selected row must be "other",
    // so the leaf did not regain its selection; the changed row number alone is told as a
    // selection change.
    outline->expandItem(tree->inner);
    EXPECT_EQ(outline->itemAtRow(static_cast<long>(outline->selectedRowIndexes().firstIndex())),
              tree->other);
    EXPECT_EQ(eventLog(),
              (std::vector<std::string>{"will expand inner", "selection", "did expand inner"}));
}

// A tab view delegate that logs and can refuse an item.
class Tabs : public Object, public NSTabViewDelegate {
public:
    std::string className() const override { return "QZTestTabs"; }
    // Refusal goes by the label, not the identifier. A refused item must not reach the two methods
    // below, so it leaves no entry in the log.
    bool tabViewShouldSelectTabViewItem(NSTabView&, NSTabViewItem* item) override {
        return item->label() != refused;
    }
    void tabViewWillSelectTabViewItem(NSTabView&, NSTabViewItem* item) override {
        note("will " + item->label());
    }
    void tabViewDidSelectTabViewItem(NSTabView&, NSTabViewItem* item) override {
        note("did " + item->label());
    }
    std::string refused;
};

TEST_F(AppKitTest, TabViewsSelectByCodeAndByLabelClicksAlike) {
    auto window = makeWindow("Tabs", 400, 300);
    auto tabView = add<NSTabView>(window, NSMakeRect(10, 10, 380, 280));
    std::vector<std::shared_ptr<NSView>> views;
    for (const char* label : {"General", "Finishing", "Paper"}) {
        // The identifier is the first letter of the label, so the tab "Paper" can be selected as
        // "P" further down.
        auto item = std::make_shared<NSTabViewItem>(ObjectValue(std::string(label).substr(0, 1)));
        item->setLabel(label);
        views.push_back(std::make_shared<NSView>());
        item->setView(views.back());
        tabView->addTabViewItem(item);
    }
    auto tabs = std::make_shared<Tabs>();
    // The delegate is set after the items are added, so the automatic selection of the first tab
    // is not in the log.
    tabView->setDelegate(tabs);
    EXPECT_EQ(tabView->selectedTabViewItem()->label(), "General");
    EXPECT_EQ(views[0]->superview(), tabView);
    tabView->selectTabViewItemWithIdentifier(ObjectValue("P"));
    // Only the selected item's view sits in the tab view; the one before it is taken out of its
    // parent.
    EXPECT_EQ(views[0]->superview(), nullptr);
    EXPECT_EQ(views[2]->superview(), tabView);
    // Paper is already selected, so this must not call the delegate again.
    tabView->selectTabViewItemAtIndex(2);
    UiDriver ui(window);
    const NSRect label = tabView->labelRectAtIndex(1);
    // The middle of the second label is converted from the tab view's coordinates to the window's,
    // which the null view stands for, because the driver clicks at window points.
    ui.clickAt(window,
               tabView->convertPointToView(NSMakePoint(NSMidX(label), NSMidY(label)), nullptr));
    tabs->refused = "General";
    tabView->selectFirstTabViewItem(nullptr);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"will Paper", "did Paper", "will Finishing",
                                                    "did Finishing"}));
    EXPECT_EQ(tabView->selectedTabViewItem()->label(), "Finishing");
    // Label widths follow the text: a longer label is wider; labels do not overlap.
    auto items = tabView->tabViewItems();
    EXPECT_GT(items[1]->sizeOfLabel(false).width, items[2]->sizeOfLabel(false).width);
    EXPECT_LE(NSMaxX(tabView->labelRectAtIndex(0)), tabView->labelRectAtIndex(1).origin.x);
    items[2]->setLabel("Paper and media handling");
    EXPECT_GT(items[2]->sizeOfLabel(false).width, items[1]->sizeOfLabel(false).width);
    // A label too long for its share of the width is cut when truncation is asked for.
    EXPECT_LT(items[2]->sizeOfLabel(true).width, items[2]->sizeOfLabel(false).width);
    // Just the two short labels are looked for as whole texts; the third was made long above and
    // may be drawn cut.
    auto texts = ui.display(window)->drawnTexts();
    for (const char* text : {"General", "Finishing"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
}

// Runs without the fixture, since it makes objects through the class registry and opens no window.
TEST(ListRegistryTest, ClassesDeclareThePlatformsPropertiesAndTakeTheirNibChildren) {
    struct Case {
        const char* className;
        std::vector<const char*> answers;
        // Selectors the class must not answer, which catches a class that claims every name or one
        // that takes over too much from its parent.
        std::vector<const char*> refuses;
    };
    const std::vector<Case> cases = {
        {"NSPopUpButton", {"pullsDown", "setPullsDown:", "indexOfSelectedItem", "title"}, {}},
        {"NSMenuItem",
         {"setTitle:", "tag", "representedObject", "setHidden:"},
         {"setStringValue:"}},
        {"NSMatrix", {"mode", "selectedCell", "selectedRow"}, {"setTitle:"}},
        {"NSTabViewItem", {"setLabel:", "identifier", "view"}, {"setTitle:"}},
        {"NSTableColumn", {"identifier", "width", "setHidden:", "sortKey"}, {"setLabel:"}},
        {"NSTableView",
         {"rowHeight", "allowsEmptySelection", "reloadData", "deselectAll:"},
         {"setTitle:"}},
        {"NSOutlineView", {"rowHeight", "indentationPerLevel"}, {}},
        {"NSComboBox", {"usesDataSource", "stringValue"}, {"setTitle:"}},
    };
    for (const auto& c : cases) {
        auto object = classFromString(c.className).instantiate();
        // An assertion that stops the test, because the next lines use the object.
        ASSERT_NE(object, nullptr) << c.className;
        EXPECT_EQ(object->className(), c.className);
        for (const char* selector : c.answers) {
            EXPECT_TRUE(respondsToSelector(*object, selector)) << c.className << " " << selector;
        }
        for (const char* selector : c.refuses) {
            EXPECT_FALSE(respondsToSelector(*object, selector)) << c.className << " " << selector;
        }
    }
    // Nib children go to their parents; a child of the wrong kind is refused with a reason.
    auto table = std::make_shared<NSTableView>();
    std::string error;
    EXPECT_TRUE(table->addNibChild("tableColumn", std::make_shared<NSTableColumn>("a"), error));
    EXPECT_EQ(table->numberOfColumns(), 1);
    // A plain cell is no column, so the table refuses it and has to fill in the error text.
    EXPECT_FALSE(table->addNibChild("cell", std::make_shared<NSCell>(), error));
    EXPECT_FALSE(error.empty());
    auto matrix = std::make_shared<NSMatrix>();
    matrix->setColumns(2);
    // Three cells in two columns fill row 0 and start row 1, hence two rows. The first cell
    // becomes the selected one without any call to select it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(matrix->addNibChild("cell", std::make_shared<NSButtonCell>(), error));
    }
    EXPECT_EQ(matrix->numberOfRows(), 2);
    EXPECT_EQ(matrix->selectedRow(), 0);
    auto popUp = std::make_shared<NSPopUpButton>();
    auto menu = std::make_shared<NSMenu>();
    menu->addItemWithTitle("x");
    // The button takes over the menu with its item, and the first item counts as selected at once.
    EXPECT_TRUE(popUp->addNibChild("menu", menu, error));
    EXPECT_EQ(popUp->titleOfSelectedItem(), "x");
    auto tabItem = std::make_shared<NSTabViewItem>();
    EXPECT_TRUE(tabItem->addNibChild("view", std::make_shared<NSView>(), error));
    EXPECT_NE(tabItem->view(), nullptr);
}

} // namespace
