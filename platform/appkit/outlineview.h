// Outline views of the toolkit: a table whose rows are the visible items of a tree the data
// source answers item by item; items expand and collapse (by code, by a click on the
// disclosure area or through the UI driver) with the will/did notifications and the
// delegate's calls, and the selection follows its items across expanding and collapsing.
#pragma once

#include "platform/appkit/tableview.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSOutlineView;

inline constexpr const char* NSOutlineViewItemWillExpandNotification =
    "NSOutlineViewItemWillExpandNotification";
inline constexpr const char* NSOutlineViewItemDidExpandNotification =
    "NSOutlineViewItemDidExpandNotification";
inline constexpr const char* NSOutlineViewItemWillCollapseNotification =
    "NSOutlineViewItemWillCollapseNotification";
inline constexpr const char* NSOutlineViewItemDidCollapseNotification =
    "NSOutlineViewItemDidCollapseNotification";

// Where an outline takes its tree; a null item stands for the root.
class NSOutlineViewDataSource {
public:
    virtual ~NSOutlineViewDataSource() = default;
    virtual long outlineViewNumberOfChildrenOfItem(NSOutlineView& outlineView,
                                                   const std::shared_ptr<Object>& item) = 0;
    virtual std::shared_ptr<Object> outlineViewChildOfItem(NSOutlineView& outlineView, long index,
                                                           const std::shared_ptr<Object>& item) = 0;
    virtual bool outlineViewIsItemExpandable(NSOutlineView& outlineView,
                                             const std::shared_ptr<Object>& item) = 0;
    virtual ObjectValue
    outlineViewObjectValueForTableColumnByItem(NSOutlineView& outlineView,
                                               NSTableColumn* tableColumn,
                                               const std::shared_ptr<Object>& item) {
        (void)outlineView, (void)tableColumn, (void)item;
        return ObjectValue();
    }
};

// What an outline's delegate may answer besides the table delegate's calls.
class NSOutlineViewDelegate : public NSTableViewDelegate {
public:
    virtual bool outlineViewShouldExpandItem(NSOutlineView& outlineView,
                                             const std::shared_ptr<Object>& item) {
        (void)outlineView, (void)item;
        return true;
    }
    virtual bool outlineViewShouldCollapseItem(NSOutlineView& outlineView,
                                               const std::shared_ptr<Object>& item) {
        (void)outlineView, (void)item;
        return true;
    }
    virtual void outlineViewItemWillExpand(const Notification& notification) { (void)notification; }
    virtual void outlineViewItemDidExpand(const Notification& notification) { (void)notification; }
    virtual void outlineViewItemWillCollapse(const Notification& notification) {
        (void)notification;
    }
    virtual void outlineViewItemDidCollapse(const Notification& notification) {
        (void)notification;
    }
};

class NSOutlineView : public NSTableView {
public:
    NSOutlineView();
    explicit NSOutlineView(NSRect frame);
    std::string className() const override { return "NSOutlineView"; }

    std::shared_ptr<NSOutlineViewDataSource> outlineDataSource() const {
        return outlineSource_.lock();
    }
    void setOutlineDataSource(const std::shared_ptr<NSOutlineViewDataSource>& source);
    std::shared_ptr<NSOutlineViewDelegate> outlineDelegate() const {
        return outlineDelegate_.lock();
    }
    // Sets the delegate (also the table delegate).
    void setOutlineDelegate(const std::shared_ptr<NSOutlineViewDelegate>& delegate);

    // The column showing the tree (the first visible one unless set).
    std::shared_ptr<NSTableColumn> outlineTableColumn() const;
    void setOutlineTableColumn(const std::shared_ptr<NSTableColumn>& column) {
        outlineColumn_ = column;
    }
    double indentationPerLevel() const { return indentation_; }
    void setIndentationPerLevel(double points) { indentation_ = points; }

    // Expanding and collapsing: the delegate may refuse; nothing happens for an item that is
    // not expandable, not shown or already in that state (unless children are asked for too).
    virtual void expandItem(const std::shared_ptr<Object>& item, bool expandChildren = false);
    virtual void collapseItem(const std::shared_ptr<Object>& item, bool collapseChildren = false);
    bool isItemExpanded(const std::shared_ptr<Object>& item) const;
    bool isExpandable(const std::shared_ptr<Object>& item);

    // Rows and items.
    std::shared_ptr<Object> itemAtRow(long row) const;
    long rowForItem(const std::shared_ptr<Object>& item) const;
    // The depth of an item or row (0 for top-level items); -1 when not shown.
    long levelForItem(const std::shared_ptr<Object>& item) const;
    long levelForRow(long row) const;
    // The parent of a shown item; nullptr for top-level items and items not shown.
    std::shared_ptr<Object> parentForItem(const std::shared_ptr<Object>& item) const;
    // Rebuilds the rows from the data source (expanded items stay expanded).
    void reloadData() override;
    // Rebuilds the rows below an item.
    void reloadItem(const std::shared_ptr<Object>& item, bool reloadChildren);

    // The item an expand or collapse notification being delivered is about; nullptr outside
    // such a delivery.
    std::shared_ptr<Object> notifyingItem() const { return notifying_; }

    // A click in the disclosure area of an expandable row toggles it; elsewhere it selects.
    void mouseDown(const NSEvent& event) override;

protected:
    long rowCountFromSource() override;
    ObjectValue valueFromSource(NSTableColumn* column, long row) const override;
    double indentationForCell(long column, long row) const override;
    std::string defaultAccessibilityRole() const override { return "AXOutline"; }

private:
    struct Row {
        std::shared_ptr<Object> item;
        std::shared_ptr<Object> parent;
        long level = 0;
    };
    void appendChildren(const std::shared_ptr<Object>& parent, long level, std::vector<Row>& rows);
    // Rebuilds the rows, keeps the selected items selected and tells of a selection change.
    void rebuildRows();
    void post(const char* name, const std::shared_ptr<Object>& item);

    std::weak_ptr<NSOutlineViewDataSource> outlineSource_;
    std::weak_ptr<NSOutlineViewDelegate> outlineDelegate_;
    std::weak_ptr<NSTableColumn> outlineColumn_;
    double indentation_ = 16;
    std::vector<Row> rows_;
    std::shared_ptr<Object> notifying_;
    bool rowsBuilt_ = false;
    // Expanded items, held weakly: the data source owns its items.
    std::vector<std::weak_ptr<Object>> expanded_;
};

} // namespace platform
