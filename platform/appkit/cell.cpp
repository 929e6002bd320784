// Cells: values and their conversions, state, copying, natural size and drawing.
#include "platform/appkit/cell.h"

#include "platform/appkit/registration.h"
#include "platform/appkit/view.h"
#include "platform/graphics/graphicscontext.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

// A cell keeps one ObjectValue beside its display settings, and the typed accessors convert around
// it. Numeric reads go through doubleValue and are clamped on the way to int or long, while
// numeric writes go through the virtual setObjectValue, so a derived cell that overrides it sees
// them. Measuring and drawing share displayText, textAttributes and the same margins, so a change
// to one needs the matching change in the other. Copying is split into helpers, so that a concrete
// class creates its own type and then has the fields filled in. The static registrars at the end
// publish the properties by name.
std::vector<std::pair<std::string, TextAlignment>> textAlignmentNames() {
    return {{"left", TextAlignment::Left},
            {"right", TextAlignment::Right},
            {"center", TextAlignment::Center},
            {"justified", TextAlignment::Justified},
            {"natural", TextAlignment::Natural}};
}

namespace {

// The text of a value as a control shows it.
std::string textOfValue(const ObjectValue& value, const NumberFormatter* formatter) {
    if (value.isNil()) {
        return "";
    }
    // The formatter applies to integers and reals only; texts, booleans and objects are shown
    // without it.
    if (const PropertyList* plist = value.propertyList()) {
        if (const std::string* text = plist->string()) {
            return *text;
        }
        if (auto integer = plist->integer()) {
            return formatter != nullptr ? formatter->stringFromNumber(static_cast<double>(*integer))
                                        : std::to_string(*integer);
        }
        if (auto real = plist->real()) {
            if (formatter != nullptr) {
                return formatter->stringFromNumber(*real);
            }
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", where
            // seventeen digits would show 0.30000000000000004. Sign, digits, point and exponent
            // fit well within 64 characters.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.15g", *real);
            return buffer;
        }
        if (auto flag = plist->boolean()) {
            return *flag ? "1" : "0";
        }
        return "";
    }
    if (auto object = value.object()) {
        return object->description();
    }
    return "";
}

// Nil values, objects and property lists that are neither text, number nor boolean all count as 0,
// so callers can't tell them from a real zero.
double numberOfValue(const ObjectValue& value) {
    if (const PropertyList* plist = value.propertyList()) {
        if (const std::string* text = plist->string()) {
            return textDoubleValue(*text);
        }
        if (auto integer = plist->integer()) {
            return static_cast<double>(*integer);
        }
        if (auto real = plist->real()) {
            return *real;
        }
        if (auto flag = plist->boolean()) {
            return *flag ? 1.0 : 0.0;
        }
    }
    return 0;
}

// Converting a double outside the range of int is undefined in C++, so the limits are checked
// before the cast. 3e9 gives 2147483647 and -2.7 gives -2, as the cast drops the fraction.
// Infinities don't saturate: like NaN, they give 0.
int clampToInt(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

long clampToLong(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // With a 64-bit long, the largest value has no exact double and would round up to 2^63, which
    // no longer fits. The bound 9.2e18 lies a little below that (about 9.223e18), so whatever
    // reaches the cast fits.
    if (value >= 9.2e18) {
        return std::numeric_limits<long>::max();
    }
    if (value <= -9.2e18) {
        return std::numeric_limits<long>::min();
    }
    return static_cast<long>(value);
}

} // namespace

// The value takes a copy before the title is moved from. Members are initialized in the order the
// class declares them, so value_ must stay declared before title_.
NSCell::NSCell(std::string title) : value_(title), title_(std::move(title)) {}

NSCell::~NSCell() = default;

// This creates a plain NSCell whatever the dynamic type is, so a derived cell that must survive
// copying as its own type has to override it.
std::shared_ptr<NSCell> NSCell::copy() const {
    auto cell = std::make_shared<NSCell>();
    copyInto(*cell);
    return cell;
}

// A field added to NSCell must be added here too, or copies fall back to its default. The
// formatter and image are shared pointers, so the copy refers to the same objects as the original.
void NSCell::copyInto(NSCell& into) const {
    into.value_ = value_;
    into.formatter_ = formatter_;
    into.title_ = title_;
    into.image_ = image_;
    into.state_ = state_;
    into.allowsMixedState_ = allowsMixedState_;
    into.highlighted_ = highlighted_;
    into.enabled_ = enabled_;
    into.editable_ = editable_;
    into.selectable_ = selectable_;
    into.bordered_ = bordered_;
    into.bezeled_ = bezeled_;
    into.representedObject_ = representedObject_;
    into.font_ = font_;
    into.alignment_ = alignment_;
    into.lineBreakMode_ = lineBreakMode_;
}

void NSCell::setObjectValue(const ObjectValue& value) {
    value_ = value;
}

std::string NSCell::stringValue() const {
    return textOfValue(value_, formatter_.get());
}

void NSCell::setStringValue(const std::string& text) {
    // With a formatter the text is stored as a double, so stringValue returns the formatter's
    // rendering of it, which may differ from the text passed in.
    if (formatter_ != nullptr) {
        // A formatted cell keeps a number; a text that is no number clears it.
        const std::string trimmed = text;
        if (trimmed.empty()) {
            value_ = ObjectValue();
        } else {
            value_ = ObjectValue(textDoubleValue(trimmed));
        }
        return;
    }
    value_ = ObjectValue(text);
}

int NSCell::intValue() const {
    return clampToInt(doubleValue());
}

void NSCell::setIntValue(int value) {
    setObjectValue(ObjectValue(value));
}

long NSCell::integerValue() const {
    return clampToLong(doubleValue());
}

void NSCell::setIntegerValue(long value) {
    setObjectValue(ObjectValue(value));
}

double NSCell::doubleValue() const {
    return numberOfValue(value_);
}

void NSCell::setDoubleValue(double value) {
    setObjectValue(ObjectValue(value));
}

void NSCell::setState(NSControlStateValue state) {
    // Mixed survives only where it is allowed. Other numbers collapse to the two plain states: 0
    // stays off, while 5 or -3 becomes on.
    if (state == NSControlStateValueMixed && !allowsMixedState_) {
        state = NSControlStateValueOn;
    } else if (state != NSControlStateValueMixed && state != NSControlStateValueOff) {
        state = NSControlStateValueOn;
    }
    state_ = state;
}

// Mixed is never the result, so clicking can leave the mixed state but not enter it; only setState
// puts a cell there.
NSControlStateValue NSCell::nextState() const {
    if (state_ == NSControlStateValueOff) {
        return NSControlStateValueOn;
    }
    if (state_ == NSControlStateValueMixed) {
        return NSControlStateValueOn;
    }
    return NSControlStateValueOff;
}

TextAttributes NSCell::textAttributes() const {
    TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor =
        enabled_ ? NSColor::controlTextColor() : NSColor::disabledControlTextColor();
    attributes.paragraphStyle = ParagraphStyle{alignment_, lineBreakMode_};
    return attributes;
}

NSSize NSCell::cellSize() const {
    const std::string text = displayText();
    // An empty text still takes the height of one line, so a cell doesn't collapse when its text
    // is cleared.
    NSSize size = text.empty() ? NSMakeSize(0, font_.defaultLineHeight())
                               : sizeWithAttributes(text, textAttributes());
    if (image_ != nullptr) {
        // The gap of 4 between image and text counts only when there is a text. A 40 by 14 text
        // with a 16 by 16 image gives 40 + 16 + 4 = 60 by 16, and 64 by 18 once the margins are
        // added.
        size.width += image_->size().width + (text.empty() ? 0 : 4);
        size.height = std::max(size.height, image_->size().height);
    }
    // These margins are twice the insets of titleRectForBounds, 2 at each side and 1 at top and
    // bottom. If they differ, text drawn at its natural size no longer fits its rectangle.
    size.width += 4;
    size.height += 2;
    return size;
}

NSRect NSCell::titleRectForBounds(NSRect bounds) const {
    return NSInsetRect(bounds, 2, 1);
}

void NSCell::drawWithFrame(NSRect cellFrame, NSView& controlView) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context != nullptr && (bordered_ || bezeled_)) {
        context->saveGraphicsState();
        context->setStrokeColor(NSColor::gridColor());
        // The half-unit inset puts the middle of the stroke inside the frame, so a line one unit
        // wide doesn't spill over the edge.
        context->strokeRect(NSInsetRect(cellFrame, 0.5, 0.5));
        context->restoreGraphicsState();
    }
    // The interior is requested even without a graphics context, so each override has to check for
    // one itself, as the base version does.
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSCell::drawInteriorWithFrame(NSRect cellFrame, NSView&) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    NSRect textRect = titleRectForBounds(cellFrame);
    if (image_ != nullptr) {
        const NSSize is = image_->size();
        // The image keeps its own size and is centred vertically: in a frame 18 high starting at
        // 0, a 16 high image begins at 9 - 8 = 1.
        const NSRect imageRect =
            NSMakeRect(textRect.origin.x, NSMidY(textRect) - is.height / 2, is.width, is.height);
        context->drawImage(image_, imageRect);
        // Origin and width change by the same amount, which keeps the right edge of the text in
        // place. The 4 is the gap that cellSize reserves.
        textRect.origin.x += is.width + 4;
        textRect.size.width -= is.width + 4;
    }
    const std::string text = displayText();
    if (!text.empty()) {
        context->drawAttributedStringInRect(AttributedString(text, textAttributes()), textRect);
    }
}

// Both helpers are needed, since copyInto knows nothing of target, action and tag. The target is
// held weakly, so a copy sends to the same object without keeping it alive.
std::shared_ptr<NSCell> NSActionCell::copy() const {
    auto cell = std::make_shared<NSActionCell>();
    copyInto(*cell);
    copyActionInto(*cell);
    return cell;
}

void NSActionCell::copyActionInto(NSActionCell& into) const {
    into.target_ = target_;
    into.action_ = action_;
    into.tag_ = tag_;
}

namespace {
// Objects in one source file are initialized from top to bottom, so NSCell is registered before
// NSActionCell, which names it as its parent. The tag entry works through virtual accessors: a
// plain cell reads 0 and ignores writes, while an action cell uses its stored tag.
const ClassRegistrar cellRegistrar(describeClass<NSCell>(
    "NSCell", RootClassName,
    {
        property<NSCell>("title", &NSCell::title, &NSCell::setTitle),
        property<NSCell>("stringValue", &NSCell::stringValue, &NSCell::setStringValue),
        property<NSCell>("objectValue", &NSCell::objectValue, &NSCell::setObjectValue),
        property<NSCell>("state", &NSCell::state, &NSCell::setState),
        property<NSCell>("enabled", &NSCell::isEnabled, &NSCell::setEnabled, "isEnabled"),
        property<NSCell>("editable", &NSCell::isEditable, &NSCell::setEditable, "isEditable"),
        property<NSCell>("highlighted", &NSCell::isHighlighted, &NSCell::setHighlighted,
                         "isHighlighted"),
        property<NSCell>("tag", &NSCell::tag, &NSCell::setTag),
        property<NSCell>("allowsMixedState", &NSCell::allowsMixedState,
                         &NSCell::setAllowsMixedState),
        property<NSCell>("representedObject", &NSCell::representedObject,
                         &NSCell::setRepresentedObject),
        enumProperty<NSCell, NSTextAlignment>("alignment", &NSCell::alignment,
                                              &NSCell::setAlignment, textAlignmentNames()),
    }));
const ClassRegistrar actionCellRegistrar(describeClass<NSActionCell>(
    "NSActionCell", "NSCell",
    {
        property<NSActionCell>("target", &NSActionCell::target, &NSActionCell::setTarget),
        property<NSActionCell>("action", &NSActionCell::action, &NSActionCell::setAction),
    }));
} // namespace

} // namespace platform
