// Pop-up buttons and their cells: the menu, the selected item, the title shown, the user's
// choice with its one action, drawing of the selected title, and their registrations.
#include "platform/appkit/popupbutton.h"

#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>

namespace platform {

namespace {
// Space the pop-up's arrows take at the right edge.
constexpr double ArrowWidth = 18;
} // namespace

// The constructor and setMenu both leave menu_ non-null, and the methods below dereference it
// without a check. Code that assigns menu_ must keep that rule.
NSPopUpButtonCell::NSPopUpButtonCell() : menu_(std::make_shared<NSMenu>()) {
    setBordered(true);
}

// Items are rebuilt one by one instead of sharing the menu, because the On and Off marks of a
// selection live in the items: with a shared menu, selecting in one cell would change the marks of
// the other.
std::shared_ptr<NSCell> NSPopUpButtonCell::copy() const {
    auto cell = std::make_shared<NSPopUpButtonCell>();
    copyInto(*cell);
    copyActionInto(*cell);
    cell->pullsDown_ = pullsDown_;
    cell->autoenablesItems_ = autoenablesItems_;
    for (const auto& item : menu_->itemArray()) {
        auto twin = item->isSeparatorItem() ? NSMenuItem::separatorItem()
                                            : std::make_shared<NSMenuItem>(item->title());
        twin->setTarget(item->target());
        twin->setAction(item->action());
        twin->setTag(item->tag());
        twin->setImage(item->image());
        twin->setHidden(item->isHidden());
        twin->setEnabled(item->isEnabled());
        twin->setState(item->state());
        twin->setRepresentedObject(item->representedObject());
        cell->menu_->addItem(twin);
    }
    // The selection is carried over by position, since selected_ points at an item of the source
    // cell and not at its twin. It has to follow the loop, when the twins are in the menu; an
    // index of -1 leaves the copy with nothing selected.
    cell->setSelectedIndex(indexOfSelectedItem());
    return cell;
}

// A null menu is replaced by an empty one. The selection starts again at the first item, or at
// none for an empty menu, whatever item was selected or marked before.
void NSPopUpButtonCell::setMenu(std::shared_ptr<NSMenu> menu) {
    menu_ = menu != nullptr ? std::move(menu) : std::make_shared<NSMenu>();
    selected_.reset();
    setSelectedIndex(menu_->numberOfItems() > 0 ? 0 : -1);
}

// The selection is held as a weak reference to the item and its index is looked up on each call,
// so it follows the item when others move. With B selected at 1, inserting an item before it makes
// this return 2. It is -1 when nothing is selected or the item no longer exists.
long NSPopUpButtonCell::indexOfSelectedItem() const {
    auto item = selected_.lock();
    return item == nullptr ? -1 : menu_->indexOfItem(item.get());
}

// The central place for changing the selection. It first switches off every item's mark, so at
// most one item is On afterwards, and a pull-down has none. When the menu gives no item for the
// index, as callers intend with -1, the selection becomes empty.
void NSPopUpButtonCell::setSelectedIndex(long index) {
    for (const auto& item : menu_->itemArray()) {
        item->setState(NSControlStateValueOff);
    }
    auto item = menu_->itemAtIndex(index);
    selected_ = item;
    if (item != nullptr && !pullsDown_) {
        item->setState(NSControlStateValueOn);
    }
}

// A removed item can live on while someone else holds it, so being able to lock the reference is
// not enough: the item must also still belong to this cell's menu.
std::shared_ptr<NSMenuItem> NSPopUpButtonCell::selectedItem() const {
    auto item = selected_.lock();
    return item != nullptr && item->menu() == menu_ ? item : nullptr;
}

// A pull-down shows its first item whatever was chosen, while stringValue follows the choice. With
// the items Actions, Copy and Paste and index 2 selected, a pull-down's title is Actions and its
// stringValue is Paste.
std::string NSPopUpButtonCell::title() const {
    auto item = pullsDown_ ? menu_->itemAtIndex(0) : selectedItem();
    return item != nullptr ? item->title() : std::string();
}

void NSPopUpButtonCell::setTitle(const std::string& title) {
    // The platform selects the item of that title, or adds one and selects it.
    long index = menu_->indexOfItemWithTitle(title);
    if (index < 0) {
        menu_->addItemWithTitle(title);
        index = menu_->numberOfItems() - 1;
    }
    setSelectedIndex(index);
}

std::string NSPopUpButtonCell::stringValue() const {
    auto item = selectedItem();
    return item != nullptr ? item->title() : std::string();
}

ObjectValue NSPopUpButtonCell::objectValue() const {
    return ObjectValue(static_cast<long long>(indexOfSelectedItem()));
}

// The value is an index, matching what objectValue returns. A value without a property list clears
// the selection; a number is used directly and text is parsed first, so "2" selects index 2. Any
// other kind of property list leaves the selection as it was.
void NSPopUpButtonCell::setObjectValue(const ObjectValue& value) {
    const PropertyList* plist = value.propertyList();
    if (plist == nullptr) {
        setSelectedIndex(-1);
        return;
    }
    if (auto number = plist->integer()) {
        setSelectedIndex(static_cast<long>(*number));
    } else if (auto text = plist->string()) {
        setSelectedIndex(static_cast<long>(textIntegerValue(*text)));
    }
}

// Measures all items and not just the selected one, so the size stays the same as the choice
// changes. A widest title of 80 by 14 gives 80 + 18 + 16 = 114 wide, and 14 + 6 = 20 is raised to
// the minimum height of 22. An empty menu gives 34 by 22.
NSSize NSPopUpButtonCell::cellSize() const {
    double width = 0;
    double height = 0;
    const TextAttributes attributes = textAttributes();
    for (const auto& item : menu_->itemArray()) {
        const NSSize s = sizeWithAttributes(item->title(), attributes);
        width = std::max(width, s.width);
        height = std::max(height, s.height);
    }
    return NSMakeSize(width + ArrowWidth + 16, std::max(height + 6, 22.0));
}

void NSPopUpButtonCell::drawWithFrame(NSRect cellFrame, NSView& controlView) {
    (void)controlView;
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    context->saveGraphicsState();
    context->setFillColor(NSColor::controlColor());
    context->fillRect(NSInsetRect(cellFrame, 1, 1));
    context->setStrokeColor(NSColor::gridColor());
    context->strokeRect(NSInsetRect(cellFrame, 0.5, 0.5));
    // The arrows: a small filled block at the right end, where the menu opens.
    const NSRect arrows =
        NSMakeRect(NSMaxX(cellFrame) - ArrowWidth + 5, NSMidY(cellFrame) - 4, ArrowWidth - 10, 8);
    context->setFillColor(isEnabled() ? NSColor::darkGrayColor() : NSColor::lightGrayColor());
    context->fillRect(arrows);
    context->restoreGraphicsState();
    const std::string text = title();
    if (!text.empty()) {
        TextAttributes attributes = textAttributes();
        const NSSize s = sizeWithAttributes(text, attributes);
        // In the same 100-wide cell the text runs from 8 for 100 - 18 - 12 = 70, ending at 78, 4
        // before the arrow space. The lower bound of zero keeps the width from going negative in
        // cells narrower than 30.
        const NSRect textRect =
            NSMakeRect(cellFrame.origin.x + 8, NSMidY(cellFrame) - s.height / 2,
                       std::max(0.0, cellFrame.size.width - ArrowWidth - 12), s.height);
        context->drawAttributedStringInRect(AttributedString(text, attributes), textRect);
    }
}

// The cell is installed in this body and not left to the base, because virtual calls made while
// NSButton's constructor runs cannot reach this class's overrides.
NSPopUpButton::NSPopUpButton() {
    installStandardCell();
}

NSPopUpButton::NSPopUpButton(NSRect frame, bool pullsDown) : NSButton(frame) {
    installStandardCell();
    setPullsDown(pullsDown);
}

std::shared_ptr<NSCell> NSPopUpButton::makeCell() const {
    return std::make_shared<NSPopUpButtonCell>();
}

// Although const, this may replace the button's cell. The fresh cell starts with an empty menu and
// no selection. Methods here that change items or the selection go through it, so they can count
// on a non-null pop-up cell.
std::shared_ptr<NSPopUpButtonCell> NSPopUpButton::popUpCell() const {
    auto c = std::dynamic_pointer_cast<NSPopUpButtonCell>(cell());
    if (c == nullptr) {
        // A cell of another class set from outside: the pop-up keeps working on a fresh one.
        c = std::make_shared<NSPopUpButtonCell>();
        const_cast<NSPopUpButton*>(this)->setCell(c);
    }
    return c;
}

// The base versions below work on the menu and the cell directly, never through each other.

void NSPopUpButton::addItemWithTitle(const std::string& title) {
    insertTitled(title, numberOfItems());
}

// Replacing means removing the old item and appending a new one at the end, and it also applies to
// repeats within the list: A, B, A on an empty menu ends as B, A.
void NSPopUpButton::addItemsWithTitles(const std::vector<std::string>& titles) {
    auto c = popUpCell();
    for (const auto& title : titles) {
        // The platform replaces an item of the same title rather than adding a second one.
        if (long old = c->menu()->indexOfItemWithTitle(title); old >= 0) {
            // This has to be read before the removal, after which the old index no longer refers
            // to the same item.
            const bool wasSelected = old == c->indexOfSelectedItem();
            c->menu()->removeItemAtIndex(old);
            if (wasSelected) {
                c->setSelectedIndex(-1);
            }
        }
        c->menu()->addItemWithTitle(title);
    }
    // Runs once after the whole list, so an existing selection is kept, and if none is left the
    // first item of the finished menu is selected.
    if (c->indexOfSelectedItem() < 0 && c->menu()->numberOfItems() > 0) {
        c->setSelectedIndex(0);
    }
    setNeedsDisplay(true);
}

void NSPopUpButton::insertItemWithTitle(const std::string& title, long index) {
    insertTitled(title, index);
}

// Shared by adding and inserting. An item with the same title is removed first, so the title ends
// up only at the new position. If that removes the selected item, or nothing was selected, the
// selection goes to the first item, which need not be the new one.
void NSPopUpButton::insertTitled(const std::string& title, long index) {
    auto c = popUpCell();
    if (long old = c->menu()->indexOfItemWithTitle(title); old >= 0) {
        const bool wasSelected = old == c->indexOfSelectedItem();
        c->menu()->removeItemAtIndex(old);
        if (wasSelected) {
            c->setSelectedIndex(-1);
        }
        // Removing an earlier item shifts the later ones down by one. Inserting A at 2 into A, B,
        // C removes index 0 and lowers the target to 1, giving B, A, C: the new item still lands
        // just before C.
        if (old < index) {
            --index;
        }
    }
    c->menu()->insertItem(std::make_shared<NSMenuItem>(title), index);
    if (c->indexOfSelectedItem() < 0) {
        c->setSelectedIndex(0);
    }
    setNeedsDisplay(true);
}

void NSPopUpButton::removeItemWithTitle(const std::string& title) {
    removeIndexed(indexOfItemWithTitle(title));
}

void NSPopUpButton::removeItemAtIndex(long index) {
    removeIndexed(index);
}

// Indexes out of range are ignored, which also covers the -1 that a failed title lookup passes in.
// Removing the selected item moves the selection to the first one left, or to none; removing
// another item leaves the selection alone.
void NSPopUpButton::removeIndexed(long index) {
    auto c = popUpCell();
    if (index < 0 || index >= c->menu()->numberOfItems()) {
        return;
    }
    const bool wasSelected = index == c->indexOfSelectedItem();
    c->menu()->removeItemAtIndex(index);
    if (wasSelected) {
        c->setSelectedIndex(c->menu()->numberOfItems() > 0 ? 0 : -1);
    }
    setNeedsDisplay(true);
}

void NSPopUpButton::removeAllItems() {
    auto c = popUpCell();
    c->menu()->removeAllItems();
    c->setSelectedIndex(-1);
    setNeedsDisplay(true);
}

void NSPopUpButton::selectItem(const std::shared_ptr<NSMenuItem>& item) {
    popUpCell()->setSelectedIndex(item == nullptr ? -1 : menu()->indexOfItem(item.get()));
    setNeedsDisplay(true);
}

void NSPopUpButton::selectItemAtIndex(long index) {
    popUpCell()->setSelectedIndex(index);
    setNeedsDisplay(true);
}

// A title that is not found clears the selection, unlike selectItemWithTag, which leaves it
// untouched and returns false.
void NSPopUpButton::selectItemWithTitle(const std::string& title) {
    popUpCell()->setSelectedIndex(menu()->indexOfItemWithTitle(title));
    setNeedsDisplay(true);
}

bool NSPopUpButton::selectItemWithTag(long tag) {
    const long index = menu()->indexOfItemWithTag(tag);
    if (index < 0) {
        return false;
    }
    popUpCell()->setSelectedIndex(index);
    setNeedsDisplay(true);
    return true;
}

std::string NSPopUpButton::titleOfSelectedItem() const {
    auto item = selectedItem();
    return item != nullptr ? item->title() : std::string();
}

// The result -1 stands for no selection, but an item whose own tag is -1 gives the same answer.
long NSPopUpButton::selectedTag() const {
    auto item = selectedItem();
    return item != nullptr ? item->tag() : -1;
}

const std::vector<std::shared_ptr<NSMenuItem>>& NSPopUpButton::itemArray() const {
    return menu()->itemArray();
}

std::shared_ptr<NSMenuItem> NSPopUpButton::itemWithTitle(const std::string& title) const {
    return menu()->itemWithTitle(title);
}

std::shared_ptr<NSMenuItem> NSPopUpButton::lastItem() const {
    return menu()->itemAtIndex(menu()->numberOfItems() - 1);
}

std::string NSPopUpButton::itemTitleAtIndex(long index) const {
    auto item = itemAtIndex(index);
    return item != nullptr ? item->title() : std::string();
}

std::vector<std::string> NSPopUpButton::itemTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : itemArray()) {
        titles.push_back(item->title());
    }
    return titles;
}

long NSPopUpButton::indexOfItem(const std::shared_ptr<NSMenuItem>& item) const {
    return menu()->indexOfItem(item.get());
}

long NSPopUpButton::indexOfItemWithTitle(const std::string& title) const {
    return menu()->indexOfItemWithTitle(title);
}

long NSPopUpButton::indexOfItemWithTag(long tag) const {
    return menu()->indexOfItemWithTag(tag);
}

long NSPopUpButton::indexOfItemWithRepresentedObject(const ObjectValue& object) const {
    return menu()->indexOfItemWithRepresentedObject(object);
}

// Carries out a user's choice. A disabled or hidden button, or an item that is absent, hidden,
// disabled or a separator, is refused with false before anything changes. True means the choice
// was accepted, not that an action was delivered: the results of both sends are discarded.
bool NSPopUpButton::chooseItemAtIndex(long index) {
    if (!isEnabled() || isHiddenOrHasHiddenAncestor()) {
        return false;
    }
    auto c = popUpCell();
    auto item = c->menu()->itemAtIndex(index);
    if (item == nullptr || item->isHidden() || !item->isEnabled() || item->isSeparatorItem()) {
        return false;
    }
    // A pull-down menu keeps showing its first item; it only remembers what was chosen.
    c->setSelectedIndex(index);
    setNeedsDisplay(true);
    // An item's own action takes the place of the button's. If that item has no target, nothing is
    // sent at all, and the button's action is not used as a fallback.
    if (!item->action().empty()) {
        // An item with an action of its own sends it, with the item as sender.
        if (auto itemTarget = item->target()) {
            std::string error;
            (void)performSelector(*itemTarget, item->action(), item, error);
        }
        return true;
    }
    (void)sendAction(action(), target());
    return true;
}

void NSPopUpButton::mouseDown(const NSEvent& event) {
    (void)event;
    if (isEnabled()) {
        menu()->update();
    }
}

// Accepts either a whole menu or single items. Items are appended to the current menu, and the
// first item added while nothing is selected causes index 0 to be selected. A child of the wrong
// class, a null child or an unknown kind fails with a message in error, which is not written on
// success.
bool NSPopUpButton::addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                                std::string& error) {
    if (kind == "menu") {
        auto menu = std::dynamic_pointer_cast<NSMenu>(child);
        if (menu == nullptr) {
            error = "a pop-up button's menu must be an NSMenu";
            return false;
        }
        setMenu(menu);
        return true;
    }
    if (kind == "menuItem") {
        auto item = std::dynamic_pointer_cast<NSMenuItem>(child);
        if (item == nullptr) {
            error = "a pop-up button's item must be an NSMenuItem";
            return false;
        }
        auto c = popUpCell();
        c->menu()->addItem(item);
        if (c->indexOfSelectedItem() < 0) {
            c->setSelectedIndex(0);
        }
        return true;
    }
    error = "a pop-up button takes a menu or menu items, not a " + std::string(kind);
    return false;
}

namespace {
// Nothing refers to this constant by name; it exists for the effect of its construction. The menu
// and the two flags can be set through these properties, while the selected index can only be
// read.
const ClassRegistrar popUpCellRegistrar(describeClass<NSPopUpButtonCell>(
    "NSPopUpButtonCell", "NSButtonCell",
    {
        property<NSPopUpButtonCell>("pullsDown", &NSPopUpButtonCell::pullsDown,
                                    &NSPopUpButtonCell::setPullsDown),
        property<NSPopUpButtonCell>("autoenablesItems", &NSPopUpButtonCell::autoenablesItems,
                                    &NSPopUpButtonCell::setAutoenablesItems),
        property<NSPopUpButtonCell>("menu", &NSPopUpButtonCell::menu, &NSPopUpButtonCell::setMenu),
        readOnlyProperty<NSPopUpButtonCell>("indexOfSelectedItem",
                                            &NSPopUpButtonCell::indexOfSelectedItem),
    }));

// The properties that report the selection or the items are read-only here, so changing them takes
// the methods above or a new menu.
const ClassRegistrar popUpRegistrar(describeClass<NSPopUpButton>(
    "NSPopUpButton", "NSButton",
    {
        property<NSPopUpButton>("pullsDown", &NSPopUpButton::pullsDown,
                                &NSPopUpButton::setPullsDown),
        property<NSPopUpButton>("autoenablesItems", &NSPopUpButton::autoenablesItems,
                                &NSPopUpButton::setAutoenablesItems),
        property<NSPopUpButton>("menu", &NSPopUpButton::menu, &NSPopUpButton::setMenu),
        readOnlyProperty<NSPopUpButton>("selectedItem", &NSPopUpButton::selectedItem),
        readOnlyProperty<NSPopUpButton>("indexOfSelectedItem", &NSPopUpButton::indexOfSelectedItem),
        readOnlyProperty<NSPopUpButton>("titleOfSelectedItem", &NSPopUpButton::titleOfSelectedItem),
        readOnlyProperty<NSPopUpButton>("selectedTag", &NSPopUpButton::selectedTag),
        readOnlyProperty<NSPopUpButton>("numberOfItems", &NSPopUpButton::numberOfItems),
        readOnlyProperty<NSPopUpButton>("lastItem", &NSPopUpButton::lastItem),
    }));
} // namespace

} // namespace platform
