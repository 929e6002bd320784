// The live previews of the watermark and stamp settings: the text view that draws the
// watermark text on a scaled page, the controller that feeds it from the settings, the font
// sample field, the buttons that centre the position, the margin-direction item, and the small
// colour swatch of the panels.
#pragma once

#include "model/database/capsdb.h"
#include "platform/appkit/textfield.h"
#include "platform/appkit/textview.h"
#include "platform/appkit/view.h"
#include "platform/graphics/cairocontext.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {

class QVTextView : public platform::NSTextView {
public:
    QVTextView();
    explicit QVTextView(platform::NSRect frame);
    std::string className() const override { return "QZ52M7K4_CLS_QVTextView"; }

    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;
    // Draws the white page fitted into the view and the text at its position and angle;
    // nothing when the document's character scale is not a usable number.
    void drawRect(platform::NSRect dirtyRect) override;
    // A new opaque white bitmap of the rectangle's size; nullptr for a size below one pixel.
    static std::unique_ptr<platform::CairoContext> QVStamp_drawOffscreen(platform::NSRect rect,
                                                                         const QVTextView& view);

    double x() const { return x_; }
    void setX(double x) { x_ = x; }
    double y() const { return y_; }
    void setY(double y) { y_ = y; }
    double angle() const { return angle_; }
    void setAngle(double angle) { angle_ = angle; }
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string name) { fontName_ = std::move(name); }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    platform::NSPoint center() const { return center_; }
    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    // The bitmap of the last draw, or nullptr before the first one.
    const platform::CairoContext* offscreen() const { return offscreen_.get(); }

private:
    void setUp();

    double x_ = 0;
    double y_ = 0;
    double angle_ = 0;
    std::string fontName_;
    double fontSize_ = 0;
    platform::NSPoint center_{};
    std::shared_ptr<CapsDB> capsDB_;
    std::unique_ptr<platform::CairoContext> offscreen_;
};

// Feeds the text view from the watermark items and redraws it at every change.
class QVTextViewController : public platform::Object,
                             public platform::NibAwaking,
                             public std::enable_shared_from_this<QVTextViewController> {
public:
    QVTextViewController();
    std::string className() const override { return "QZ52M7K4_CLS_QVTextViewController"; }
    void awakeFromNib() override;
    // Observer operation: every notification updates the view.
    void PSDItemChanged(const PSDItemList& items);
    // Sets the view's text, angle, position, font and colour from the items and marks it for
    // display; a character scale that is zero or not finite leaves position and font alone.
    void updateView();

    std::shared_ptr<platform::NSView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<platform::NSView>& view) { view_ = view; }
    // The item-name attributes, by the nib key ("stringItemName", ...).
    std::string stringItemName, fontNameItemName, fontColorItemName, fontSizeItemName,
        angleItemName, transparencyItemName, unitItemName, posXmmItemName, posYmmItemName,
        posXinchItemName, posYinchItemName, posXpointItemName, posYpointItemName;

private:
    std::shared_ptr<CapsDB> capsDB_;
    std::weak_ptr<platform::NSView> view_;
};

// Shows a sample of the chosen printer font's traits and colour in a text field.
class PreviewTextFieldController : public platform::Object,
                                   public platform::NibAwaking,
                                   public std::enable_shared_from_this<PreviewTextFieldController> {
public:
    PreviewTextFieldController();
    std::string className() const override { return "QZ52M7K4_CLS_PreviewTextFieldController"; }
    void awakeFromNib() override;
    // Observer operation: one update when the list names the font name, colour or size item.
    void onPSDItemValueChanged(const PSDItemList& items);
    // Puts the sample into the field in the font's traits and colour.
    void updateView();
    // The sample of a symbol font: the private-use forms of "ABC123".
    static std::string QV_pictString();

    std::shared_ptr<platform::NSView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<platform::NSView>& view) { view_ = view; }
    std::string fontNameItemName, fontColorItemName, fontSizeItemName;

private:
    std::shared_ptr<CapsDB> capsDB_;
    std::weak_ptr<platform::NSView> view_;
};

// The buttons that put the watermark position back to the page centre, per unit.
class CenteringPositionController : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_CenteringPositionController"; }
    void centeringPositionButtonMm(const std::shared_ptr<platform::Object>& sender);
    void centeringPositionButtonInch(const std::shared_ptr<platform::Object>& sender);
    void centeringPositionButtonPoint(const std::shared_ptr<platform::Object>& sender);
    // Sets the item to 0 with notification; nothing for an empty name.
    static void clearPosition(const std::string& itemName);
};

// Keeps an item naming the direction of a margin shift ("+-", "0+", ...) up to date.
class MarginAdjustmentController : public platform::Object,
                                   public platform::NibAwaking,
                                   public std::enable_shared_from_this<MarginAdjustmentController> {
public:
    std::string className() const override { return "QZ52M7K4_CLS_MarginAdjustmentController"; }
    void awakeFromNib() override;
    // Observer operation: sets the image item again when the list names either direction item.
    void onPSDItemValueChanged(const PSDItemList& items);
    // The signs of the two items' stored values, horizontal first.
    ValuePtr QV_imageValueWithHorizontalItemName(const std::string& horizontal,
                                                 const std::string& vertical) const;
    // "+" for a positive number, "0" for zero, "-" for a negative one.
    static std::string QV_signWithDouble(double number);

    std::string imageName, horizontal, vertical;

private:
    void setImageItem();
    std::shared_ptr<CapsDB> capsDB_;
};

// A colour swatch whose lower half shades darker towards its middle; drawn once, then copied.
class QVGradationView : public platform::NSView {
public:
    QVGradationView() = default;
    explicit QVGradationView(platform::NSRect frame) : platform::NSView(frame) {}
    std::string className() const override { return "QZ52M7K4_CLS_QVGradationView"; }
    void awakeFromNib() override;
    // The attribute check hook; checks nothing.
    void QV_assertUserDefinedRuntimeAttributes() {}
    // Draws the swatch bitmap (made at the first draw) over the whole frame.
    void drawRect(platform::NSRect dirtyRect) override;
    // A new bitmap of the rectangle's size filled with the colour and shaded in its lower half;
    // nullptr for a size below one pixel.
    static std::unique_ptr<platform::CairoContext>
    QV_drawOffscreenWithRect(platform::NSRect rect, double red, double green, double blue,
                             double alpha);

    // Components on a scale of 0 to 255; unset (nullopt) counts as 0, an unset alpha as opaque.
    std::optional<double> R, G, B, alpha;
    const platform::CairoContext* offscreen() const { return offscreen_.get(); }

private:
    std::unique_ptr<platform::CairoContext> offscreen_;
};

} // namespace qz
