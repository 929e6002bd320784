// Scrolling views: a clip view shows part of its document view (its bounds origin is the
// scroll position) and a scroll view holds a clip view with optional scrollers and a border.
#pragma once

#include "platform/appkit/view.h"

#include <memory>

namespace platform {

enum class NSBorderType { NoBorder = 0, LineBorder = 1, BezelBorder = 2, GrooveBorder = 3 };

class NSClipView : public NSView {
public:
    using NSView::NSView;
    std::string className() const override { return "NSClipView"; }

    std::shared_ptr<NSView> documentView() const;
    // Makes the view the only subview, scrolled to its origin.
    void setDocumentView(const std::shared_ptr<NSView>& view);
    // Scrolls so that the point of the document view is at the clip view's origin.
    void scrollToPoint(NSPoint point);
    // The part of the document view shown, in its coordinates.
    NSRect documentVisibleRect() const;
    bool isFlipped() const override;
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
    void drawRect(NSRect dirtyRect) override;

private:
    bool drawsBackground_ = false;
};

class NSScrollView : public NSView {
public:
    NSScrollView();
    explicit NSScrollView(NSRect frame);
    std::string className() const override { return "NSScrollView"; }

    std::shared_ptr<NSClipView> contentView() const;
    std::shared_ptr<NSView> documentView() const { return contentView()->documentView(); }
    void setDocumentView(const std::shared_ptr<NSView>& view);
    NSRect documentVisibleRect() const { return contentView_->documentVisibleRect(); }
    // The size of the clip view inside border and scrollers.
    NSSize contentSize() const;

    bool hasVerticalScroller() const { return verticalScroller_; }
    void setHasVerticalScroller(bool has);
    bool hasHorizontalScroller() const { return horizontalScroller_; }
    void setHasHorizontalScroller(bool has);
    NSBorderType borderType() const { return borderType_; }
    void setBorderType(NSBorderType type);
    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;
    // Width of a scroller.
    static constexpr double ScrollerWidth = 15.0;

protected:
    std::string defaultAccessibilityRole() const override { return NSAccessibilityScrollAreaRole; }

private:
    void tile();

    std::shared_ptr<NSClipView> contentView_;
    bool verticalScroller_ = false;
    bool horizontalScroller_ = false;
    NSBorderType borderType_ = NSBorderType::NoBorder;
};

} // namespace platform
