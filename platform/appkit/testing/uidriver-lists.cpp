// The UI driver's calls for lists, menus and tables: choosing in pop-ups, clicking matrix
// cells, table rows and headers, picking combo box entries and opening outline items, each
// along the path a person's mouse takes.
#include "platform/appkit/testing/uidriver.h"

#include <string>

namespace platform::testing {

namespace {
// Whether a view can take a person's click: in a window and visible.
bool reachable(const std::shared_ptr<NSView>& view, const char* what, std::string& why) {
    // The null test comes first because the later ones call through the view. The first failing
    // test fills `why`, which is left alone when the view passes.
    if (view == nullptr) {
        why = std::string(what) + ": no view";
        return false;
    }
    if (view->window() == nullptr) {
        why = std::string(what) + ": the " + view->className() + " is in no window";
        return false;
    }
    if (view->isHiddenOrHasHiddenAncestor()) {
        why = std::string(what) + ": the " + view->className() + " is hidden";
        return false;
    }
    return true;
}
} // namespace

void UiDriver::choose(const std::shared_ptr<NSPopUpButton>& popUp, long index) {
    std::string why;
    if (!reachable(popUp, "choose", why)) {
        fail(why);
        return;
    }
    // Only the opening is a mouse click; the item itself is then chosen by index through the
    // pop-up, whose refusal fails the test.
    click(popUp);
    if (!popUp->chooseItemAtIndex(index)) {
        fail("choose: item " + std::to_string(index) + " of the pop-up cannot be chosen");
    }
}

void UiDriver::choose(const std::shared_ptr<NSPopUpButton>& popUp, const std::string& title) {
    std::string why;
    if (!reachable(popUp, "choose", why)) {
        fail(why);
        return;
    }
    click(popUp);
    // The menu is looked at once it is open (its delegate may have rebuilt it).
    const long index = popUp->indexOfItemWithTitle(title);
    // A negative index stops the test before the pop-up is asked, so an unknown title and an item
    // that cannot be chosen give the same message.
    if (index < 0 || !popUp->chooseItemAtIndex(index)) {
        fail("choose: the pop-up has no item \"" + title + "\" that can be chosen");
    }
}

void UiDriver::clickCell(const std::shared_ptr<NSMatrix>& matrix, long row, long column) {
    std::string why;
    if (!reachable(matrix, "clickCell", why)) {
        fail(why);
        return;
    }
    // The cell is looked up before its frame, so that no click is sent to a place where the matrix
    // has no cell.
    if (matrix->cellAtRow(row, column) == nullptr) {
        fail("clickCell: the matrix has no cell at row " + std::to_string(row) + ", column " +
             std::to_string(column));
        return;
    }
    const NSRect frame = matrix->cellFrameAtRow(row, column);
    // The middle is in the matrix's coordinates, and converting to a null view gives the window
    // base coordinates sendMouse() expects. A cell at (20, 10) sized 40 by 20 is clicked at (40,
    // 20) of the matrix.
    sendMouse(matrix->window(),
              matrix->convertPointToView(NSMakePoint(NSMidX(frame), NSMidY(frame)), nullptr),
              false);
}

void UiDriver::clickRow(const std::shared_ptr<NSTableView>& table, long row,
                        NSEventModifierFlags modifiers) {
    std::string why;
    if (!reachable(table, "clickRow", why)) {
        fail(why);
        return;
    }
    if (row < 0 || row >= table->numberOfRows()) {
        fail("clickRow: the table has no row " + std::to_string(row));
        return;
    }
    // Scrolling comes before the conversion below, because it shifts where the row lies in the
    // window.
    table->scrollRowToVisible(row);
    const NSRect r = table->rectOfRow(row);
    // The point is 4 units in from the row's left edge and halfway down: a row at (0, 40) with
    // height 20 is clicked at (4, 50).
    const NSPoint point =
        table->convertPointToView(NSMakePoint(r.origin.x + 4, NSMidY(r)), nullptr);
    auto app = NSApplication::sharedApplication();
    // The window is taken once, so the release goes where the press went even if handling the
    // press moves the table elsewhere. The events are built here because sendMouse() takes no
    // modifiers.
    auto window = table->window();
    app->sendEvent(NSEvent::mouseEvent(NSEventType::LeftMouseDown, point, window, 1, modifiers));
    app->sendEvent(NSEvent::mouseEvent(NSEventType::LeftMouseUp, point, window, 1, modifiers));
}

void UiDriver::selectRows(const std::shared_ptr<NSTableView>& table,
                          const std::vector<long>& rows) {
    std::string why;
    if (!reachable(table, "selectRows", why)) {
        fail(why);
        return;
    }
    // Every row is checked before the selection is touched, so one bad row leaves the table as it
    // was. An empty list passes on an empty set.
    IndexSet indexes;
    for (long row : rows) {
        if (row < 0 || row >= table->numberOfRows()) {
            fail("selectRows: the table has no row " + std::to_string(row));
            return;
        }
        // The cast follows the range test, since a negative row would turn into a huge unsigned
        // index.
        indexes.addIndex(static_cast<std::uint64_t>(row));
    }
    if (indexes.count() > 1 && !table->allowsMultipleSelection()) {
        fail("selectRows: the table does not allow several selected rows");
        return;
    }
    // The action is sent only after the table has taken the selection.
    if (!table->userSelectRows(indexes)) {
        fail("selectRows: the table is disabled");
        return;
    }
    (void)table->sendAction(table->action(), table->target());
}

void UiDriver::clickHeader(const std::shared_ptr<NSTableView>& table, long column) {
    std::string why;
    if (!reachable(table, "clickHeader", why)) {
        fail(why);
        return;
    }
    if (table->headerView() == nullptr) {
        fail("clickHeader: the table has no header");
        return;
    }
    // The range tests run first and guard the indexing of the column list in the last one.
    if (column < 0 || column >= table->numberOfColumns() ||
        table->tableColumns()[static_cast<std::size_t>(column)]->isHidden()) {
        fail("clickHeader: the table shows no column " + std::to_string(column));
        return;
    }
    // The header stays in sight while the rows scroll.
    if (auto clip = std::dynamic_pointer_cast<NSClipView>(table->superview())) {
        // Only the vertical offset is reset; the horizontal one is kept. This happens before the
        // conversion below, which depends on the scroll position.
        clip->scrollToPoint(NSMakePoint(clip->bounds().origin.x, 0));
    }
    const NSRect r = table->rectOfColumn(column);
    // The click lands in the middle of the column's width, at y 8 of the table's coordinates: a
    // column from x 100 to 160 is clicked at (130, 8).
    sendMouse(table->window(), table->convertPointToView(NSMakePoint(NSMidX(r), 8), nullptr),
              false);
}

void UiDriver::clickHeader(const std::shared_ptr<NSTableView>& table,
                           const std::string& identifier) {
    // A null table counts as having no such column. Window, visibility and hidden columns are left
    // to the overload taking an index.
    const long column = table != nullptr ? table->columnWithIdentifier(identifier) : -1;
    if (column < 0) {
        fail("clickHeader: the table has no column \"" + identifier + "\"");
        return;
    }
    clickHeader(table, column);
}

void UiDriver::pickComboEntry(const std::shared_ptr<NSComboBox>& combo, long index) {
    std::string why;
    if (!reachable(combo, "pickComboEntry", why)) {
        fail(why);
        return;
    }
    const NSRect button = combo->buttonRect();
    // The mouse click lands on the button; the entry is then picked by index and not by a second
    // click.
    sendMouse(combo->window(),
              combo->convertPointToView(NSMakePoint(NSMidX(button), NSMidY(button)), nullptr),
              false);
    if (!combo->pickItemAtIndex(index)) {
        fail("pickComboEntry: the combo box has no entry " + std::to_string(index) +
             " that can be picked");
    }
}

namespace {
// Clicks the disclosure mark of an item's row.
void clickDisclosure(UiDriver& ui, const std::shared_ptr<NSOutlineView>& outline, long row) {
    // Callers must have checked that the outline column exists and the row is not negative.
    auto column = outline->outlineTableColumn();
    const long index = outline->indexOfTableColumn(column.get());
    outline->scrollRowToVisible(row);
    const NSRect cell = outline->frameOfCellAtColumn(index, row);
    // Half a level is added to reach the middle of the item's own indentation step: with the cell
    // at x 10, 16 per level and level 2, x is 10 + 16 * 2.5 = 50.
    const double x =
        cell.origin.x + outline->indentationPerLevel() * (double(outline->levelForRow(row)) + 0.5);
    ui.clickAt(outline->window(),
               outline->convertPointToView(NSMakePoint(x, NSMidY(cell)), nullptr));
}
} // namespace

void UiDriver::expand(const std::shared_ptr<NSOutlineView>& outline,
                      const std::shared_ptr<Object>& item) {
    std::string why;
    if (!reachable(outline, "expand", why)) {
        fail(why);
        return;
    }
    const long row = outline->rowForItem(item);
    // The item needs a row at the time of the call. The outline column is checked here because
    // clickDisclosure() uses it unchecked.
    if (row < 0 || !outline->isExpandable(item) || outline->outlineTableColumn() == nullptr) {
        fail("expand: the outline shows no expandable row for the item");
        return;
    }
    // The same click opens and closes an item, so an open one must be left alone or it would be
    // closed.
    if (!outline->isItemExpanded(item)) {
        clickDisclosure(*this, outline, row);
    }
}

void UiDriver::collapse(const std::shared_ptr<NSOutlineView>& outline,
                        const std::shared_ptr<Object>& item) {
    std::string why;
    if (!reachable(outline, "collapse", why)) {
        fail(why);
        return;
    }
    const long row = outline->rowForItem(item);
    if (row < 0 || !outline->isExpandable(item) || outline->outlineTableColumn() == nullptr) {
        fail("collapse: the outline shows no expandable row for the item");
        return;
    }
    // The reverse of expand(): clicking the mark of a closed item would open it.
    if (outline->isItemExpanded(item)) {
        clickDisclosure(*this, outline, row);
    }
}

} // namespace platform::testing
