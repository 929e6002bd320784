// Tab views of the toolkit: items with an identifier, a label and a view, one of them selected
// and its view shown in the content area; the delegate is asked and told about selections made
// by code and by clicks on a label alike; label widths come from the label font's metrics.
#pragma once

#include "platform/appkit/nibchild.h"
#include "platform/appkit/view.h"
#include "platform/graphics/font.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSTabView;

class NSTabViewItem : public Object,
                      public std::enable_shared_from_this<NSTabViewItem>,
                      public NibChildContainer {
public:
    NSTabViewItem() = default;
    explicit NSTabViewItem(ObjectValue identifier) : identifier_(std::move(identifier)) {}
    std::string className() const override { return "NSTabViewItem"; }

    const ObjectValue& identifier() const { return identifier_; }
    void setIdentifier(ObjectValue identifier) { identifier_ = std::move(identifier); }
    const std::string& label() const { return label_; }
    virtual void setLabel(const std::string& label);
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string text) { toolTip_ = std::move(text); }
    std::shared_ptr<NSView> view() const { return view_; }
    void setView(std::shared_ptr<NSView> view);
    // The tab view holding the item; nullptr when in none.
    std::shared_ptr<NSTabView> tabView() const { return tabView_.lock(); }
    // The width and height of the label drawn whole (or cut to the tab's width when
    // `shouldTruncateLabel` and the tab view is narrower than its labels).
    NSSize sizeOfLabel(bool shouldTruncateLabel) const;
    // Draws the label in a rectangle of the tab view's coordinates.
    virtual void drawLabel(bool shouldTruncateLabel, NSRect labelRect);

    // Nib children: the item's view.
    [[nodiscard]] bool addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                   std::string& error) override;

private:
    friend class NSTabView;
    ObjectValue identifier_;
    std::string label_;
    std::string toolTip_;
    std::shared_ptr<NSView> view_;
    std::weak_ptr<NSTabView> tabView_;
};

// What a tab view's delegate may answer; every call is optional.
class NSTabViewDelegate {
public:
    virtual ~NSTabViewDelegate() = default;
    virtual bool tabViewShouldSelectTabViewItem(NSTabView& tabView, NSTabViewItem* item) {
        (void)tabView, (void)item;
        return true;
    }
    virtual void tabViewWillSelectTabViewItem(NSTabView& tabView, NSTabViewItem* item) {
        (void)tabView, (void)item;
    }
    virtual void tabViewDidSelectTabViewItem(NSTabView& tabView, NSTabViewItem* item) {
        (void)tabView, (void)item;
    }
    virtual void tabViewDidChangeNumberOfTabViewItems(NSTabView& tabView) { (void)tabView; }
};

class NSTabView : public NSView, public NibChildContainer {
public:
    NSTabView();
    explicit NSTabView(NSRect frame);
    std::string className() const override { return "NSTabView"; }

    const std::vector<std::shared_ptr<NSTabViewItem>>& tabViewItems() const { return items_; }
    long numberOfTabViewItems() const { return static_cast<long>(items_.size()); }
    // The item at an index; nullptr when out of range.
    std::shared_ptr<NSTabViewItem> tabViewItemAtIndex(long index) const;
    // Index of an item or of the first item with that identifier; -1 when none.
    long indexOfTabViewItem(const NSTabViewItem* item) const;
    long indexOfTabViewItemWithIdentifier(const ObjectValue& identifier) const;

    // Items join at the end or at an index; the first item joining an empty view is selected.
    void addTabViewItem(const std::shared_ptr<NSTabViewItem>& item);
    void insertTabViewItem(const std::shared_ptr<NSTabViewItem>& item, long index);
    // A removed selected item leaves the first remaining item selected.
    void removeTabViewItem(const std::shared_ptr<NSTabViewItem>& item);

    std::shared_ptr<NSTabViewItem> selectedTabViewItem() const { return selected_.lock(); }
    // Selection by item, index or identifier: the delegate may refuse; nothing happens for an
    // item not in the view or when it is already selected.
    void selectTabViewItem(const std::shared_ptr<NSTabViewItem>& item);
    void selectTabViewItemAtIndex(long index);
    void selectTabViewItemWithIdentifier(const ObjectValue& identifier);
    void selectFirstTabViewItem(const std::shared_ptr<Object>& sender);
    void selectLastTabViewItem(const std::shared_ptr<Object>& sender);
    void selectNextTabViewItem(const std::shared_ptr<Object>& sender);
    void selectPreviousTabViewItem(const std::shared_ptr<Object>& sender);

    std::shared_ptr<NSTabViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTabViewDelegate>& delegate) { delegate_ = delegate; }
    NSFont font() const { return font_; }
    void setFont(const NSFont& font) { font_ = font; }

    // Where the selected item's view goes (the bounds below the tab labels).
    NSRect contentRect() const;
    // The label rectangle of the item at an index, in the view's (flipped) coordinates.
    NSRect labelRectAtIndex(long index) const;
    // The item whose label lies under a point of the view's coordinates; nullptr when none.
    std::shared_ptr<NSTabViewItem> tabViewItemAtPoint(NSPoint point) const;

    bool isFlipped() const override { return true; }
    void setFrame(NSRect frame) override;
    void mouseDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;
    // Nib children: tab view items.
    [[nodiscard]] bool addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                   std::string& error) override;

protected:
    std::string defaultAccessibilityRole() const override { return "AXTabGroup"; }

private:
    friend class NSTabViewItem;
    void showSelectedView();
    void itemViewChanged(NSTabViewItem& item);

    std::vector<std::shared_ptr<NSTabViewItem>> items_;
    std::weak_ptr<NSTabViewItem> selected_;
    std::weak_ptr<NSTabViewDelegate> delegate_;
    NSFont font_ = NSFont::systemFontOfSize(0);
};

} // namespace platform
