// The combo box with user entries: a string item holds the text shown, a pick-one item's
// choices are the list entries, and every text the user types is remembered as a further
// choice ("__" and the text) up to a configured number. Typed text follows the string item
// silently and is announced once when editing ends or the user presses the mouse elsewhere.
#pragma once

#include "dialog/controls/cbobjectvalue.h"
#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/combobox.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class QVComboBox : public platform::NSComboBox,
                   public QVBoundView,
                   public platform::NSComboBoxDataSource,
                   public platform::NSComboBoxDelegate {
public:
    QVComboBox();
    std::string className() const override { return "QZ52M7K4_CLS_QVComboBox"; }

    // Installs the class's mouse-down monitor once per process.
    static void initialize();
    void initWithCoder(platform::NSCoder& coder) override;
    // Binds the two items, serves its own list, observes and loads.
    void awakeFromNib() override;
    // Looks both items up; checks nothing.
    void QV_assertUserDefinedRuntimeAttributes() override;

    // Checks the keystroke; an accepted text goes into the string item without notification.
    void textDidChange(const platform::Notification& notification) override;
    // The platform's handling, then the commit of the typed text.
    void textDidEndEditing(const platform::Notification& notification) override;
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);

    // The string item takes the pick-one item's constraints (once) and the current choice's
    // text unless the choice is the placeholder.
    void QV_initStringItem();
    void QV_loadCapsDB();
    // Remembers the text shown as a user entry and announces it with the placeholder choice;
    // nothing before anything was ever typed in the box.
    void QV_saveCapsDBByManualEditing();
    void QV_registerCustomElement(const std::string& text);
    [[nodiscard]] bool QV_isValidForUDRARegex(const std::string& text) const;

    // The list: the pick-one item's choices without the placeholder.
    long numberOfItemsInComboBox(platform::NSComboBox& comboBox) override;
    platform::ObjectValue comboBoxObjectValueForItemAtIndex(platform::NSComboBox& comboBox,
                                                            long index) override;
    // A pick sets the text and the choice (the placeholder for a user entry) in one change.
    void comboBoxSelectionDidChange(const platform::Notification& notification) override;

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::string& pickoneItemName() const { return pickoneItemName_; }
    void setPickoneItemName(std::string name) { pickoneItemName_ = std::move(name); }
    const std::optional<std::string>& regex() const { return regex_; }
    void setRegex(std::optional<std::string> regex) { regex_ = std::move(regex); }
    std::int32_t maxCustomElements() const { return maxCustomElements_; }
    void setMaxCustomElements(std::int32_t count) { maxCustomElements_ = count; }
    // The string item's value when the current typing began (nothing outside typing).
    const std::optional<std::string>& prevStringValue() const { return prevStringValue_; }
    const std::string& editingStringValue() const { return editingStringValue_; }

    static std::shared_ptr<QVComboBox> comboBoxBeingEdited();

private:
    const std::vector<std::shared_ptr<CBObjectValue>>& listEntries();

    std::shared_ptr<CapsDB> capsDB_;
    std::string pickoneItemName_;
    std::optional<std::string> regex_;
    std::int32_t maxCustomElements_ = 0;
    std::optional<std::string> prevStringValue_;
    std::string editingStringValue_;
    bool everTyped_ = false;
    // The entries handed to the list stay alive here (the list holds them weakly).
    std::vector<std::shared_ptr<CBObjectValue>> entries_;
};

} // namespace qz
