// Boxes: the title on the top edge, the border below it and the content view inside.
#include "platform/appkit/box.h"

#include "platform/appkit/registration.h"
#include "platform/graphics/graphicscontext.h"

namespace platform {

// The content view is made here but not parented: weak_from_this() is empty until a shared_ptr
// owns the box, so contentView(), tile() or drawRect() adds it later.
NSBox::NSBox() : contentView_(std::make_shared<NSView>()) {}

NSBox::NSBox(NSRect frame) : NSView(frame), contentView_(std::make_shared<NSView>()) {}

// The title needs a new layout as well as a redraw, because its height decides where the border
// runs and so how much room the content view gets.
void NSBox::setTitle(const std::string& title) {
    title_ = title;
    tile();
    setNeedsDisplay(true);
}

void NSBox::setTitlePosition(NSTitlePosition position) {
    titlePosition_ = position;
    tile();
    setNeedsDisplay(true);
}

NSRect NSBox::titleRect() const {
    if (title_.empty() || titlePosition_ == NSTitlePosition::NoTitle ||
        boxType_ == NSBoxType::Separator) {
        return NSZeroRect;
    }
    TextAttributes attributes;
    attributes.font = titleFont_;
    const NSSize size = sizeWithAttributes(title_, attributes);
    const NSRect b = bounds();
    // The three bottom positions put the title at the low edge of the bounds and the rest put it
    // at NSMaxY. In bounds 200 by 100 at the origin, a title 40 by 14 at the top gets y = 86.
    const double y = titlePosition_ == NSTitlePosition::AtBottom ||
                             titlePosition_ == NSTitlePosition::BelowBottom ||
                             titlePosition_ == NSTitlePosition::AboveBottom
                         ? b.origin.y
                         : NSMaxY(b) - size.height;
    // Seven points stay free on each side. A box narrower than 14 gives a zero width, which
    // borderRect() and drawRect() treat as no title.
    return NSMakeRect(b.origin.x + 7, y, std::min(size.width, std::max(0.0, b.size.width - 14)),
                      size.height);
}

NSRect NSBox::borderRect() const {
    NSRect r = bounds();
    const NSRect t = titleRect();
    if (!NSIsEmptyRect(t) && t.origin.y > r.origin.y) {
        // The border ends at the middle of a top title: with y = 86 and height 14 it is 93 high. A
        // bottom title starts at the bounds' origin, so the border keeps the full bounds.
        r.size.height = std::max(0.0, t.origin.y + t.size.height / 2 - r.origin.y);
    }
    return r;
}

std::shared_ptr<NSView> NSBox::contentView() const {
    // The content view joins the box's tree on first use (a constructor cannot add it).
    if (contentView_ != nullptr && contentView_->superview().get() != this &&
        weak_from_this().lock() != nullptr) {
        // tile() both sets the frame and adds the view; the const_cast lets this const getter
        // finish that late setup.
        const_cast<NSBox*>(this)->tile();
    }
    return contentView_;
}

void NSBox::setContentView(const std::shared_ptr<NSView>& view) {
    // Ignoring null keeps contentView_ set, and ignoring the present view avoids removing and
    // adding it again.
    if (view == nullptr || view == contentView_) {
        return;
    }
    if (contentView_ != nullptr) {
        contentView_->removeFromSuperview();
    }
    contentView_ = view;
    tile();
}

void NSBox::setContentViewMargins(NSSize margins) {
    margins_ = margins;
    tile();
}

void NSBox::setFrame(NSRect frame) {
    // The base class must take the new frame first, since tile() works from bounds().
    NSView::setFrame(frame);
    tile();
}

void NSBox::tile() {
    if (contentView_ == nullptr) {
        return;
    }
    NSRect inside = NSInsetRect(borderRect(), margins_.width, margins_.height);
    // Margins can exceed a small border: a border 6 wide with margins of 5 would give -4, so the
    // size stops at 0.
    if (inside.size.width < 0) {
        inside.size.width = 0;
    }
    if (inside.size.height < 0) {
        inside.size.height = 0;
    }
    contentView_->setFrame(inside);
    if (contentView_->superview().get() != this && weak_from_this().lock() != nullptr) {
        addSubview(contentView_);
    }
}

void NSBox::drawRect(NSRect) {
    // The content view joins the tree when the box is first drawn or laid out after creation.
    if (contentView_ != nullptr && contentView_->superview().get() != this) {
        addSubview(contentView_);
    }
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    context->saveGraphicsState();
    context->setStrokeColor(NSColor::gridColor());
    if (boxType_ == NSBoxType::Separator) {
        const NSRect b = bounds();
        // A separator is only a line at mid height, with no title or border. This early return has
        // to restore the saved graphics state itself.
        context->strokeRect(NSMakeRect(b.origin.x, NSMidY(b), b.size.width, 0));
        context->restoreGraphicsState();
        return;
    }
    context->strokeRect(NSInsetRect(borderRect(), 0.5, 0.5));
    const NSRect t = titleRect();
    if (!NSIsEmptyRect(t)) {
        // The background fill wipes out the border line behind the title, two points wider on each
        // side, so it must come after the stroke and before the text.
        context->setFillColor(NSColor::windowBackgroundColor());
        context->fillRect(NSInsetRect(t, -2, 0));
        TextAttributes attributes;
        attributes.font = titleFont_;
        context->drawAttributedStringInRect(AttributedString(title_, attributes), t);
    }
    context->restoreGraphicsState();
}

namespace {
// Titles, margins and title positions set by name go through the setters that call tile(), so the
// layout follows. The content view can be read but not replaced this way.
const ClassRegistrar boxRegistrar(describeClass<NSBox>(
    "NSBox", "NSView",
    {
        property<NSBox>("title", &NSBox::title, &NSBox::setTitle),
        property<NSBox>("contentViewMargins", &NSBox::contentViewMargins,
                        &NSBox::setContentViewMargins),
        readOnlyProperty<NSBox>("contentView", &NSBox::contentView),
        enumProperty<NSBox, NSTitlePosition>("titlePosition", &NSBox::titlePosition,
                                             &NSBox::setTitlePosition,
                                             {{"noTitle", NSTitlePosition::NoTitle},
                                              {"atTop", NSTitlePosition::AtTop},
                                              {"atBottom", NSTitlePosition::AtBottom}}),
        enumProperty<NSBox, NSBoxType>("boxType", &NSBox::boxType, &NSBox::setBoxType,
                                       {{"primary", NSBoxType::Primary},
                                        {"secondary", NSBoxType::Secondary},
                                        {"separator", NSBoxType::Separator},
                                        {"custom", NSBoxType::Custom}}),
    }));
} // namespace

} // namespace platform
