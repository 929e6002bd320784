// Views of the toolkit: the view tree (subviews held strongly, the superview weakly), frames and
// bounds, flipped views, hit testing and coordinate conversion, hidden views, the drawing pass
// (needsDisplay, viewWillDraw, drawRect, display into the current graphics context, focus
// rings), the key-view loop and the accessibility overrides of a view.
#pragma once

#include "platform/appkit/nibsupport.h"
#include "platform/appkit/responder.h"
#include "platform/foundation/geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class GraphicsContext;
class NSWindow;

enum class NSFocusRingType { Default = 0, None = 1, Exterior = 2 };

// Accessibility roles the toolkit's views answer.
inline constexpr const char* NSAccessibilityGroupRole = "AXGroup";
inline constexpr const char* NSAccessibilityButtonRole = "AXButton";
inline constexpr const char* NSAccessibilityCheckBoxRole = "AXCheckBox";
inline constexpr const char* NSAccessibilityRadioButtonRole = "AXRadioButton";
inline constexpr const char* NSAccessibilityStaticTextRole = "AXStaticText";
inline constexpr const char* NSAccessibilityTextFieldRole = "AXTextField";
inline constexpr const char* NSAccessibilityTextAreaRole = "AXTextArea";
inline constexpr const char* NSAccessibilityImageRole = "AXImage";
inline constexpr const char* NSAccessibilityIncrementorRole = "AXIncrementor";
inline constexpr const char* NSAccessibilityScrollAreaRole = "AXScrollArea";
inline constexpr const char* NSAccessibilityWindowRole = "AXWindow";

class NSView : public NSResponder, public NibAwaking, public NibCoding {
public:
    NSView();
    explicit NSView(NSRect frame);
    ~NSView() override;

    std::string className() const override { return "NSView"; }

    // The tree. A view added elsewhere leaves its old superview first; adding a view to itself
    // or to one of its subviews changes nothing.
    std::shared_ptr<NSView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<NSView>& view);
    // Removes the view from its superview (editing inside it ends first).
    void removeFromSuperview();
    // Replaces a subview in place; nothing when `oldView` is not a subview.
    void replaceSubview(const std::shared_ptr<NSView>& oldView,
                        const std::shared_ptr<NSView>& newView);
    // Whether this view is `view` or lies inside it.
    bool isDescendantOf(const NSView& view) const;
    // The window of the view's tree; nullptr when the tree is in none.
    std::shared_ptr<NSWindow> window() const;
    // The first view of the subtree (this one included) with that tag; nullptr when none.
    std::shared_ptr<NSView> viewWithTag(long tag);
    virtual long tag() const { return tag_; }
    virtual void setTag(long tag) { tag_ = tag; }

    // Geometry. The frame is in the superview's coordinates, the bounds in the view's own.
    NSRect frame() const { return frame_; }
    virtual void setFrame(NSRect frame);
    void setFrameOrigin(NSPoint origin);
    void setFrameSize(NSSize size);
    NSRect bounds() const { return bounds_; }
    void setBounds(NSRect bounds);
    void setBoundsOrigin(NSPoint origin);
    // Whether y runs down from the top; false by default.
    virtual bool isFlipped() const { return false; }

    // Hidden views and their subtrees neither draw nor take clicks.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;

    // The deepest visible view under a point of the superview's coordinates; nullptr when the
    // point is outside this view.
    virtual std::shared_ptr<NSView> hitTest(NSPoint pointInSuperview);
    // Conversions between this view and another of the same window; a null view stands for the
    // window's base coordinates.
    NSPoint convertPointFromView(NSPoint point, const NSView* view) const;
    NSPoint convertPointToView(NSPoint point, const NSView* view) const;
    NSRect convertRectFromView(NSRect rect, const NSView* view) const;
    NSRect convertRectToView(NSRect rect, const NSView* view) const;

    // Drawing. needsDisplay is virtual so that a view can decide at display time.
    virtual bool needsDisplay() const { return needsDisplay_; }
    virtual void setNeedsDisplay(bool flag);
    void setNeedsDisplayInRect(NSRect rect);
    // Called on every view of the tree before a drawing pass.
    virtual void viewWillDraw() {}
    // Draws the view's own content in its bounds' coordinates; the default draws nothing.
    virtual void drawRect(NSRect dirtyRect);
    // Draws the view and its subviews at once into the current graphics context (nothing when
    // there is none), with the view's bounds mapped to where the view lies in its window.
    void display();
    // Draws the view and its subviews into a context whose user space is the superview's.
    void displayInContext(GraphicsContext& context);
    // Focus rings: drawn around the first responder of the key window unless the type is None.
    NSFocusRingType focusRingType() const { return focusRingType_; }
    void setFocusRingType(NSFocusRingType type) { focusRingType_ = type; }
    // The ring's rectangle in the view's bounds (default: the bounds).
    virtual NSRect focusRingMaskBounds() const { return bounds_; }
    // Draws the shape of the ring (default: fills focusRingMaskBounds).
    virtual void drawFocusRingMask();
    // Marks the ring around a rectangle of the bounds as needing display.
    void setKeyboardFocusRingNeedsDisplayInRect(NSRect rect) {
        setNeedsDisplayInRect(NSInsetRect(rect, -4, -4));
    }
    // Whether the ring of this view shows now (first responder of the key window).
    bool showsFocusRing() const;

    // The key-view loop (weak links).
    std::shared_ptr<NSView> nextKeyView() const { return nextKeyView_.lock(); }
    void setNextKeyView(const std::shared_ptr<NSView>& view);
    std::shared_ptr<NSView> previousKeyView() const { return previousKeyView_.lock(); }
    // The first view along the loop after this one that is visible and accepts first
    // responder; nullptr when none (the walk stops where the loop closes).
    std::shared_ptr<NSView> nextValidKeyView() const;
    std::shared_ptr<NSView> previousValidKeyView() const;
    // Whether a view takes focus by Tab: visible and accepting first responder.
    virtual bool canBecomeKeyView() const;

    // Tool tips.
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string text) { toolTip_ = std::move(text); }

    // Accessibility: the answers a screen reader gets for this view; an override set with the
    // setters replaces the view's own answer.
    std::shared_ptr<NSView> accessibilityTitleUIElement() const { return titleElement_.lock(); }
    void setAccessibilityTitleUIElement(const std::shared_ptr<NSView>& element);
    std::vector<std::shared_ptr<NSView>> accessibilityServesAsTitleForUIElements() const;
    void setAccessibilityServesAsTitleForUIElements(
        const std::vector<std::shared_ptr<NSView>>& elements);
    std::string accessibilityRole() const;
    void setAccessibilityRole(std::string role) { role_ = std::move(role); }
    std::string accessibilityTitle() const;
    void setAccessibilityTitle(std::string title) { title_ = std::move(title); }
    std::string accessibilityRoleDescription() const;
    void setAccessibilityRoleDescription(std::string text) { roleDescription_ = std::move(text); }

protected:
    // The view's own answers when no override is set.
    virtual std::string defaultAccessibilityRole() const { return NSAccessibilityGroupRole; }
    virtual std::string defaultAccessibilityTitle() const { return ""; }
    // The tree changes: the view moved to another window (or none), or to another superview.
    virtual void viewDidMoveToWindow() {}
    virtual void viewDidMoveToSuperview() {}
    // Called by the window when the view's window is set; the content view gets its window.
    friend class NSWindow;
    void setWindowOfContentView(const std::shared_ptr<NSWindow>& window);

private:
    void drawTree(GraphicsContext& context);

    std::weak_ptr<NSView> superview_;
    std::weak_ptr<NSWindow> window_;
    std::vector<std::shared_ptr<NSView>> subviews_;
    NSRect frame_{};
    NSRect bounds_{};
    long tag_ = 0;
    bool hidden_ = false;
    bool needsDisplay_ = true;
    NSFocusRingType focusRingType_ = NSFocusRingType::Default;
    std::weak_ptr<NSView> nextKeyView_;
    std::weak_ptr<NSView> previousKeyView_;
    std::string toolTip_;
    std::weak_ptr<NSView> titleElement_;
    std::vector<std::weak_ptr<NSView>> servesAsTitleFor_;
    std::string role_;
    std::string title_;
    std::string roleDescription_;
};

} // namespace platform
