// Bound text fields: keystroke checks, the commit on the end of editing, on a mouse press
// elsewhere (the class's mouse-down monitor), on closing and before printing, the stepper, the
// name check field, the masked field and the user-name check.
#include "dialog/controls/qvtextfield.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "model/items/pickoneitem.h"
#include "model/items/rangeitem.h"
#include "model/items/stringitem.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace qz {

namespace {

// The constructors look their class up by these names and the registrars at the end register under
// them, so a lookup finds its class only while both use the same constant. InputCheckTextField
// also names the first as its parent.
constexpr const char* kTextFieldClass = "QZ52M7K4_CLS_QVTextField";
constexpr const char* kSecureTextFieldClass = "QZ52M7K4_CLS_QVSecureTextField";

// The fields with typed text not yet committed, one per class family.
std::weak_ptr<QVTextField>& textFieldBeingEdited() {
    // The slot is a weak pointer, so it does not keep a field alive: once the window has released
    // the field, locking gives nullptr and the mouse monitor has nothing to commit.
    static std::weak_ptr<QVTextField> field;
    return field;
}
std::weak_ptr<QVSecureTextField>& secureFieldBeingEdited() {
    static std::weak_ptr<QVSecureTextField> field;
    return field;
}

// A missing item, an item without a value and a value without a string all give the empty string,
// so a caller cannot tell them from a stored empty text.
std::string storedText(const PSDItemPtr& item) {
    return item && item->value() ? item->value()->stringValue().value_or(std::string())
                                 : std::string();
}

// The view under a mouse event in its window; nullptr outside every view.
std::shared_ptr<platform::NSView> viewUnderEvent(const platform::NSEvent& event) {
    const auto window = event.window();
    const auto content = window ? window->contentView() : nullptr;
    return content ? content->hitTest(event.locationInWindow()) : nullptr;
}

// The field whose field editor a hit view is (editor, inside a clip view, inside the field).
template <typename Field> Field* fieldOfHitView(const std::shared_ptr<platform::NSView>& hit) {
    // During editing the hit test finds the field editor, two levels below its field, hence the
    // two steps up. A press on a field that is not being edited does not match this shape and
    // counts as a press elsewhere.
    const auto clip = hit ? hit->superview() : nullptr;
    const auto field = clip ? clip->superview() : nullptr;
    return dynamic_cast<Field*>(field.get());
}

// Both constructors call this, so the initialize function named in the class's registrar, which
// installs the mouse monitor, is asked for before any field of the class can be typed in.
void ensureClassInitialized(const char* className) {
    platform::ClassRegistry::shared().ensureInitialized(platform::classFromString(className));
}

constexpr platform::NSEventMask kMouseDownMask =
    platform::NSEventMaskLeftMouseDown | platform::NSEventMaskRightMouseDown;

} // namespace

// ---------------------------------------------------------------------------------------------
// QVTextField

QVTextField::QVTextField() : capsDB_(QVDisplayTexts::capsDB()) {
    // The name is fixed here, so a derived InputCheckTextField asks for this same class and shares
    // its monitor and its slot for the field being edited.
    ensureClassInitialized(kTextFieldClass);
}

// Installs a monitor that commits pending text when the mouse goes down outside the edited field.
// Every path returns the event it was given, because a local monitor that returns null would
// swallow the click.
void QVTextField::initialize() {
    static_cast<void>(platform::NSEvent::addLocalMonitorForEventsMatchingMask(
        kMouseDownMask, [](const std::shared_ptr<platform::NSEvent>& event) {
            const auto field = fieldBeingEdited();
            if (!field || !event) {
                return event;
            }
            const auto* hitField = fieldOfHitView<QVTextField>(viewUnderEvent(*event));
            // Fields are compared by item name, not by address: a press inside the edited field
            // only moves the caret, and another field bound to the same item does not count as
            // leaving either.
            if (hitField != nullptr && hitField->itemName() == field->itemName()) {
                return event;
            }
            static_cast<void>(field->QV_saveCapsDB()); // a refusal stays visible in the field
            textFieldBeingEdited().reset();
            return event;
        }));
}

std::shared_ptr<QVTextField> QVTextField::fieldBeingEdited() {
    return textFieldBeingEdited().lock();
}

void QVTextField::setFieldBeingEdited(const std::shared_ptr<QVTextField>& field) {
    textFieldBeingEdited() = field;
}

void QVTextField::endBeingEdited() {
    textFieldBeingEdited().reset();
}

void QVTextField::initWithCoder(platform::NSCoder& coder) {
    platform::NSTextField::initWithCoder(coder);
    // Replaces the pointer taken in the constructor with the database that is current once
    // decoding is done.
    capsDB_ = QVDisplayTexts::capsDB();
}

// The order matters: QV_initView creates the range formatter, and QV_loadCapsDB needs it to show a
// range item as a formatted number instead of its stored text. The item name must already be set
// by the time this runs.
void QVTextField::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVTextField::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

bool QVTextField::QV_itemIsStringItem() const {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    return dynamic_cast<const StringItem*>(item.get()) != nullptr;
}

bool QVTextField::QV_isValidForUDRARegex(const std::string& text) const {
    return QVTextEntryRules::isValidForRegex(regex_, text);
}

// Also false when the item is not a range or QV_initView has not yet created the formatter, so
// false does not by itself mean a badly typed number.
bool QVTextField::QV_isValidRangeStr(const std::string& text) const {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    const auto* range = dynamic_cast<const RangeItem*>(item.get());
    return range != nullptr && rangeFormatter_ &&
           QVTextEntryRules::isValidRangeStr(text, *range, *rangeFormatter_);
}

bool QVTextField::QV_isEndEditing(const std::string& text) const {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    const auto* range = dynamic_cast<const RangeItem*>(item.get());
    return range != nullptr && rangeFormatter_ &&
           QVTextEntryRules::isEndEditing(text, *range, *rangeFormatter_);
}

std::string QVTextField::QV_validRangeStringForItem(const RangeItem& item,
                                                    const std::string& text) const {
    return QVTextEntryRules::clampedString(text, item);
}

std::string QVTextField::QV_stringValueForDoubleValue(double stored) const {
    // Without a formatter the fallback prints six decimals: 5 becomes "5.000000".
    return rangeFormatter_ ? rangeFormatter_->stringFromNumber(stored) : std::to_string(stored);
}

// Without an item the field keeps its designed text and gets no formatter. For a range item the
// raw text set here is replaced when QV_loadCapsDB runs.
void QVTextField::QV_initView() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return;
    }
    setStringValue(storedText(item));
    if (const auto* range = dynamic_cast<const RangeItem*>(item.get())) {
        QV_initViewForRangeItem(*range);
    }
}

void QVTextField::QV_initViewForRangeItem(const RangeItem& item) {
    rangeFormatter_ = std::make_shared<QVRangeFormatter>(item);
    if (const auto step = stepper()) {
        // The stepper only signals a direction, since QV_onStepperAction works out the new value
        // itself. The limits are opened fully so that the control never stops at an end of its
        // own.
        step->setMaxValue(DBL_MAX);
        step->setMinValue(-DBL_MAX);
        // The increment is the step in displayed units: a step of 5 with exponent 1 gives 5 / 10 =
        // 0.5.
        step->setIncrement(static_cast<double>(item.step()) /
                           std::pow(10.0, static_cast<double>(item.exponent())));
        // weak_from_this gives an empty pointer rather than throwing when no shared pointer owns
        // the field; the stepper would then have no target, so this must run after the field is
        // owned.
        step->setTarget(weak_from_this().lock());
        // This string must match the action registered for the class at the end of the file.
        step->setAction("QV_onStepperAction:");
    }
}

void QVTextField::QV_loadCapsDB() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return;
    }
    setEnabled(!item->isConstrained());
    setHidden(item->hidden());
    if (const auto step = stepper()) {
        step->setEnabled(!item->isConstrained());
        step->setHidden(item->hidden());
    }
    const auto* range = dynamic_cast<const RangeItem*>(item.get());
    // The formatter takes the stored integer, and an item without a value is shown as 0. Any other
    // item shows its stored text unchanged.
    if (range != nullptr && rangeFormatter_) {
        editingStringValue_ = rangeFormatter_->stringFromNumber(
            static_cast<double>(item->value() ? item->value()->longLongValue() : 0));
    } else {
        editingStringValue_ = storedText(item);
    }
    // The loaded text is also kept in editingStringValue_, so a refused first keystroke has
    // something to fall back to.
    setStringValue(editingStringValue_);
}

// Marks the field as being edited, so that a mouse press elsewhere commits it, then checks the
// keystroke. The database is not written here; the text waits for QV_saveCapsDB.
void QVTextField::textDidChange(const platform::Notification& notification) {
    platform::NSTextField::textDidChange(notification);
    setFieldBeingEdited(sharedAs<QVTextField>());
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (const auto* range = dynamic_cast<const RangeItem*>(item.get());
        range != nullptr && rangeFormatter_) {
        checkNumberKeystroke(*range);
    } else {
        checkStringKeystroke();
    }
    // Read back after the check, so it holds the accepted text, whether as typed, cut, clamped or
    // restored. The next refusal returns to it.
    editingStringValue_ = stringValue();
}

// Text that is too long is cut first and only then judged, so a long paste can still be accepted
// in part. The limit counts bytes, so a multi-byte character uses up more than one, and a negative
// maximum counts as 0.
void QVTextField::checkStringKeystroke() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    const auto* string = dynamic_cast<const StringItem*>(item.get());
    std::string text = stringValue();
    if (string != nullptr &&
        text.size() > static_cast<std::uint64_t>(std::max<std::int64_t>(0, string->max()))) {
        text = QVTextEntryRules::cutToByteLimit(text, string->max());
        setStringValue(text);
    }
    // An item that is not a string item is held to the regex alone. The length is tested again in
    // case the cut text is still over the limit.
    const bool refused =
        !QV_isValidForUDRARegex(text) ||
        (string != nullptr &&
         (!string->isAcceptableCharTypesInString(text) ||
          text.size() > static_cast<std::uint64_t>(std::max<std::int64_t>(0, string->max()))));
    if (refused) {
        // The whole previous text comes back, so a paste containing one refused character is
        // dropped entirely.
        setStringValue(editingStringValue_);
    }
}

// Invalid text is undone, valid text not yet judged finished stays as typed, and finished text is
// clamped at once. The caller must have checked that the formatter exists, as it is dereferenced
// here.
void QVTextField::checkNumberKeystroke(const RangeItem& item) {
    const std::string text = stringValue();
    if (!QVTextEntryRules::isValidRangeStr(text, item, *rangeFormatter_)) {
        setStringValue(editingStringValue_);
    } else if (QVTextEntryRules::isEndEditing(text, item, *rangeFormatter_)) {
        setStringValue(QVTextEntryRules::clampedString(text, item));
    }
}

void QVTextField::textDidEndEditing(const platform::Notification& notification) {
    platform::NSTextField::textDidEndEditing(notification);
    static_cast<void>(QV_saveCapsDB()); // a refusal stays visible in the field
}

bool QVTextField::shouldCloseSuperView() {
    // A field whose item this printer's settings lack has nothing to commit and no reason to
    // keep the window open.
    if (!capsDB_ || !capsDB_->hasItem(itemName_)) {
        endBeingEdited();
        return true;
    }
    // The database's answer decides: a refused text keeps the window open or holds back the print.
    return QV_saveCapsDB();
}

bool QVTextField::shouldPrint() {
    return shouldCloseSuperView();
}

// The editing mark is cleared before anything can return, so the mouse monitor does not commit
// this field again. A missing item gives false, which is why shouldCloseSuperView tests for it
// beforehand.
bool QVTextField::QV_saveCapsDB() {
    endBeingEdited();
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return false;
    }
    const std::string text = stringValue();
    const auto* range = dynamic_cast<const RangeItem*>(item.get());
    if (range == nullptr) {
        return capsDB_->setValue(Value::valueWithString(text), itemName_);
    }
    const ValuePtr clamped = QVTextEntryRules::clampedValue(text, *range);
    const bool taken = capsDB_->setValue(clamped, itemName_);
    // The field is rewritten from the clamped value whether or not the database took it, so the
    // text shown may differ from the text typed even when the result is false.
    setStringValue(range->localizeValue(clamped, QVDisplayTexts::bundle().get()));
    return taken;
}

void QVTextField::onPSDItemValueChanged(const PSDItemList& items) {
    for (const PSDItemPtr& item : items) {
        // One match is enough, because QV_loadCapsDB reads the whole state of the item again;
        // changes to other items leave the field and any typed text alone.
        if (item && item->name() == itemName_) {
            QV_loadCapsDB();
            return;
        }
    }
}

void QVTextField::QV_onStepperAction(const std::shared_ptr<platform::Object>&) {
    static_cast<void>(QV_saveCapsDB()); // the step starts from what the database holds
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    const auto* range = dynamic_cast<const RangeItem*>(item.get());
    const auto step = stepper();
    if (range == nullptr || !step) {
        return;
    }
    const double direction = step->doubleValue();
    // Back to zero so that the sign always tells the button pressed. With an increment of 0.5 and
    // no reset, two presses up reach 1.0 and a press down gives 0.5, still positive, so it would
    // step up.
    step->setDoubleValue(0);
    const std::int64_t stored = item->value() ? item->value()->longLongValue() : 0;
    // Works in stored units, so it uses the item's plain step, not the stepper's scaled increment.
    // The sum is made in 64 bits and then limited: 2147483647 plus 1 stays 2147483647 instead of
    // wrapping round.
    const std::int64_t next = direction > 0 ? stored + range->step() : stored - range->step();
    const auto number = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        next, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    const std::string shown =
        rangeFormatter_ ? rangeFormatter_->stringFromNumber(number) : std::to_string(number);
    // The field's text is not set here; the new number reaches it through onPSDItemValueChanged
    // when the database announces the change.
    static_cast<void>(capsDB_->setValue(Value::valueWithInteger(number, shown), itemName_));
}

// ---------------------------------------------------------------------------------------------
// InputCheckTextField

bool InputCheckTextField::shouldCloseSuperView() {
    // A disabled field is neither checked nor written, so it cannot hold the window open.
    if (!isEnabled()) {
        return true;
    }
    const std::string text = stringValue();
    if (!isRegistableString(text)) {
        showErrorMessage(QVDisplayTexts::localizedString(wrnMessage_));
        return false;
    }
    // Clears the mark only when it is this field's own; text pending in another field stays marked
    // for its own commit.
    if (fieldBeingEdited().get() == this) {
        endBeingEdited();
    }
    // The database's own answer: a name it refuses keeps the window open (a field whose item
    // the printer lacks has nowhere to keep the name and lets the window close).
    if (!capsDB_ || !capsDB_->hasItem(itemName_)) {
        return true;
    }
    return capsDB_->setValue(Value::valueWithString(text, text), itemName_);
}

// Empty text is refused. Other text is refused only if it matches an entry of the pick-one item
// named by popUpName_; with no such name or item, any text that is not empty passes.
bool InputCheckTextField::isRegistableString(const std::string& text) const {
    if (text.empty()) {
        return false;
    }
    if (popUpName_.empty()) {
        return true;
    }
    const PSDItemPtr item = capsDB_ ? capsDB_->item(popUpName_) : nullptr;
    const auto* pickOne = dynamic_cast<const PickOneItem*>(item.get());
    if (pickOne == nullptr) {
        return true;
    }
    const auto bundle = QVDisplayTexts::bundle();
    for (const ElementPtr& element : pickOne->elementList()) {
        const ValuePtr value = element->value();
        // Both the stored and the displayed name count as taken: an entry stored as "Photo" and
        // shown as "Foto" blocks both. The comparison is exact, so "photo" would pass.
        if ((value && value->stringValue() == text) ||
            pickOne->localizeValue(value, bundle.get()) == text) {
            return false;
        }
    }
    return true;
}

void InputCheckTextField::showErrorMessage(const std::string& text) {
    // Without a message no alert appears, but the caller still refuses to close.
    if (!text.empty()) {
        QV_showWarningAlert(text);
    }
}

// ---------------------------------------------------------------------------------------------
// QVSecureTextField

QVSecureTextField::QVSecureTextField() : capsDB_(QVDisplayTexts::capsDB()) {
    ensureClassInitialized(kSecureTextFieldClass);
}

// Works like the plain field's monitor but with its own slot and its own type in the hit test, so
// a press in a plain text field counts as leaving the masked one.
void QVSecureTextField::initialize() {
    static_cast<void>(platform::NSEvent::addLocalMonitorForEventsMatchingMask(
        kMouseDownMask, [](const std::shared_ptr<platform::NSEvent>& event) {
            const auto field = fieldBeingEdited();
            if (!field || !event) {
                return event;
            }
            const auto* hitField = fieldOfHitView<QVSecureTextField>(viewUnderEvent(*event));
            if (hitField != nullptr && hitField->itemName() == field->itemName()) {
                return event;
            }
            field->QV_saveCapsDB();
            secureFieldBeingEdited().reset();
            return event;
        }));
}

std::shared_ptr<QVSecureTextField> QVSecureTextField::fieldBeingEdited() {
    return secureFieldBeingEdited().lock();
}

void QVSecureTextField::initWithCoder(platform::NSCoder& coder) {
    platform::NSSecureTextField::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

void QVSecureTextField::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVSecureTextField::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

void QVSecureTextField::QV_initView() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return;
    }
    // The baseline QV_saveCapsDB returns to before it commits.
    prevStringValue_ = storedText(item);
    setStringValue(prevStringValue_);
}

void QVSecureTextField::QV_loadCapsDB() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return;
    }
    setEnabled(!item->isConstrained());
    setHidden(item->hidden());
    editingStringValue_ = storedText(item);
    setStringValue(editingStringValue_);
    // While the user types, the item holds the typed text silently; the baseline stays the
    // value last committed or set from elsewhere.
    if (fieldBeingEdited().get() != this) {
        prevStringValue_ = editingStringValue_;
    }
}

void QVSecureTextField::textDidChange(const platform::Notification& notification) {
    platform::NSSecureTextField::textDidChange(notification);
    // Marked before the write below, so that a reload during typing does not move the baseline to
    // the half-typed text.
    secureFieldBeingEdited() = sharedAs<QVSecureTextField>();
    // Unlike the plain field, each keystroke goes to the item at once, with false as the last
    // argument to keep it unannounced. A refusal, or having no database, brings back the last
    // accepted text.
    if (!capsDB_ || !capsDB_->setValue(Value::valueWithString(stringValue()), itemName_, false)) {
        setStringValue(editingStringValue_);
    }
    editingStringValue_ = stringValue();
}

void QVSecureTextField::textDidEndEditing(const platform::Notification& notification) {
    platform::NSSecureTextField::textDidEndEditing(notification);
    QV_saveCapsDB();
}

void QVSecureTextField::QV_saveCapsDB() {
    // Cleared before the writes, so a reload caused by the announced write may take the committed
    // text as the new baseline.
    secureFieldBeingEdited().reset();
    if (!capsDB_) {
        return;
    }
    // The item already holds the typed text, so writing it again would be no change to announce.
    // With baseline "abc" and typed "abcd", the item goes silently back to "abc", and the next
    // write is then a real change to "abcd".
    static_cast<void>(
        capsDB_->setValue(Value::valueWithString(prevStringValue_), itemName_, false));
    // If this write is refused, the item keeps what the silent write left in it.
    static_cast<void>(capsDB_->setValue(Value::valueWithString(stringValue()), itemName_));
    // The next commit is announced whenever it differs from what is stored now.
    prevStringValue_ = storedText(capsDB_->item(itemName_));
}

// Reloads on a change to any item, without looking at the list. During typing the item already
// holds the typed text, so the reload puts the same text back.
void QVSecureTextField::onPSDItemValueChanged(const PSDItemList&) {
    QV_loadCapsDB();
}

// ---------------------------------------------------------------------------------------------
// AuthenticationInputCheck

void AuthenticationInputCheck::awakeFromNib() {
    // The view shows nothing and does not observe the database; it takes part only when the window
    // asks whether it may close.
    setHidden(true);
}

bool AuthenticationInputCheck::shouldCloseSuperView() {
    const auto field = userName();
    // With no linked field, or a disabled one, there is no name to demand and the window may
    // close.
    if (!field || !field->isEnabled()) {
        return true;
    }
    const std::string message = inputCheck();
    if (message.empty()) {
        return true;
    }
    showErrorMessage(message);
    return false;
}

// An empty result means the check passed. The added line break keeps a failure's message from
// being empty even if the localized text is, so shouldCloseSuperView still sees the failure.
std::string AuthenticationInputCheck::inputCheck() const {
    const auto field = userName();
    if (field && field->stringValue().empty()) {
        return QVDisplayTexts::localizedString(wrnNameErrMsg_) + "\n";
    }
    return std::string();
}

void AuthenticationInputCheck::showErrorMessage(const std::string& text) {
    QV_showWarningAlert(text);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Objects at namespace scope are constructed in the order they are defined in a file, so this
// class is registered before InputCheckTextField, which names it as its parent.
const platform::ClassRegistrar kQVTextField(platform::describeClass<QVTextField>(
    kTextFieldClass, "NSTextField",
    boundViewProperties<QVTextField>() +
        std::vector<platform::PropertyDescriptor>{
            platform::property<QVTextField>("regex", &QVTextField::regex, &QVTextField::setRegex),
            platform::property<QVTextField>("stepper", &QVTextField::stepper,
                                            &QVTextField::setStepper)},
    {platform::action<QVTextField>("QV_onStepperAction:", &QVTextField::QV_onStepperAction)},
    &QVTextField::initialize));

// Lists only the properties it adds and no initialize function; the inherited constructor asks for
// the parent's.
const platform::ClassRegistrar kInputCheckTextField(platform::describeClass<InputCheckTextField>(
    "QZ52M7K4_CLS_InputCheckTextField", kTextFieldClass,
    {platform::property<InputCheckTextField>("wrnMessage", &InputCheckTextField::wrnMessage,
                                             &InputCheckTextField::setWrnMessage),
     platform::property<InputCheckTextField>("popUpName", &InputCheckTextField::popUpName,
                                             &InputCheckTextField::setPopUpName)}));

const platform::ClassRegistrar kQVSecureTextField(platform::describeClass<QVSecureTextField>(
    kSecureTextFieldClass, "NSSecureTextField",
    boundViewProperties<QVSecureTextField>() +
        std::vector<platform::PropertyDescriptor>{platform::property<QVSecureTextField>(
            "regex", &QVSecureTextField::regex, &QVSecureTextField::setRegex)},
    {}, &QVSecureTextField::initialize));

// The userName property links the field that inputCheck reads; while it is not connected, the
// check lets every close through.
const platform::ClassRegistrar
    kAuthenticationInputCheck(platform::describeClass<AuthenticationInputCheck>(
        "QZ52M7K4_CLS_AuthenticationInputCheck", "NSTextField",
        boundViewProperties<AuthenticationInputCheck>() +
            std::vector<platform::PropertyDescriptor>{
                platform::property<AuthenticationInputCheck>(
                    "userName", &AuthenticationInputCheck::userName,
                    &AuthenticationInputCheck::setUserName),
                platform::property<AuthenticationInputCheck>(
                    "wrnNameErrMsg", &AuthenticationInputCheck::wrnNameErrMsg,
                    &AuthenticationInputCheck::setWrnNameErrMsg)}));

} // namespace

} // namespace qz
