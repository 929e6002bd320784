// Image views: a control that shows an image scaled into its frame (an image well when
// editable).
#pragma once

#include "platform/appkit/control.h"

#include <memory>

namespace platform {

enum class NSImageScaling {
    ProportionallyDown = 0,
    AxesIndependently = 1,
    None = 2,
    ProportionallyUpOrDown = 3
};
enum class NSImageFrameStyle { None = 0, Photo = 1, GrayBezel = 2, Groove = 3, Button = 4 };

class NSImageView : public NSControl {
public:
    NSImageView();
    explicit NSImageView(NSRect frame);
    std::string className() const override { return "NSImageView"; }

    std::shared_ptr<NSImage> image() const { return cell()->image(); }
    void setImage(std::shared_ptr<NSImage> image);
    NSImageScaling imageScaling() const { return scaling_; }
    void setImageScaling(NSImageScaling scaling);
    NSImageFrameStyle imageFrameStyle() const { return frameStyle_; }
    void setImageFrameStyle(NSImageFrameStyle style);
    bool isEditable() const { return cell()->isEditable(); }
    void setEditable(bool editable) { cell()->setEditable(editable); }
    // Where the image is drawn in the bounds (after scaling, centred).
    NSRect imageRect() const;

    void drawRect(NSRect dirtyRect) override;
    // A click on an image view sends nothing (it takes images by drag and drop only).
    void mouseDown(const NSEvent& event) override;

protected:
    std::string defaultAccessibilityRole() const override { return NSAccessibilityImageRole; }

private:
    NSImageScaling scaling_ = NSImageScaling::ProportionallyDown;
    NSImageFrameStyle frameStyle_ = NSImageFrameStyle::None;
};

} // namespace platform
