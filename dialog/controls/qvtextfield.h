// Text entry bound to string and range items: every keystroke is checked against the last
// accepted text, and the database is written only when editing ends, on a mouse press
// elsewhere, when the window is about to close, before printing and before a stepper step.
// Also the field that refuses empty or taken names, the masked field whose item follows the
// typing silently, and the invisible check of a user-name field.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "dialog/controls/textentryrules.h"
#include "platform/appkit/stepper.h"
#include "platform/appkit/textfield.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {

class RangeItem;

// A text field bound to a string item (byte limit, character types, optional pattern) or a
// range item (a decimal number in the user's locale, stepped by an optional stepper).
class QVTextField : public platform::NSTextField,
                    public QVBoundView,
                    public QVShouldCloseSuperView {
public:
    QVTextField();
    std::string className() const override { return "QZ52M7K4_CLS_QVTextField"; }

    // Installs the class's mouse-down monitor once per process.
    static void initialize();
    // Takes the shared context's database.
    void initWithCoder(platform::NSCoder& coder) override;
    // Hook, build, observer, load, debug tool tip.
    void awakeFromNib() override;

    // Checks the keystroke (after the platform's handling); writes nothing.
    void textDidChange(const platform::Notification& notification) override;
    // The platform's handling, then the commit.
    void textDidEndEditing(const platform::Notification& notification) override;
    // Commits; answers whether the database took the value (true for a field whose item the
    // database lacks: nothing to commit).
    [[nodiscard]] bool shouldCloseSuperView() override;
    // Commits before printing; answers as shouldCloseSuperView.
    [[nodiscard]] bool shouldPrint();
    // Observer operation: reloads once when the list names the field's item.
    void onPSDItemValueChanged(const PSDItemList& items);

    virtual void QV_initView();
    void QV_initViewForRangeItem(const RangeItem& item);
    virtual void QV_loadCapsDB();
    // Writes the text (a range item's clamped number); answers the database's answer.
    [[nodiscard]] virtual bool QV_saveCapsDB();
    [[nodiscard]] bool QV_itemIsStringItem() const;
    [[nodiscard]] bool QV_isValidForUDRARegex(const std::string& text) const;
    // The number-path tests and the clamped text of a range field (false, or the text itself,
    // for a field that is not bound to a range item).
    [[nodiscard]] bool QV_isValidRangeStr(const std::string& text) const;
    [[nodiscard]] bool QV_isEndEditing(const std::string& text) const;
    std::string QV_validRangeStringForItem(const RangeItem& item, const std::string& text) const;
    // A stored value as the field shows it.
    std::string QV_stringValueForDoubleValue(double stored) const;
    // The stepper's action: commits, then steps the stored value by the item's step.
    void QV_onStepperAction(const std::shared_ptr<platform::Object>& sender);

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::optional<std::string>& regex() const { return regex_; }
    void setRegex(std::optional<std::string> regex) { regex_ = std::move(regex); }
    std::shared_ptr<platform::NSStepper> stepper() const { return stepper_.lock(); }
    void setStepper(std::shared_ptr<platform::NSStepper> stepper) { stepper_ = stepper; }
    const std::string& editingStringValue() const { return editingStringValue_; }

    // The field of this class (or a derived one) with typed text not yet committed.
    static std::shared_ptr<QVTextField> fieldBeingEdited();

protected:
    std::shared_ptr<CapsDB> capsDB_;
    std::string editingStringValue_;
    std::shared_ptr<QVRangeFormatter> rangeFormatter_;

    static void setFieldBeingEdited(const std::shared_ptr<QVTextField>& field);
    // Forgets the field being edited when it is this one.
    void endBeingEdited();

private:
    void checkStringKeystroke();
    void checkNumberKeystroke(const RangeItem& item);

    std::optional<std::string> regex_;
    std::weak_ptr<platform::NSStepper> stepper_;
};

// A field that refuses to let its window close while its text is empty or repeats a name the
// pick-one item popUpName already offers.
class InputCheckTextField : public QVTextField {
public:
    std::string className() const override { return "QZ52M7K4_CLS_InputCheckTextField"; }

    // A disabled field agrees; a registrable text is written and the database's answer is
    // given; otherwise the warning is shown and the answer is NO.
    [[nodiscard]] bool shouldCloseSuperView() override;
    // Not empty, and no choice of popUpName has it as stored or display text.
    [[nodiscard]] bool isRegistableString(const std::string& text) const;
    // The warning alert with the text; nothing for an empty text.
    void showErrorMessage(const std::string& text);

    const std::string& wrnMessage() const { return wrnMessage_; }
    void setWrnMessage(std::string key) { wrnMessage_ = std::move(key); }
    const std::string& popUpName() const { return popUpName_; }
    void setPopUpName(std::string name) { popUpName_ = std::move(name); }

private:
    std::string wrnMessage_;
    std::string popUpName_;
};

// A masked field: the item follows every accepted keystroke silently, and a commit announces
// the text when it differs from the value the field last showed as committed.
class QVSecureTextField : public platform::NSSecureTextField, public QVBoundView {
public:
    QVSecureTextField();
    std::string className() const override { return "QZ52M7K4_CLS_QVSecureTextField"; }

    static void initialize();
    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;
    void textDidChange(const platform::Notification& notification) override;
    void textDidEndEditing(const platform::Notification& notification) override;
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);

    void QV_initView();
    void QV_loadCapsDB();
    // Puts the baseline back silently, then writes the text with notification; the baseline
    // becomes the value now stored.
    void QV_saveCapsDB();

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::optional<std::string>& regex() const { return regex_; }
    void setRegex(std::optional<std::string> regex) { regex_ = std::move(regex); }
    // The value the item held when the field last showed a committed value.
    const std::string& prevStringValue() const { return prevStringValue_; }

    static std::shared_ptr<QVSecureTextField> fieldBeingEdited();

private:
    std::shared_ptr<CapsDB> capsDB_;
    std::optional<std::string> regex_;
    std::string prevStringValue_;
    std::string editingStringValue_;
};

// An invisible nib object that keeps its window open while an enabled user-name field is empty.
class AuthenticationInputCheck : public platform::NSTextField,
                                 public QVBoundView,
                                 public QVShouldCloseSuperView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_AuthenticationInputCheck"; }
    // Hides the object.
    void awakeFromNib() override;
    // YES without a connected, enabled user-name field or when its text is not empty;
    // otherwise the warning and NO.
    [[nodiscard]] bool shouldCloseSuperView() override;
    // The message ("<text>\n") when the user name is empty, else "".
    std::string inputCheck() const;
    void showErrorMessage(const std::string& text);

    std::shared_ptr<platform::NSTextField> userName() const { return userName_.lock(); }
    void setUserName(std::shared_ptr<platform::NSTextField> field) { userName_ = field; }
    const std::string& wrnNameErrMsg() const { return wrnNameErrMsg_; }
    void setWrnNameErrMsg(std::string key) { wrnNameErrMsg_ = std::move(key); }

private:
    std::weak_ptr<platform::NSTextField> userName_;
    std::string wrnNameErrMsg_;
};

} // namespace qz
