// Image views: the image scaled into the frame, and the frame style.
#include "platform/appkit/imageview.h"

#include "platform/appkit/registration.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>

namespace platform {

// Shows one image in a control, fitting it to the bounds by a scaling mode and drawing an optional
// outline around it. The image itself lives in the control's cell, while the scaling and frame
// style are fields here. The setters only store a value and mark the view for redrawing; drawRect
// later asks imageRect for the place, so geometry is worked out afresh on each draw and never
// cached.
NSImageView::NSImageView() = default;

NSImageView::NSImageView(NSRect frame) : NSControl(frame) {}

void NSImageView::setImage(std::shared_ptr<NSImage> image) {
    cell()->setImage(std::move(image));
    setNeedsDisplay(true);
}

void NSImageView::setImageScaling(NSImageScaling scaling) {
    scaling_ = scaling;
    setNeedsDisplay(true);
}

void NSImageView::setImageFrameStyle(NSImageFrameStyle style) {
    frameStyle_ = style;
    setNeedsDisplay(true);
}

// With a frame style the image gets the bounds less 3 on each side. For bounds of 106 x 56 at the
// origin the area is 100 x 50 at (3, 3).
NSRect NSImageView::imageRect() const {
    const auto img = image();
    const NSRect area =
        frameStyle_ == NSImageFrameStyle::None ? bounds() : NSInsetRect(bounds(), 3, 3);
    // Catches a missing or empty image before the divisions by its width and height below.
    if (img == nullptr || img->size().width <= 0 || img->size().height <= 0) {
        return NSZeroRect;
    }
    NSSize size = img->size();
    const double fx = area.size.width / size.width;
    const double fy = area.size.height / size.height;
    switch (scaling_) {
    case NSImageScaling::AxesIndependently:
        return area;
    case NSImageScaling::ProportionallyDown: {
        // The 1.0 stops enlargement. A 200 x 200 image in a 100 x 50 area gives factors 0.5 and
        // 0.25, so it is drawn at 50 x 50.
        const double f = std::min({1.0, fx, fy});
        size = NSMakeSize(size.width * f, size.height * f);
        break;
    }
    case NSImageScaling::ProportionallyUpOrDown: {
        const double f = std::min(fx, fy);
        size = NSMakeSize(size.width * f, size.height * f);
        break;
    }
    case NSImageScaling::None:
        break;
    }
    // Centres the size on the area. With None nothing limits it, so a larger image reaches past
    // the area on both sides.
    return NSMakeRect(NSMidX(area) - size.width / 2, NSMidY(area) - size.height / 2, size.width,
                      size.height);
}

// The empty body keeps the inherited mouse handling from running.
void NSImageView::mouseDown(const NSEvent&) {}

void NSImageView::drawRect(NSRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    // Every style but None draws the same gray outline; saving the state keeps the stroke colour
    // from reaching later drawing.
    if (frameStyle_ != NSImageFrameStyle::None) {
        context->saveGraphicsState();
        context->setStrokeColor(NSColor::grayColor());
        context->strokeRect(NSInsetRect(bounds(), 0.5, 0.5));
        context->restoreGraphicsState();
    }
    if (auto img = image()) {
        context->drawImage(img, imageRect());
    }
}

namespace {
const ClassRegistrar imageViewRegistrar(describeClass<NSImageView>(
    "NSImageView", "NSControl",
    {
        property<NSImageView>("image", &NSImageView::image, &NSImageView::setImage),
        property<NSImageView>("editable", &NSImageView::isEditable, &NSImageView::setEditable,
                              "isEditable"),
        enumProperty<NSImageView, NSImageScaling>(
            "imageScaling", &NSImageView::imageScaling, &NSImageView::setImageScaling,
            {{"proportionallyDown", NSImageScaling::ProportionallyDown},
             {"axesIndependently", NSImageScaling::AxesIndependently},
             {"none", NSImageScaling::None},
             {"proportionallyUpOrDown", NSImageScaling::ProportionallyUpOrDown}}),
        enumProperty<NSImageView, NSImageFrameStyle>("imageFrameStyle",
                                                     &NSImageView::imageFrameStyle,
                                                     &NSImageView::setImageFrameStyle,
                                                     {{"none", NSImageFrameStyle::None},
                                                      {"photo", NSImageFrameStyle::Photo},
                                                      {"grayBezel", NSImageFrameStyle::GrayBezel},
                                                      {"groove", NSImageFrameStyle::Groove},
                                                      {"button", NSImageFrameStyle::Button}}),
    }));
} // namespace

} // namespace platform
