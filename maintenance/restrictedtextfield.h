// papercabinet's restricted number field: a text field that reverts each keystroke its pattern
// or byte limit refuses, clamps its value to its range when editing ends (also when the user
// clicks elsewhere, which the toolkit does not count as the end of an edit), and steps with an
// optional stepper.
#pragma once

#include "maintenance/restrictednumber.h"
#include "platform/appkit/stepper.h"
#include "platform/appkit/textfield.h"

#include <memory>
#include <string>

namespace qz {

class RestrictedTextField : public platform::NSTextField {
public:
    RestrictedTextField();
    explicit RestrictedTextField(platform::NSRect frame);
    std::string className() const override { return "RestrictedTextField"; }

    // The once-per-class set-up: the mouse-down monitor that ends the edit of the field being
    // edited when a click lands outside its editor.
    static void initialize();
    // The field being edited (one at a time; nullptr when none).
    static std::shared_ptr<RestrictedTextField> fieldBeingEdited();

    // Connects the stepper (its range one increment either way, its value 0, this field its
    // target); called when the nib has been loaded or the stepper was set in code.
    void awakeFromNib();

    // Setting the text validates and clamps it as the end of an edit does.
    void setStringValue(const std::string& text) override;
    void textDidChange(const platform::Notification& notification) override;
    void textDidEndEditing(const platform::Notification& notification) override;

    // Reverts a refused content to the last accepted one, else accepts it.
    void QV_validate();
    // QV_validate, then the clamp to the range.
    void QV_validateOnEndEditing();
    // One stepper step up (positive stepper value) or down, then the clamp.
    void QV_onStepperAction(const std::shared_ptr<platform::Object>& sender);

    const RestrictedNumberRules& rules() const { return rules_; }
    void setRules(RestrictedNumberRules rules) { rules_ = std::move(rules); }
    void setRegex(std::string regex) { rules_.regex = std::move(regex); }
    void setMaxBytes(long maxBytes) { rules_.maxBytes = maxBytes; }
    void setMin(long min) { rules_.min = min; }
    void setMax(long max) { rules_.max = max; }
    void setMagnification(long magnification) { rules_.magnification = magnification; }
    std::shared_ptr<platform::NSStepper> stepper() const { return stepper_.lock(); }
    void setStepper(const std::shared_ptr<platform::NSStepper>& stepper) { stepper_ = stepper; }
    const std::string& editingStringValue() const { return editingStringValue_; }

private:
    void setTextOnly(const std::string& text) { NSTextField::setStringValue(text); }

    RestrictedNumberRules rules_;
    std::weak_ptr<platform::NSStepper> stepper_;
    std::string editingStringValue_;
};

} // namespace qz
