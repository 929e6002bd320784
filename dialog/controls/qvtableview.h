// The dialog's tables: the cell value objects and the cell that draws an image, a text and a
// line in a row, and the table view bound to a table settings item, with sorting by a header,
// filters from a bundle list, ordered columns and row actions written back to the settings.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "model/items/tableitem.h"
#include "platform/appkit/tableview.h"
#include "platform/appkit/textfield.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class NSImage;
}

namespace qz {

// A value shown in a cell: the stored string (compared) and the display text (shown).
class CellObjectIF {
public:
    virtual ~CellObjectIF() = default;
    virtual platform::ComparisonResult compare(const CellObjectIF& other) const = 0;
    virtual const std::string& stringValue() const = 0;
    virtual const std::string& localizedValue() const = 0;
};

class ImageTextCellObject : public platform::Object, public CellObjectIF {
public:
    // A missing display text takes the stored string.
    ImageTextCellObject(std::string value, std::optional<std::string> localizedValue = std::nullopt,
                        std::shared_ptr<platform::NSImage> image = nullptr,
                        bool isDrawLine = false);
    static std::shared_ptr<ImageTextCellObject> cellWithValue(std::string value);
    std::string className() const override { return "QZ52M7K4_CLS_ImageTextCellObject"; }
    // The display text.
    std::string description() const override { return localizedValue_; }

    // Plain order of the stored strings.
    platform::ComparisonResult compare(const CellObjectIF& other) const override;
    const std::string& stringValue() const override { return stringValue_; }
    const std::string& localizedValue() const override { return localizedValue_; }
    const std::shared_ptr<platform::NSImage>& image() const { return image_; }
    bool isDrawLine() const { return isDrawLine_; }
    // A copy of both texts keeping the same image and flag.
    std::shared_ptr<ImageTextCellObject> copy() const;

private:
    std::string stringValue_;
    std::string localizedValue_;
    std::shared_ptr<platform::NSImage> image_;
    bool isDrawLine_;
};
using ImageTextCellObjectPtr = std::shared_ptr<ImageTextCellObject>;

// A node of a tree of cell values; holds its children and a weak link to its parent.
class ImageTextTreeObject : public ImageTextCellObject {
public:
    ImageTextTreeObject(std::string value, std::optional<std::string> localizedValue,
                        std::shared_ptr<platform::NSImage> image, bool isDrawLine,
                        const std::shared_ptr<ImageTextTreeObject>& parent);
    std::string className() const override { return "QZ52M7K4_CLS_ImageTextTreeObject"; }
    std::size_t numberOfChildren() const { return children_.size(); }
    bool isLeaf() const { return children_.empty(); }
    void addChild(const std::shared_ptr<ImageTextTreeObject>& child) { children_.push_back(child); }
    std::shared_ptr<ImageTextTreeObject> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<ImageTextTreeObject>& parent) { parent_ = parent; }
    const std::vector<std::shared_ptr<ImageTextTreeObject>>& children() const { return children_; }
    void setChildren(std::vector<std::shared_ptr<ImageTextTreeObject>> children) {
        children_ = std::move(children);
    }

private:
    std::weak_ptr<ImageTextTreeObject> parent_;
    std::vector<std::shared_ptr<ImageTextTreeObject>> children_;
};

// Draws an ImageTextCellObject: its image 16 points high, its display text after it, and a
// blue line after the text when the object asks for one.
class ImageTextCell : public platform::NSTextFieldCell {
public:
    std::string className() const override { return "QZ52M7K4_CLS_ImageTextCell"; }
    std::shared_ptr<platform::NSCell> copy() const override;
    void drawInteriorWithFrame(platform::NSRect cellFrame, platform::NSView& controlView) override;
    // The text cell's size, as high as the cell's image when that is taller.
    platform::NSSize cellSize() const override;

    // Draws the image 16 points high at the left edge plus 3; answers its drawn size (zero
    // without an image).
    static platform::NSSize QV_drawImage(platform::NSRect rect, platform::NSView& view,
                                         const std::shared_ptr<platform::NSImage>& image);
    // Draws the text after the image; answers the text rectangle.
    platform::NSRect QV_drawText(platform::NSRect rect, platform::NSView& view,
                                 const std::string& text, platform::NSSize imageSize) const;
    // Strokes the blue line after the text; answers the line's rectangle.
    static platform::NSRect drawLine(platform::NSRect cellRect, platform::NSView& view,
                                     platform::NSRect textRect, const std::string& text);
};

// One displayed row: the cells by column name and the row of the item it shows.
struct QVTableRow {
    std::map<std::string, ImageTextCellObjectPtr> cells;
    long modelIndex = -1;
};

class QVTableView : public platform::NSTableView,
                    public QVBoundView,
                    public platform::NSTableViewDataSource,
                    public platform::NSTableViewDelegate {
public:
    QVTableView();
    std::string className() const override { return "QZ52M7K4_CLS_QVTableView"; }

    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;

    // Actions.
    void filter(const std::shared_ptr<platform::Object>& sender);
    void restoreFiltering(const std::shared_ptr<platform::Object>& sender);
    void restoreThenFilter(const std::shared_ptr<platform::Object>& sender);
    void upSelected(const std::shared_ptr<platform::Object>& sender);
    void downSelected(const std::shared_ptr<platform::Object>& sender);
    void passSelected(const std::shared_ptr<platform::Object>& sender);
    void removeSelected(const std::shared_ptr<platform::Object>& sender);
    void removeAll(const std::shared_ptr<platform::Object>& sender);

    // Selects the first displayed row whose cell under the column stores the value; false
    // (selection kept) when none does.
    [[nodiscard]] bool selectRowDataFromColumn(const std::string& value,
                                               const std::string& columnName);
    // Applies the filters; with isCheck an empty search item shows the blank-key warning.
    void filtering(bool isCheck);
    void backupUnFilteredData();
    // Rebuilds the rows from the item (unless its value is the one shown) and posts
    // "TableViewDidLoadFromDBNotification".
    void QV_loadCapsDB();
    void QV_saveCapsDB() {}
    void QV_initView();
    void QV_updateColumnOrder();
    void QV_onPSDItemValueChanged(const PSDItemList& items);

    static std::vector<QVTableRow> QV_filteredTableData(const std::vector<QVTableRow>& rows,
                                                        const std::string& columnName,
                                                        const std::string& searchKey,
                                                        const std::string& op, bool reverse,
                                                        bool searchByPSD);
    static bool isMatched(const ImageTextCellObject* cell, const std::string& searchKey,
                          const std::string& op, bool searchByPSD);
    static bool isEqual(const ImageTextCellObject* cell, const std::string& searchKey,
                        bool searchByPSD);
    static bool isNotEqual(const ImageTextCellObject* cell, const std::string& searchKey,
                           bool searchByPSD);
    static bool isShowErrorMessage(const std::optional<std::string>& key, bool isCheck);
    static void showErrorMessage(const std::string& messageKey);
    // The array of the bundle list of that name; nullopt when it is missing or no array.
    static std::optional<platform::PropertyList::Array>
    QV_loadFilterConfigWithPlist(const std::string& name);

    // Data source and delegate.
    long numberOfRowsInTableView(platform::NSTableView& tableView) override;
    platform::ObjectValue tableViewObjectValueForTableColumn(platform::NSTableView& tableView,
                                                             platform::NSTableColumn* tableColumn,
                                                             long row) override;
    void tableViewSortDescriptorsDidChange(
        platform::NSTableView& tableView,
        const std::vector<platform::SortDescriptor>& oldDescriptors) override;
    std::shared_ptr<platform::NSCell>
    tableViewDataCellForTableColumn(platform::NSTableView& tableView,
                                    platform::NSTableColumn* tableColumn, long row) override;
    double tableViewHeightOfRow(platform::NSTableView& tableView, long row) override;

    const std::vector<QVTableRow>& tableData() const { return tableData_; }
    const std::optional<std::vector<QVTableRow>>& tableDataBackup() const {
        return tableDataBackup_;
    }
    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }

    std::string destTableItem, columnOrderItem, filterConfig;
    bool sortable = true;
    bool isSortable() const { return sortable; }

private:
    // The model row of the selected displayed row, or nullopt without a valid selection.
    std::optional<long> selectedModelRow(std::size_t modelRowCount) const;
    // Selects the displayed row showing the model row; clears the selection when none does.
    void selectModelRow(long modelRow);
    TableItemPtr tableItemCopy(const std::string& name) const;

    std::shared_ptr<CapsDB> capsDB_;
    std::vector<QVTableRow> tableData_;
    std::optional<std::vector<QVTableRow>> tableDataBackup_;
    ValuePtr currentValue_;
    bool awoken_ = false;
};

} // namespace qz
