// Drawing and feeding of the watermark previews, the font sample, the centring buttons, the
// margin-direction item and the colour swatch.
#include "dialog/controls/qvpreviews.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/psdkeylabeler.h"
#include "dialog/controls/psfontrepository.h"
#include "dialog/controls/qvcontrolsupport.h"
#include "model/database/metadata.h"
#include "model/items/rangeitem.h"
#include "model/units/documentsize.h"
#include "platform/appkit/registration.h"
#include "platform/graphics/graphicscontext.h"

#include <cmath>
#include <numbers>

namespace qz {

namespace {

// The character scale of the shared context's document, or nullopt when it is zero, negative
// or not finite (nothing can be scaled by it).
std::optional<double> usableCharacterScale() {
    // Without metadata or a document size there is no scale either, so callers have a single case
    // to check before they divide by it.
    const auto metadata = Metadata::sharedInstance();
    const auto& documentSize = metadata ? metadata->documentSize() : nullptr;
    if (!documentSize) {
        return std::nullopt;
    }
    const double scale = documentSize->previewCharacterScale();
    // Finiteness needs its own test, because a NaN would pass the comparison with zero and then
    // spread into positions and font sizes.
    if (!std::isfinite(scale) || scale <= 0) {
        return std::nullopt;
    }
    return scale;
}

// The stored text of the item, or "" when the database lacks it or it has no value.
std::string storedString(const CapsDB& capsDB, const std::string& itemName) {
    // Item names are settable attributes that may be left empty; an empty name counts as a missing
    // item and is not looked up.
    const PSDItemPtr item = itemName.empty() ? nullptr : capsDB.item(itemName);
    if (!item || !item->value() || !item->value()->stringValue()) {
        return "";
    }
    return *item->value()->stringValue();
}

// The real quantity of a range item (stored number / 10^exponent); other items read their
// stored text as a number; 0 without the item.
double realValue(const CapsDB& capsDB, const std::string& itemName) {
    const PSDItemPtr item = itemName.empty() ? nullptr : capsDB.item(itemName);
    if (!item) {
        return 0;
    }
    // A range item stores a scaled whole number: 254 with exponent 1 stands for 25.4. Reading its
    // stored number directly would put the watermark ten times too far out in that case.
    if (const auto range = std::dynamic_pointer_cast<RangeItem>(item)) {
        return range->realValue();
    }
    return item->value() ? item->value()->doubleValue() : 0;
}

// The sample is drawn in the system font; the PostScript font name only decides whether it is bold
// or italic.
platform::NSFont traitedFont(double size, const std::string& psFontName) {
    return platform::NSFont::systemFontOfSize(size).fontWithTraits(
        PsFontRepository::isBold(psFontName), PsFontRepository::isItalic(psFontName));
}

platform::NSRect rectOf(const Rect& r) {
    return platform::NSMakeRect(r.x, r.y, r.width, r.height);
}

} // namespace

// ---- QVTextView

QVTextView::QVTextView() {
    setUp();
}

QVTextView::QVTextView(platform::NSRect frame) : platform::NSTextView(frame) {
    setUp();
}

// Shared by both constructors. The centre is taken from the frame at this moment and does not
// follow later frame changes; drawRect places the text around it. The view only displays, so
// resizing, editing and selecting are switched off.
void QVTextView::setUp() {
    capsDB_ = QVDisplayTexts::capsDB();
    center_ = platform::NSMakePoint(frame().size.width / 2, frame().size.height / 2);
    setHorizontallyResizable(false);
    setVerticallyResizable(false);
    setEditable(false);
    setSelectable(false);
}

void QVTextView::initWithCoder(platform::NSCoder& coder) {
    platform::NSTextView::initWithCoder(coder);
    // The nib's frame is set only after this call; the centre is the one it is created with.
    platform::NSRect frame{};
    std::string why;
    // A missing or unreadable frame leaves the centre as setUp computed it. A frame of 200 by 120
    // gives the centre (100, 60).
    if (coder.containsValueForKey("frame") && platform::KeyValueCoding<platform::NSRect>::fromValue(
                                                  coder.decodeObjectForKey("frame"), frame, why)) {
        center_ = platform::NSMakePoint(frame.size.width / 2, frame.size.height / 2);
    }
    capsDB_ = QVDisplayTexts::capsDB();
}

void QVTextView::awakeFromNib() {
    // drawRect paints only the page area, so whatever lies behind the view shows around it.
    setDrawsBackground(false);
}

std::unique_ptr<platform::CairoContext> QVTextView::QVStamp_drawOffscreen(platform::NSRect rect,
                                                                          const QVTextView&) {
    auto bitmap = platform::CairoContext::create(rect.size.width, rect.size.height);
    if (bitmap) {
        bitmap->setFillColor(platform::NSColor::whiteColor());
        // Fills by the bitmap's own size and not by the requested one, so it is white to its edges
        // whatever size was created. The result is null when no bitmap could be made, which
        // drawRect checks.
        bitmap->fillRect(platform::NSMakeRect(0, 0, bitmap->width(), bitmap->height()));
    }
    return bitmap;
}

// Paints a white page, then the watermark text on top, clipped to that page. It needs a current
// context, a document size and a usable scale; if one is missing, nothing is drawn. The base class
// drawing is not called, so the text appears only through the code below.
void QVTextView::drawRect(platform::NSRect dirtyRect) {
    platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
    const auto metadata = Metadata::sharedInstance();
    const auto& documentSize = metadata ? metadata->documentSize() : nullptr;
    if (context == nullptr || !documentSize || !usableCharacterScale()) {
        return;
    }
    const platform::NSRect page = rectOf(documentSize->calcScalingPreviewRect(
        Rect{dirtyRect.origin.x, dirtyRect.origin.y, dirtyRect.size.width, dirtyRect.size.height}));
    // Made anew for each draw, because the page rectangle is computed from the rectangle passed in
    // and can differ from one call to the next.
    offscreen_ = QVStamp_drawOffscreen(page, *this);
    if (offscreen_) {
        context->drawImage(offscreen_->makeImage(), page);
    }
    // The clip and the transform below hold only until the matching restore. No return may be put
    // in between, or they would affect whatever is drawn next.
    context->saveGraphicsState();
    context->clipToRect(page);
    const std::string& text = string();
    const platform::NSSize size = PSDKeyLabeler::QV_sizeForStringDrawing(text, font());
    // Rotation is about the text's middle, though drawing starts at its corner. (dx, dy) is where
    // half the text size ends up after turning by a, so stepping back by it puts the middle on the
    // centre. For text of 100 by 20 at 90 degrees, phi is 270, dx is 10 and dy is -50; with the
    // centre (100, 60) the origin moves to (90, 110), and the turned middle lands on (100, 60)
    // again.
    const double phi = 360.0 - angle_;
    const double a = phi * std::numbers::pi / 180.0;
    const double dx = size.width / 2 * std::cos(a) - size.height / 2 * std::sin(a);
    const double dy = size.height / 2 * std::cos(a) + size.width / 2 * std::sin(a);
    // Translating before rotating makes x and y shift the text along the axes of the view and not
    // along the slanted line. A positive y is subtracted, so it moves the text towards smaller y
    // coordinates.
    context->translateCTM(center_.x - dx + static_cast<float>(x_),
                          center_.y - dy - static_cast<float>(y_));
    context->rotateCTM(a);
    platform::TextAttributes attributes;
    attributes.font = font();
    attributes.foregroundColor = textColor();
    // Clipping instead of wrapping keeps the text on its line, in keeping with the size measured
    // above for the centring.
    attributes.paragraphStyle =
        platform::ParagraphStyle{platform::TextAlignment::Left, platform::LineBreakMode::Clipping};
    // Drawn at the origin, because the transform already holds the whole placement.
    context->drawAttributedString(platform::AttributedString(text, attributes),
                                  platform::NSMakePoint(0, 0));
    context->restoreGraphicsState();
}

// ---- QVTextViewController

QVTextViewController::QVTextViewController() : capsDB_(QVDisplayTexts::capsDB()) {}

void QVTextViewController::awakeFromNib() {
    // Observing only reports later changes, so the first state has to be fetched by the direct
    // call that follows.
    QV_observeDatabase(capsDB_, *this, &QVTextViewController::PSDItemChanged);
    updateView();
}

// The list is not filtered: text, font, colour, angle, unit and position come from many items, and
// updateView reads them all again.
void QVTextViewController::PSDItemChanged(const PSDItemList&) {
    updateView();
}

// Copies the state of the items into the text view, which keeps the values until it draws. Each
// item may be missing and then has a fallback: empty text, angle 0, position 0, full opacity.
// Nothing happens unless the connected view is a QVTextView and there is a database.
void QVTextViewController::updateView() {
    const auto textView = std::dynamic_pointer_cast<QVTextView>(view());
    if (!textView || !capsDB_) {
        return;
    }
    const CapsDB& db = *capsDB_;
    textView->setString(storedString(db, stringItemName));
    const PSDItemPtr angleItem = angleItemName.empty() ? nullptr : db.item(angleItemName);
    textView->setAngle(angleItem && angleItem->value() ? angleItem->value()->doubleValue() : 0.0);
    // Each unit has its own pair of position items, and only the pair of the current unit is read.
    // Both numbers are brought to inches: 50.8 mm gives 2, and 36 points give 0.5. Any unit text
    // other than "inch" or "mm", also an empty one, is read as points.
    const std::string unit = storedString(db, unitItemName);
    double inchX = 0;
    double inchY = 0;
    if (unit == "inch") {
        inchX = realValue(db, posXinchItemName);
        inchY = realValue(db, posYinchItemName);
    } else if (unit == "mm") {
        inchX = realValue(db, posXmmItemName) / 25.4;
        inchY = realValue(db, posYmmItemName) / 25.4;
    } else {
        inchX = realValue(db, posXpointItemName) / 72;
        inchY = realValue(db, posYpointItemName) / 72;
    }
    // A document without a usable character scale has nothing to scale into; the view then
    // draws nothing, and position and font stay as they were.
    if (const auto scale = usableCharacterScale()) {
        // Inches become points and are then divided by the character scale: 2 inches at a scale of
        // 4 give 144 / 4 = 36. The font size is divided by the same scale, so text and offset
        // shrink together.
        textView->setX(inchX * 72 / *scale);
        textView->setY(inchY * 72 / *scale);
        const PSDItemPtr sizeItem = fontSizeItemName.empty() ? nullptr : db.item(fontSizeItemName);
        const double fontSize =
            sizeItem && sizeItem->value() ? sizeItem->value()->doubleValue() : 0.0;
        // A size of 48 at a scale of 4 is shown at 12. A missing size item gives 0 here.
        textView->setFont(traitedFont(fontSize / *scale, storedString(db, fontNameItemName)));
    }
    // Converted to sRGB before the components are read, because they are put together again below
    // with colorWithSRGB.
    const platform::NSColor color =
        colorFromColorName(storedString(db, fontColorItemName)).colorUsingSRGBColorSpace();
    const PSDItemPtr transparencyItem =
        transparencyItemName.empty() ? nullptr : db.item(transparencyItemName);
    const int transparency =
        transparencyItem && transparencyItem->value() ? transparencyItem->value()->intValue() : 0;
    // Transparency is a percentage and alpha its complement: 30 gives an alpha of 0.7, and a
    // missing item gives 1.0. The colour has to be rebuilt because the item's colour and the
    // transparency come from two separate items.
    textView->setTextColor(
        platform::NSColor::colorWithSRGB(color.redComponent(), color.greenComponent(),
                                         color.blueComponent(), 1.0 - transparency / 100.0));
    textView->setNeedsDisplay(true);
}

// ---- PreviewTextFieldController

PreviewTextFieldController::PreviewTextFieldController() : capsDB_(QVDisplayTexts::capsDB()) {}

void PreviewTextFieldController::awakeFromNib() {
    QV_observeDatabase(capsDB_, *this, &PreviewTextFieldController::onPSDItemValueChanged);
    updateView();
}

// Unlike the watermark controller, this one reacts only to its own items. One match is enough,
// since updateView reads everything again; returning there avoids repeated updates when several of
// the items change together.
void PreviewTextFieldController::onPSDItemValueChanged(const PSDItemList& items) {
    for (const auto& item : items) {
        const std::string& name = item->name();
        if (name == fontNameItemName || name == fontColorItemName || name == fontSizeItemName) {
            updateView();
            return;
        }
    }
}

std::string PreviewTextFieldController::QV_pictString() {
    // These characters lie in Unicode's private use area, so they have a meaning only in fonts
    // that define glyphs for them. updateView therefore asks the font before using them.
    return "\uF041\uF042\uF043\uF031\uF032\uF033";
}

void PreviewTextFieldController::updateView() {
    const auto field = std::dynamic_pointer_cast<platform::NSTextField>(view());
    if (!field || !capsDB_) {
        return;
    }
    // The sample always has size 32, whatever the size item holds.
    const platform::NSFont font = traitedFont(32, storedString(*capsDB_, fontNameItemName));
    field->setFont(font);
    // Only the first character is tested and stands for the whole string; a font without it shows
    // plain letters and digits.
    field->setStringValue(font.coversCharacter(0xF041) ? QV_pictString() : "ABC123");
    field->setTextColor(colorFromColorName(storedString(*capsDB_, fontColorItemName)));
}

// ---- CenteringPositionController

void CenteringPositionController::centeringPositionButtonMm(
    const std::shared_ptr<platform::Object>&) {
    // Zero means centred because the preview adds its offsets to the centre of the view. Each
    // button resets only the pair of its own unit, so positions kept in the other units stay as
    // they are.
    clearPosition("pwmk_positionx_mm");
    clearPosition("pwmk_positiony_mm");
}

void CenteringPositionController::centeringPositionButtonInch(
    const std::shared_ptr<platform::Object>&) {
    clearPosition("pwmk_positionx_inch");
    clearPosition("pwmk_positiony_inch");
}

void CenteringPositionController::centeringPositionButtonPoint(
    const std::shared_ptr<platform::Object>&) {
    clearPosition("pwmk_positionx_point");
    clearPosition("pwmk_positiony_point");
}

void CenteringPositionController::clearPosition(const std::string& itemName) {
    // The database is fetched on each call, as this controller keeps no reference and needs no
    // awake step.
    const auto capsDB = QVDisplayTexts::capsDB();
    if (itemName.empty() || !capsDB) {
        return;
    }
    (void)capsDB->setValue(Value::valueWithInteger(0), itemName);
}

// ---- MarginAdjustmentController

void MarginAdjustmentController::awakeFromNib() {
    // The database must be set first, since the next two calls use it. The image item is written
    // once before observing starts, so it matches the margins from the beginning and this first
    // write does not come back as a notification.
    capsDB_ = QVDisplayTexts::capsDB();
    setImageItem();
    QV_observeDatabase(capsDB_, *this, &MarginAdjustmentController::onPSDItemValueChanged);
}

void MarginAdjustmentController::onPSDItemValueChanged(const PSDItemList& items) {
    for (const auto& item : items) {
        // Only the two margin items count. setImageItem itself writes to the database, and because
        // a change of the image item is ignored here, that write does not start another round as
        // long as the three names differ.
        if (item->name() == horizontal || item->name() == vertical) {
            setImageItem();
            return;
        }
    }
}

void MarginAdjustmentController::setImageItem() {
    if (capsDB_ && !imageName.empty()) {
        (void)capsDB_->setValue(QV_imageValueWithHorizontalItemName(horizontal, vertical),
                                imageName);
    }
}

// The result has two characters, horizontal sign first: margins of 3 and -1.5 give "+-", and two
// zeros give "00". A missing item or an empty name counts as 0, so the text always has both
// places.
ValuePtr MarginAdjustmentController::QV_imageValueWithHorizontalItemName(
    const std::string& horizontalItem, const std::string& verticalItem) const {
    const auto number = [this](const std::string& name) {
        const PSDItemPtr item = capsDB_ && !name.empty() ? capsDB_->item(name) : nullptr;
        return item && item->value() ? item->value()->doubleValue() : 0.0;
    };
    return Value::valueWithString(QV_signWithDouble(number(horizontalItem)) +
                                  QV_signWithDouble(number(verticalItem)));
}

std::string MarginAdjustmentController::QV_signWithDouble(double number) {
    // Only the sign matters, not the amount. What is neither above nor below zero, NaN included,
    // gives "0".
    if (number > 0) {
        return "+";
    }
    return number < 0 ? "-" : "0";
}

// ---- QVGradationView

void QVGradationView::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
}

std::unique_ptr<platform::CairoContext>
QVGradationView::QV_drawOffscreenWithRect(platform::NSRect rect, double red, double green,
                                          double blue, double alpha) {
    // The size is cut to whole numbers: 40.7 by 20.2 becomes 40 by 20. Drawing then uses the
    // bitmap's own width and height.
    auto bitmap =
        platform::CairoContext::create(std::trunc(rect.size.width), std::trunc(rect.size.height));
    if (!bitmap) {
        return nullptr;
    }
    const double w = bitmap->width();
    const double h = bitmap->height();
    bitmap->setFillColor(platform::NSColor::colorWithSRGB(red, green, blue, alpha));
    // The flat colour goes on first, so the area is covered before the shade is laid over it.
    bitmap->fillRect(platform::NSMakeRect(0, 0, w, h));
    // The shade runs from the middle of the bitmap to the edge at y = 0, starting at 90 percent of
    // each component and ending at the full colour. A red of 1.0 thus starts at 0.9; alpha is the
    // same at both ends.
    const platform::Gradient shade = platform::Gradient::between(
        platform::NSColor::colorWithSRGB(0.9 * red, 0.9 * green, 0.9 * blue, alpha),
        platform::NSColor::colorWithSRGB(red, green, blue, alpha));
    bitmap->drawLinearGradient(shade, platform::NSMakePoint(w / 2, h / 2),
                               platform::NSMakePoint(w / 2, 0));
    return bitmap;
}

// The bitmap is made on the first draw and then reused, so the colour components must be set
// before that. It is always drawn into the whole current frame, which stretches it after a size
// change. If it could not be made, the next draw tries again.
void QVGradationView::drawRect(platform::NSRect) {
    const platform::NSRect whole =
        platform::NSMakeRect(0, 0, frame().size.width, frame().size.height);
    if (!offscreen_) {
        // Components are given from 0 to 255 and cut to whole numbers before dividing: 127.9
        // counts as 127 and gives about 0.498. A component that is not set counts as 0.
        const auto component = [](const std::optional<double>& v) {
            return static_cast<double>(static_cast<long>(v.value_or(0))) / 255.0;
        };
        // An unset alpha means opaque and not 0, which is why it is handled apart from the colour
        // components.
        const double a = alpha ? component(alpha) : 1.0;
        offscreen_ = QV_drawOffscreenWithRect(whole, component(R), component(G), component(B), a);
    }
    platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
    if (context != nullptr && offscreen_) {
        context->drawImage(offscreen_->makeImage(), whole);
    }
}

// ---- registrations

namespace {

// Turns a pointer to a string member into a property, sparing a getter and setter for each item
// name. The lambdas capture the pointer by value, so they stay valid after this function has
// returned.
template <typename T>
platform::PropertyDescriptor stringAttribute(const std::string& key, std::string T::*member) {
    return platform::property<T>(
        key, [member](const T& object) { return object.*member; },
        [member](T& object, std::string value) { object.*member = std::move(value); });
}

// Carries the difference between unset and 0 through the property: an empty optional reads as nil,
// and setting nil empties it again. drawRect relies on this for alpha.
platform::PropertyDescriptor componentAttribute(const std::string& key,
                                                std::optional<double> QVGradationView::*member) {
    return platform::property<QVGradationView>(
        key,
        [member](const QVGradationView& view) {
            const auto& v = view.*member;
            return v ? platform::ObjectValue(*v) : platform::ObjectValue();
        },
        [member](QVGradationView& view, platform::ObjectValue value) {
            // Nil is handled before the conversion, so it always means unset. A value that cannot
            // be read as a number leaves the component unchanged, and the reason for the failure
            // is not reported.
            double number = 0;
            std::string why;
            if (value.isNil()) {
                view.*member = std::nullopt;
            } else if (platform::KeyValueCoding<double>::fromValue(value, number, why)) {
                view.*member = number;
            }
        });
}

// Registrars are objects at namespace scope, so the classes are described during static
// initialization without an explicit call. Of these keys, x, y and angle are the ones drawRect
// reads; the controller normally overwrites them on each update.
const platform::ClassRegistrar kQVTextView(platform::describeClass<QVTextView>(
    "QZ52M7K4_CLS_QVTextView", "NSTextView",
    {platform::property<QVTextView>("x", &QVTextView::x, &QVTextView::setX),
     platform::property<QVTextView>("y", &QVTextView::y, &QVTextView::setY),
     platform::property<QVTextView>("angle", &QVTextView::angle, &QVTextView::setAngle),
     platform::property<QVTextView>("fontName", &QVTextView::fontName, &QVTextView::setFontName),
     platform::property<QVTextView>("fontSize", &QVTextView::fontSize, &QVTextView::setFontSize)}));

// Apart from the view, each key holds the name of a database item and not its value. A key left
// out stays at its default, and updateView uses the fallback for any name that is empty.
const platform::ClassRegistrar kQVTextViewController(platform::describeClass<QVTextViewController>(
    "QZ52M7K4_CLS_QVTextViewController", platform::RootClassName,
    {platform::property<QVTextViewController>("view", &QVTextViewController::view,
                                              &QVTextViewController::setView),
     stringAttribute("stringItemName", &QVTextViewController::stringItemName),
     stringAttribute("fontNameItemName", &QVTextViewController::fontNameItemName),
     stringAttribute("fontColorItemName", &QVTextViewController::fontColorItemName),
     stringAttribute("fontSizeItemName", &QVTextViewController::fontSizeItemName),
     stringAttribute("angleItemName", &QVTextViewController::angleItemName),
     stringAttribute("transparencyItemName", &QVTextViewController::transparencyItemName),
     stringAttribute("unitItemName", &QVTextViewController::unitItemName),
     stringAttribute("posXmmItemName", &QVTextViewController::posXmmItemName),
     stringAttribute("posYmmItemName", &QVTextViewController::posYmmItemName),
     stringAttribute("posXinchItemName", &QVTextViewController::posXinchItemName),
     stringAttribute("posYinchItemName", &QVTextViewController::posYinchItemName),
     stringAttribute("posXpointItemName", &QVTextViewController::posXpointItemName),
     stringAttribute("posYpointItemName", &QVTextViewController::posYpointItemName)}));

const platform::ClassRegistrar
    kPreviewTextFieldController(platform::describeClass<PreviewTextFieldController>(
        "QZ52M7K4_CLS_PreviewTextFieldController", platform::RootClassName,
        {platform::property<PreviewTextFieldController>("view", &PreviewTextFieldController::view,
                                                        &PreviewTextFieldController::setView),
         stringAttribute("fontNameItemName", &PreviewTextFieldController::fontNameItemName),
         stringAttribute("fontColorItemName", &PreviewTextFieldController::fontColorItemName),
         stringAttribute("fontSizeItemName", &PreviewTextFieldController::fontSizeItemName)}));

// The action names end in a colon, as Objective-C selectors with one argument do; the argument is
// the sender, which the methods ignore.
const platform::ClassRegistrar
    kCenteringPositionController(platform::describeClass<CenteringPositionController>(
        "QZ52M7K4_CLS_CenteringPositionController", platform::RootClassName, {},
        {platform::action<CenteringPositionController>(
             "centeringPositionButtonMm:", &CenteringPositionController::centeringPositionButtonMm),
         platform::action<CenteringPositionController>(
             "centeringPositionButtonInch:",
             &CenteringPositionController::centeringPositionButtonInch),
         platform::action<CenteringPositionController>(
             "centeringPositionButtonPoint:",
             &CenteringPositionController::centeringPositionButtonPoint)}));

// The two margin names are read and the image name is written; with an empty image name
// setImageItem does nothing.
const platform::ClassRegistrar
    kMarginAdjustmentController(platform::describeClass<MarginAdjustmentController>(
        "QZ52M7K4_CLS_MarginAdjustmentController", platform::RootClassName,
        {stringAttribute("imageName", &MarginAdjustmentController::imageName),
         stringAttribute("horizontal", &MarginAdjustmentController::horizontal),
         stringAttribute("vertical", &MarginAdjustmentController::vertical)}));

// These go through componentAttribute and not a plain number property, so that a component never
// set stays distinguishable from 0.
const platform::ClassRegistrar kQVGradationView(platform::describeClass<QVGradationView>(
    "QZ52M7K4_CLS_QVGradationView", "NSView",
    {componentAttribute("R", &QVGradationView::R), componentAttribute("G", &QVGradationView::G),
     componentAttribute("B", &QVGradationView::B),
     componentAttribute("alpha", &QVGradationView::alpha)}));

} // namespace

} // namespace qz
