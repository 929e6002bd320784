// Menus and menu items of the toolkit: item lists with lookups by title, tag and represented
// object, the delegate's update calls before a menu opens, and their registrations.
#include "platform/appkit/menu.h"

#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/sortdescriptor.h"

#include <algorithm>

namespace platform {

// Keeps menu items in an ordered list and gives each a weak link back to the menu that holds it.
// Adding goes through insertItem, which sets the link, and the removal methods clear it, so list
// and links change together. Lookups search for the first matching index and turn it into an item
// through itemAtIndex. The update method lets the delegate either rebuild the menu itself or state
// a count and fill the items one by one.
NSMenuItem::NSMenuItem(std::string title, std::string action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {}

// A separator is an ordinary item with its flag set and switched off, so once added it takes up an
// index like the others.
std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = std::make_shared<NSMenuItem>();
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

NSMenu::~NSMenu() = default;

// Answering nullptr for a bad index lets the lookups pass on the -1 of a failed search unchecked.
std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(long index) const {
    if (index < 0 || index >= numberOfItems()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)];
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(const std::string& title) const {
    return itemAtIndex(indexOfItemWithTitle(title));
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTag(long tag) const {
    return itemAtIndex(indexOfItemWithTag(tag));
}

namespace {
// Searches from the front, so the first of several matches wins, and answers -1 for none. The
// items can be dereferenced because insertItem refuses null ones.
template <typename Pred>
long indexWhere(const std::vector<std::shared_ptr<NSMenuItem>>& items, Pred pred) {
    const auto it =
        std::find_if(items.begin(), items.end(),
                     [&](const std::shared_ptr<NSMenuItem>& item) { return pred(*item); });
    return it == items.end() ? -1 : static_cast<long>(it - items.begin());
}
// Represented objects are the same when they are the same object or equal property lists.
bool sameRepresented(const ObjectValue& a, const ObjectValue& b) {
    // If either side refers to an object, only identity counts. A reference whose object is null
    // matches nothing, not even another such reference.
    if (a.refersToObject() || b.refersToObject()) {
        return a.object() != nullptr && a.object() == b.object();
    }
    // Nil matches only nil, and is settled here before the values are compared.
    if (a.isNil() || b.isNil()) {
        return a.isNil() && b.isNil();
    }
    return compareValues(a, b) == ComparisonResult::OrderedSame;
}
} // namespace

long NSMenu::indexOfItem(const NSMenuItem* item) const {
    return indexWhere(items_, [item](const NSMenuItem& candidate) { return &candidate == item; });
}

long NSMenu::indexOfItemWithTitle(const std::string& title) const {
    return indexWhere(items_, [&](const NSMenuItem& item) { return item.title() == title; });
}

long NSMenu::indexOfItemWithTag(long tag) const {
    return indexWhere(items_, [tag](const NSMenuItem& item) { return item.tag() == tag; });
}

long NSMenu::indexOfItemWithRepresentedObject(const ObjectValue& object) const {
    return indexWhere(items_, [&](const NSMenuItem& item) {
        return sameRepresented(item.representedObject(), object);
    });
}

void NSMenu::addItem(const std::shared_ptr<NSMenuItem>& item) {
    insertItem(item, numberOfItems());
}

void NSMenu::insertItem(const std::shared_ptr<NSMenuItem>& item, long index) {
    if (item == nullptr) {
        return;
    }
    // An item is in one menu at a time, so it leaves its old one first. That may be this very
    // menu, in which case the index applies to the list after the removal.
    if (auto old = item->menu()) {
        old->removeItem(item.get());
    }
    // Clamping comes after the removal because the list may have shrunk. Adding the first of three
    // items again passes index 3, but two items are left, so it goes in at 2.
    index = std::clamp(index, 0L, numberOfItems());
    items_.insert(items_.begin() + index, item);
    // The link is empty unless a shared pointer already owns this menu, so items should not be
    // added from a constructor.
    item->menu_ = weak_from_this();
}

std::shared_ptr<NSMenuItem> NSMenu::addItemWithTitle(const std::string& title,
                                                     const std::string& action,
                                                     const std::string& keyEquivalent) {
    auto item = std::make_shared<NSMenuItem>(title, action, keyEquivalent);
    addItem(item);
    return item;
}

void NSMenu::removeItemAtIndex(long index) {
    if (index < 0 || index >= numberOfItems()) {
        return;
    }
    // The link is cleared before the erase, which may release the last reference to the item.
    items_[static_cast<std::size_t>(index)]->menu_.reset();
    items_.erase(items_.begin() + index);
}

void NSMenu::removeItem(const NSMenuItem* item) {
    // An item that is not in the menu gives -1, which removeItemAtIndex ignores.
    removeItemAtIndex(indexOfItem(item));
}

void NSMenu::removeAllItems() {
    // Items may be held elsewhere and outlive the list, so each loses its link before the list is
    // emptied.
    for (auto& item : items_) {
        item->menu_.reset();
    }
    items_.clear();
}

void NSMenu::update() {
    // The menu holds its delegate weakly; the locked pointer keeps it alive until the update ends.
    auto delegate = delegate_.lock();
    if (delegate == nullptr) {
        return;
    }
    const long count = delegate->numberOfItemsInMenu(*this);
    // A negative count means the delegate does not supply items by number, so it gets a single
    // call to change the menu as it likes.
    if (count < 0) {
        delegate->menuNeedsUpdate(*this);
        return;
    }
    // Only the difference is added or removed, at the end: with five items and a count of 3,
    // indexes 4 and 3 go. The remaining items are reused and keep their old contents until the
    // delegate changes them. A count of 0 empties the menu.
    while (numberOfItems() < count) {
        addItemWithTitle("");
    }
    while (numberOfItems() > count) {
        removeItemAtIndex(numberOfItems() - 1);
    }
    for (long i = 0; i < count; ++i) {
        // The delegate can stop early by answering false; the items after that one stay as they
        // are.
        if (!delegate->updateItem(*this, *items_[static_cast<std::size_t>(i)], i, false)) {
            break;
        }
    }
}

bool NSMenu::addNibChild(std::string_view kind, const std::shared_ptr<Object>& child,
                         std::string& error) {
    auto item = std::dynamic_pointer_cast<NSMenuItem>(child);
    // Both the kind and the real type must fit. A refused child leaves the menu unchanged and only
    // sets the error.
    if (kind != "menuItem" || item == nullptr) {
        error = "a menu takes only menu items";
        return false;
    }
    addItem(item);
    return true;
}

namespace {
const ClassRegistrar menuItemRegistrar(describeClass<NSMenuItem>(
    "NSMenuItem", RootClassName,
    {
        property<NSMenuItem>("title", &NSMenuItem::title, &NSMenuItem::setTitle),
        property<NSMenuItem>("tag", &NSMenuItem::tag, &NSMenuItem::setTag),
        property<NSMenuItem>("action", &NSMenuItem::action, &NSMenuItem::setAction),
        property<NSMenuItem>("target", &NSMenuItem::target, &NSMenuItem::setTarget),
        property<NSMenuItem>("keyEquivalent", &NSMenuItem::keyEquivalent,
                             &NSMenuItem::setKeyEquivalent),
        property<NSMenuItem>("image", &NSMenuItem::image, &NSMenuItem::setImage),
        property<NSMenuItem>("hidden", &NSMenuItem::isHidden, &NSMenuItem::setHidden, "isHidden"),
        property<NSMenuItem>("enabled", &NSMenuItem::isEnabled, &NSMenuItem::setEnabled,
                             "isEnabled"),
        property<NSMenuItem>("state", &NSMenuItem::state, &NSMenuItem::setState),
        property<NSMenuItem>("representedObject", &NSMenuItem::representedObject,
                             &NSMenuItem::setRepresentedObject),
        readOnlyProperty<NSMenuItem>("separatorItem", &NSMenuItem::isSeparatorItem),
        readOnlyProperty<NSMenuItem>("menu", &NSMenuItem::menu),
    }));

const ClassRegistrar menuRegistrar(describeClass<NSMenu>(
    "NSMenu", RootClassName,
    {
        property<NSMenu>("title", &NSMenu::title, &NSMenu::setTitle),
        property<NSMenu>(
            "delegate",
            [](const NSMenu& m) { return std::dynamic_pointer_cast<Object>(m.delegate()); },
            [](NSMenu& m, std::shared_ptr<Object> delegate) {
                // An object that is not an NSMenuDelegate casts to nullptr, so setting one through
                // this property leaves the menu without a delegate.
                m.setDelegate(std::dynamic_pointer_cast<NSMenuDelegate>(delegate));
            }),
        readOnlyProperty<NSMenu>("numberOfItems", &NSMenu::numberOfItems),
    },
    {action<NSMenu>("update",
                    [](NSMenu& menu, const std::shared_ptr<Object>&) { menu.update(); })}));
} // namespace

} // namespace platform
