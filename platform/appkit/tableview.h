// Table views of the toolkit: columns with identifiers, header cells, widths, hiding and
// reordering; rows from a data source; the delegate's data-cell, will-display, row-height and
// should-select calls; selection of rows (and columns) where changes made by code post the
// selection notification and call the delegate exactly as a person's clicks do, and only when
// the selection really changed; sorting by header clicks through the column prototypes.
#pragma once

#include "platform/appkit/control.h"
#include "platform/appkit/nibchild.h"
#include "platform/appkit/textfield.h"
#include "platform/foundation/indexset.h"
#include "platform/foundation/sortdescriptor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NSTableView;

inline constexpr const char* NSTableViewSelectionDidChangeNotification =
    "NSTableViewSelectionDidChangeNotification";
inline constexpr const char* NSTableViewSelectionIsChangingNotification =
    "NSTableViewSelectionIsChangingNotification";
inline constexpr const char* NSTableViewColumnDidMoveNotification =
    "NSTableViewColumnDidMoveNotification";

// A column's header: its title drawn on the header strip, with the sort direction shown.
class NSTableHeaderCell : public NSTextFieldCell {
public:
    NSTableHeaderCell() = default;
    explicit NSTableHeaderCell(std::string title) : NSTextFieldCell(std::move(title)) {}
    std::string className() const override { return "NSTableHeaderCell"; }
    std::shared_ptr<NSCell> copy() const override;
    void drawWithFrame(NSRect cellFrame, NSView& controlView) override;
    // Marks the column as sorted (1 ascending, -1 descending, 0 not sorted) for drawing.
    int sortIndicator() const { return sortIndicator_; }
    void setSortIndicator(int direction) { sortIndicator_ = direction; }

private:
    int sortIndicator_ = 0;
};

enum class NSTableColumnResizingMask { None = 0, Autoresizing = 1, UserResizing = 2 };

class NSTableColumn : public Object, public std::enable_shared_from_this<NSTableColumn> {
public:
    NSTableColumn();
    explicit NSTableColumn(std::string identifier);
    std::string className() const override { return "NSTableColumn"; }

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    std::shared_ptr<NSTableHeaderCell> headerCell() const { return headerCell_; }
    void setHeaderCell(std::shared_ptr<NSTableHeaderCell> cell);
    // The header's title.
    std::string title() const { return headerCell_->stringValue(); }
    void setTitle(const std::string& title) { headerCell_->setStringValue(title); }
    // The prototype cell rows are drawn with (a text field cell unless set).
    std::shared_ptr<NSCell> dataCell() const { return dataCell_; }
    void setDataCell(std::shared_ptr<NSCell> cell);
    // The cell for a row; the column's data cell (tables ask their delegate first).
    std::shared_ptr<NSCell> dataCellForRow(long row) const;

    double width() const { return width_; }
    // Clamped to the minimum and maximum widths.
    void setWidth(double width);
    double minWidth() const { return minWidth_; }
    void setMinWidth(double width);
    double maxWidth() const { return maxWidth_; }
    void setMaxWidth(double width);
    // Makes the column as wide as its header title.
    void sizeToFit();
    NSTableColumnResizingMask resizingMask() const { return resizingMask_; }
    void setResizingMask(NSTableColumnResizingMask mask) { resizingMask_ = mask; }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    // The descriptor a click on the header sorts by; none when the column does not sort.
    const std::optional<SortDescriptor>& sortDescriptorPrototype() const { return prototype_; }
    void setSortDescriptorPrototype(std::optional<SortDescriptor> prototype) {
        prototype_ = std::move(prototype);
    }
    // The nib form of the prototype: its key (ascending); "" clears it.
    std::string sortKey() const { return prototype_ ? prototype_->key : std::string(); }
    void setSortKey(const std::string& key);

    // The table holding the column; nullptr when in none.
    std::shared_ptr<NSTableView> tableView() const { return tableView_.lock(); }

private:
    friend class NSTableView;
    std::string identifier_;
    std::shared_ptr<NSTableHeaderCell> headerCell_;
    std::shared_ptr<NSCell> dataCell_;
    double width_ = 100;
    double minWidth_ = 10;
    double maxWidth_ = 100000;
    NSTableColumnResizingMask resizingMask_ = NSTableColumnResizingMask::UserResizing;
    bool hidden_ = false;
    bool editable_ = true;
    std::optional<SortDescriptor> prototype_;
    std::weak_ptr<NSTableView> tableView_;
};

// The header strip of a table: one header cell per visible column; a click on a column's
// header sorts by it.
class NSTableHeaderView : public NSView {
public:
    NSTableHeaderView();
    std::string className() const override { return "NSTableHeaderView"; }
    std::shared_ptr<NSTableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<NSTableView>& table) { tableView_ = table; }
    // The column under a point of the header's coordinates; -1 when none.
    long columnAtPoint(NSPoint point) const;
    // The header rectangle of a column, in the header's coordinates.
    NSRect headerRectOfColumn(long column) const;
    bool isFlipped() const override { return true; }
    void mouseDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;

private:
    std::weak_ptr<NSTableView> tableView_;
};

// Where a table takes its rows; every call but the count is optional.
class NSTableViewDataSource {
public:
    virtual ~NSTableViewDataSource() = default;
    virtual long numberOfRowsInTableView(NSTableView& tableView) = 0;
    virtual ObjectValue tableViewObjectValueForTableColumn(NSTableView& tableView,
                                                           NSTableColumn* tableColumn, long row) {
        (void)tableView, (void)tableColumn, (void)row;
        return ObjectValue();
    }
    virtual void tableViewSetObjectValue(NSTableView& tableView, const ObjectValue& value,
                                         NSTableColumn* tableColumn, long row) {
        (void)tableView, (void)value, (void)tableColumn, (void)row;
    }
    // The table's sort descriptors changed (by a header click or by code).
    virtual void
    tableViewSortDescriptorsDidChange(NSTableView& tableView,
                                      const std::vector<SortDescriptor>& oldDescriptors) {
        (void)tableView, (void)oldDescriptors;
    }
};

// What a table's delegate may answer; the defaults stand for "does not answer".
class NSTableViewDelegate {
public:
    virtual ~NSTableViewDelegate() = default;
    // The cell for a row of a column (a null column asks for a full-width row cell); nullptr:
    // the column's data cell.
    virtual std::shared_ptr<NSCell>
    tableViewDataCellForTableColumn(NSTableView& tableView, NSTableColumn* tableColumn, long row) {
        (void)tableView, (void)tableColumn, (void)row;
        return nullptr;
    }
    virtual void tableViewWillDisplayCell(NSTableView& tableView, NSCell& cell,
                                          NSTableColumn* tableColumn, long row) {
        (void)tableView, (void)cell, (void)tableColumn, (void)row;
    }
    // The height of a row; a negative answer: the table's row height.
    virtual double tableViewHeightOfRow(NSTableView& tableView, long row) {
        (void)tableView, (void)row;
        return -1;
    }
    // Whether a person may select the row (selections made by code are not asked).
    virtual bool tableViewShouldSelectRow(NSTableView& tableView, long row) {
        (void)tableView, (void)row;
        return true;
    }
    virtual void tableViewDidClickTableColumn(NSTableView& tableView, NSTableColumn* tableColumn) {
        (void)tableView, (void)tableColumn;
    }
    virtual void tableViewSelectionIsChanging(const Notification& notification) {
        (void)notification;
    }
    virtual void tableViewSelectionDidChange(const Notification& notification) {
        (void)notification;
    }
};

enum class NSTableViewColumnAutoresizingStyle {
    None = 0,
    Uniform = 1,
    Sequential = 2,
    ReverseSequential = 3,
    LastColumnOnly = 4,
    FirstColumnOnly = 5
};

class NSTableView : public NSControl, public NibChildContainer {
public:
    NSTableView();
    explicit NSTableView(NSRect frame);
    ~NSTableView() override;
    std::string className() const override { return "NSTableView"; }

    // Data source and delegate (held weakly).
    std::shared_ptr<NSTableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<NSTableViewDataSource>& source);
    std::shared_ptr<NSTableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTableViewDelegate>& delegate) { delegate_ = delegate; }

    // Columns (hidden ones included), in display order.
    const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return columns_; }
    long numberOfColumns() const { return static_cast<long>(columns_.size()); }
    void addTableColumn(const std::shared_ptr<NSTableColumn>& column);
    void removeTableColumn(const std::shared_ptr<NSTableColumn>& column);
    // Moves a column to another place (posts the column-did-move notification).
    void moveColumn(long fromIndex, long toIndex);
    // The first column with that identifier; nullptr or -1 when none.
    std::shared_ptr<NSTableColumn> tableColumnWithIdentifier(const std::string& identifier) const;
    long columnWithIdentifier(const std::string& identifier) const;
    // The column's place; -1 when not in this table.
    long indexOfTableColumn(const NSTableColumn* column) const;
    // Kept for the nibs; the table never resizes its columns by itself.
    NSTableViewColumnAutoresizingStyle columnAutoresizingStyle() const { return autoresizing_; }
    void setColumnAutoresizingStyle(NSTableViewColumnAutoresizingStyle style) {
        autoresizing_ = style;
    }
    // The header strip (nullptr: the table has none).
    std::shared_ptr<NSTableHeaderView> headerView() const { return headerView_; }
    void setHeaderView(std::shared_ptr<NSTableHeaderView> header);

    // Rows.
    long numberOfRows() const;
    // Asks the data source again for the count and the values; selected rows past the end are
    // deselected (with the notification).
    virtual void reloadData();
    void noteNumberOfRowsChanged() { reloadData(); }
    // The value of a cell, from the data source; nil when it has none.
    ObjectValue objectValueAt(NSTableColumn* column, long row) const;
    // The cell a row of a column is drawn with, prepared with its value (delegate asked).
    std::shared_ptr<NSCell> preparedCellAtColumn(long column, long row);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    NSSize intercellSpacing() const { return spacing_; }
    void setIntercellSpacing(NSSize spacing) { spacing_ = spacing; }
    bool usesAlternatingRowBackgroundColors() const { return alternating_; }
    void setUsesAlternatingRowBackgroundColors(bool uses) { alternating_ = uses; }
    // Geometry in the table's (flipped) coordinates; rows start below the header strip.
    NSRect rectOfRow(long row) const;
    NSRect rectOfColumn(long column) const;
    NSRect frameOfCellAtColumn(long column, long row) const;
    // The row or column under a point; -1 when none.
    long rowAtPoint(NSPoint point) const;
    long columnAtPoint(NSPoint point) const;
    // Scrolls the enclosing clip view (if any) so that the row shows.
    void scrollRowToVisible(long row);

    // Selection flags.
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool allowsColumnSelection() const { return allowsColumnSelection_; }
    void setAllowsColumnSelection(bool allows) { allowsColumnSelection_ = allows; }
    bool allowsColumnReordering() const { return allowsColumnReordering_; }
    void setAllowsColumnReordering(bool allows) { allowsColumnReordering_ = allows; }

    // Selection by code: the delegate and the notification hear of real changes only.
    void selectRowIndexes(const IndexSet& indexes, bool byExtendingSelection);
    void deselectRow(long row);
    // Clears the selection unless the table does not allow an empty one.
    void deselectAll(const std::shared_ptr<Object>& sender);
    void selectAll(const std::shared_ptr<Object>& sender);
    void selectColumnIndexes(const IndexSet& indexes, bool byExtendingSelection);
    void deselectColumn(long column);
    const IndexSet& selectedRowIndexes() const { return selectedRows_; }
    const IndexSet& selectedColumnIndexes() const { return selectedColumns_; }
    // The last row selected (or the highest still selected); -1 when none.
    long selectedRow() const;
    long selectedColumn() const;
    long numberOfSelectedRows() const { return static_cast<long>(selectedRows_.count()); }
    bool isRowSelected(long row) const;
    // The row and column of the click being handled; -1 outside a click.
    long clickedRow() const { return clickedRow_; }
    long clickedColumn() const { return clickedColumn_; }

    // Sorting.
    const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    // Sets the descriptors; the data source hears of a real change.
    void setSortDescriptors(const std::vector<SortDescriptor>& descriptors);
    // The column shown as the sorting one; nullptr when none.
    std::shared_ptr<NSTableColumn> highlightedTableColumn() const { return highlighted_.lock(); }
    void setHighlightedTableColumn(const std::shared_ptr<NSTableColumn>& column) {
        highlighted_ = column;
    }

    // What a person's clicks do (the internal path the mouse and the UI driver take).
    // A click on a row: the delegate may refuse it; with `extending` (the Command key) the
    // row is added or removed, otherwise it replaces the selection; a click below the rows
    // clears an emptiable selection. Then the action is sent. False when the table is disabled.
    [[nodiscard]] bool clickRow(long row, bool extending);
    // A person's selection of several rows at once (a drag or Shift-click): rows the delegate
    // refuses are left out; a change is told once.
    [[nodiscard]] bool userSelectRows(const IndexSet& rows);
    // A click on a column's header: sorts by the column's prototype (the same column again
    // reverses the direction), selects the column when column selection is allowed, then
    // tells the delegate. False when the column is missing or hidden.
    [[nodiscard]] bool clickHeaderOfColumn(long column);

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;
    // Nib children: table columns.
    [[nodiscard]] bool addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                   std::string& error) override;

protected:
    std::string defaultAccessibilityRole() const override { return "AXTable"; }
    // The row count and cell values as the table reads them (the outline view answers them
    // from its own tree).
    virtual long rowCountFromSource();
    virtual ObjectValue valueFromSource(NSTableColumn* column, long row) const;
    // Sets the selection and tells of a real change; answers whether it changed.
    bool changeSelection(const IndexSet& rows);
    // The height of the header strip (0 without a header view).
    double headerHeight() const;
    // Indentation of a cell's content in a column (outline views indent their first column).
    virtual double indentationForCell(long column, long row) const;

private:
    void tellSelectionChanged();
    double heightOfRow(long row) const;

    std::weak_ptr<NSTableViewDataSource> dataSource_;
    std::weak_ptr<NSTableViewDelegate> delegate_;
    std::vector<std::shared_ptr<NSTableColumn>> columns_;
    std::shared_ptr<NSTableHeaderView> headerView_;
    NSTableViewColumnAutoresizingStyle autoresizing_ = NSTableViewColumnAutoresizingStyle::None;
    mutable std::optional<long> rowCount_;
    double rowHeight_ = 17;
    NSSize spacing_{3, 2};
    bool alternating_ = false;
    bool allowsEmptySelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsColumnSelection_ = true;
    bool allowsColumnReordering_ = true;
    IndexSet selectedRows_;
    IndexSet selectedColumns_;
    long lastSelectedRow_ = -1;
    long clickedRow_ = -1;
    long clickedColumn_ = -1;
    std::vector<SortDescriptor> sortDescriptors_;
    std::weak_ptr<NSTableColumn> highlighted_;
};

} // namespace platform
