// Table views, their columns and headers: rows from the data source, the delegate's cell and
// height calls, selection by clicks and by code with one notification per real change,
// sorting by header clicks, column hiding and moving, drawing, and the registrations.
#include "platform/appkit/tableview.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/scrollview.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>

namespace platform {

namespace {
// Shows rows supplied by a weakly held data source in columns, and turns clicks into selection or
// sorting. The geometry methods add up column widths and row heights to get rectangles, and
// drawing and hit testing share those sums. Clicks go from mouseDown to clickRow or
// clickHeaderOfColumn, and a new row selection goes through changeSelection, which stays silent
// when nothing changed. Choosing rows clears the column selection, and choosing columns clears the
// rows. The row count is cached, so reloadData has to run after the data changes.
constexpr double HeaderHeight = 17;

// Order counts, since the first descriptor is the primary sort key. The four-iterator form of
// std::equal also returns false for lists of different length, without reading past the shorter
// one.
bool sameDescriptors(const std::vector<SortDescriptor>& a, const std::vector<SortDescriptor>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SortDescriptor& x, const SortDescriptor& y) {
                          return x.key == y.key && x.ascending == y.ascending;
                      });
}
} // namespace

// --- header cell ------------------------------------------------------------------------

std::shared_ptr<NSCell> NSTableHeaderCell::copy() const {
    // The copy is built from the title, font, alignment and sort mark set here. State added to
    // this class later has to be carried over here as well, or copies will lose it.
    auto cell = std::make_shared<NSTableHeaderCell>(stringValue());
    cell->setFont(font());
    cell->setAlignment(alignment());
    cell->sortIndicator_ = sortIndicator_;
    return cell;
}

void NSTableHeaderCell::drawWithFrame(NSRect cellFrame, NSView& controlView) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    context->saveGraphicsState();
    context->setFillColor(NSColor::windowBackgroundColor());
    context->fillRect(cellFrame);
    context->setStrokeColor(NSColor::gridColor());
    context->strokeRect(NSInsetRect(cellFrame, 0.5, 0.5));
    if (sortIndicator_ != 0) {
        // The sort direction: a small mark at the right end, high for ascending.
        const double y = sortIndicator_ > 0 ? cellFrame.origin.y + 4 : NSMaxY(cellFrame) - 8;
        context->setFillColor(NSColor::darkGrayColor());
        context->fillRect(NSMakeRect(NSMaxX(cellFrame) - 12, y, 7, 4));
    }
    context->restoreGraphicsState();
    // The title area is worked out after the mark so that the two do not overlap. In a cell 100
    // wide with a mark, the inset leaves 92 and the mark takes 12 more, so the title spans 4 to 84
    // while the mark spans 88 to 95. The max keeps very narrow columns from getting a negative
    // width.
    NSRect inner = NSInsetRect(cellFrame, 4, 1);
    inner.size.width = std::max(0.0, inner.size.width - (sortIndicator_ != 0 ? 12 : 0));
    drawInteriorWithFrame(inner, controlView);
}

// --- column -----------------------------------------------------------------------------

NSTableColumn::NSTableColumn()
    : headerCell_(std::make_shared<NSTableHeaderCell>()),
      dataCell_(std::make_shared<NSTextFieldCell>()) {}

// Delegates to the default constructor so that both cells exist before the identifier is set.
NSTableColumn::NSTableColumn(std::string identifier) : NSTableColumn() {
    identifier_ = std::move(identifier);
}

// Null is replaced by a fresh cell, so headerCell_ is never null. Drawing, sizeToFit and
// setSortDescriptors rely on this and use the cell without a check.
void NSTableColumn::setHeaderCell(std::shared_ptr<NSTableHeaderCell> cell) {
    headerCell_ = cell != nullptr ? std::move(cell) : std::make_shared<NSTableHeaderCell>();
}

// Null falls back to a plain text cell, which lets preparedCellAtColumn use the column's cell when
// the delegate offers none.
void NSTableColumn::setDataCell(std::shared_ptr<NSCell> cell) {
    dataCell_ = cell != nullptr ? std::move(cell) : std::make_shared<NSTextFieldCell>();
}

// The same cell serves all rows of the column, so its content has to be set again before each use;
// preparedCellAtColumn does that.
std::shared_ptr<NSCell> NSTableColumn::dataCellForRow(long) const {
    return dataCell_;
}

void NSTableColumn::setWidth(double width) {
    // std::clamp is undefined when the upper bound is below the lower one, so the upper bound is
    // raised to the minimum first. With a minimum of 50 and a maximum of 30, any requested width
    // becomes 50.
    width_ = std::clamp(width, minWidth_, std::max(minWidth_, maxWidth_));
    if (auto table = tableView_.lock()) {
        table->setNeedsDisplay(true);
    }
}

// Negative limits count as 0. A column narrower than the new minimum is widened at once, so width_
// does not stay below it until the next setWidth.
void NSTableColumn::setMinWidth(double width) {
    minWidth_ = std::max(0.0, width);
    if (width_ < minWidth_) {
        width_ = minWidth_;
    }
}

void NSTableColumn::setMaxWidth(double width) {
    maxWidth_ = std::max(0.0, width);
    if (width_ > maxWidth_) {
        // The minimum wins over a smaller maximum, as in setWidth: with a minimum of 40 and a new
        // maximum of 30, the column ends at 40.
        width_ = std::max(maxWidth_, minWidth_);
    }
}

// Fits the header title, not the cells in the rows. The extra 8 is the 4 that the header cell
// leaves free on either side of its title. Going through setWidth keeps the result within the
// column's limits.
void NSTableColumn::sizeToFit() {
    setWidth(headerCell_->cellSize().width + 8);
}

// A hidden column keeps its place in the table, so the indexes of the other columns and the column
// selection stay valid. The geometry methods simply give it no width.
void NSTableColumn::setHidden(bool hidden) {
    hidden_ = hidden;
    if (auto table = tableView_.lock()) {
        table->setNeedsDisplay(true);
    }
}

// The key decides what a header click does: with one, clickHeaderOfColumn sorts by it, ascending
// at first; an empty key removes the prototype, and a click can then select the column instead.
void NSTableColumn::setSortKey(const std::string& key) {
    if (key.empty()) {
        prototype_.reset();
    } else {
        prototype_ = SortDescriptor{key, true};
    }
}

// --- header view ------------------------------------------------------------------------

NSTableHeaderView::NSTableHeaderView() : NSView(NSMakeRect(0, 0, 0, HeaderHeight)) {}

// The header has no column layout of its own and asks the table. The table's test looks at x
// alone, so the y passed on merely has to be a valid coordinate; the check on the header's own
// height is done here.
long NSTableHeaderView::columnAtPoint(NSPoint point) const {
    auto table = tableView_.lock();
    if (table == nullptr || point.y < 0 || point.y >= HeaderHeight) {
        return -1;
    }
    return table->columnAtPoint(NSMakePoint(point.x, table->rectOfRow(0).origin.y));
}

// Takes x and width from the table, so titles stay lined up with the columns below. A hidden or
// out-of-range column gives a rectangle of zero width.
NSRect NSTableHeaderView::headerRectOfColumn(long column) const {
    auto table = tableView_.lock();
    if (table == nullptr) {
        return NSZeroRect;
    }
    const NSRect r = table->rectOfColumn(column);
    return NSMakeRect(r.origin.x, 0, r.size.width, HeaderHeight);
}

// Holds the table strongly during the click, since the handler calls out to the delegate and data
// source, which might let go of it.
void NSTableHeaderView::mouseDown(const NSEvent& event) {
    auto table = tableView_.lock();
    const long column = columnAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (table != nullptr && column >= 0) {
        (void)table->clickHeaderOfColumn(column);
    }
}

void NSTableHeaderView::drawRect(NSRect) {
    auto table = tableView_.lock();
    if (table == nullptr) {
        return;
    }
    for (long i = 0; i < table->numberOfColumns(); ++i) {
        const auto& column = table->tableColumns()[static_cast<std::size_t>(i)];
        if (!column->isHidden()) {
            column->headerCell()->drawWithFrame(headerRectOfColumn(i), *this);
        }
    }
}

// --- table view -------------------------------------------------------------------------

NSTableView::NSTableView() : headerView_(std::make_shared<NSTableHeaderView>()) {}

NSTableView::NSTableView(NSRect frame)
    : NSControl(frame), headerView_(std::make_shared<NSTableHeaderView>()) {}

NSTableView::~NSTableView() = default;

// Drops the cached count instead of asking for a new one, so the new source is first queried when
// numberOfRows is next called. The selection is left as it is until reloadData trims it.
void NSTableView::setDataSource(const std::shared_ptr<NSTableViewDataSource>& source) {
    dataSource_ = source;
    rowCount_.reset();
    setNeedsDisplay(true);
}

// A column belongs to one table at a time. It is taken out of its former table first, since that
// step clears the column's back reference, which is then set to this table. Adding a column that
// is already here changes nothing, so it keeps its position.
void NSTableView::addTableColumn(const std::shared_ptr<NSTableColumn>& column) {
    if (column == nullptr) {
        return;
    }
    if (auto old = column->tableView(); old != nullptr && old.get() != this) {
        old->removeTableColumn(column);
    } else if (indexOfTableColumn(column.get()) >= 0) {
        return;
    }
    columns_.push_back(column);
    column->tableView_ = sharedAs<NSTableView>();
    setNeedsDisplay(true);
}

void NSTableView::removeTableColumn(const std::shared_ptr<NSTableColumn>& column) {
    const long index = column != nullptr ? indexOfTableColumn(column.get()) : -1;
    if (index < 0) {
        return;
    }
    columns_.erase(columns_.begin() + index);
    column->tableView_.reset();
    // Column selection follows the columns that stay.
    IndexSet columns;
    // Indexes above the removed column move down by one and the removed one drops out. With
    // columns 0, 2 and 3 selected, removing column 2 leaves 0 and 2, where 2 is the former column
    // 3. No selection notification is sent for this.
    for (auto i : selectedColumns_.indexes()) {
        const long c = static_cast<long>(i);
        if (c < index) {
            columns.addIndex(i);
        } else if (c > index) {
            columns.addIndex(i - 1);
        }
    }
    selectedColumns_ = columns;
    setNeedsDisplay(true);
}

// The target index is the position the column has after the move. Moving 0 to 2 in A, B, C, D
// first leaves B, C, D and then inserts at 2, giving B, C, A, D. Out-of-range indexes and a move
// to the same place are ignored, without a notification.
void NSTableView::moveColumn(long fromIndex, long toIndex) {
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= numberOfColumns() ||
        toIndex >= numberOfColumns() || fromIndex == toIndex) {
        return;
    }
    // A copy of the shared pointer, not a reference: the erase below would otherwise drop the
    // table's hold on the column before it is put back.
    auto column = columns_[static_cast<std::size_t>(fromIndex)];
    columns_.erase(columns_.begin() + fromIndex);
    columns_.insert(columns_.begin() + toIndex, column);
    setNeedsDisplay(true);
    const PropertyListDictionary info{
        {"NSOldColumn", PropertyList(static_cast<std::int64_t>(fromIndex))},
        {"NSNewColumn", PropertyList(static_cast<std::int64_t>(toIndex))}};
    NotificationCenter::defaultCenter().postNotificationName(NSTableViewColumnDidMoveNotification,
                                                             sharedAs<Object>(), info);
}

std::shared_ptr<NSTableColumn>
NSTableView::tableColumnWithIdentifier(const std::string& identifier) const {
    const long index = columnWithIdentifier(identifier);
    return index >= 0 ? columns_[static_cast<std::size_t>(index)] : nullptr;
}

// The first match wins when several columns share an identifier, and -1 means none was found.
long NSTableView::columnWithIdentifier(const std::string& identifier) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i]->identifier() == identifier) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Compares addresses, not identifiers, so two columns with equal identifiers are still told apart
// when adding and removing.
long NSTableView::indexOfTableColumn(const NSTableColumn* column) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].get() == column) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void NSTableView::setHeaderView(std::shared_ptr<NSTableHeaderView> header) {
    headerView_ = std::move(header);
    setNeedsDisplay(true);
}

// This is the y at which row 0 starts. Without a header view it is 0, so the rows move up to the
// top edge and mouseDown treats no click as a header click.
double NSTableView::headerHeight() const {
    return headerView_ != nullptr ? HeaderHeight : 0;
}

// A source that is gone counts as no rows, and a negative answer is raised to 0, so callers can
// use the count as a loop bound or convert it to unsigned.
long NSTableView::rowCountFromSource() {
    auto source = dataSource_.lock();
    return source != nullptr ? std::max(0L, source->numberOfRowsInTableView(*this)) : 0;
}

// Does not check the row; callers compare it with numberOfRows first. The const_cast is there
// because the data source's method takes a table that is not const.
ObjectValue NSTableView::valueFromSource(NSTableColumn* column, long row) const {
    auto source = dataSource_.lock();
    return source != nullptr ? source->tableViewObjectValueForTableColumn(
                                   const_cast<NSTableView&>(*this), column, row)
                             : ObjectValue();
}

// Asks the source on first use and then answers from the cache, which matters because drawing and
// hit testing call this repeatedly. A source that gains or loses rows has to be followed by
// reloadData.
long NSTableView::numberOfRows() const {
    if (!rowCount_) {
        rowCount_ = const_cast<NSTableView*>(this)->rowCountFromSource();
    }
    return *rowCount_;
}

void NSTableView::reloadData() {
    // The count is refreshed before the selection is trimmed, because trimming notifies observers
    // and they may call numberOfRows.
    rowCount_ = rowCountFromSource();
    const long count = *rowCount_;
    if (!selectedRows_.empty() && static_cast<long>(selectedRows_.lastIndex()) >= count) {
        IndexSet kept = selectedRows_;
        // Cuts off the rows that no longer exist. With rows 2, 5 and 7 selected and a new count of
        // 5, the range starts at 5 and has length 7 - 5 + 1 = 3, so 5 to 7 go and row 2 stays.
        kept.removeIndexesInRange(
            NSMakeRange(static_cast<std::uint64_t>(count),
                        selectedRows_.lastIndex() - static_cast<std::uint64_t>(count) + 1));
        (void)changeSelection(kept);
    }
    // Inside a clip view the table is as tall as its rows (at least as tall as the clip).
    if (auto clip = std::dynamic_pointer_cast<NSClipView>(superview())) {
        // The bottom edge of the last row already includes the header and the spacing. Three rows
        // of 20 with spacing 2 under a header of 17 end at 17 + 66 = 83; in a clip 100 high the
        // table still becomes 100, so its background fills the clip.
        const double height = count > 0 ? NSMaxY(rectOfRow(count - 1)) : headerHeight();
        setFrameSize(NSMakeSize(frame().size.width, std::max(height, clip->bounds().size.height)));
    }
    setNeedsDisplay(true);
}

ObjectValue NSTableView::objectValueAt(NSTableColumn* column, long row) const {
    if (row < 0 || row >= numberOfRows()) {
        return ObjectValue();
    }
    return valueFromSource(column, row);
}

// Sets up a cell for one position and returns it. The cell is usually the column's shared one, so
// the result is good only until the next call for that column; drawRect therefore draws it before
// preparing another. Returns null for positions outside the table.
std::shared_ptr<NSCell> NSTableView::preparedCellAtColumn(long column, long row) {
    if (column < 0 || column >= numberOfColumns() || row < 0 || row >= numberOfRows()) {
        return nullptr;
    }
    NSTableColumn* tableColumn = columns_[static_cast<std::size_t>(column)].get();
    std::shared_ptr<NSCell> cell;
    auto delegate = delegate_.lock();
    if (delegate != nullptr) {
        // The delegate may supply its own cell for this position; null means that the column's
        // cell is used.
        cell = delegate->tableViewDataCellForTableColumn(*this, tableColumn, row);
    }
    if (cell == nullptr) {
        cell = tableColumn->dataCellForRow(row);
    }
    cell->setObjectValue(valueFromSource(tableColumn, row));
    cell->setHighlighted(isRowSelected(row) ||
                         selectedColumns_.containsIndex(static_cast<std::uint64_t>(column)));
    cell->setControlView(sharedAs<NSView>());
    if (delegate != nullptr) {
        // Called last, so that changes the delegate makes to the cell are not overwritten by the
        // value and highlight set above.
        delegate->tableViewWillDisplayCell(*this, *cell, tableColumn, row);
    }
    return cell;
}

// At least 1, so that rows without a height from the delegate do not collapse to nothing and
// remain clickable.
void NSTableView::setRowHeight(double height) {
    rowHeight_ = std::max(1.0, height);
    setNeedsDisplay(true);
}

// A delegate answer of 0 or less, or NaN, means no preference and falls back to the common row
// height. The delegate is asked on each call, and rectOfRow makes one such call for each row
// above, so its answer should be quick and steady.
double NSTableView::heightOfRow(long row) const {
    if (auto delegate = delegate_.lock()) {
        const double h = delegate->tableViewHeightOfRow(const_cast<NSTableView&>(*this), row);
        if (h > 0) {
            return h;
        }
    }
    return rowHeight_;
}

// Adds up the rows above, since heights can differ. With a header of 17, rows of 20 and spacing 2,
// row 2 starts at 17 + 2 * 22 = 61 and is 22 high. The row is not range checked, so the delegate
// can be asked about a row that does not exist, as the header view's lookup of row 0 does in an
// empty table.
NSRect NSTableView::rectOfRow(long row) const {
    double y = headerHeight();
    for (long r = 0; r < row; ++r) {
        y += heightOfRow(r) + spacing_.height;
    }
    double width = 0;
    for (const auto& column : columns_) {
        if (!column->isHidden()) {
            width += column->width() + spacing_.width;
        }
    }
    // Rows reach at least across the view, so a selection or stripe also fills the space to the
    // right of the last column.
    width = std::max(width, bounds().size.width);
    return NSMakeRect(0, y, width, heightOfRow(row) + spacing_.height);
}

// The rectangle covers the area below the header and includes the column's share of the spacing. A
// hidden column keeps its x position but has width 0, which columnAtPoint uses to skip it.
NSRect NSTableView::rectOfColumn(long column) const {
    if (column < 0 || column >= numberOfColumns()) {
        return NSZeroRect;
    }
    double x = 0;
    for (long c = 0; c < column; ++c) {
        const auto& other = columns_[static_cast<std::size_t>(c)];
        if (!other->isHidden()) {
            x += other->width() + spacing_.width;
        }
    }
    const auto& tableColumn = columns_[static_cast<std::size_t>(column)];
    const double width = tableColumn->isHidden() ? 0 : tableColumn->width() + spacing_.width;
    return NSMakeRect(x, headerHeight(), width,
                      std::max(0.0, bounds().size.height - headerHeight()));
}

// Row and column rectangles include the spacing; the cell gives it back, half on each side. A
// first column 100 wide with spacing 3 has a rectangle 103 wide, and its cells start at 1.5 and
// are 100 wide.
NSRect NSTableView::frameOfCellAtColumn(long column, long row) const {
    const NSRect c = rectOfColumn(column);
    const NSRect r = rectOfRow(row);
    return NSMakeRect(c.origin.x + spacing_.width / 2, r.origin.y + spacing_.height / 2,
                      std::max(0.0, c.size.width - spacing_.width),
                      std::max(0.0, r.size.height - spacing_.height));
}

// Walks down the rows with the same sums as rectOfRow. The lower bound belongs to the row and the
// upper one does not, so a point on a border hits the row below it. The header and the empty area
// after the last row give -1, which clickRow treats as a click on no row. The x coordinate is
// ignored.
long NSTableView::rowAtPoint(NSPoint point) const {
    if (point.y < headerHeight()) {
        return -1;
    }
    const long count = numberOfRows();
    double y = headerHeight();
    for (long r = 0; r < count; ++r) {
        const double next = y + heightOfRow(r) + spacing_.height;
        if (point.y >= y && point.y < next) {
            return r;
        }
        y = next;
    }
    return -1;
}

// Looks at x alone, so it works for points in the header as well as in the rows. Returns -1 to the
// right of the last visible column.
long NSTableView::columnAtPoint(NSPoint point) const {
    for (long c = 0; c < numberOfColumns(); ++c) {
        const NSRect r = rectOfColumn(c);
        if (r.size.width > 0 && point.x >= r.origin.x && point.x < NSMaxX(r)) {
            return c;
        }
    }
    return -1;
}

void NSTableView::scrollRowToVisible(long row) {
    auto clip = std::dynamic_pointer_cast<NSClipView>(superview());
    if (clip == nullptr || row < 0 || row >= numberOfRows()) {
        return;
    }
    const NSRect rowRect = rectOfRow(row);
    const NSRect visible = clip->bounds();
    // Starting from the current origin means that a row already in view leaves the position as it
    // is.
    NSPoint origin = visible.origin;
    // The clip's bounds are in the table's coordinates (the table sits at the clip's origin).
    if (rowRect.origin.y < visible.origin.y + headerHeight()) {
        // Leaves a strip as high as the header above the row: a row at y 61 under a header of 17
        // scrolls to 44. The max stops row 0 from giving a negative origin.
        origin.y = std::max(0.0, rowRect.origin.y - headerHeight());
    } else if (NSMaxY(rowRect) > NSMaxY(visible)) {
        // Scrolls just far enough to show the row's lower edge: a row ending at 300 in a clip 100
        // high gives an origin of 200.
        origin.y = NSMaxY(rowRect) - visible.size.height;
    }
    clip->scrollToPoint(origin);
}

// Has to be called after the selection fields are updated, because the delegate and the observers
// may read them at once. The delegate hears of the change before the notification center's
// observers do.
void NSTableView::tellSelectionChanged() {
    setNeedsDisplay(true);
    Notification note{NSTableViewSelectionDidChangeNotification, sharedAs<Object>(), {}};
    if (auto delegate = delegate_.lock()) {
        delegate->tableViewSelectionDidChange(note);
    }
    NotificationCenter::defaultCenter().postNotification(note);
}

// Replaces the row selection and returns whether it changed. An equal set returns early, which is
// what keeps repeated selections from notifying again. Callers that pick a row set
// lastSelectedRow_ beforehand; it survives here only if the new set contains it.
bool NSTableView::changeSelection(const IndexSet& rows) {
    if (rows.isEqualToIndexSet(selectedRows_)) {
        return false;
    }
    selectedRows_ = rows;
    if (lastSelectedRow_ >= 0 &&
        !rows.containsIndex(static_cast<std::uint64_t>(lastSelectedRow_))) {
        lastSelectedRow_ = -1;
    }
    tellSelectionChanged();
    return true;
}

// Selection by code: the delegate is not asked for permission, unlike in clickRow and
// userSelectRows. Indexes at or past the row count are dropped. Without extending, an empty set
// therefore clears the row selection.
void NSTableView::selectRowIndexes(const IndexSet& indexes, bool byExtendingSelection) {
    IndexSet rows = byExtendingSelection ? selectedRows_ : IndexSet();
    const long count = numberOfRows();
    long last = -1;
    for (auto i : indexes.indexes()) {
        if (static_cast<long>(i) < count) {
            rows.addIndex(i);
            last = static_cast<long>(i);
        }
    }
    if (!indexes.empty()) {
        // Selecting rows ends a column selection.
        selectedColumns_.removeAllIndexes();
    }
    if (last >= 0) {
        lastSelectedRow_ = last;
    }
    (void)changeSelection(rows);
}

// Removing a row keeps the others selected. If the removed row was the last one picked,
// changeSelection forgets it and selectedRow falls back to the last index of the set.
void NSTableView::deselectRow(long row) {
    if (row < 0 || !isRowSelected(row)) {
        return;
    }
    IndexSet rows = selectedRows_;
    rows.removeIndex(static_cast<std::uint64_t>(row));
    (void)changeSelection(rows);
}

void NSTableView::deselectAll(const std::shared_ptr<Object>&) {
    if (!allowsEmptySelection_) {
        return;
    }
    selectedColumns_.removeAllIndexes();
    (void)changeSelection(IndexSet());
}

void NSTableView::selectAll(const std::shared_ptr<Object>&) {
    if (!allowsMultipleSelection_ || numberOfRows() == 0) {
        return;
    }
    selectRowIndexes(IndexSet(NSMakeRange(0, static_cast<std::uint64_t>(numberOfRows()))), false);
}

void NSTableView::selectColumnIndexes(const IndexSet& indexes, bool byExtendingSelection) {
    if (!allowsColumnSelection_) {
        return;
    }
    IndexSet columns = byExtendingSelection ? selectedColumns_ : IndexSet();
    for (auto i : indexes.indexes()) {
        if (static_cast<long>(i) < numberOfColumns()) {
            columns.addIndex(i);
        }
    }
    // Compared before the assignment below, which would make the two sets equal.
    const bool columnsChanged = !columns.isEqualToIndexSet(selectedColumns_);
    selectedColumns_ = columns;
    // Selecting columns ends a row selection; one notification for the whole change.
    if (!columns.empty() && !selectedRows_.empty()) {
        selectedRows_.removeAllIndexes();
        lastSelectedRow_ = -1;
        tellSelectionChanged();
    } else if (columnsChanged) {
        tellSelectionChanged();
    }
}

void NSTableView::deselectColumn(long column) {
    if (column < 0 || !selectedColumns_.containsIndex(static_cast<std::uint64_t>(column))) {
        return;
    }
    selectedColumns_.removeIndex(static_cast<std::uint64_t>(column));
    tellSelectionChanged();
}

// With several rows selected, the one picked last is the answer. If that row has since been
// deselected, the last index of the set stands in for it; -1 means that no row is selected.
long NSTableView::selectedRow() const {
    if (selectedRows_.empty()) {
        return -1;
    }
    return lastSelectedRow_ >= 0 ? lastSelectedRow_ : static_cast<long>(selectedRows_.lastIndex());
}

long NSTableView::selectedColumn() const {
    return selectedColumns_.empty() ? -1 : static_cast<long>(selectedColumns_.lastIndex());
}

bool NSTableView::isRowSelected(long row) const {
    return row >= 0 && selectedRows_.containsIndex(static_cast<std::uint64_t>(row));
}

// An equal list returns early, so the data source is not asked to sort again for nothing.
void NSTableView::setSortDescriptors(const std::vector<SortDescriptor>& descriptors) {
    if (sameDescriptors(descriptors, sortDescriptors_)) {
        return;
    }
    // Copied before the overwrite because the data source is handed the former list, while the
    // table already reports the new one.
    const std::vector<SortDescriptor> old = sortDescriptors_;
    sortDescriptors_ = descriptors;
    for (const auto& column : columns_) {
        int indicator = 0;
        // Only the first descriptor is shown in the header, so a column that serves as a secondary
        // key gets no mark. Columns without a match are set to 0, which removes the mark from the
        // previous sort column.
        if (column->sortDescriptorPrototype() && !descriptors.empty() &&
            descriptors.front().key == column->sortDescriptorPrototype()->key) {
            indicator = descriptors.front().ascending ? 1 : -1;
        }
        column->headerCell()->setSortIndicator(indicator);
    }
    setNeedsDisplay(true);
    if (auto source = dataSource_.lock()) {
        source->tableViewSortDescriptorsDidChange(*this, old);
    }
}

// Handles a click on a row, or on no row when the row is out of range. Returns false only when the
// table is disabled; a click that the delegate refuses still sends the action and returns true.
bool NSTableView::clickRow(long row, bool extending) {
    if (!isEnabled()) {
        return false;
    }
    // Valid while the delegate and the action's receiver run, and back to -1 at the end, so
    // clickedRow means something only during the click.
    clickedRow_ = row;
    clickedColumn_ = -1;
    auto delegate = delegate_.lock();
    if (row < 0 || row >= numberOfRows()) {
        // A click beside the rows clears the selection, unless the table insists on having one.
        if (allowsEmptySelection_) {
            selectedColumns_.removeAllIndexes();
            (void)changeSelection(IndexSet());
        }
    } else if (delegate == nullptr || delegate->tableViewShouldSelectRow(*this, row)) {
        IndexSet rows;
        const auto index = static_cast<std::uint64_t>(row);
        if (extending && allowsMultipleSelection_) {
            rows = selectedRows_;
            if (rows.containsIndex(index)) {
                // The last remaining row can be toggled off only if an empty selection is allowed:
                // with just row 3 selected and empty selection forbidden, extending on row 3
                // leaves it selected.
                if (allowsEmptySelection_ || rows.count() > 1) {
                    rows.removeIndex(index);
                }
            } else {
                rows.addIndex(index);
                // Set before changeSelection, so that observers calling selectedRow already get
                // this row.
                lastSelectedRow_ = row;
            }
        } else if (extending && isRowSelected(row) && allowsEmptySelection_) {
            // Command-click on the only selected row of a single-selection table clears it.
        } else {
            rows.addIndex(index);
            lastSelectedRow_ = row;
        }
        selectedColumns_.removeAllIndexes();
        (void)changeSelection(rows);
    }
    (void)sendAction(action(), target());
    clickedRow_ = -1;
    return true;
}

// Selects a whole set on the user's behalf, asking the delegate about each existing row until the
// loop ends. Unlike clickRow it does not send the action. It returns true whenever the table is
// enabled, even if no row was accepted.
bool NSTableView::userSelectRows(const IndexSet& rows) {
    if (!isEnabled()) {
        return false;
    }
    auto delegate = delegate_.lock();
    IndexSet accepted;
    long last = -1;
    for (auto i : rows.indexes()) {
        const long row = static_cast<long>(i);
        if (row >= numberOfRows()) {
            continue;
        }
        if (delegate == nullptr || delegate->tableViewShouldSelectRow(*this, row)) {
            accepted.addIndex(i);
            last = row;
            if (!allowsMultipleSelection_) {
                // A single-selection table takes the first row the delegate accepts; refused rows
                // are passed over, not counted.
                break;
            }
        }
    }
    // When every row was refused and an empty selection is forbidden, the present selection stays
    // untouched.
    if (accepted.empty() && !allowsEmptySelection_) {
        return true;
    }
    if (last >= 0) {
        lastSelectedRow_ = last;
    }
    selectedColumns_.removeAllIndexes();
    (void)changeSelection(accepted);
    return true;
}

// Sorts if the column has a sort prototype, otherwise selects the column where that is allowed.
// The delegate is told in either case, after the change. Hidden and out-of-range columns return
// false.
bool NSTableView::clickHeaderOfColumn(long column) {
    if (column < 0 || column >= numberOfColumns()) {
        return false;
    }
    // A copy of the shared pointer, so the column outlives the callbacks below even if one of them
    // removes it from the table.
    auto tableColumn = columns_[static_cast<std::size_t>(column)];
    if (tableColumn->isHidden()) {
        return false;
    }
    clickedColumn_ = column;
    clickedRow_ = -1;
    if (const auto& prototype = tableColumn->sortDescriptorPrototype()) {
        std::vector<SortDescriptor> next;
        // A click on the primary sort column reverses it; another column starts with its
        // prototype's direction. From name ascending, a click on size gives size, name; a second
        // click reverses size and leaves name as it was.
        if (!sortDescriptors_.empty() && sortDescriptors_.front().key == prototype->key) {
            next.push_back(sortDescriptors_.front().reversedSortDescriptor());
        } else {
            next.push_back(*prototype);
        }
        // Former keys follow as secondary keys. The clicked key is left out, so it appears once in
        // the list however often it is clicked.
        for (const auto& descriptor : sortDescriptors_) {
            if (descriptor.key != prototype->key) {
                next.push_back(descriptor);
            }
        }
        setHighlightedTableColumn(tableColumn);
        setSortDescriptors(next);
    } else if (allowsColumnSelection_) {
        selectColumnIndexes(IndexSet(static_cast<std::uint64_t>(column)), false);
    }
    if (auto delegate = delegate_.lock()) {
        delegate->tableViewDidClickTableColumn(*this, tableColumn.get());
    }
    clickedColumn_ = -1;
    return true;
}

void NSTableView::mouseDown(const NSEvent& event) {
    const NSPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    // The top strip belongs to the header, so a click there never reaches the rows, not even to
    // clear the selection when it lands beside the columns.
    if (headerView_ != nullptr && point.y < headerHeight()) {
        const long column = columnAtPoint(point);
        if (column >= 0) {
            (void)clickHeaderOfColumn(column);
        }
        return;
    }
    // The Command key toggles a row instead of replacing the selection; clickRow decides whether
    // the table's settings permit it.
    const bool extending = (event.modifierFlags() & NSEventModifierFlagCommand) != 0;
    (void)clickRow(rowAtPoint(point), extending);
}

// A plain table does not indent. drawRect moves a cell right by this amount and narrows it
// equally, so its right edge stays within the column.
double NSTableView::indentationForCell(long, long) const {
    return 0;
}

// Paints in three passes: row backgrounds, then cells, then the header. The backgrounds have to
// come first because a row's fill spans all columns and would cover cells drawn before it.
void NSTableView::drawRect(NSRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    const long rows = numberOfRows();
    context->saveGraphicsState();
    context->setFillColor(NSColor::controlColor());
    context->fillRect(bounds());
    for (long r = 0; r < rows; ++r) {
        const NSRect rowRect = rectOfRow(r);
        if (isRowSelected(r)) {
            context->setFillColor(NSColor::selectedControlColor());
            context->fillRect(rowRect);
        } else if (alternating_ && r % 2 == 1) {
            context->setFillColor(NSColor::colorWithWhite(0.96));
            context->fillRect(rowRect);
        }
    }
    context->restoreGraphicsState();
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < numberOfColumns(); ++c) {
            if (columns_[static_cast<std::size_t>(c)]->isHidden()) {
                continue;
            }
            auto cell = preparedCellAtColumn(c, r);
            if (cell == nullptr) {
                continue;
            }
            NSRect cellFrame = frameOfCellAtColumn(c, r);
            const double indent = indentationForCell(c, r);
            cellFrame.origin.x += indent;
            cellFrame.size.width = std::max(0.0, cellFrame.size.width - indent);
            cell->drawWithFrame(cellFrame, *this);
        }
    }
    if (headerView_ != nullptr) {
        // Links the header view to this table, as neither the constructors nor setHeaderView do
        // so. Until it is linked, the header view finds no columns and ignores clicks.
        headerView_->setTableView(sharedAs<NSTableView>());
        for (long c = 0; c < numberOfColumns(); ++c) {
            const auto& column = columns_[static_cast<std::size_t>(c)];
            if (!column->isHidden()) {
                const NSRect r = rectOfColumn(c);
                column->headerCell()->drawWithFrame(
                    NSMakeRect(r.origin.x, 0, r.size.width, headerHeight()), *this);
            }
        }
    }
}

// Requires both the right kind and an object that really is a column; otherwise it fills in the
// error and returns false without changing the table.
bool NSTableView::addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                              std::string& error) {
    auto column = std::dynamic_pointer_cast<NSTableColumn>(child);
    if (kind != "tableColumn" || column == nullptr) {
        error = "a table view takes only table columns";
        return false;
    }
    addTableColumn(column);
    return true;
}

namespace {
// Pairs the names used for the property with the enum values. A style added to the enum needs an
// entry here to be reachable by name.
std::vector<std::pair<std::string, NSTableViewColumnAutoresizingStyle>> autoresizingNames() {
    return {{"none", NSTableViewColumnAutoresizingStyle::None},
            {"uniform", NSTableViewColumnAutoresizingStyle::Uniform},
            {"sequential", NSTableViewColumnAutoresizingStyle::Sequential},
            {"reverseSequential", NSTableViewColumnAutoresizingStyle::ReverseSequential},
            {"lastColumnOnly", NSTableViewColumnAutoresizingStyle::LastColumnOnly},
            {"firstColumnOnly", NSTableViewColumnAutoresizingStyle::FirstColumnOnly}};
}

// The registrars in this block are namespace-scope constants, so their constructors run during
// static initialization, without an explicit call.
const ClassRegistrar headerCellRegistrar(describeClass<NSTableHeaderCell>("NSTableHeaderCell",
                                                                          "NSTextFieldCell"));

const ClassRegistrar headerViewRegistrar(describeClass<NSTableHeaderView>(
    "NSTableHeaderView", "NSView",
    {property<NSTableHeaderView>("tableView", &NSTableHeaderView::tableView,
                                 &NSTableHeaderView::setTableView)}));

// The properties go through the ordinary setters, so width limits and the replacement of null
// cells apply here too. The table is read-only because adding and removing columns maintains that
// link.
const ClassRegistrar columnRegistrar(describeClass<NSTableColumn>(
    "NSTableColumn", RootClassName,
    {
        property<NSTableColumn>("identifier", &NSTableColumn::identifier,
                                &NSTableColumn::setIdentifier),
        property<NSTableColumn>("title", &NSTableColumn::title, &NSTableColumn::setTitle),
        property<NSTableColumn>("width", &NSTableColumn::width, &NSTableColumn::setWidth),
        property<NSTableColumn>("minWidth", &NSTableColumn::minWidth, &NSTableColumn::setMinWidth),
        property<NSTableColumn>("maxWidth", &NSTableColumn::maxWidth, &NSTableColumn::setMaxWidth),
        property<NSTableColumn>("hidden", &NSTableColumn::isHidden, &NSTableColumn::setHidden,
                                "isHidden"),
        property<NSTableColumn>("editable", &NSTableColumn::isEditable, &NSTableColumn::setEditable,
                                "isEditable"),
        property<NSTableColumn>("sortKey", &NSTableColumn::sortKey, &NSTableColumn::setSortKey),
        property<NSTableColumn>("headerCell", &NSTableColumn::headerCell,
                                &NSTableColumn::setHeaderCell),
        property<NSTableColumn>("dataCell", &NSTableColumn::dataCell, &NSTableColumn::setDataCell),
        enumProperty<NSTableColumn, NSTableColumnResizingMask>(
            "resizingMask", &NSTableColumn::resizingMask, &NSTableColumn::setResizingMask,
            {{"none", NSTableColumnResizingMask::None},
             {"autoresizing", NSTableColumnResizingMask::Autoresizing},
             {"userResizing", NSTableColumnResizingMask::UserResizing}}),
        readOnlyProperty<NSTableColumn>("tableView", &NSTableColumn::tableView),
    }));

// The data source and delegate use lambdas because the table stores interface types while the
// property carries an Object; the casts convert between the two.
const ClassRegistrar tableRegistrar(describeClass<NSTableView>(
    "NSTableView", "NSControl",
    {
        property<NSTableView>("rowHeight", &NSTableView::rowHeight, &NSTableView::setRowHeight),
        property<NSTableView>("intercellSpacing", &NSTableView::intercellSpacing,
                              &NSTableView::setIntercellSpacing),
        property<NSTableView>("allowsEmptySelection", &NSTableView::allowsEmptySelection,
                              &NSTableView::setAllowsEmptySelection),
        property<NSTableView>("allowsMultipleSelection", &NSTableView::allowsMultipleSelection,
                              &NSTableView::setAllowsMultipleSelection),
        property<NSTableView>("allowsColumnSelection", &NSTableView::allowsColumnSelection,
                              &NSTableView::setAllowsColumnSelection),
        property<NSTableView>("allowsColumnReordering", &NSTableView::allowsColumnReordering,
                              &NSTableView::setAllowsColumnReordering),
        property<NSTableView>("usesAlternatingRowBackgroundColors",
                              &NSTableView::usesAlternatingRowBackgroundColors,
                              &NSTableView::setUsesAlternatingRowBackgroundColors),
        enumProperty<NSTableView, NSTableViewColumnAutoresizingStyle>(
            "columnAutoresizingStyle", &NSTableView::columnAutoresizingStyle,
            &NSTableView::setColumnAutoresizingStyle, autoresizingNames()),
        property<NSTableView>(
            "dataSource",
            [](const NSTableView& t) { return std::dynamic_pointer_cast<Object>(t.dataSource()); },
            [](NSTableView& t, std::shared_ptr<Object> source) {
                // An object that does not implement the interface casts to null, so setting it
                // leaves the table without a data source and therefore without rows.
                t.setDataSource(std::dynamic_pointer_cast<NSTableViewDataSource>(source));
            }),
        property<NSTableView>(
            "delegate",
            [](const NSTableView& t) { return std::dynamic_pointer_cast<Object>(t.delegate()); },
            [](NSTableView& t, std::shared_ptr<Object> delegate) {
                // As with the data source, an object of the wrong type clears the delegate instead
                // of raising an error.
                t.setDelegate(std::dynamic_pointer_cast<NSTableViewDelegate>(delegate));
            }),
        property<NSTableView>("headerView", &NSTableView::headerView, &NSTableView::setHeaderView),
        readOnlyProperty<NSTableView>("numberOfRows", &NSTableView::numberOfRows),
        readOnlyProperty<NSTableView>("numberOfColumns", &NSTableView::numberOfColumns),
        readOnlyProperty<NSTableView>("selectedRow", &NSTableView::selectedRow),
        readOnlyProperty<NSTableView>("selectedColumn", &NSTableView::selectedColumn),
        readOnlyProperty<NSTableView>("numberOfSelectedRows", &NSTableView::numberOfSelectedRows),
        readOnlyProperty<NSTableView>("clickedRow", &NSTableView::clickedRow),
        readOnlyProperty<NSTableView>("clickedColumn", &NSTableView::clickedColumn),
    },
    {
        action<NSTableView>("reloadData",
                            [](NSTableView& t, const std::shared_ptr<Object>&) { t.reloadData(); }),
        action<NSTableView>("deselectAll:", &NSTableView::deselectAll),
        action<NSTableView>("selectAll:", &NSTableView::selectAll),
    }));
} // namespace

} // namespace platform
