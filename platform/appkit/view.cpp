// The view tree, geometry, hit testing, conversion, the drawing pass, key views and the
// accessibility answers of views; the view classes' registration.
#include "platform/appkit/view.h"

#include "platform/appkit/registration.h"
#include "platform/appkit/textview.h"
#include "platform/appkit/window.h"
#include "platform/graphics/graphicscontext.h"

#include <algorithm>
#include <set>

namespace platform {

namespace {

// The transform from a view's bounds to its superview's coordinates (or the window's base
// coordinates for a view without superview).
AffineTransform toSuperview(const NSView& view) {
    // Maps bounds to frame by scale, then shift, adding a vertical mirror when the two views
    // disagree on flipping.
    const NSRect frame = view.frame();
    const NSRect bounds = view.bounds();
    // A zero bounds size counts as scale 1, which avoids dividing by zero. Otherwise bounds 50
    // wide in a frame 100 wide give scale 2.
    const double sx = bounds.size.width != 0 ? frame.size.width / bounds.size.width : 1.0;
    const double sy = bounds.size.height != 0 ? frame.size.height / bounds.size.height : 1.0;
    const auto superview = view.superview();
    // Without a superview the target is the window's base coordinates, taken as unflipped, so a
    // flipped root view is mirrored here.
    const bool superFlipped = superview != nullptr && superview->isFlipped();
    AffineTransform t;
    t.a = sx;
    t.tx = frame.origin.x - sx * bounds.origin.x;
    if (view.isFlipped() != superFlipped) {
        // The bounds' y origin lands on the far edge of the frame and y runs backwards from there.
        // With a frame at y 20, height 50 and bounds from 0 to 50, d is -1 and ty is 70: y 0 maps
        // to 70 and y 50 maps to 20.
        t.d = -sy;
        t.ty = frame.origin.y + frame.size.height + sy * bounds.origin.y;
    } else {
        t.d = sy;
        t.ty = frame.origin.y - sy * bounds.origin.y;
    }
    return t;
}

// The transform from a view's bounds to its window's base coordinates.
AffineTransform toWindow(const NSView* view) {
    AffineTransform t;
    // Climbs from the view to the root, adding one bounds-to-superview step per level. The root's
    // own step is included, so its frame and flipping count too.
    for (const NSView* walk = view; walk != nullptr;) {
        t = AffineTransform::concat(t, toSuperview(*walk));
        const auto superview = walk->superview();
        walk = superview.get();
    }
    return t;
}

} // namespace

NSView::NSView() = default;

// The bounds start at origin 0,0 with the frame's size, so the view begins unscaled and setFrame
// keeps the two sizes together.
NSView::NSView(NSRect frame) : frame_(frame), bounds_{{0, 0}, frame.size} {}

NSView::~NSView() = default;

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
    // Refusing an ancestor keeps the tree free of cycles; the upward walks in isDescendantOf,
    // window and toWindow would never end on one.
    if (view == nullptr || view.get() == this || isDescendantOf(*view)) {
        return;
    }
    // The argument may refer to the very element of the old superview's list that
    // removeFromSuperview erases, so the code works from its own copy after this.
    std::shared_ptr<NSView> keep = view;
    if (view->superview() != nullptr) {
        view->removeFromSuperview();
    }
    // Appending puts the view on top, because drawTree draws the list from first to last. Adding a
    // view that is already a subview here therefore brings it to the front.
    subviews_.push_back(keep);
    keep->superview_ = sharedAs<NSView>();
    // The hooks run once the list and the back link are both set, so an override can already ask
    // for superview() and window(). They are called on the added view alone, not on its subviews.
    keep->viewDidMoveToSuperview();
    keep->viewDidMoveToWindow();
    setNeedsDisplay(true);
}

void NSView::removeFromSuperview() {
    const auto superview = superview_.lock();
    if (superview == nullptr) {
        return;
    }
    // This has to come before the unlinking: window() and isDescendantOf climb through superviews,
    // and the window is found only while the view is still attached.
    if (const auto window = this->window()) {
        // A field being edited inside the subtree ends its editing before it goes.
        const auto responder = window->firstResponder();
        const NSView* focused = dynamic_cast<const NSView*>(responder.get());
        if (focused != nullptr && focused->isDescendantOf(*this)) {
            window->endEditingFor(nullptr);
            // Ending the edit may already have moved the first responder; focus is cleared only if
            // it still rests on the same object.
            if (window->firstResponder() == responder) {
                (void)window->makeFirstResponder(nullptr);
            }
        }
    }
    // The superview's list may hold the last strong reference; without this copy the erase could
    // destroy the view while its own method is still running.
    std::shared_ptr<NSView> keep = sharedAs<NSView>();
    auto& siblings = superview->subviews_;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(),
                       [this](const std::shared_ptr<NSView>& v) { return v.get() == this; }),
        siblings.end());
    superview_.reset();
    viewDidMoveToSuperview();
    viewDidMoveToWindow();
    superview->setNeedsDisplay(true);
}

void NSView::replaceSubview(const std::shared_ptr<NSView>& oldView,
                            const std::shared_ptr<NSView>& newView) {
    auto at = std::find(subviews_.begin(), subviews_.end(), oldView);
    if (at == subviews_.end() || newView == nullptr) {
        return;
    }
    // The position is kept as an index because removing the old view changes the list and
    // invalidates the iterator.
    const auto index = static_cast<std::size_t>(at - subviews_.begin());
    oldView->removeFromSuperview();
    if (newView->superview() != nullptr) {
        newView->removeFromSuperview();
    }
    // The new view may have been a sibling, which shortens the list once more. Replacing C by A in
    // A, B, C keeps index 2, but only B is left, so the index is clamped to 1 and the result is B,
    // A.
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())),
                     newView);
    newView->superview_ = sharedAs<NSView>();
    newView->viewDidMoveToSuperview();
    newView->viewDidMoveToWindow();
    setNeedsDisplay(true);
}

bool NSView::isDescendantOf(const NSView& view) const {
    for (const NSView* walk = this; walk != nullptr;) {
        if (walk == &view) {
            return true;
        }
        const auto superview = walk->superview();
        walk = superview.get();
    }
    return false;
}

std::shared_ptr<NSWindow> NSView::window() const {
    const NSView* root = this;
    std::shared_ptr<NSView> hold;
    // Only the root's window link is read, so one call of setWindowOfContentView on the content
    // view gives the whole tree its window. `hold` keeps the current ancestor alive during the
    // climb.
    while (auto superview = root->superview()) {
        hold = superview;
        root = hold.get();
    }
    return root->window_.lock();
}

void NSView::setWindowOfContentView(const std::shared_ptr<NSWindow>& window) {
    window_ = window;
    viewDidMoveToWindow();
}

std::shared_ptr<NSView> NSView::viewWithTag(long tag) {
    // Searches depth first: the view itself, then each subview's whole subtree in list order, so a
    // nested match in an earlier subview wins over a later direct subview. Tags start at 0, so
    // looking for 0 usually finds the starting view.
    if (this->tag() == tag) {
        return sharedAs<NSView>();
    }
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

void NSView::setFrame(NSRect frame) {
    const bool sameSize = NSEqualSizes(frame.size, frame_.size);
    if (!sameSize) {
        // Bounds follow the frame's size unless they were scaled.
        const bool unscaled = NSEqualSizes(bounds_.size, frame_.size);
        if (unscaled) {
            bounds_.size = frame.size;
        }
    }
    frame_ = frame;
    setNeedsDisplay(true);
}

void NSView::setFrameOrigin(NSPoint origin) {
    NSRect f = frame_;
    f.origin = origin;
    // Goes through the virtual setFrame, so a subclass that overrides it also sees moves;
    // setFrameSize does the same for resizes.
    setFrame(f);
}

void NSView::setFrameSize(NSSize size) {
    NSRect f = frame_;
    f.size = size;
    setFrame(f);
}

void NSView::setBounds(NSRect bounds) {
    // The frame stays as it is, so a size that differs from the frame's scales the content, and a
    // new origin shifts it.
    bounds_ = bounds;
    setNeedsDisplay(true);
}

void NSView::setBoundsOrigin(NSPoint origin) {
    bounds_.origin = origin;
    setNeedsDisplay(true);
}

void NSView::setHidden(bool hidden) {
    // An unchanged value returns early, so hiding a hidden view again does not disturb the focus
    // or an edit.
    if (hidden_ == hidden) {
        return;
    }
    if (hidden) {
        // Focus must not stay inside a subtree that is about to vanish, so the edit ends and the
        // first responder is cleared before the flag changes.
        if (const auto window = this->window()) {
            const auto responder = window->firstResponder();
            const NSView* focused = dynamic_cast<const NSView*>(responder.get());
            if (focused != nullptr && focused->isDescendantOf(*this)) {
                window->endEditingFor(nullptr);
                (void)window->makeFirstResponder(nullptr);
            }
        }
    }
    hidden_ = hidden;
    // The superview is marked because it has to repaint the area that the view uncovers or takes
    // up.
    if (auto superview = superview_.lock()) {
        superview->setNeedsDisplay(true);
    }
}

bool NSView::isHiddenOrHasHiddenAncestor() const {
    for (const NSView* walk = this; walk != nullptr;) {
        if (walk->hidden_) {
            return true;
        }
        const auto superview = walk->superview();
        walk = superview.get();
    }
    return false;
}

std::shared_ptr<NSView> NSView::hitTest(NSPoint pointInSuperview) {
    if (hidden_) {
        return nullptr;
    }
    // Subview frames are in this view's bounds coordinates, so the converted point can be handed
    // to them unchanged.
    const NSPoint p = toSuperview(*this).inverted().apply(pointInSuperview);
    // A point outside the bounds ends the search for the whole subtree, so a part of a subview
    // that sticks out takes no clicks, just as drawTree clips it.
    if (!NSPointInRect(p, bounds_)) {
        return nullptr;
    }
    // Walks the list backwards because later subviews are drawn on top; where siblings overlap,
    // the topmost one gets the hit.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(p)) {
            return hit;
        }
    }
    return sharedAs<NSView>();
}

NSPoint NSView::convertPointFromView(NSPoint point, const NSView* view) const {
    // All four conversions go by way of the window's base coordinates, so the two views need no
    // common branch, only the same window. For an unscaled, unflipped root view with its frame at
    // 10,20, the window point 15,25 becomes 5,5.
    const NSPoint inWindow = view == nullptr ? point : toWindow(view).apply(point);
    return toWindow(this).inverted().apply(inWindow);
}

NSPoint NSView::convertPointToView(NSPoint point, const NSView* view) const {
    const NSPoint inWindow = toWindow(this).apply(point);
    return view == nullptr ? inWindow : toWindow(view).inverted().apply(inWindow);
}

NSRect NSView::convertRectFromView(NSRect rect, const NSView* view) const {
    const NSRect inWindow = view == nullptr ? rect : toWindow(view).applyToRect(rect);
    return toWindow(this).inverted().applyToRect(inWindow);
}

NSRect NSView::convertRectToView(NSRect rect, const NSView* view) const {
    const NSRect inWindow = toWindow(this).applyToRect(rect);
    return view == nullptr ? inWindow : toWindow(view).inverted().applyToRect(inWindow);
}

void NSView::setNeedsDisplay(bool flag) {
    // Sets the flag of this view alone; neither superviews nor subviews are marked.
    needsDisplay_ = flag;
}

void NSView::setNeedsDisplayInRect(NSRect rect) {
    // No dirty area is stored: a rectangle that is not empty marks the whole view, and an empty
    // one does nothing.
    if (!NSIsEmptyRect(rect)) {
        setNeedsDisplay(true);
    }
}

void NSView::drawRect(NSRect) {}

namespace {
void willDrawTree(NSView& view) {
    if (view.isHidden()) {
        return;
    }
    // The whole visible tree gets this call before the first drawRect, so changes made here still
    // show in the same pass. A hidden view cuts off its subtree.
    view.viewWillDraw();
    for (const auto& subview : view.subviews()) {
        willDrawTree(*subview);
    }
}
} // namespace

void NSView::display() {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context == nullptr) {
        return;
    }
    willDrawTree(*this);
    context->saveGraphicsState();
    if (const auto superview = superview_.lock()) {
        // Only the ancestors' transform is added here, since drawTree adds the view's own step to
        // its superview; using toWindow(this) would apply that step twice.
        context->concatCTM(toWindow(superview.get()));
        context->setFlipped(superview->isFlipped());
    }
    drawTree(*context);
    context->restoreGraphicsState();
}

void NSView::displayInContext(GraphicsContext& context) {
    // The context already stands in the superview's coordinates, so no ancestor transform is
    // added, and drawTree saves and restores the state itself.
    willDrawTree(*this);
    drawTree(context);
}

void NSView::drawTree(GraphicsContext& context) {
    if (hidden_) {
        return;
    }
    // Asked so that a view deciding at display time (a focus ring) sees the pass.
    (void)needsDisplay();
    // Transform, flipping and clip are set inside this save and hold for the subviews too; the
    // matching restore below gives the next sibling the superview's state back.
    context.saveGraphicsState();
    context.concatCTM(toSuperview(*this));
    context.setFlipped(isFlipped());
    context.clipToRect(bounds_);
    drawRect(bounds_);
    if (showsFocusRing()) {
        // The inner save confines the ring-only placement to the mask; otherwise the subviews
        // would be drawn with it as well.
        context.saveGraphicsState();
        context.setFocusRingPlacement(FocusRingPlacement::Only);
        drawFocusRingMask();
        context.restoreGraphicsState();
    }
    // Iterates over a copy, so drawing code that changes the subview list cannot invalidate the
    // loop.
    for (const auto& subview : std::vector<std::shared_ptr<NSView>>(subviews_)) {
        subview->drawTree(context);
    }
    context.restoreGraphicsState();
    // Written to the field directly, past the virtual setter. A hidden view returned earlier and
    // so keeps its flag.
    needsDisplay_ = false;
}

void NSView::drawFocusRingMask() {
    if (GraphicsContext* context = GraphicsContext::currentContext()) {
        context->fillRect(focusRingMaskBounds());
    }
}

bool NSView::showsFocusRing() const {
    if (focusRingType_ == NSFocusRingType::None) {
        return false;
    }
    const auto window = this->window();
    if (window == nullptr || !window->isKeyWindow()) {
        return false;
    }
    const auto responder = window->firstResponder();
    // A text view that serves as field editor shows no ring of its own, even as first responder.
    if (responder.get() == this) {
        return dynamic_cast<const NSTextView*>(this) == nullptr ||
               !static_cast<const NSTextView*>(this)->isFieldEditor();
    }
    // A field being edited shows the ring around itself, not around its editor.
    if (const auto* editor = dynamic_cast<const NSTextView*>(responder.get());
        editor != nullptr && editor->isFieldEditor()) {
        const auto delegate = editor->delegate();
        // The delegate type is not a view type, so the cast crosses to NSView and gives null for a
        // missing or non-view delegate, which never equals this view.
        return dynamic_cast<const NSView*>(delegate.get()) == this;
    }
    return false;
}

void NSView::setNextKeyView(const std::shared_ptr<NSView>& view) {
    nextKeyView_ = view;
    if (view != nullptr) {
        // Also writes the backward link that previousValidKeyView follows; passing null clears the
        // forward link only.
        view->previousKeyView_ = sharedAs<NSView>();
    }
}

std::shared_ptr<NSView> NSView::nextValidKeyView() const {
    // Remembering every visited view, not just the start, also stops loops that never return to
    // it: in A to B to C to B, a walk from A ends at the second B. The start itself is never
    // returned.
    std::set<const NSView*> passed{this};
    for (auto walk = nextKeyView(); walk != nullptr && passed.insert(walk.get()).second;
         walk = walk->nextKeyView()) {
        if (walk->canBecomeKeyView()) {
            return walk;
        }
    }
    return nullptr;
}

std::shared_ptr<NSView> NSView::previousValidKeyView() const {
    std::set<const NSView*> passed{this};
    for (auto walk = previousKeyView(); walk != nullptr && passed.insert(walk.get()).second;
         walk = walk->previousKeyView()) {
        if (walk->canBecomeKeyView()) {
            return walk;
        }
    }
    return nullptr;
}

bool NSView::canBecomeKeyView() const {
    // A window is required too, and a hidden ancestor rules the view out just as its own hidden
    // flag does.
    return acceptsFirstResponder() && !isHiddenOrHasHiddenAncestor() && window() != nullptr;
}

void NSView::setAccessibilityTitleUIElement(const std::shared_ptr<NSView>& element) {
    titleElement_ = element;
}

std::vector<std::shared_ptr<NSView>> NSView::accessibilityServesAsTitleForUIElements() const {
    std::vector<std::shared_ptr<NSView>> live;
    // The links are weak, so elements destroyed since they were set are left out and the rest keep
    // their order.
    for (const auto& weak : servesAsTitleFor_) {
        if (auto element = weak.lock()) {
            live.push_back(std::move(element));
        }
    }
    return live;
}

void NSView::setAccessibilityServesAsTitleForUIElements(
    const std::vector<std::shared_ptr<NSView>>& elements) {
    // Replaces the whole list and leaves the elements' own title links untouched.
    servesAsTitleFor_.assign(elements.begin(), elements.end());
}

std::string NSView::accessibilityRole() const {
    // An empty override counts as none, so setting an empty role brings the view's default back;
    // the title works the same way.
    return role_.empty() ? defaultAccessibilityRole() : role_;
}

std::string NSView::accessibilityTitle() const {
    return title_.empty() ? defaultAccessibilityTitle() : title_;
}

std::string NSView::accessibilityRoleDescription() const {
    // Unlike role and title, this has no default to fall back on and stays empty until set.
    return roleDescription_;
}

namespace {
const ClassRegistrar responderRegistrar(describeClass<NSResponder>("NSResponder", RootClassName));

// Pointers to virtual members dispatch to the overrides, so a subclass's setFrame, setHidden or
// setTag also runs when reached through these properties. The superview is read-only, as it
// changes only through the tree methods.
const ClassRegistrar viewRegistrar(describeClass<NSView>(
    "NSView", "NSResponder",
    {
        property<NSView>("frame", &NSView::frame, &NSView::setFrame),
        property<NSView>("bounds", &NSView::bounds, &NSView::setBounds),
        property<NSView>("hidden", &NSView::isHidden, &NSView::setHidden, "isHidden"),
        property<NSView>("tag", &NSView::tag, &NSView::setTag),
        property<NSView>("toolTip", &NSView::toolTip, &NSView::setToolTip),
        property<NSView>("nextKeyView", &NSView::nextKeyView, &NSView::setNextKeyView),
        readOnlyProperty<NSView>("superview", &NSView::superview),
        readOnlyProperty<NSView>("flipped", &NSView::isFlipped),
    }));
} // namespace

} // namespace platform
