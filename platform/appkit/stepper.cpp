// Steppers: one increment up or down, clamped or wrapped, then the action.
#include "platform/appkit/stepper.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/graphics/graphicscontext.h"

#include <cmath>

namespace platform {

// Keeps a number between a minimum and a maximum and moves it one increment at a time. A click is
// mapped to a half of the control, which picks the direction; step then computes the new value,
// stores it and sends the action. Drawing splits the control at the same height as the click test,
// so the arrows match what a click does.
NSStepper::NSStepper() {
    setDoubleValue(0);
}

NSStepper::NSStepper(NSRect frame) : NSControl(frame) {
    setDoubleValue(0);
}

// The direction is +1 or -1. With limits 0 to 100 and increment 10, stepping up from 95 gives 105,
// which becomes 100, or 0 when wrapping; the overshoot is not carried over.
void NSStepper::step(double direction) {
    if (!isEnabled()) {
        return;
    }
    // Holds a reference for the whole call, because the action's receiver may release the stepper.
    const auto self = sharedAs<NSStepper>();
    double value = doubleValue() + direction * increment_;
    if (value > maxValue_) {
        value = valueWraps_ ? minValue_ : maxValue_;
    } else if (value < minValue_) {
        value = valueWraps_ ? maxValue_ : minValue_;
    }
    // NaN passes both comparisons above, so it is caught here and replaced by the minimum.
    if (!std::isfinite(value)) {
        value = minValue_;
    }
    // Stored before the action goes out, so a receiver that reads the stepper sees the new value.
    // The action is sent even when clamping left the value unchanged.
    setDoubleValue(value);
    (void)sendAction(action(), target());
}

void NSStepper::stepUp() {
    step(+1);
}

void NSStepper::stepDown() {
    step(-1);
}

void NSStepper::mouseDown(const NSEvent& event) {
    const NSPoint p = convertPointFromView(event.locationInWindow(), nullptr);
    if (p.y >= NSMidY(bounds())) {
        stepUp();
    } else {
        stepDown();
    }
}

void NSStepper::sizeToFit() {
    setFrameSize(naturalSize());
}

void NSStepper::drawRect(NSRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    const NSRect b = NSInsetRect(bounds(), 2, 1);
    const NSRect upper = NSMakeRect(b.origin.x, NSMidY(b), b.size.width, b.size.height / 2);
    const NSRect lower = NSMakeRect(b.origin.x, b.origin.y, b.size.width, b.size.height / 2);
    context->saveGraphicsState();
    context->setFillColor(NSColor::controlColor());
    context->fillRect(b);
    context->setStrokeColor(NSColor::grayColor());
    context->strokeRect(upper);
    context->strokeRect(lower);
    context->setFillColor(isEnabled() ? NSColor::darkGrayColor() : NSColor::lightGrayColor());
    BezierPath up;
    up.moveTo(NSMakePoint(NSMidX(upper) - 3, NSMidY(upper) - 2));
    up.lineTo(NSMakePoint(NSMidX(upper) + 3, NSMidY(upper) - 2));
    up.lineTo(NSMakePoint(NSMidX(upper), NSMidY(upper) + 2));
    up.closePath();
    context->fillPath(up);
    BezierPath down;
    down.moveTo(NSMakePoint(NSMidX(lower) - 3, NSMidY(lower) + 2));
    down.lineTo(NSMakePoint(NSMidX(lower) + 3, NSMidY(lower) + 2));
    down.lineTo(NSMakePoint(NSMidX(lower), NSMidY(lower) - 2));
    down.closePath();
    context->fillPath(down);
    context->restoreGraphicsState();
}

namespace {
const ClassRegistrar stepperRegistrar(describeClass<NSStepper>(
    "NSStepper", "NSControl",
    {
        property<NSStepper>("minValue", &NSStepper::minValue, &NSStepper::setMinValue),
        property<NSStepper>("maxValue", &NSStepper::maxValue, &NSStepper::setMaxValue),
        property<NSStepper>("increment", &NSStepper::increment, &NSStepper::setIncrement),
        property<NSStepper>("valueWraps", &NSStepper::valueWraps, &NSStepper::setValueWraps),
        property<NSStepper>("autorepeat", &NSStepper::autorepeat, &NSStepper::setAutorepeat),
    }));
} // namespace

} // namespace platform
