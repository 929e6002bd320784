// Controls of the toolkit: a view with a cell, a target (weak) and an action selector. A click
// lets the cell react (a check box toggles) and then sends the action through the overridable
// sendAction; values, enabled state, alignment and font live in the cell.
#pragma once

#include "platform/appkit/cell.h"
#include "platform/appkit/view.h"

#include <memory>
#include <string>

namespace platform {

class NSControl : public NSView {
public:
    NSControl();
    explicit NSControl(NSRect frame);
    ~NSControl() override;

    std::string className() const override { return "NSControl"; }

    // The cell; never null (a control makes its standard cell).
    std::shared_ptr<NSCell> cell() const { return cell_; }
    void setCell(std::shared_ptr<NSCell> cell);

    std::shared_ptr<Object> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<Object>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }
    // Sends the action to the target by selector; false when the selector is empty, the
    // target is missing or does not answer it.
    virtual bool sendAction(const std::string& action, const std::shared_ptr<Object>& target);
    // Does what a click does (the cell reacts, then sendAction with the control's own target
    // and action), without a mouse event; nothing when the control is disabled.
    virtual void performClick(const std::shared_ptr<Object>& sender);

    // The value (read from the field editor while the control is being edited).
    virtual ObjectValue objectValue() const;
    virtual void setObjectValue(const ObjectValue& value);
    virtual std::string stringValue() const;
    virtual void setStringValue(const std::string& text);
    int intValue() const;
    virtual void setIntValue(int value);
    long integerValue() const;
    virtual void setIntegerValue(long value);
    double doubleValue() const;
    virtual void setDoubleValue(double value);
    std::shared_ptr<NumberFormatter> formatter() const { return cell_->formatter(); }
    void setFormatter(std::shared_ptr<NumberFormatter> formatter);

    bool isEnabled() const { return cell_->isEnabled(); }
    virtual void setEnabled(bool enabled);
    NSTextAlignment alignment() const { return cell_->alignment(); }
    void setAlignment(NSTextAlignment alignment);
    NSFont font() const { return cell_->font(); }
    void setFont(const NSFont& font);
    long tag() const override { return NSView::tag(); }
    void setTag(long tag) override;

    // Resizes the frame to the cell's natural size (origin kept).
    virtual void sizeToFit();
    // Whether a text edit of this control is in progress; the editor or nullptr.
    virtual std::shared_ptr<class NSTextView> currentEditor() const { return nullptr; }
    // Commits the text being edited into the value (nothing when not editing).
    virtual void validateEditing() {}
    // Ends editing without committing; false when the control was not being edited.
    virtual bool abortEditing() { return false; }

    void mouseDown(const NSEvent& event) override;
    void drawRect(NSRect dirtyRect) override;

protected:
    // Makes the control's standard cell (NSCell for a plain control).
    virtual std::shared_ptr<NSCell> makeCell() const;
    // Called by constructors of derived classes whose standard cell differs.
    void installStandardCell();
    // The cell learns its control view when the control joins a tree.
    void viewDidMoveToSuperview() override;

private:
    std::shared_ptr<NSCell> cell_;
    std::weak_ptr<Object> target_;
    std::string action_;
};

} // namespace platform
