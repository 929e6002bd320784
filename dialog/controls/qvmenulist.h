// The list control that sets an item from a fixed menu of a bundle property list, the outline
// view that opens fully when first drawn, the text measuring of multi-line texts, and the
// settings summary tree served to an outline view from the bundle's "configlist".
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "dialog/controls/qvimagewell.h"
#include "platform/appkit/outlineview.h"
#include "platform/appkit/tableview.h"
#include "platform/foundation/plist.h"
#include "platform/graphics/font.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class QVMenuList : public platform::NSTableView,
                   public QVBoundView,
                   public platform::NSTableViewDataSource,
                   public platform::NSTableViewDelegate {
public:
    QVMenuList();
    std::string className() const override { return "QZ52M7K4_CLS_QVMenuList"; }
    void awakeFromNib() override;

    // The "rows" array of the menu list; empty when the list is missing or has none.
    platform::PropertyList::Array QV_loadPlist() const;
    // itemName, initialItemName, then every "item" of the cells.
    std::vector<std::string> QV_targetItemNames() const;
    // Builds the cells from the rows: localized text, the item's value text, the images.
    void QV_loadTableData();
    // Sets itemName to the value of initialItemName.
    void QV_loadInitialMenu();
    // Rebuilds the cells and selects the row whose cells hold the item's value (row 0 when none
    // does).
    void QV_loadCapsDB();
    void QV_saveCapsDB() {}
    // The "text" of every cell of every row, row after row.
    static std::vector<std::string> createTextList(const platform::PropertyList::Array& rows);
    void QV_onPSDItemValueChanged(const PSDItemList& items);
    // Gives the columns the identifiers "0", "1", ... when the first has none.
    static void QV_setColumnIndentifiers(platform::NSTableView& table);

    long numberOfRowsInTableView(platform::NSTableView& tableView) override;
    platform::ObjectValue tableViewObjectValueForTableColumn(platform::NSTableView& tableView,
                                                             platform::NSTableColumn* tableColumn,
                                                             long row) override;
    std::shared_ptr<platform::NSCell>
    tableViewDataCellForTableColumn(platform::NSTableView& tableView,
                                    platform::NSTableColumn* tableColumn, long row) override;
    // The chosen row's value becomes the item's value; nothing without a selected row.
    void tableViewSelectionDidChange(const platform::Notification& notification) override;

    std::string initialItemName;
    const std::vector<std::vector<std::shared_ptr<QVCustomCell>>>& rowList() const {
        return rowList_;
    }
    const std::vector<std::string>& targetItemNames() const { return targetItemNames_; }

private:
    // The texts of one row's cells.
    std::vector<std::string> rowTexts(std::size_t row) const;
    std::shared_ptr<QVCustomCell> cellAt(platform::NSTableColumn* column, long row) const;

    std::shared_ptr<CapsDB> capsDB_;
    platform::PropertyList::Array rowSettings_;
    std::vector<std::vector<std::shared_ptr<QVCustomCell>>> rowList_;
    std::vector<std::string> targetItemNames_;
    bool loading_ = false;
};

// An outline view whose items all open at its first draw; it also opens or closes all at once.
class DefaultExpandTreeView : public platform::NSOutlineView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_DefaultExpandTreeView"; }
    void viewWillDraw() override;
    void expandAll(const std::shared_ptr<platform::Object>& sender);
    void collapseAll(const std::shared_ptr<platform::Object>& sender);

private:
    std::vector<std::shared_ptr<platform::Object>> rootItems();
    bool expandedOnce_ = false;
};

// The used size of a text laid out with the font in an unbounded container without line
// fragment padding; an empty text is one empty line high.
platform::NSSize QV_lineSizeWithMultilineText(const std::string& text,
                                              const platform::NSFont& font);
platform::NSSize drawingSizeForFont(const std::string& text, const platform::NSFont& font);

// One node of the settings summary: its text and its children.
class ConfigTreeItem : public platform::Object {
public:
    ConfigTreeItem(std::optional<std::string> stringValue,
                   std::vector<std::shared_ptr<ConfigTreeItem>> children = {});
    static std::shared_ptr<ConfigTreeItem>
    configTreeItemWithStringValue(std::optional<std::string> stringValue,
                                  std::vector<std::shared_ptr<ConfigTreeItem>> children = {});
    std::string className() const override { return "QZ52M7K4_CLS_ConfigTreeItem"; }
    const std::optional<std::string>& stringValue() const { return stringValue_; }
    const std::vector<std::shared_ptr<ConfigTreeItem>>& childList() const { return childList_; }

    using List = std::vector<std::shared_ptr<ConfigTreeItem>>;
    // The nodes of the bundle's JSON resource; nullopt when it is missing, unreadable or gives
    // no node.
    static std::optional<List> itemsWithJsonName(const std::string& name, const CapsDB& capsDB,
                                                 const platform::Bundle& bundle);
    static std::optional<List> QV_parseJsonList(const platform::PropertyList& list,
                                                const CapsDB& capsDB,
                                                const platform::Bundle& bundle);
    static std::shared_ptr<ConfigTreeItem> QV_parseJsonDict(const platform::PropertyList& dict,
                                                            const CapsDB& capsDB,
                                                            const platform::Bundle& bundle);
    // The text before its first ASCII or full-width colon, followed by ":".
    static std::string QV_colonWithString(const std::string& text);
    // The "<item>_detail" text when it has one, else the colon form of the item's long name.
    static std::string QV_localizedItemNameWithPSDItem(const PSDItem& item,
                                                       const platform::Bundle& bundle);

private:
    std::optional<std::string> stringValue_;
    List childList_;
};

// Serves the summary tree, built once from "configlist", to an outline view.
class ConfigTreeDataSource : public platform::Object, public platform::NSOutlineViewDataSource {
public:
    std::string className() const override { return "QZ52M7K4_CLS_ConfigTreeDataSource"; }
    // Builds the root list unless it is built.
    void prepareRootList();
    long outlineViewNumberOfChildrenOfItem(platform::NSOutlineView& outlineView,
                                           const std::shared_ptr<platform::Object>& item) override;
    std::shared_ptr<platform::Object>
    outlineViewChildOfItem(platform::NSOutlineView& outlineView, long index,
                           const std::shared_ptr<platform::Object>& item) override;
    bool outlineViewIsItemExpandable(platform::NSOutlineView& outlineView,
                                     const std::shared_ptr<platform::Object>& item) override;
    platform::ObjectValue outlineViewObjectValueForTableColumnByItem(
        platform::NSOutlineView& outlineView, platform::NSTableColumn* tableColumn,
        const std::shared_ptr<platform::Object>& item) override;
    const std::optional<ConfigTreeItem::List>& rootList() const { return rootList_; }

private:
    std::optional<ConfigTreeItem::List> rootList_;
};

} // namespace qz
