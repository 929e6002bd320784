// Buttons and button cells: types, state changes on a click, key equivalents, natural size
// and drawing (bezels as rectangles, check boxes and radio buttons as small squares and
// circles beside the title).
#include "platform/appkit/button.h"

#include "platform/appkit/event.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"
#include "platform/graphics/graphicscontext.h"

namespace platform {

namespace {
constexpr double MarkSize = 14.0;
// Also the space between an image and the title.
constexpr double MarkGap = 4.0;

// These types draw a mark beside the title instead of a bezel. This is narrower than
// togglesState(), which also holds for push types that stay on.
bool isMarkType(NSButtonType type) {
    return type == NSButtonType::Switch || type == NSButtonType::Radio;
}
} // namespace

// Both constructors turn the border on; NSButton::setButtonType turns it off for check boxes and
// radio buttons.
NSButtonCell::NSButtonCell() : NSActionCell("Button") {
    setBordered(true);
}

NSButtonCell::NSButtonCell(std::string title) : NSActionCell(std::move(title)) {
    setBordered(true);
}

// Copies the inherited parts through the two helpers, then this class's own fields one by one. A
// field added to the class must be added here too, or copies keep its default.
std::shared_ptr<NSCell> NSButtonCell::copy() const {
    auto cell = std::make_shared<NSButtonCell>();
    copyInto(*cell);
    copyActionInto(*cell);
    cell->type_ = type_;
    cell->bezel_ = bezel_;
    cell->alternateTitle_ = alternateTitle_;
    cell->keyEquivalent_ = keyEquivalent_;
    cell->imagePosition_ = imagePosition_;
    return cell;
}

// Tells which types keep a state between clicks. performClickEffect() uses it to advance the state
// and drawWithFrame() to show a bezel as on.
bool NSButtonCell::togglesState() const {
    switch (type_) {
    case NSButtonType::Switch:
    case NSButtonType::Radio:
    case NSButtonType::PushOnPushOff:
    case NSButtonType::Toggle:
    case NSButtonType::OnOff:
        return true;
    default:
        return false;
    }
}

// The cell's value is its state, not its title; the object and string accessors below all follow
// this.
ObjectValue NSButtonCell::objectValue() const {
    return ObjectValue(state());
}

void NSButtonCell::setObjectValue(const ObjectValue& value) {
    // A plain NSCell does the conversion to an integer, because calling setObjectValue on this
    // cell would come straight back here. Nil is handled apart and means off.
    NSCell probe;
    probe.setObjectValue(value);
    setState(value.isNil() ? NSControlStateValueOff : probe.intValue());
}

std::string NSButtonCell::stringValue() const {
    return std::to_string(state());
}

void NSButtonCell::setStringValue(const std::string& text) {
    // Reads the text as a number, the form that stringValue() writes, so a state's string can be
    // set back.
    setState(static_cast<NSControlStateValue>(textIntegerValue(text)));
}

void NSButtonCell::performClickEffect() {
    if (type_ == NSButtonType::Radio) {
        // A click on a radio button that is already on leaves it on, unlike the other toggling
        // types, which move to nextState(). Momentary types keep their state.
        setState(NSControlStateValueOn);
    } else if (togglesState()) {
        setState(nextState());
    }
}

// Starts from the title's size, adds the image, then room for either the mark or the bezel. For a
// title 40 by 14 without an image, a bordered push button comes to 68 by 22 and a check box to 58
// by 16.
NSSize NSButtonCell::cellSize() const {
    const std::string text = title();
    TextAttributes attributes = textAttributes();
    // An empty title still counts one line of height, so a button without text does not collapse.
    NSSize size = text.empty() ? NSMakeSize(0, font().defaultLineHeight())
                               : sizeWithAttributes(text, attributes);
    if (image() != nullptr && imagePosition_ != NSCellImagePosition::NoImage) {
        const NSSize is = image()->size();
        if (imagePosition_ == NSCellImagePosition::ImageOnly) {
            // The title's size is dropped, since drawing shows no text in this position.
            size = is;
        } else {
            size.width += is.width + MarkGap;
            size.height = std::max(size.height, is.height);
        }
    }
    // Mark types return before the border padding, so their size is the same whether or not the
    // border flag is set.
    if (isMarkType(type_)) {
        size.width += MarkSize + MarkGap;
        size.height = std::max(size.height, MarkSize + 2);
        return size;
    }
    if (isBordered()) {
        size.width += 28;
        size.height = std::max(size.height + 8, 21.0);
    }
    return size;
}

void NSButtonCell::drawWithFrame(NSRect cellFrame, NSView& controlView) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    if (!isMarkType(type_) && isBordered()) {
        context->saveGraphicsState();
        // Highlighting fills any bezel with the selected colour, but a state of on does so only
        // for types that toggle.
        const bool on = isHighlighted() || (togglesState() && state() == NSControlStateValueOn);
        context->setFillColor(on ? NSColor::selectedControlColor() : NSColor::controlColor());
        const NSRect bezel = NSInsetRect(cellFrame, 1, 1);
        context->fillRect(bezel);
        context->setStrokeColor(NSColor::grayColor());
        // The extra half point keeps a one-point line inside the filled bezel.
        context->strokeRect(NSInsetRect(bezel, 0.5, 0.5));
        if (!keyEquivalent_.empty() && keyEquivalent_ == "\r") {
            // The default button's darker frame.
            context->setStrokeColor(NSColor::alternateSelectedControlColor());
            // A two-point line centred one point inside the bezel covers the grey frame just
            // drawn. The restore below undoes the width and colours before the interior is drawn.
            context->setLineWidth(2);
            context->strokeRect(NSInsetRect(bezel, 1, 1));
        }
        context->restoreGraphicsState();
    }
    drawInteriorWithFrame(cellFrame, controlView);
}

// Draws the mark, then the image, then the title. Each step takes its room from the left of
// textRect, so the order fixes where the title lands.
void NSButtonCell::drawInteriorWithFrame(NSRect cellFrame, NSView& controlView) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    TextAttributes attributes = textAttributes();
    NSRect textRect = cellFrame;
    if (isMarkType(type_)) {
        // In a cell 100 by 20 at the origin the mark sits at x = 1, y = 3.
        const NSRect mark = NSMakeRect(cellFrame.origin.x + 1, NSMidY(cellFrame) - MarkSize / 2,
                                       MarkSize, MarkSize);
        context->saveGraphicsState();
        context->setFillColor(NSColor::controlColor());
        const BezierPath shape = type_ == NSButtonType::Radio ? BezierPath::pathWithOvalInRect(mark)
                                                              : BezierPath::pathWithRect(mark);
        context->fillPath(shape);
        context->setStrokeColor(NSColor::grayColor());
        context->strokePath(shape);
        if (state() != NSControlStateValueOff) {
            context->setFillColor(NSColor::blackColor());
            // Mixed is a dash 8 wide and 2 high through the middle; on is a 6 by 6 shape, the
            // 14-point mark inset by 4 all round.
            const NSRect inner =
                state() == NSControlStateValueMixed
                    ? NSMakeRect(mark.origin.x + 3, NSMidY(mark) - 1, MarkSize - 6, 2)
                    : NSInsetRect(mark, 4, 4);
            // Only a radio button that is on gets a round dot; its mixed state uses the same dash
            // as a check box.
            context->fillPath(type_ == NSButtonType::Radio && state() == NSControlStateValueOn
                                  ? BezierPath::pathWithOvalInRect(inner)
                                  : BezierPath::pathWithRect(inner));
        }
        context->restoreGraphicsState();
        // The title starts 19 points in: the mark, the gap and the one point the mark is set off
        // from the edge.
        textRect.origin.x += MarkSize + MarkGap + 1;
        textRect.size.width -= MarkSize + MarkGap + 1;
        // Left alignment keeps the title next to its mark; other buttons centre it in the space
        // left.
        attributes.paragraphStyle = ParagraphStyle{TextAlignment::Left, LineBreakMode::Clipping};
    } else {
        attributes.paragraphStyle = ParagraphStyle{TextAlignment::Center, LineBreakMode::Clipping};
    }
    if (image() != nullptr && imagePosition_ != NSCellImagePosition::NoImage) {
        const NSSize is = image()->size();
        // With nothing to write beside it, the image is centred in the whole cell frame rather
        // than in textRect, and drawing ends here.
        if (imagePosition_ == NSCellImagePosition::ImageOnly || title().empty()) {
            context->drawImage(image(),
                               NSMakeRect(NSMidX(cellFrame) - is.width / 2,
                                          NSMidY(cellFrame) - is.height / 2, is.width, is.height));
            return;
        }
        context->drawImage(image(),
                           NSMakeRect(textRect.origin.x + 2, NSMidY(textRect) - is.height / 2,
                                      is.width, is.height));
        // An image 16 wide moves the title 22 points right and takes the same 22 from its width,
        // so the right edge stays put.
        textRect.origin.x += is.width + MarkGap + 2;
        textRect.size.width -= is.width + MarkGap + 2;
    }
    const std::string text = title();
    if (text.empty()) {
        return;
    }
    // Single line, centred vertically.
    const double lineHeight = font().defaultLineHeight();
    NSRect line = textRect;
    // The rectangle is cut to one line so that the text sits at mid height: in a frame 20 high, a
    // line of 14 starts 3 above the frame's origin.
    line.origin.y = NSMidY(textRect) - lineHeight / 2;
    line.size.height = lineHeight;
    (void)controlView;
    context->drawAttributedStringInRect(AttributedString(text, attributes), line);
}

// Both constructors install a cell because setTitle(), setState() and others use cell() without a
// null check.
NSButton::NSButton() {
    installStandardCell();
}

NSButton::NSButton(NSRect frame) : NSControl(frame) {
    installStandardCell();
}

std::shared_ptr<NSButton> NSButton::buttonWithTitle(const std::string& title,
                                                    const std::shared_ptr<Object>& target,
                                                    const std::string& action) {
    auto button = std::make_shared<NSButton>();
    button->setTitle(title);
    button->setTarget(target);
    button->setAction(action);
    // Sizing comes last because the natural size depends on the title set above.
    button->sizeToFit();
    return button;
}

std::shared_ptr<NSCell> NSButton::makeCell() const {
    return std::make_shared<NSButtonCell>();
}

// Gives nullptr when the button holds a cell of another kind. The getters below then return a
// fixed default and the setters skip the cell, while title, state and border go through the
// general cell() and still work.
std::shared_ptr<NSButtonCell> NSButton::buttonCell() const {
    return std::dynamic_pointer_cast<NSButtonCell>(cell());
}

void NSButton::setTitle(const std::string& title) {
    cell()->setTitle(title);
    setNeedsDisplay(true);
}

std::string NSButton::alternateTitle() const {
    auto c = buttonCell();
    return c != nullptr ? c->alternateTitle() : std::string();
}

void NSButton::setAlternateTitle(const std::string& title) {
    if (auto c = buttonCell()) {
        c->setAlternateTitle(title);
    }
}

void NSButton::setState(NSControlStateValue state) {
    cell()->setState(state);
    setNeedsDisplay(true);
}

void NSButton::setAllowsMixedState(bool allows) {
    cell()->setAllowsMixedState(allows);
}

NSButtonType NSButton::buttonType() const {
    auto c = buttonCell();
    return c != nullptr ? c->buttonType() : NSButtonType::MomentaryPushIn;
}

void NSButton::setButtonType(NSButtonType type) {
    if (auto c = buttonCell()) {
        c->setButtonType(type);
        if (isMarkType(type)) {
            // The border flag is only ever cleared here: going from a check box back to a push
            // type leaves it off until setBordered(true).
            c->setBordered(false);
        }
    }
    setNeedsDisplay(true);
}

NSBezelStyle NSButton::bezelStyle() const {
    auto c = buttonCell();
    return c != nullptr ? c->bezelStyle() : NSBezelStyle::Rounded;
}

void NSButton::setBezelStyle(NSBezelStyle style) {
    if (auto c = buttonCell()) {
        c->setBezelStyle(style);
    }
}

std::string NSButton::keyEquivalent() const {
    auto c = buttonCell();
    return c != nullptr ? c->keyEquivalent() : std::string();
}

// The key is stored on the cell whether or not the button is in a window; only the default-button
// step needs one.
void NSButton::setKeyEquivalent(const std::string& key) {
    if (auto c = buttonCell()) {
        c->setKeyEquivalent(key);
        // A button answering Return is its window's default button.
        if (key == "\r") {
            // window() gives nullptr while the button is in no window, and then no default button
            // is recorded by this call.
            if (auto window = this->window()) {
                window->setDefaultButtonCell(c);
            }
        }
    }
    setNeedsDisplay(true);
}

void NSButton::setImage(std::shared_ptr<NSImage> image) {
    cell()->setImage(std::move(image));
    // With the position at NoImage the new image would neither be measured nor drawn, so one is
    // chosen: ImageOnly without a title, ImageLeft with one. A position set earlier is kept, and a
    // title set later does not change the choice.
    if (auto c = buttonCell(); c != nullptr && c->imagePosition() == NSCellImagePosition::NoImage) {
        c->setImagePosition(title().empty() ? NSCellImagePosition::ImageOnly
                                            : NSCellImagePosition::ImageLeft);
    }
    setNeedsDisplay(true);
}

NSCellImagePosition NSButton::imagePosition() const {
    auto c = buttonCell();
    return c != nullptr ? c->imagePosition() : NSCellImagePosition::NoImage;
}

void NSButton::setImagePosition(NSCellImagePosition position) {
    if (auto c = buttonCell()) {
        c->setImagePosition(position);
    }
}

void NSButton::setBordered(bool bordered) {
    cell()->setBordered(bordered);
    setNeedsDisplay(true);
}

// Offers a key press to the button. False leaves the event unused, which is the answer for a
// disabled button or one hidden by itself or by an ancestor.
bool NSButton::performKeyEquivalent(const NSEvent& event) {
    const std::string key = keyEquivalent();
    // The empty key is refused first, or a button without a key equivalent would match an event
    // that carries no characters. The comparison is exact, so "a" does not match "A".
    if (key.empty() || key != event.charactersIgnoringModifiers() || !isEnabled() ||
        isHiddenOrHasHiddenAncestor()) {
        return false;
    }
    // Goes through the ordinary click with the button itself as sender, so a key press and a
    // programmed click share one path.
    performClick(sharedAs<Object>());
    return true;
}

// Only check boxes and radio buttons have roles of their own; the other toggling types count as
// plain buttons.
std::string NSButton::defaultAccessibilityRole() const {
    switch (buttonType()) {
    case NSButtonType::Switch:
        return NSAccessibilityCheckBoxRole;
    case NSButtonType::Radio:
        return NSAccessibilityRadioButtonRole;
    default:
        return NSAccessibilityButtonRole;
    }
}

namespace {
// Used by both the cell's and the button's registration, so the two accept the same names.
// "switch" and "check" give one type, as do "push" and "momentaryPushIn".
std::vector<std::pair<std::string, NSButtonType>> buttonTypeNames() {
    return {{"momentaryLight", NSButtonType::MomentaryLight},
            {"pushOnPushOff", NSButtonType::PushOnPushOff},
            {"toggle", NSButtonType::Toggle},
            {"switch", NSButtonType::Switch},
            {"check", NSButtonType::Switch},
            {"radio", NSButtonType::Radio},
            {"momentaryChange", NSButtonType::MomentaryChange},
            {"onOff", NSButtonType::OnOff},
            {"momentaryPushIn", NSButtonType::MomentaryPushIn},
            {"push", NSButtonType::MomentaryPushIn}};
}
std::vector<std::pair<std::string, NSBezelStyle>> bezelNames() {
    return {{"rounded", NSBezelStyle::Rounded},
            {"regularSquare", NSBezelStyle::RegularSquare},
            {"disclosure", NSBezelStyle::Disclosure},
            {"shadowlessSquare", NSBezelStyle::ShadowlessSquare},
            {"circular", NSBezelStyle::Circular},
            {"texturedSquare", NSBezelStyle::TexturedSquare},
            {"helpButton", NSBezelStyle::HelpButton},
            {"smallSquare", NSBezelStyle::SmallSquare},
            {"texturedRounded", NSBezelStyle::TexturedRounded},
            {"roundRect", NSBezelStyle::RoundRect},
            {"recessed", NSBezelStyle::Recessed},
            {"roundedDisclosure", NSBezelStyle::RoundedDisclosure},
            {"inline", NSBezelStyle::Inline}};
}
// Key equivalents are written in nibs as the key's name or the character itself.
std::string keyFromNib(const std::string& text) {
    // The second form is two characters, a backslash and an r. Both become the single carriage
    // return that setKeyEquivalent() and drawWithFrame() compare with; unconverted, the button
    // would not be treated as the default.
    if (text == "return" || text == "\\r") {
        return "\r";
    }
    if (text == "escape" || text == "\\e") {
        return "\x1b";
    }
    // Other text is taken as the key itself, so "q" stays "q" and an empty string still means no
    // key.
    return text;
}

const ClassRegistrar buttonCellRegistrar(describeClass<NSButtonCell>(
    "NSButtonCell", "NSActionCell",
    {
        property<NSButtonCell>("keyEquivalent", &NSButtonCell::keyEquivalent,
                               [](NSButtonCell& c, std::string key) {
                                   // The getter returns the converted character: after setting
                                   // "return" the property reads as a carriage return. Set on the
                                   // cell, the key changes the drawn frame but does not reach the
                                   // window's default button.
                                   c.setKeyEquivalent(keyFromNib(key));
                               }),
        property<NSButtonCell>("alternateTitle", &NSButtonCell::alternateTitle,
                               &NSButtonCell::setAlternateTitle),
        enumProperty<NSButtonCell, NSButtonType>("buttonType", &NSButtonCell::buttonType,
                                                 &NSButtonCell::setButtonType, buttonTypeNames()),
        enumProperty<NSButtonCell, NSBezelStyle>("bezelStyle", &NSButtonCell::bezelStyle,
                                                 &NSButtonCell::setBezelStyle, bezelNames()),
    }));

// These properties use the button's own setters rather than the cell's, so their side effects
// apply: buttonType "check" also clears the border, and keyEquivalent "return" can make the button
// its window's default.
const ClassRegistrar buttonRegistrar(describeClass<NSButton>(
    "NSButton", "NSControl",
    {
        property<NSButton>("title", &NSButton::title, &NSButton::setTitle),
        property<NSButton>("alternateTitle", &NSButton::alternateTitle,
                           &NSButton::setAlternateTitle),
        property<NSButton>("state", &NSButton::state, &NSButton::setState),
        property<NSButton>("allowsMixedState", &NSButton::allowsMixedState,
                           &NSButton::setAllowsMixedState),
        property<NSButton>("keyEquivalent", &NSButton::keyEquivalent,
                           [](NSButton& b, std::string key) {
                               b.setKeyEquivalent(keyFromNib(key));
                           }),
        property<NSButton>("bordered", &NSButton::isBordered, &NSButton::setBordered, "isBordered"),
        property<NSButton>("image", &NSButton::image, &NSButton::setImage),
        enumProperty<NSButton, NSButtonType>("buttonType", &NSButton::buttonType,
                                             &NSButton::setButtonType, buttonTypeNames()),
        enumProperty<NSButton, NSBezelStyle>("bezelStyle", &NSButton::bezelStyle,
                                             &NSButton::setBezelStyle, bezelNames()),
    }));
} // namespace

} // namespace platform
