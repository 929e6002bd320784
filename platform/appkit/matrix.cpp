// Matrices: the grid of cells with its geometry, selection in radio and the other modes, the
// click that selects and sends one action, drawing of every cell, and the registration.
#include "platform/appkit/matrix.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Keeps a grid of cells in one flat vector, row after row, and tracks one selected place by row
// and column. Resizing goes through renewRows, which rebuilds the vector and both counts together,
// so the vector always holds rows times columns cells. A mouse press is turned into a place, then
// clickCellAtRow changes the selection or state and sends one action. The select calls share
// setSelection, which sends no action. Without a given prototype, new places are filled with radio
// button cells.
std::shared_ptr<NSCell> radioPrototype() {
    auto cell = std::make_shared<NSButtonCell>();
    cell->setButtonType(NSButtonType::Radio);
    return cell;
}
} // namespace

NSMatrix::NSMatrix() : prototype_(radioPrototype()) {}

NSMatrix::NSMatrix(NSRect frame) : NSControl(frame), prototype_(radioPrototype()) {}

NSMatrix::NSMatrix(NSRect frame, NSMatrixMode mode, std::shared_ptr<NSCell> prototype, long rows,
                   long columns)
    : NSControl(frame), mode_(mode),
      prototype_(prototype != nullptr ? std::move(prototype) : radioPrototype()) {
    // Needs prototype_ already set, since each place of the still empty grid is filled with a copy
    // of it.
    renewRows(rows, columns);
}

// Entering radio mode selects the first cell when nothing is selected and an empty selection is
// not allowed. A selection that exists stays where it is.
void NSMatrix::setMode(NSMatrixMode mode) {
    mode_ = mode;
    if (mode_ == NSMatrixMode::Radio && selectedCell() == nullptr && !allowsEmptySelection_ &&
        !cells_.empty()) {
        setSelection(0, 0);
    }
}

std::shared_ptr<NSCell> NSMatrix::makePrototypeCopy() const {
    return prototype_ != nullptr ? prototype_->copy() : radioPrototype();
}

void NSMatrix::adopt(const std::shared_ptr<NSCell>& cell) {
    if (cell != nullptr) {
        cell->setControlView(sharedAs<NSView>());
    }
}

// Negative counts become 0. The new grid is built beside the old one, because cellAtRow finds the
// old cells through the old rows_ and columns_; changing those earlier would fetch wrong cells.
void NSMatrix::renewRows(long rows, long columns) {
    rows = std::max(rows, 0L);
    columns = std::max(columns, 0L);
    std::vector<std::shared_ptr<NSCell>> grid;
    grid.reserve(static_cast<std::size_t>(rows * columns));
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < columns; ++c) {
            // Cells are matched by place, not by vector index. Going from 2 x 2 to 2 x 3, the cell
            // at row 1, column 0 moves from index 2 to index 3. Places outside the old grid answer
            // nullptr and get a copy.
            auto old = cellAtRow(r, c);
            grid.push_back(old != nullptr ? old : makePrototypeCopy());
            adopt(grid.back());
        }
    }
    // Must be read before the swap, while the selected place still refers to the old grid. The
    // selection survives if its cell is still in the grid, and is cleared to -1, -1 if that cell
    // was cut off.
    const auto keep = selectedCell();
    cells_ = std::move(grid);
    rows_ = rows;
    columns_ = columns;
    long row = -1;
    long column = -1;
    if (keep != nullptr && getRow(row, column, keep.get())) {
        selectedRow_ = row;
        selectedColumn_ = column;
    } else {
        selectedRow_ = selectedColumn_ = -1;
    }
    setNeedsDisplay(true);
}

void NSMatrix::addRow() {
    // At least one column is asked for, so adding a row to an empty matrix gives one cell rather
    // than a row of none.
    renewRows(rows_ + 1, std::max(columns_, 1L));
}

void NSMatrix::addColumn() {
    renewRows(std::max(rows_, 1L), columns_ + 1);
}

// The range check also serves the empty selection: selectedCell passes -1, -1 and gets nullptr.
std::shared_ptr<NSCell> NSMatrix::cellAtRow(long row, long column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) {
        return nullptr;
    }
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

// When several cells share a tag, the first in row order wins.
std::shared_ptr<NSCell> NSMatrix::cellWithTag(long tag) const {
    for (const auto& cell : cells_) {
        if (cell->tag() == tag) {
            return cell;
        }
    }
    return nullptr;
}

// Compares by identity. Index 5 in a matrix of 3 columns is row 1, column 2. The division cannot
// meet zero columns, as the loop body runs only when there are cells. On failure row and column
// keep the caller's values.
bool NSMatrix::getRow(long& row, long& column, const NSCell* cell) const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].get() == cell) {
            row = static_cast<long>(i) / columns_;
            column = static_cast<long>(i) % columns_;
            return true;
        }
    }
    return false;
}

NSSize NSMatrix::cellSize() const {
    // Both dimensions must be positive for the stored size to count; otherwise both are derived.
    // Three rows in a height of 64 with spacing 2 give (64 - 4) / 3 = 20 each.
    if (cellSize_.width > 0 && cellSize_.height > 0) {
        return cellSize_;
    }
    // Without a cell size of its own the matrix shares its bounds out among the cells.
    const NSRect b = bounds();
    const double w = columns_ > 0
                         ? (b.size.width - spacing_.width * double(columns_ - 1)) / double(columns_)
                         : 0;
    const double h =
        rows_ > 0 ? (b.size.height - spacing_.height * double(rows_ - 1)) / double(rows_) : 0;
    // Spacing wider than the bounds would make a negative size, so it stops at 0.
    return NSMakeSize(std::max(w, 0.0), std::max(h, 0.0));
}

void NSMatrix::setCellSize(NSSize size) {
    cellSize_ = size;
    setNeedsDisplay(true);
}

// Each step is a cell plus its spacing: with height 20 and spacing 2, row 1 starts at 22.
NSRect NSMatrix::cellFrameAtRow(long row, long column) const {
    const NSSize size = cellSize();
    return NSMakeRect(double(column) * (size.width + spacing_.width),
                      double(row) * (size.height + spacing_.height), size.width, size.height);
}

// The spacing belongs to no cell. With rows of height 20 and spacing 2, a point at y = 21 falls
// between rows 0 and 1 and answers false.
bool NSMatrix::getRow(long& row, long& column, NSPoint point) const {
    for (long r = 0; r < rows_; ++r) {
        for (long c = 0; c < columns_; ++c) {
            if (NSPointInRect(point, cellFrameAtRow(r, c))) {
                row = r;
                column = c;
                return true;
            }
        }
    }
    return false;
}

std::shared_ptr<NSCell> NSMatrix::selectedCell() const {
    return cellAtRow(selectedRow_, selectedColumn_);
}

// Goes by each cell's state and highlight rather than by the selected place, so it can answer
// several cells when clicks have toggled them one by one.
std::vector<std::shared_ptr<NSCell>> NSMatrix::selectedCells() const {
    std::vector<std::shared_ptr<NSCell>> selected;
    for (const auto& cell : cells_) {
        if (cell->state() == NSControlStateValueOn || cell->isHighlighted()) {
            selected.push_back(cell);
        }
    }
    return selected;
}

void NSMatrix::setSelection(long row, long column) {
    auto cell = cellAtRow(row, column);
    // A place outside the grid becomes -1, -1, so the stored place is either a real cell or none.
    if (cell == nullptr) {
        row = column = -1;
    }
    // Radio and list modes switch off every other cell; with no cell that means all of them. The
    // other modes only move the selected place and leave cell states alone.
    if (mode_ == NSMatrixMode::Radio || mode_ == NSMatrixMode::List) {
        for (const auto& other : cells_) {
            if (other != cell) {
                other->setState(NSControlStateValueOff);
                other->setHighlighted(false);
            }
        }
        if (cell != nullptr) {
            cell->setState(NSControlStateValueOn);
            cell->setHighlighted(mode_ == NSMatrixMode::List);
        }
    }
    selectedRow_ = row;
    selectedColumn_ = column;
    setNeedsDisplay(true);
}

void NSMatrix::selectCellAtRow(long row, long column) {
    setSelection(row, column);
}

bool NSMatrix::selectCellWithTag(long tag) {
    auto cell = cellWithTag(tag);
    long row = -1;
    long column = -1;
    if (cell == nullptr || !getRow(row, column, cell.get())) {
        return false;
    }
    setSelection(row, column);
    return true;
}

void NSMatrix::deselectAllCells() {
    // A radio matrix that must keep a selection keeps it.
    if (mode_ == NSMatrixMode::Radio && !allowsEmptySelection_) {
        return;
    }
    for (const auto& cell : cells_) {
        cell->setState(NSControlStateValueOff);
        cell->setHighlighted(false);
    }
    selectedRow_ = selectedColumn_ = -1;
    setNeedsDisplay(true);
}

ObjectValue NSMatrix::objectValue() const {
    auto cell = selectedCell();
    return cell != nullptr ? cell->objectValue() : ObjectValue();
}

std::string NSMatrix::stringValue() const {
    auto cell = selectedCell();
    return cell != nullptr ? cell->stringValue() : std::string();
}

// A selected cell whose own tag is -1 cannot be told apart from no selection here.
long NSMatrix::selectedTag() const {
    auto cell = selectedCell();
    return cell != nullptr ? cell->tag() : -1;
}

void NSMatrix::setEnabled(bool enabled) {
    NSControl::setEnabled(enabled);
    // Overwrites each cell's own setting, so enabling the matrix also enables cells that had been
    // disabled singly.
    for (const auto& cell : cells_) {
        cell->setEnabled(enabled);
    }
}

bool NSMatrix::clickCellAtRow(long row, long column) {
    auto cell = cellAtRow(row, column);
    if (cell == nullptr || !isEnabled() || !cell->isEnabled()) {
        return false;
    }
    // The selection or state changes before the action is sent, so a handler that reads the matrix
    // sees the new value. Outside radio and list modes the cell steps to its next state and the
    // others keep theirs.
    if (mode_ == NSMatrixMode::Radio || mode_ == NSMatrixMode::List) {
        setSelection(row, column);
    } else {
        cell->setState(cell->nextState());
        selectedRow_ = row;
        selectedColumn_ = column;
        setNeedsDisplay(true);
    }
    auto* actionCell = dynamic_cast<NSActionCell*>(cell.get());
    // An empty action name counts as none and falls back to the matrix's action and target. The
    // result of sending is dropped, so true means the click was accepted, not that anything
    // handled it.
    if (actionCell != nullptr && !actionCell->action().empty()) {
        (void)sendAction(actionCell->action(), actionCell->target());
    } else {
        (void)sendAction(action(), target());
    }
    return true;
}

void NSMatrix::mouseDown(const NSEvent& event) {
    long row = -1;
    long column = -1;
    const NSPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    if (getRow(row, column, point)) {
        (void)clickCellAtRow(row, column);
    }
}

void NSMatrix::drawRect(NSRect) {
    for (long r = 0; r < rows_; ++r) {
        for (long c = 0; c < columns_; ++c) {
            auto cell = cellAtRow(r, c);
            cell->setControlView(sharedAs<NSView>());
            cell->drawWithFrame(cellFrameAtRow(r, c), *this);
        }
    }
}

// Gives all cells the size of the largest and fits the frame around them: three rows of 20 with
// spacing 2 need 64. The size is stored, so if both dimensions are positive, later frame changes
// no longer resize the cells.
void NSMatrix::sizeToFit() {
    NSSize largest{0, 0};
    for (const auto& cell : cells_) {
        const NSSize s = cell->cellSize();
        largest.width = std::max(largest.width, s.width);
        largest.height = std::max(largest.height, s.height);
    }
    cellSize_ = largest;
    setFrameSize(NSMakeSize(
        double(columns_) * largest.width + spacing_.width * double(std::max(columns_ - 1, 0L)),
        double(rows_) * largest.height + spacing_.height * double(std::max(rows_ - 1, 0L))));
}

bool NSMatrix::addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                           std::string& error) {
    auto cell = std::dynamic_pointer_cast<NSCell>(child);
    if (kind != "cell" || cell == nullptr) {
        error = "a matrix takes only cells";
        return false;
    }
    // Nib cells fill the grid row by row; a grid that is full (or none was given) grows by a
    // row of the matrix's width.
    if (nibCellsPlaced_ >= cells_.size()) {
        renewRows(rows_ + 1, std::max(columns_, 1L));
    }
    cells_[nibCellsPlaced_] = cell;
    adopt(cell);
    ++nibCellsPlaced_;
    // A cell that arrives switched on takes the selection over from an earlier one. In a single
    // column, the third cell has index 2 and so selects row 2, column 0.
    if (cell->state() == NSControlStateValueOn ||
        (selectedCell() == nullptr && mode_ == NSMatrixMode::Radio && !allowsEmptySelection_)) {
        const long index = static_cast<long>(nibCellsPlaced_ - 1);
        setSelection(index / columns_, index % columns_);
    }
    return true;
}

namespace {
std::vector<std::pair<std::string, NSMatrixMode>> modeNames() {
    return {{"radio", NSMatrixMode::Radio},
            {"highlight", NSMatrixMode::Highlight},
            {"list", NSMatrixMode::List},
            {"track", NSMatrixMode::Track}};
}

// Writing rows or columns rebuilds the grid and keeps the other count at 1 or more: on an empty
// matrix, rows 3 gives 3 x 1, then columns 2 gives 3 x 2.
const ClassRegistrar matrixRegistrar(describeClass<NSMatrix>(
    "NSMatrix", "NSControl",
    {
        enumProperty<NSMatrix, NSMatrixMode>("mode", &NSMatrix::mode, &NSMatrix::setMode,
                                             modeNames()),
        property<NSMatrix>("rows", &NSMatrix::numberOfRows, &NSMatrix::setRows),
        property<NSMatrix>("columns", &NSMatrix::numberOfColumns, &NSMatrix::setColumns),
        property<NSMatrix>("allowsEmptySelection", &NSMatrix::allowsEmptySelection,
                           &NSMatrix::setAllowsEmptySelection),
        property<NSMatrix>("cellSize", &NSMatrix::cellSize, &NSMatrix::setCellSize),
        property<NSMatrix>("intercellSpacing", &NSMatrix::intercellSpacing,
                           &NSMatrix::setIntercellSpacing),
        property<NSMatrix>("prototype", &NSMatrix::prototype, &NSMatrix::setPrototype),
        readOnlyProperty<NSMatrix>("selectedCell", &NSMatrix::selectedCell),
        readOnlyProperty<NSMatrix>("selectedRow", &NSMatrix::selectedRow),
        readOnlyProperty<NSMatrix>("selectedColumn", &NSMatrix::selectedColumn),
        readOnlyProperty<NSMatrix>("selectedTag", &NSMatrix::selectedTag),
        readOnlyProperty<NSMatrix>("numberOfRows", &NSMatrix::numberOfRows),
        readOnlyProperty<NSMatrix>("numberOfColumns", &NSMatrix::numberOfColumns),
    }));
} // namespace

} // namespace platform
