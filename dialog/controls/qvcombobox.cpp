// The combo box with user entries.
#include "dialog/controls/qvcombobox.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/textentryrules.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"

namespace qz {

namespace {

// A text field with a list edits two settings items together: a string item with the visible text
// and a pick-one item with the choice behind it. Typing writes each accepted text to the string
// item silently, and the end of the edit writes both items with notice, marking the choice as
// custom. Picking from the list writes both at once. Database changes come back through the load,
// so the field shows what was stored. One shared weak pointer names the box being typed in, which
// lets a mouse press elsewhere finish the edit.
constexpr const char* kComboBoxClass = "QZ52M7K4_CLS_QVComboBox";

// Set by typing and cleared when the edit is saved. Being weak, it does not keep a closed dialog's
// box alive.
std::weak_ptr<QVComboBox>& comboBeingEdited() {
    static std::weak_ptr<QVComboBox> box;
    return box;
}

// A missing item, a missing value and a value without a string all read as empty text.
std::string storedText(const PSDItemPtr& item) {
    return item && item->value() ? item->value()->stringValue().value_or(std::string())
                                 : std::string();
}

} // namespace

QVComboBox::QVComboBox() : capsDB_(QVDisplayTexts::capsDB()) {
    // Asks the registry to have this class's initialize operation run, since that installs the
    // mouse monitor the editing relies on.
    platform::ClassRegistry::shared().ensureInitialized(platform::classFromString(kComboBoxClass));
}

void QVComboBox::initialize() {
    // The monitor sees a mouse press before the window does and returns the event on every path,
    // so the click still reaches its view.
    static_cast<void>(platform::NSEvent::addLocalMonitorForEventsMatchingMask(
        platform::NSEventMaskLeftMouseDown | platform::NSEventMaskRightMouseDown,
        [](const std::shared_ptr<platform::NSEvent>& event) {
            const auto box = comboBoxBeingEdited();
            if (!box || !event) {
                return event;
            }
            const auto window = event->window();
            const auto content = window ? window->contentView() : nullptr;
            // While a field is edited, the clicked text view lies in a clip view inside the
            // control, so the box is looked for two levels above the hit view.
            const auto hit = content ? content->hitTest(event->locationInWindow()) : nullptr;
            const auto clip = hit ? hit->superview() : nullptr;
            const auto* hitBox =
                dynamic_cast<const QVComboBox*>(clip ? clip->superview().get() : nullptr);
            // Boxes are compared by item name, not identity, so a press in the text of another box
            // for the same item does not end the edit either.
            if (hitBox != nullptr && hitBox->itemName() == box->itemName()) {
                return event;
            }
            // Saving before the event is passed on means that the clicked control already finds
            // the typed text in the database.
            box->QV_saveCapsDBByManualEditing();
            comboBeingEdited().reset();
            return event;
        }));
}

std::shared_ptr<QVComboBox> QVComboBox::comboBoxBeingEdited() {
    return comboBeingEdited().lock();
}

void QVComboBox::initWithCoder(platform::NSCoder& coder) {
    platform::NSComboBox::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

void QVComboBox::QV_assertUserDefinedRuntimeAttributes() {
    if (capsDB_) {
        static_cast<void>(capsDB_->item(itemName_));
        static_cast<void>(capsDB_->item(pickoneItemName_));
    }
}

void QVComboBox::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    // The string item is filled before the observer is registered and before the load, so the
    // first load already shows the text of the current choice.
    QV_initStringItem();
    setUsesDataSource(true);
    setDataSource(sharedAs<QVComboBox>());
    setComboDelegate(sharedAs<QVComboBox>());
    QV_observeDatabase(capsDB_, *this, &QVComboBox::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

void QVComboBox::QV_initStringItem() {
    if (!capsDB_) {
        return;
    }
    // Once per item, however often a nib with this box is loaded.
    QVComboBoxItems::addPickOneConstraints(*capsDB_, itemName_, pickoneItemName_);
    const auto pickOne = std::dynamic_pointer_cast<PickOneItem>(capsDB_->item(pickoneItemName_));
    const std::string choice = storedText(pickOne);
    // With a custom choice the string item holds the user's own text, which must not be replaced
    // by a label.
    if (!pickOne || choice == ComboCustomValue) {
        return;
    }
    // A value that no choice holds leaves the string item as it is.
    if (const ElementPtr element = pickOne->elementByStringValue(choice)) {
        const CBObjectValue current(element, pickoneItemName_);
        static_cast<void>(
            capsDB_->setValue(Value::valueWithString(current.localizedValue()), itemName_));
    }
}

void QVComboBox::QV_loadCapsDB() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return;
    }
    const bool enabled = !item->isConstrained();
    if (isEnabled() != enabled) {
        setEnabled(enabled);
    }
    setHidden(item->hidden());
    // Also remembers the loaded text as the last accepted one, to which a refused keystroke
    // returns.
    editingStringValue_ = storedText(item);
    setStringValue(editingStringValue_);
}

bool QVComboBox::QV_isValidForUDRARegex(const std::string& text) const {
    return QVTextEntryRules::isValidForRegex(regex_, text);
}

void QVComboBox::textDidChange(const platform::Notification& notification) {
    platform::NSComboBox::textDidChange(notification);
    if (!capsDB_) {
        return;
    }
    // The baseline of this typing is what the item held before its first keystroke.
    if (!prevStringValue_) {
        // Must be read before the write below, which already replaces the item's value with the
        // typed text.
        prevStringValue_ = storedText(capsDB_->item(itemName_));
    }
    everTyped_ = true;
    comboBeingEdited() = sharedAs<QVComboBox>();
    const std::string text = stringValue();
    // The pattern is tested first, so a text that fails it does not reach the database. The final
    // false keeps the write silent while the user is still typing.
    const bool accepted = QV_isValidForUDRARegex(text) &&
                          capsDB_->setValue(Value::valueWithString(text), itemName_, false);
    if (!accepted) {
        // Suppose the pattern allows digits only and "12" was accepted: typing "x" makes "12x",
        // which is refused, and the field returns to "12".
        setStringValue(editingStringValue_);
    }
    editingStringValue_ = stringValue();
}

void QVComboBox::textDidEndEditing(const platform::Notification& notification) {
    platform::NSComboBox::textDidEndEditing(notification);
    QV_saveCapsDBByManualEditing();
}

void QVComboBox::QV_saveCapsDBByManualEditing() {
    comboBeingEdited().reset();
    // Editing can also end without a keystroke; then there is nothing to save and the chosen list
    // entry stays.
    if (!everTyped_ || !capsDB_) {
        return;
    }
    if (prevStringValue_) {
        // Put back silently what the item held before the typing, so the write below is
        // announced whenever the text differs from it.
        static_cast<void>(
            capsDB_->setValue(Value::valueWithString(*prevStringValue_), itemName_, false));
        prevStringValue_.reset();
    }
    // The silent write above leaves the field alone, so it still holds the typed text. If the item
    // held "A4" and "B5" was typed, the item goes back to "A4" unannounced and then changes to
    // "B5" with notice.
    const std::string text = stringValue();
    QV_registerCustomElement(text);
    // Both items go into one call, so the text and its custom mark are handed over together.
    PSDValueDict values;
    values.setObject(Value::valueWithString(text), itemName_);
    values.setObject(Value::valueWithString(ComboCustomValue), pickoneItemName_);
    static_cast<void>(capsDB_->setValues(values)); // a refused text is put back by the reload
}

void QVComboBox::QV_registerCustomElement(const std::string& text) {
    if (capsDB_) {
        QVComboBoxItems::registerCustomElement(*capsDB_, pickoneItemName_, text,
                                               maxCustomElements_);
    }
}

const std::vector<std::shared_ptr<CBObjectValue>>& QVComboBox::listEntries() {
    // The list is rebuilt on each call, and the result refers to the member, so an entry reference
    // from an earlier call must not be used afterwards.
    entries_.clear();
    if (capsDB_) {
        for (const ElementPtr& element :
             QVComboBoxItems::listElements(*capsDB_, pickoneItemName_)) {
            entries_.push_back(std::make_shared<CBObjectValue>(element, itemName_));
        }
    }
    return entries_;
}

long QVComboBox::numberOfItemsInComboBox(platform::NSComboBox&) {
    // Asking for the count rebuilds the list, while fetching a row reuses it, so rows match the
    // count last given.
    return static_cast<long>(listEntries().size());
}

platform::ObjectValue QVComboBox::comboBoxObjectValueForItemAtIndex(platform::NSComboBox&,
                                                                    long index) {
    if (entries_.empty()) {
        static_cast<void>(listEntries());
    }
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. A row outside the list yields an empty object value.
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return {};
    }
    return platform::ObjectValue(entries_[static_cast<std::size_t>(index)]);
}

void QVComboBox::comboBoxSelectionDidChange(const platform::Notification&) {
    const long index = indexOfSelectedItem();
    const auto& entries = listEntries();
    // An index of -1 means no selection, and then neither item is touched.
    if (!capsDB_ || index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        return;
    }
    const auto& entry = entries[static_cast<std::size_t>(index)];
    const std::string stored = entry->stringValue();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // marked entry is the user's own, and its pick-one value becomes the custom one instead of the
    // stored string.
    const bool userEntry = stored.rfind(ComboUserEntryMark, 0) == 0;
    PSDValueDict values;
    // The string item gets the text as shown to the user, the pick-one item the stored form.
    values.setObject(Value::valueWithString(entry->localizedValue()), itemName_);
    values.setObject(Value::valueWithString(userEntry ? std::string(ComboCustomValue) : stored),
                     pickoneItemName_);
    static_cast<void>(capsDB_->setValues(values)); // refusals show in the reload
}

void QVComboBox::onPSDItemValueChanged(const PSDItemList&) {
    // The list of changed items is ignored: any reported change reloads the box, which also
    // replaces the text in the field.
    QV_loadCapsDB();
}

namespace {

// Adds the second item name, the pattern and the entry limit to the common binding properties, so
// a nib can set them. The last argument registers the operation that installs the mouse monitor.
const platform::ClassRegistrar kQVComboBox(platform::describeClass<QVComboBox>(
    kComboBoxClass, "NSComboBox",
    boundViewProperties<QVComboBox>() +
        std::vector<platform::PropertyDescriptor>{
            platform::property<QVComboBox>("pickoneItemName", &QVComboBox::pickoneItemName,
                                           &QVComboBox::setPickoneItemName),
            platform::property<QVComboBox>("regex", &QVComboBox::regex, &QVComboBox::setRegex),
            platform::property<QVComboBox>(
                "maxCustomElements",
                [](const QVComboBox& box) { return static_cast<int>(box.maxCustomElements()); },
                [](QVComboBox& box, int count) { box.setMaxCustomElements(count); })},
    {}, &QVComboBox::initialize));

} // namespace

} // namespace qz
