// Matrices of the toolkit: cells in rows and columns within one control, with the radio mode
// the dialog's radio groups use (exactly one cell selected). A click selects the cell under
// the mouse through the internal path and then sends one action through sendAction.
#pragma once

#include "platform/appkit/button.h"
#include "platform/appkit/control.h"
#include "platform/appkit/nibchild.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class NSMatrixMode { Radio = 0, Highlight = 1, List = 2, Track = 3 };

class NSMatrix : public NSControl, public NibChildContainer {
public:
    NSMatrix();
    explicit NSMatrix(NSRect frame);
    // A matrix of `rows` x `columns` copies of the prototype (a radio button cell when null).
    NSMatrix(NSRect frame, NSMatrixMode mode, std::shared_ptr<NSCell> prototype, long rows,
             long columns);
    std::string className() const override { return "NSMatrix"; }

    NSMatrixMode mode() const { return mode_; }
    void setMode(NSMatrixMode mode);
    std::shared_ptr<NSCell> prototype() const { return prototype_; }
    void setPrototype(std::shared_ptr<NSCell> cell) { prototype_ = std::move(cell); }
    // Whether a radio matrix may have no cell selected.
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }

    long numberOfRows() const { return rows_; }
    long numberOfColumns() const { return columns_; }
    // Rebuilds the grid with that many rows and columns; cells that stay keep their place,
    // new places get prototype copies.
    void renewRows(long rows, long columns);
    void addRow();
    void addColumn();
    // Every cell, row after row.
    const std::vector<std::shared_ptr<NSCell>>& cells() const { return cells_; }
    // The cell at a place, or with a tag; nullptr when there is none.
    std::shared_ptr<NSCell> cellAtRow(long row, long column) const;
    std::shared_ptr<NSCell> cellWithTag(long tag) const;
    // The place of a cell; false when the cell is not in the matrix.
    [[nodiscard]] bool getRow(long& row, long& column, const NSCell* cell) const;

    NSSize cellSize() const;
    void setCellSize(NSSize size);
    NSSize intercellSpacing() const { return spacing_; }
    void setIntercellSpacing(NSSize spacing) { spacing_ = spacing; }
    // The frame of the cell at a place, in the matrix's bounds.
    NSRect cellFrameAtRow(long row, long column) const;
    // The place under a point of the matrix's bounds; false when no cell is there.
    [[nodiscard]] bool getRow(long& row, long& column, NSPoint point) const;

    // The selection: the selected cell and its place; -1 and nullptr when none.
    std::shared_ptr<NSCell> selectedCell() const;
    long selectedRow() const { return selectedRow_; }
    long selectedColumn() const { return selectedColumn_; }
    std::vector<std::shared_ptr<NSCell>> selectedCells() const;
    // Selects the cell at the place (radio: the others go off; -1, -1 clears the selection).
    virtual void selectCellAtRow(long row, long column);
    // Selects the cell with that tag; false when none has it.
    [[nodiscard]] virtual bool selectCellWithTag(long tag);
    virtual void deselectAllCells();

    // The matrix's value is the selected cell's.
    ObjectValue objectValue() const override;
    std::string stringValue() const override;
    long selectedTag() const;
    void setEnabled(bool enabled) override;

    // What a person's click on a cell does: selects it (a switch cell toggles), then sends one
    // action: the cell's own when it has one, else the matrix's. False when the cell is
    // missing or disabled or the matrix is disabled.
    [[nodiscard]] bool clickCellAtRow(long row, long column);

    // Rows run down from the top, as the platform's matrices do.
    bool isFlipped() const override { return true; }
    void mouseDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;
    void sizeToFit() override;
    // Nib children: cells, in row order.
    [[nodiscard]] bool addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                   std::string& error) override;
    // Rows and columns from the nib ("rows", "columns") before any cell arrives.
    void setRows(long rows) { renewRows(rows, std::max(columns_, 1L)); }
    void setColumns(long columns) { renewRows(std::max(rows_, 1L), columns); }

protected:
    std::string defaultAccessibilityRole() const override { return "AXRadioGroup"; }

private:
    std::shared_ptr<NSCell> makePrototypeCopy() const;
    void adopt(const std::shared_ptr<NSCell>& cell);
    // The selection without actions (the internal path of clicks and of the select calls).
    void setSelection(long row, long column);

    NSMatrixMode mode_ = NSMatrixMode::Radio;
    std::shared_ptr<NSCell> prototype_;
    bool allowsEmptySelection_ = false;
    long rows_ = 0;
    long columns_ = 0;
    std::vector<std::shared_ptr<NSCell>> cells_;
    // Cells from the nib fill the places in order.
    std::size_t nibCellsPlaced_ = 0;
    NSSize cellSize_{0, 0};
    NSSize spacing_{0, 2};
    long selectedRow_ = -1;
    long selectedColumn_ = -1;
};

} // namespace platform
