// The restricted number field's editing rules on top of the toolkit's text field.
#include "maintenance/restrictedtextfield.h"

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/keyvalue.h"

namespace qz {

namespace {

// The field being edited; only touched on the main thread.
std::weak_ptr<RestrictedTextField>& editedField() {
    // The weak pointer does not keep the field alive. Once the field is gone, lock() answers
    // nullptr and the mouse monitor has nothing to validate.
    static std::weak_ptr<RestrictedTextField> field;
    return field;
}

// Whether the click at the event lands inside the field's editor (the hit view sits in the
// editor's clip view inside the field).
bool landsInEditorOf(const platform::NSEvent& event, const RestrictedTextField& field) {
    const std::shared_ptr<platform::NSWindow> window = event.window();
    const std::shared_ptr<platform::NSView> content = window ? window->contentView() : nullptr;
    if (!content) {
        return false;
    }
    // Each step up may end in nullptr, and a null owner never equals the field, so a click that
    // hits no view counts as outside. Only a hit view whose grandparent is the field counts as
    // inside.
    const std::shared_ptr<platform::NSView> hit = content->hitTest(event.locationInWindow());
    const std::shared_ptr<platform::NSView> clip = hit ? hit->superview() : nullptr;
    const std::shared_ptr<platform::NSView> owner = clip ? clip->superview() : nullptr;
    return owner.get() == &field;
}

// The setters only store a rule. The text already in the field is not checked against it until the
// next validation.
const platform::ClassRegistrar registrar(platform::describeClass<RestrictedTextField>(
    "RestrictedTextField", "NSTextField",
    {
        platform::property<RestrictedTextField>(
            "regex", [](const RestrictedTextField& f) { return f.rules().regex; },
            &RestrictedTextField::setRegex),
        platform::property<RestrictedTextField>(
            "maxBytes",
            [](const RestrictedTextField& f) { return std::int64_t(f.rules().maxBytes); },
            [](RestrictedTextField& f, std::int64_t v) { f.setMaxBytes(static_cast<long>(v)); }),
        platform::property<RestrictedTextField>(
            "min", [](const RestrictedTextField& f) { return std::int64_t(f.rules().min); },
            [](RestrictedTextField& f, std::int64_t v) { f.setMin(static_cast<long>(v)); }),
        platform::property<RestrictedTextField>(
            "max", [](const RestrictedTextField& f) { return std::int64_t(f.rules().max); },
            [](RestrictedTextField& f, std::int64_t v) { f.setMax(static_cast<long>(v)); }),
        platform::property<RestrictedTextField>(
            "magnification",
            [](const RestrictedTextField& f) { return std::int64_t(f.rules().magnification); },
            [](RestrictedTextField& f, std::int64_t v) {
                f.setMagnification(static_cast<long>(v));
            }),
        platform::property<RestrictedTextField>("stepper", &RestrictedTextField::stepper,
                                                &RestrictedTextField::setStepper),
    },
    {
        platform::action<RestrictedTextField>("QV_onStepperAction:",
                                              &RestrictedTextField::QV_onStepperAction),
    },
    [] { RestrictedTextField::initialize(); }));

} // namespace

RestrictedTextField::RestrictedTextField() : RestrictedTextField(platform::NSRect{}) {}

RestrictedTextField::RestrictedTextField(platform::NSRect frame) : NSTextField(frame) {
    // The look-up uses the name given to the registrar above, so the two strings must stay the
    // same.
    platform::ClassRegistry::shared().ensureInitialized(
        platform::ClassRegistry::shared().lookup("RestrictedTextField"));
}

// The handler captures no field but finds the current one through editedField(), so one monitor
// serves all fields of the class.
void RestrictedTextField::initialize() {
    (void)platform::NSEvent::addLocalMonitorForEventsMatchingMask(
        platform::NSEventMaskLeftMouseDown | platform::NSEventMaskRightMouseDown,
        [](const std::shared_ptr<platform::NSEvent>& event) {
            const std::shared_ptr<RestrictedTextField> field = editedField().lock();
            if (field && event && !landsInEditorOf(*event, *field)) {
                field->QV_validateOnEndEditing();
                // Forgetting the field keeps later clicks from validating it again; the next
                // textDidChange marks it anew.
                editedField().reset();
            }
            // Handing the event back lets the click go on to its target; a null result would
            // swallow it.
            return event;
        });
}

std::shared_ptr<RestrictedTextField> RestrictedTextField::fieldBeingEdited() {
    return editedField().lock();
}

void RestrictedTextField::awakeFromNib() {
    if (const std::shared_ptr<platform::NSStepper> step = stepper()) {
        // The stepper serves only as a direction signal. With an increment of 1 it ranges from -1
        // to 1 and rests at 0, so a click leaves 1 or -1, and QV_onStepperAction reads the sign
        // and puts it back to 0.
        step->setMaxValue(step->increment());
        step->setMinValue(-step->increment());
        step->setDoubleValue(0);
        step->setTarget(sharedAs<platform::Object>());
        step->setAction("QV_onStepperAction:");
    }
}

// A text the rules refuse is replaced by the last accepted one. With min 0, max 100 and
// magnification 0, an accepted "150" ends up as "100".
void RestrictedTextField::setStringValue(const std::string& text) {
    setTextOnly(text);
    QV_validateOnEndEditing();
}

void RestrictedTextField::textDidChange(const platform::Notification& notification) {
    // The field is marked at its first change, not when it gains focus, so a click elsewhere does
    // not validate a field that was entered but not altered.
    editedField() = sharedAs<RestrictedTextField>();
    QV_validate();
    // The base class is told last, so it sees the text after a possible revert.
    NSTextField::textDidChange(notification);
}

void RestrictedTextField::textDidEndEditing(const platform::Notification& notification) {
    NSTextField::textDidEndEditing(notification);
    QV_validateOnEndEditing();
    // Another field may have been marked in the meantime, so only this field's own mark is
    // cleared.
    if (editedField().lock().get() == this) {
        editedField().reset();
    }
}

void RestrictedTextField::QV_validate() {
    const std::string content = stringValue();
    if (isAcceptedContent(rules_, content)) {
        editingStringValue_ = content;
    } else {
        // This must bypass the overridden setStringValue, which would validate again and could
        // recurse without end if the fallback text itself does not pass. With maxBytes 3 and no
        // pattern, typing "1234" after "123" brings "123" back.
        setTextOnly(editingStringValue_);
    }
}

void RestrictedTextField::QV_validateOnEndEditing() {
    QV_validate();
    const std::string content = stringValue();
    const std::string clamped = clampedContent(rules_, content);
    // The comparison is between texts, not numbers: with a range of 0 to 100 and magnification 1,
    // "7" is rewritten with one fraction digit. The result also becomes the fallback for the next
    // refused keystroke.
    if (clamped != content) {
        setTextOnly(clamped);
        editingStringValue_ = clamped;
    }
}

void RestrictedTextField::QV_onStepperAction(const std::shared_ptr<platform::Object>& sender) {
    const auto step = std::dynamic_pointer_cast<platform::NSStepper>(sender);
    // The direction has to be read before the value is reset below. A sender that is not a stepper
    // counts as a step up.
    const bool up = step ? step->doubleValue() > 0 : true;
    if (step) {
        step->setDoubleValue(0);
    }
    // The stepped text is written without a check; the validation that follows either records it
    // as accepted or restores the previous text.
    setTextOnly(steppedContent(rules_, stringValue(), up));
    QV_validateOnEndEditing();
}

} // namespace qz
