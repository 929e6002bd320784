// Menus of the toolkit: the menu of a pop-up button and its items. An item has its own target,
// action, tag, image, hidden flag, enabled state, on/off state and represented object; a
// menu's delegate is asked to bring the menu up to date before it opens.
#pragma once

#include "platform/appkit/cell.h"
#include "platform/appkit/nibchild.h"
#include "platform/foundation/classregistry.h"
#include "platform/graphics/image.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSMenu;

class NSMenuItem : public Object, public std::enable_shared_from_this<NSMenuItem> {
public:
    NSMenuItem() = default;
    explicit NSMenuItem(std::string title, std::string action = "", std::string keyEquivalent = "");
    // A separator line (no title, never chosen).
    static std::shared_ptr<NSMenuItem> separatorItem();

    std::string className() const override { return "NSMenuItem"; }
    std::string description() const override { return title_; }

    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title) { title_ = title; }
    std::shared_ptr<Object> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<Object>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    std::shared_ptr<NSImage> image() const { return image_; }
    void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    NSControlStateValue state() const { return state_; }
    void setState(NSControlStateValue state) { state_ = state; }
    const ObjectValue& representedObject() const { return representedObject_; }
    void setRepresentedObject(ObjectValue object) { representedObject_ = std::move(object); }
    bool isSeparatorItem() const { return separator_; }
    // The menu holding the item; nullptr when it is in none.
    std::shared_ptr<NSMenu> menu() const { return menu_.lock(); }

private:
    friend class NSMenu;
    std::string title_;
    std::weak_ptr<Object> target_;
    std::string action_;
    std::string keyEquivalent_;
    long tag_ = 0;
    std::shared_ptr<NSImage> image_;
    bool hidden_ = false;
    bool enabled_ = true;
    bool separator_ = false;
    NSControlStateValue state_ = NSControlStateValueOff;
    ObjectValue representedObject_;
    std::weak_ptr<NSMenu> menu_;
};

// What a menu's delegate may answer; every call is optional.
class NSMenuDelegate {
public:
    virtual ~NSMenuDelegate() = default;
    // The menu is about to open: the delegate may rebuild its items.
    virtual void menuNeedsUpdate(NSMenu& menu) { (void)menu; }
    // With a number of items answered (>= 0), the menu is filled by updateItem, item by item.
    virtual long numberOfItemsInMenu(NSMenu& menu) {
        (void)menu;
        return -1;
    }
    // Fills one item of a menu the delegate sized; false stops the filling.
    virtual bool updateItem(NSMenu& menu, NSMenuItem& item, long index, bool shouldCancel) {
        (void)menu, (void)item, (void)index, (void)shouldCancel;
        return true;
    }
};

class NSMenu : public Object,
               public std::enable_shared_from_this<NSMenu>,
               public NibChildContainer {
public:
    NSMenu() = default;
    explicit NSMenu(std::string title) : title_(std::move(title)) {}
    ~NSMenu() override;

    std::string className() const override { return "NSMenu"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return items_; }
    long numberOfItems() const { return static_cast<long>(items_.size()); }
    // The item at an index; nullptr when the index is out of range.
    std::shared_ptr<NSMenuItem> itemAtIndex(long index) const;
    // The first item of that title or tag; nullptr when none.
    std::shared_ptr<NSMenuItem> itemWithTitle(const std::string& title) const;
    std::shared_ptr<NSMenuItem> itemWithTag(long tag) const;
    // Indexes of an item, a title, a tag or a represented object; -1 when none has it.
    long indexOfItem(const NSMenuItem* item) const;
    long indexOfItemWithTitle(const std::string& title) const;
    long indexOfItemWithTag(long tag) const;
    long indexOfItemWithRepresentedObject(const ObjectValue& object) const;

    // Adds an item at the end or at an index (clamped); an item in another menu leaves it.
    void addItem(const std::shared_ptr<NSMenuItem>& item);
    void insertItem(const std::shared_ptr<NSMenuItem>& item, long index);
    // Makes, adds and answers an item.
    std::shared_ptr<NSMenuItem> addItemWithTitle(const std::string& title,
                                                 const std::string& action = "",
                                                 const std::string& keyEquivalent = "");
    // Removes the item at the index (nothing when out of range), or every item.
    void removeItemAtIndex(long index);
    void removeItem(const NSMenuItem* item);
    void removeAllItems();

    std::shared_ptr<NSMenuDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSMenuDelegate>& delegate) { delegate_ = delegate; }
    // Runs the delegate's update calls, as the menu does before it opens.
    void update();

    // Nib children: menu items.
    [[nodiscard]] bool addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                   std::string& error) override;

private:
    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
    std::weak_ptr<NSMenuDelegate> delegate_;
};

} // namespace platform
