// Clip and scroll views: the document view, the scroll position, the scrollers' room and the
// border.
#include "platform/appkit/scrollview.h"

#include "platform/appkit/registration.h"
#include "platform/graphics/graphicscontext.h"

namespace platform {

// Shows a document through a clip view whose bounds origin is the scroll position, and fits that
// clip view inside a scroll view's border and scrollers. The document is simply the clip view's
// first subview; no separate pointer is kept. In the scroll view, the setters for scrollers,
// border and frame store their value first and then call tile, which recomputes the layout from
// it. The clip view exists from construction but joins the view tree later, once a shared pointer
// owns the scroll view.
std::shared_ptr<NSView> NSClipView::documentView() const {
    return subviews().empty() ? nullptr : subviews().front();
}

void NSClipView::setDocumentView(const std::shared_ptr<NSView>& view) {
    // Loops over a copy, since removing a view changes the list of subviews.
    for (const auto& old : std::vector<std::shared_ptr<NSView>>(subviews())) {
        if (old != view) {
            old->removeFromSuperview();
        }
    }
    if (view != nullptr && view->superview().get() != this) {
        addSubview(view);
    }
    // A document whose frame starts at (10, 20) needs a bounds origin of (10, 20) to show its
    // corner; without a document the scroll position returns to zero.
    setBoundsOrigin(view != nullptr ? view->frame().origin : NSZeroPoint);
}

void NSClipView::scrollToPoint(NSPoint point) {
    setBoundsOrigin(point);
}

NSRect NSClipView::documentVisibleRect() const {
    const auto document = documentView();
    if (document == nullptr) {
        return NSZeroRect;
    }
    // The intersection cuts off space beyond the document: a 100 by 100 clip over an unscrolled
    // document 60 wide and 200 high at the origin gives 60 by 100.
    return NSIntersectionRect(document->convertRectFromView(bounds(), this), document->bounds());
}

bool NSClipView::isFlipped() const {
    const auto document = documentView();
    // Follows the document's orientation, so both views count y in the same direction.
    return document != nullptr && document->isFlipped();
}

void NSClipView::drawRect(NSRect) {
    if (!drawsBackground_) {
        return;
    }
    if (GraphicsContext* context = GraphicsContext::currentContext()) {
        context->saveGraphicsState();
        context->setFillColor(NSColor::controlColor());
        context->fillRect(bounds());
        context->restoreGraphicsState();
    }
}

NSScrollView::NSScrollView() : contentView_(std::make_shared<NSClipView>()) {}

NSScrollView::NSScrollView(NSRect frame)
    : NSView(frame), contentView_(std::make_shared<NSClipView>()) {}

std::shared_ptr<NSClipView> NSScrollView::contentView() const {
    // The clip view joins the scroll view's tree on first use (a constructor cannot add it).
    if (contentView_->superview().get() != this && weak_from_this().lock() != nullptr) {
        // The getter is const, yet tile must attach the clip view; once attached, the test above
        // skips this.
        const_cast<NSScrollView*>(this)->tile();
    }
    return contentView_;
}

void NSScrollView::setDocumentView(const std::shared_ptr<NSView>& view) {
    // Tiling first gives the clip view its size, and its place in the tree when possible, before
    // the document arrives.
    tile();
    contentView_->setDocumentView(view);
}

NSSize NSScrollView::contentSize() const {
    const double border = borderType_ == NSBorderType::NoBorder ? 0 : 1;
    NSSize size = frame().size;
    // A 200 by 100 frame with a border and both scrollers leaves 200 - 2 - 15 = 183 by 100 - 2 -
    // 15 = 83.
    size.width -= 2 * border + (verticalScroller_ ? ScrollerWidth : 0);
    size.height -= 2 * border + (horizontalScroller_ ? ScrollerWidth : 0);
    // A frame smaller than its border and scrollers would otherwise give a negative size.
    size.width = std::max(0.0, size.width);
    size.height = std::max(0.0, size.height);
    return size;
}

void NSScrollView::setHasVerticalScroller(bool has) {
    verticalScroller_ = has;
    tile();
}

void NSScrollView::setHasHorizontalScroller(bool has) {
    horizontalScroller_ = has;
    tile();
}

void NSScrollView::setBorderType(NSBorderType type) {
    borderType_ = type;
    tile();
}

void NSScrollView::setFrame(NSRect frame) {
    NSView::setFrame(frame);
    tile();
}

void NSScrollView::tile() {
    const double border = borderType_ == NSBorderType::NoBorder ? 0 : 1;
    const NSSize size = contentSize();
    // The horizontal scroller takes the strip at the low y edge, so the clip view starts above it:
    // at 16 with a border, at 15 without.
    const double y = border + (horizontalScroller_ ? ScrollerWidth : 0);
    // Carries the scroll position across the new frame, so a resize or a changed border does not
    // scroll the document.
    const NSPoint scrolled = contentView_->bounds().origin;
    contentView_->setFrame(NSMakeRect(border, y, size.width, size.height));
    contentView_->setBoundsOrigin(scrolled);
    // Without an owning shared pointer the clip view is only sized; a later tile attaches it.
    if (contentView_->superview().get() != this && weak_from_this().lock() != nullptr) {
        addSubview(contentView_);
    }
}

void NSScrollView::drawRect(NSRect) {
    // Catches a scroll view that is drawn before anything else has attached its clip view.
    if (contentView_->superview().get() != this) {
        tile();
    }
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    context->saveGraphicsState();
    const NSRect b = bounds();
    if (verticalScroller_) {
        context->setFillColor(NSColor::windowBackgroundColor());
        context->fillRect(
            NSMakeRect(NSMaxX(b) - ScrollerWidth, b.origin.y, ScrollerWidth, b.size.height));
    }
    if (horizontalScroller_) {
        context->setFillColor(NSColor::windowBackgroundColor());
        context->fillRect(NSMakeRect(b.origin.x, b.origin.y, b.size.width, ScrollerWidth));
    }
    // The three visible border types are drawn alike, as one grey line, matching the single unit
    // that contentSize reserves per side.
    if (borderType_ != NSBorderType::NoBorder) {
        context->setStrokeColor(NSColor::grayColor());
        // The half-unit inset keeps a line one unit wide wholly within the bounds.
        context->strokeRect(NSInsetRect(b, 0.5, 0.5));
    }
    context->restoreGraphicsState();
}

namespace {
const ClassRegistrar clipViewRegistrar(describeClass<NSClipView>(
    "NSClipView", "NSView",
    {
        property<NSClipView>("documentView", &NSClipView::documentView,
                             &NSClipView::setDocumentView),
        property<NSClipView>("drawsBackground", &NSClipView::drawsBackground,
                             &NSClipView::setDrawsBackground),
    }));
// The border type can be set as "line" or as 1; either way the setter runs and tiles again.
const ClassRegistrar scrollViewRegistrar(describeClass<NSScrollView>(
    "NSScrollView", "NSView",
    {
        property<NSScrollView>("documentView", &NSScrollView::documentView,
                               &NSScrollView::setDocumentView),
        readOnlyProperty<NSScrollView>("contentView", &NSScrollView::contentView),
        property<NSScrollView>("hasVerticalScroller", &NSScrollView::hasVerticalScroller,
                               &NSScrollView::setHasVerticalScroller),
        property<NSScrollView>("hasHorizontalScroller", &NSScrollView::hasHorizontalScroller,
                               &NSScrollView::setHasHorizontalScroller),
        enumProperty<NSScrollView, NSBorderType>("borderType", &NSScrollView::borderType,
                                                 &NSScrollView::setBorderType,
                                                 {{"none", NSBorderType::NoBorder},
                                                  {"line", NSBorderType::LineBorder},
                                                  {"bezel", NSBorderType::BezelBorder},
                                                  {"groove", NSBorderType::GrooveBorder}}),
    }));
} // namespace

} // namespace platform
