// Pop-up buttons of the toolkit: a button showing one item of its menu. Adding, removing and
// selecting items are virtual so that bound pop-ups can mirror them into the settings; the base
// versions never call each other through the virtual table, and a user's choice selects through
// the internal path and then sends one action.
#pragma once

#include "platform/appkit/button.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nibchild.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSPopUpButtonCell : public NSButtonCell {
public:
    NSPopUpButtonCell();
    std::string className() const override { return "NSPopUpButtonCell"; }
    std::shared_ptr<NSCell> copy() const override;

    // The menu; never null.
    std::shared_ptr<NSMenu> menu() const { return menu_; }
    void setMenu(std::shared_ptr<NSMenu> menu);
    bool pullsDown() const { return pullsDown_; }
    void setPullsDown(bool pulls) { pullsDown_ = pulls; }
    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool flag) { autoenablesItems_ = flag; }

    // The selected index; -1 when nothing is selected. Out-of-range indexes select nothing.
    long indexOfSelectedItem() const;
    void setSelectedIndex(long index);
    std::shared_ptr<NSMenuItem> selectedItem() const;

    // The title shown: the selected item's (a pull-down shows its first item's).
    std::string title() const override;
    void setTitle(const std::string& title) override;
    std::string stringValue() const override;
    // The value is the selected index.
    ObjectValue objectValue() const override;
    void setObjectValue(const ObjectValue& value) override;

    NSSize cellSize() const override;
    void drawWithFrame(NSRect cellFrame, NSView& controlView) override;
    // A click opens the menu; the button's state does not toggle.
    void performClickEffect() override {}

private:
    std::shared_ptr<NSMenu> menu_;
    std::weak_ptr<NSMenuItem> selected_;
    bool pullsDown_ = false;
    bool autoenablesItems_ = true;
};

class NSPopUpButton : public NSButton, public NibChildContainer {
public:
    NSPopUpButton();
    explicit NSPopUpButton(NSRect frame, bool pullsDown = false);
    std::string className() const override { return "NSPopUpButton"; }

    std::shared_ptr<NSPopUpButtonCell> popUpCell() const;
    std::shared_ptr<NSMenu> menu() const { return popUpCell()->menu(); }
    void setMenu(std::shared_ptr<NSMenu> menu) { popUpCell()->setMenu(std::move(menu)); }
    bool pullsDown() const { return popUpCell()->pullsDown(); }
    void setPullsDown(bool pulls) { popUpCell()->setPullsDown(pulls); }
    bool autoenablesItems() const { return popUpCell()->autoenablesItems(); }
    void setAutoenablesItems(bool flag) { popUpCell()->setAutoenablesItems(flag); }

    // Items. The add and remove calls change the menu only; a removed selected item leaves
    // the first item selected (nothing when the menu is empty).
    virtual void addItemWithTitle(const std::string& title);
    virtual void addItemsWithTitles(const std::vector<std::string>& titles);
    virtual void insertItemWithTitle(const std::string& title, long index);
    virtual void removeItemWithTitle(const std::string& title);
    virtual void removeItemAtIndex(long index);
    virtual void removeAllItems();

    // Selection by item, index, title or tag; an unknown title, tag or index selects nothing
    // (the tag form answers false then).
    virtual void selectItem(const std::shared_ptr<NSMenuItem>& item);
    virtual void selectItemAtIndex(long index);
    virtual void selectItemWithTitle(const std::string& title);
    [[nodiscard]] virtual bool selectItemWithTag(long tag);

    std::shared_ptr<NSMenuItem> selectedItem() const { return popUpCell()->selectedItem(); }
    long indexOfSelectedItem() const { return popUpCell()->indexOfSelectedItem(); }
    std::string titleOfSelectedItem() const;
    // The selected item's tag; -1 when nothing is selected.
    long selectedTag() const;
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const;
    long numberOfItems() const { return menu()->numberOfItems(); }
    std::shared_ptr<NSMenuItem> itemAtIndex(long index) const { return menu()->itemAtIndex(index); }
    std::shared_ptr<NSMenuItem> itemWithTitle(const std::string& title) const;
    std::shared_ptr<NSMenuItem> lastItem() const;
    // The title of the item at the index; "" when out of range.
    std::string itemTitleAtIndex(long index) const;
    std::vector<std::string> itemTitles() const;
    long indexOfItem(const std::shared_ptr<NSMenuItem>& item) const;
    long indexOfItemWithTitle(const std::string& title) const;
    long indexOfItemWithTag(long tag) const;
    long indexOfItemWithRepresentedObject(const ObjectValue& object) const;

    void setTitle(const std::string& title) override { popUpCell()->setTitle(title); }

    // What a person's choice in the open menu does (the click that opened it let the menu's
    // delegate update it): selects the item through the internal path and sends one action (the
    // item's own when it has one, else the pop-up's). False, with nothing changed or sent, when the
    // item cannot be chosen (hidden, disabled, a separator, out of range) or the pop-up is
    // disabled.
    [[nodiscard]] bool chooseItemAtIndex(long index);

    // A click opens the menu; a headless menu closes again without a choice.
    void mouseDown(const NSEvent& event) override;
    // Nib children: a menu, or menu items added to the menu.
    [[nodiscard]] bool addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                   std::string& error) override;

protected:
    std::shared_ptr<NSCell> makeCell() const override;
    std::string defaultAccessibilityRole() const override { return "AXPopUpButton"; }

private:
    // The work of the add and remove calls, shared without going through the virtual table.
    void insertTitled(const std::string& title, long index);
    void removeIndexed(long index);
};

} // namespace platform
