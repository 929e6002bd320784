// The simple bound controls: a push button and a box titled by their item and following its
// state, the OK button that lets its window close only when every control agrees, and the
// search button that commits its text field before it acts.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/box.h"
#include "platform/appkit/button.h"

#include <memory>
#include <string>

namespace qz {

class QVTextField;

// A button bound to an item: titled by it, disabled while it is constrained, hidden while it
// is hidden; its action goes to its nib target unchanged.
class QVButton : public platform::NSButton, public QVBoundView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVButton"; }

    // Hook, title from the item, observer of the shared database, load.
    void awakeFromNib() override;
    // The title from the item name (a button bound to no item keeps its nib title).
    virtual void QV_initView();
    // Follows the item's constrained and hidden state; nothing when the database lacks it.
    virtual void QV_loadCapsDB();
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);
};

// A box titled by its item; it neither observes nor loads.
class QVBox : public platform::NSBox, public QVBoundView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVBox"; }
    void awakeFromNib() override;
    // The title from the item name (a box bound to no item keeps its nib title).
    void QV_initView();
};

// The OK button: its action is sent only when every control of its window agrees to close.
class QVOKButton : public QVButton {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVOKButton"; }
    // Runs the closing test over the window's content view first; false (nothing sent) when a
    // control vetoes.
    bool sendAction(const std::string& action,
                    const std::shared_ptr<platform::Object>& target) override;
    // The closing test of one view's subtree, validating the database at every view visited.
    [[nodiscard]] bool QV_shouldCloseView(platform::NSView& view);
};

// A button that commits the text of its text field before its action, so the action's target
// reads the committed text from the database.
class QVSearchButton : public QVButton {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVSearchButton"; }
    bool sendAction(const std::string& action,
                    const std::shared_ptr<platform::Object>& target) override;
    std::shared_ptr<QVTextField> textField() const { return textField_.lock(); }
    void setTextField(std::shared_ptr<QVTextField> field) { textField_ = field; }

private:
    std::weak_ptr<QVTextField> textField_;
};

} // namespace qz
