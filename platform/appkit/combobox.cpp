// Combo boxes: entries from the data source or the item list, the selection with its
// delegate calls and notifications, the pick of an entry, the list button, and registration.
#include "platform/appkit/combobox.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace platform {

namespace {
// A combo box takes its entries from its own item list or from a data source, and numberOfItems
// and itemObjectValueAtIndex make that choice, so other code can work with plain indices. The
// selection is such an index, with -1 for none. setSelection is the path that announces a change;
// edits to the items and reloads adjust the index silently. pickItemAtIndex wraps setSelection in
// the pop-up notifications, then writes the entry's text into the field and sends the action.
// Notifications go through post, which calls the delegate before the notification center.
constexpr double ButtonWidth = 18;

// The text of an entry as the list shows it.
std::string entryText(const ObjectValue& value) {
    if (auto object = value.object()) {
        return object->description();
    }
    const PropertyList* plist = value.propertyList();
    if (plist == nullptr) {
        return "";
    }
    if (const std::string* text = plist->string()) {
        return *text;
    }
    if (auto number = plist->integer()) {
        return std::to_string(*number);
    }
    if (auto real = plist->real()) {
        std::ostringstream out;
        // The classic locale keeps the decimal point and adds no digit grouping whatever the
        // global locale is, so 2.5 reads "2.5" everywhere. The stream's default precision gives
        // six significant digits: 3.14159265 shows as 3.14159.
        out.imbue(std::locale::classic());
        out << *real;
        return out.str();
    }
    // Booleans and collections end here and show as an empty entry.
    return "";
}
} // namespace

NSComboBox::NSComboBox() = default;

NSComboBox::NSComboBox(NSRect frame) : NSTextField(frame) {}

void NSComboBox::setUsesDataSource(bool uses) {
    usesDataSource_ = uses;
    // The old index counted entries of the other source and would point at an unrelated one, so it
    // is dropped. No notification goes out.
    selected_ = -1;
}

void NSComboBox::setComboDelegate(const std::shared_ptr<NSComboBoxDelegate>& delegate) {
    comboDelegate_ = delegate;
    // The text field gets the same delegate, so its own calls and the combo box's reach one
    // object. Setting only one of the two would split them.
    setDelegate(delegate);
}

long NSComboBox::numberOfItems() const {
    if (!usesDataSource_) {
        return static_cast<long>(items_.size());
    }
    // The data source is held weakly. Once it is gone the box counts as empty, and the range
    // checks built on this count reject every index.
    auto source = dataSource_.lock();
    if (source == nullptr) {
        return 0;
    }
    // A negative count from the data source becomes 0. The cast is needed because the data source
    // takes a non-const box, although counting is const here.
    return std::max(0L, source->numberOfItemsInComboBox(const_cast<NSComboBox&>(*this)));
}

ObjectValue NSComboBox::itemObjectValueAtIndex(long index) const {
    // The range check comes first, so neither the list nor the data source is asked for an entry
    // outside the current count; such an index gives nil, which itemTitleAtIndex turns into an
    // empty text.
    if (index < 0 || index >= numberOfItems()) {
        return ObjectValue();
    }
    if (!usesDataSource_) {
        return items_[static_cast<std::size_t>(index)];
    }
    auto source = dataSource_.lock();
    return source != nullptr
               ? source->comboBoxObjectValueForItemAtIndex(const_cast<NSComboBox&>(*this), index)
               : ObjectValue();
}

std::string NSComboBox::itemTitleAtIndex(long index) const {
    return entryText(itemObjectValueAtIndex(index));
}

// Appending leaves the existing indices alone, so the selection needs no adjustment. While a data
// source is in use, the added items are kept but not shown.
void NSComboBox::addItemWithObjectValue(const ObjectValue& value) {
    items_.push_back(value);
}

void NSComboBox::addItemsWithObjectValues(const std::vector<ObjectValue>& values) {
    items_.insert(items_.end(), values.begin(), values.end());
}

void NSComboBox::removeItemAtIndex(long index) {
    if (index < 0 || index >= static_cast<long>(items_.size())) {
        return;
    }
    items_.erase(items_.begin() + index);
    // The selection follows its entry: with index 3 selected, removing 1 moves it to 2, removing 3
    // clears it, and removing 5 leaves it alone.
    if (selected_ == index) {
        selected_ = -1;
    } else if (selected_ > index) {
        --selected_;
    }
}

void NSComboBox::removeAllItems() {
    items_.clear();
    selected_ = -1;
}

void NSComboBox::reloadData() {
    // After a reload an index may stand for another entry, so the selection is cleared rather than
    // carried over.
    selected_ = -1;
    setNeedsDisplay(true);
}

void NSComboBox::post(const char* name) {
    Notification note{name, sharedAs<Object>(), {}};
    if (auto delegate = comboDelegate_.lock()) {
        // As a std::string, the name is compared by its characters and not by its address.
        const std::string n = name;
        if (n == NSComboBoxSelectionDidChangeNotification) {
            delegate->comboBoxSelectionDidChange(note);
        } else if (n == NSComboBoxSelectionIsChangingNotification) {
            delegate->comboBoxSelectionIsChanging(note);
        } else if (n == NSComboBoxWillPopUpNotification) {
            delegate->comboBoxWillPopUp(note);
        } else if (n == NSComboBoxWillDismissNotification) {
            delegate->comboBoxWillDismiss(note);
        }
    }
    NotificationCenter::defaultCenter().postNotification(note);
}

bool NSComboBox::setSelection(long index) {
    // An index out of range means no selection: with five items, 7 clears it just as -1 does.
    if (index < 0 || index >= numberOfItems()) {
        index = -1;
    }
    // Selecting the current entry again is no change, so it neither redraws nor notifies.
    if (index == selected_) {
        return false;
    }
    // The index is stored before the notification, so a listener that asks for the selection gets
    // the new one.
    selected_ = index;
    setNeedsDisplay(true);
    post(NSComboBoxSelectionDidChangeNotification);
    return true;
}

void NSComboBox::selectItemAtIndex(long index) {
    (void)setSelection(index);
}

void NSComboBox::deselectItemAtIndex(long index) {
    // Only the selected entry can be deselected; another index leaves the selection and its
    // listeners alone.
    if (index == selected_) {
        (void)setSelection(-1);
    }
}

bool NSComboBox::pickItemAtIndex(long index) {
    // The checks come before the first notification, so a refused pick leaves no trace and
    // listeners never see a pop-up without its dismissal.
    if (!isEnabled() || index < 0 || index >= numberOfItems()) {
        return false;
    }
    post(NSComboBoxWillPopUpNotification);
    post(NSComboBoxSelectionIsChangingNotification);
    // As on the platform, the delegate hears of the new selection before the field shows the
    // entry's text.
    (void)setSelection(index);
    post(NSComboBoxWillDismissNotification);
    // The text is set before the action is sent, so the target reads the new value from the field.
    // Picking the entry already selected still gets this far and sends the action; only the
    // did-change notification is left out.
    setStringValue(itemTitleAtIndex(index));
    (void)sendAction(action(), target());
    return true;
}

NSRect NSComboBox::buttonRect() const {
    const NSRect b = bounds();
    // The button sits against the right edge at full height: in bounds 100 wide starting at 0, it
    // covers 82 to 100.
    return NSMakeRect(NSMaxX(b) - ButtonWidth, b.origin.y, std::min(ButtonWidth, b.size.width),
                      b.size.height);
}

void NSComboBox::drawRect(NSRect dirtyRect) {
    // The field is drawn first because the button is painted over its right end.
    NSTextField::drawRect(dirtyRect);
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    const NSRect button = buttonRect();
    context->saveGraphicsState();
    context->setFillColor(NSColor::controlColor());
    context->fillRect(button);
    context->setStrokeColor(NSColor::gridColor());
    context->strokeRect(NSInsetRect(button, 0.5, 0.5));
    context->setFillColor(isEnabled() ? NSColor::darkGrayColor() : NSColor::lightGrayColor());
    // The mark is a bar 18 - 10 = 8 wide and 4 high, centred in the button: for a button at x 82
    // it runs from 87 to 95.
    context->fillRect(NSMakeRect(button.origin.x + 5, NSMidY(button) - 2, ButtonWidth - 10, 4));
    context->restoreGraphicsState();
}

namespace {
const ClassRegistrar comboBoxRegistrar(describeClass<NSComboBox>(
    "NSComboBox", "NSTextField",
    {
        property<NSComboBox>("usesDataSource", &NSComboBox::usesDataSource,
                             &NSComboBox::setUsesDataSource),
        property<NSComboBox>("hasVerticalScroller", &NSComboBox::hasVerticalScroller,
                             &NSComboBox::setHasVerticalScroller),
        property<NSComboBox>("numberOfVisibleItems", &NSComboBox::numberOfVisibleItems,
                             &NSComboBox::setNumberOfVisibleItems),
        property<NSComboBox>("completes", &NSComboBox::completes, &NSComboBox::setCompletes),
        property<NSComboBox>(
            "dataSource",
            [](const NSComboBox& b) { return std::dynamic_pointer_cast<Object>(b.dataSource()); },
            [](NSComboBox& b, std::shared_ptr<Object> source) {
                // An object that is not a data source casts to null, so null is what gets set
                // instead of an object of the wrong type.
                b.setDataSource(std::dynamic_pointer_cast<NSComboBoxDataSource>(source));
            }),
        property<NSComboBox>(
            "delegate",
            [](const NSComboBox& b) {
                return std::dynamic_pointer_cast<Object>(b.comboDelegate());
            },
            [](NSComboBox& b, std::shared_ptr<Object> delegate) {
                // Going through setComboDelegate keeps the text field's delegate in step when the
                // property is set by name.
                b.setComboDelegate(std::dynamic_pointer_cast<NSComboBoxDelegate>(delegate));
            }),
        readOnlyProperty<NSComboBox>("numberOfItems", &NSComboBox::numberOfItems),
        readOnlyProperty<NSComboBox>("indexOfSelectedItem", &NSComboBox::indexOfSelectedItem),
        readOnlyProperty<NSComboBox>("objectValueOfSelectedItem",
                                     &NSComboBox::objectValueOfSelectedItem),
    },
    {action<NSComboBox>("reloadData", [](NSComboBox& box, const std::shared_ptr<Object>&) {
        box.reloadData();
    })}));
} // namespace

} // namespace platform
