// Controls: the cell, target and action, values, and what a click does.
#include "platform/appkit/control.h"

#include "platform/appkit/bindings.h"
#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/loghook.h"

namespace platform {

// Keeps a control's value, enabled state, alignment and font in its cell, and asks for a redraw
// when one of them is set. A click runs from mouseDown through performClick, where the cell reacts
// first, to sendAction, which writes the bindings and then performs the selector on the weakly
// held target. Both constructors install a plain NSCell: a virtual call made in a constructor does
// not reach derived overrides, so a class with another kind of cell has to call
// installStandardCell again from its own constructor. The registrar at the end makes properties
// and actions reachable by name.
NSControl::NSControl() {
    installStandardCell();
}

NSControl::NSControl(NSRect frame) : NSView(frame) {
    installStandardCell();
}

NSControl::~NSControl() = default;

std::shared_ptr<NSCell> NSControl::makeCell() const {
    return std::make_shared<NSCell>();
}

// Replaces the whole cell, so anything set on the earlier one is lost. The new cell gets its
// control view later, in viewDidMoveToSuperview or drawRect.
void NSControl::installStandardCell() {
    cell_ = makeCell();
}

void NSControl::viewDidMoveToSuperview() {
    cell_->setControlView(sharedAs<NSView>());
}

void NSControl::setCell(std::shared_ptr<NSCell> cell) {
    // Ignoring null keeps cell_ non-null, which the other methods rely on when they dereference it
    // unchecked.
    if (cell == nullptr) {
        return;
    }
    cell_ = std::move(cell);
    // The control may already sit in a tree, so the new cell is told its view here instead of
    // waiting for the next move.
    cell_->setControlView(sharedAs<NSView>());
    setNeedsDisplay(true);
}

bool NSControl::sendAction(const std::string& action, const std::shared_ptr<Object>& target) {
    // The user changed the value: bindings write it to their key paths before the action.
    boundValueDidChange(*this);
    // By now the bindings are written, so a control without an action still updates its bound key
    // paths. False means only that no action was performed.
    if (action.empty() || target == nullptr) {
        return false;
    }
    if (!respondsToSelector(*target, action)) {
        logMessage(LogLevel::Full, "%s: the target %s does not answer %s", className().c_str(),
                   target->className().c_str(), action.c_str());
        return false;
    }
    std::string error;
    return performSelector(*target, action, sharedAs<Object>(), error);
}

void NSControl::performClick(const std::shared_ptr<Object>&) {
    if (!isEnabled()) {
        return;
    }
    // Keep the control alive while its action runs (the action may close its window).
    const auto self = sharedAs<NSControl>();
    // The cell changes before anything is sent, so bindings and action read the new state: a check
    // box has already toggled when its action runs.
    cell_->performClickEffect();
    setNeedsDisplay(true);
    (void)sendAction(action_, target());
}

ObjectValue NSControl::objectValue() const {
    return cell_->objectValue();
}

void NSControl::setObjectValue(const ObjectValue& value) {
    cell_->setObjectValue(value);
    setNeedsDisplay(true);
}

std::string NSControl::stringValue() const {
    return cell_->stringValue();
}

void NSControl::setStringValue(const std::string& text) {
    cell_->setStringValue(text);
    setNeedsDisplay(true);
}

// Parses the text of the virtual stringValue in a temporary cell, so a subclass that answers with
// text still being edited yields the number of that text.
int NSControl::intValue() const {
    return NSCell(stringValue()).intValue();
}

void NSControl::setIntValue(int value) {
    setObjectValue(ObjectValue(value));
}

long NSControl::integerValue() const {
    return NSCell(stringValue()).integerValue();
}

void NSControl::setIntegerValue(long value) {
    setObjectValue(ObjectValue(value));
}

// Outside an edit the cell gives its number directly, with no detour through text. While an editor
// is active, the text from stringValue is parsed instead.
double NSControl::doubleValue() const {
    if (currentEditor() == nullptr) {
        return cell_->doubleValue();
    }
    return textDoubleValue(stringValue());
}

void NSControl::setDoubleValue(double value) {
    setObjectValue(ObjectValue(value));
}

void NSControl::setFormatter(std::shared_ptr<NumberFormatter> formatter) {
    cell_->setFormatter(std::move(formatter));
}

void NSControl::setEnabled(bool enabled) {
    cell_->setEnabled(enabled);
    setNeedsDisplay(true);
}

void NSControl::setAlignment(NSTextAlignment alignment) {
    cell_->setAlignment(alignment);
    setNeedsDisplay(true);
}

void NSControl::setFont(const NSFont& font) {
    cell_->setFont(font);
    setNeedsDisplay(true);
}

// The tag is held twice, in the view and in the cell; tag() reads the view's, so both are set
// together.
void NSControl::setTag(long tag) {
    NSView::setTag(tag);
    cell_->setTag(tag);
}

void NSControl::sizeToFit() {
    setFrameSize(cell_->cellSize());
}

void NSControl::mouseDown(const NSEvent&) {
    // The platform tracks the mouse until it is released inside; a headless click is a press
    // and release at one point, so the click completes here.
    performClick(sharedAs<Object>());
}

void NSControl::drawRect(NSRect) {
    // Repeated at each draw because a control that never joined a superview would otherwise draw
    // with a cell that has no control view.
    cell_->setControlView(sharedAs<NSView>());
    cell_->drawWithFrame(bounds(), *this);
}

namespace {
// Pointers to virtual members still dispatch to overrides, so a subclass's own stringValue or
// setObjectValue is reached through these entries.
const ClassRegistrar controlRegistrar(describeClass<NSControl>(
    "NSControl", "NSView",
    {
        property<NSControl>("enabled", &NSControl::isEnabled, &NSControl::setEnabled, "isEnabled"),
        property<NSControl>("stringValue", &NSControl::stringValue, &NSControl::setStringValue),
        property<NSControl>("objectValue", &NSControl::objectValue, &NSControl::setObjectValue),
        property<NSControl>("intValue", &NSControl::intValue, &NSControl::setIntValue),
        property<NSControl>("integerValue", &NSControl::integerValue, &NSControl::setIntegerValue),
        property<NSControl>("doubleValue", &NSControl::doubleValue, &NSControl::setDoubleValue),
        property<NSControl>("target", &NSControl::target, &NSControl::setTarget),
        property<NSControl>("action", &NSControl::action, &NSControl::setAction),
        property<NSControl>(
            "font", [](const NSControl& c) { return c.font().description(); },
            [](NSControl& c, std::string name) {
                // "bold" or a point size; the nib form of the system font.
                const bool bold = name.find("bold") != std::string::npos;
                const double size = textDoubleValue(name);
                c.setFont(bold ? NSFont::boldSystemFontOfSize(size)
                               : NSFont::systemFontOfSize(size));
            }),
        enumProperty<NSControl, NSTextAlignment>("alignment", &NSControl::alignment,
                                                 &NSControl::setAlignment, textAlignmentNames()),
    },
    {
        action<NSControl>("performClick:", &NSControl::performClick),
        action<NSControl>("takeStringValueFrom:",
                          [](NSControl& c, const std::shared_ptr<Object>& sender) {
                              // A null sender, or one that is not a control, makes the cast null
                              // and leaves the value as it was.
                              if (auto* other = dynamic_cast<NSControl*>(sender.get())) {
                                  c.setStringValue(other->stringValue());
                              }
                          }),
        action<NSControl>("takeIntValueFrom:",
                          [](NSControl& c, const std::shared_ptr<Object>& sender) {
                              if (auto* other = dynamic_cast<NSControl*>(sender.get())) {
                                  c.setIntValue(other->intValue());
                              }
                          }),
    }));
} // namespace

} // namespace platform
