// Steppers: a control with up and down arrows that changes its value by the increment between
// a minimum and a maximum (wrapping around when asked), then sends its action.
#pragma once

#include "platform/appkit/control.h"

namespace platform {

class NSStepper : public NSControl {
public:
    NSStepper();
    explicit NSStepper(NSRect frame);
    std::string className() const override { return "NSStepper"; }

    double minValue() const { return minValue_; }
    void setMinValue(double value) { minValue_ = value; }
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value) { maxValue_ = value; }
    double increment() const { return increment_; }
    void setIncrement(double value) { increment_ = value; }
    bool valueWraps() const { return valueWraps_; }
    void setValueWraps(bool wraps) { valueWraps_ = wraps; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool repeats) { autorepeat_ = repeats; }

    // Moves the value one increment up or down (clamped, or wrapped), then sends the action.
    void stepUp();
    void stepDown();
    // A click on the upper half steps up, on the lower half down.
    void mouseDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;
    NSSize naturalSize() const { return NSMakeSize(19, 27); }
    void sizeToFit() override;

protected:
    std::string defaultAccessibilityRole() const override { return NSAccessibilityIncrementorRole; }

private:
    void step(double direction);

    double minValue_ = 0;
    double maxValue_ = 100;
    double increment_ = 1;
    bool valueWraps_ = false;
    bool autorepeat_ = true;
};

} // namespace platform
