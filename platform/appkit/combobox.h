// Combo boxes of the toolkit: a text field with a list of entries, taken from a data source
// (the list shows each value's description) or from the box's own item list. Picking an entry
// selects it through the internal path, tells the delegate and the notification centre, puts
// the entry's text into the field and sends the action.
#pragma once

#include "platform/appkit/textfield.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSComboBox;

inline constexpr const char* NSComboBoxSelectionDidChangeNotification =
    "NSComboBoxSelectionDidChangeNotification";
inline constexpr const char* NSComboBoxSelectionIsChangingNotification =
    "NSComboBoxSelectionIsChangingNotification";
inline constexpr const char* NSComboBoxWillPopUpNotification = "NSComboBoxWillPopUpNotification";
inline constexpr const char* NSComboBoxWillDismissNotification =
    "NSComboBoxWillDismissNotification";

// Where a combo box in data-source mode takes its entries.
class NSComboBoxDataSource {
public:
    virtual ~NSComboBoxDataSource() = default;
    virtual long numberOfItemsInComboBox(NSComboBox& comboBox) = 0;
    virtual ObjectValue comboBoxObjectValueForItemAtIndex(NSComboBox& comboBox, long index) = 0;
};

// What a combo box's delegate hears besides the text field's reports; every call is optional.
class NSComboBoxDelegate : public NSTextFieldDelegate {
public:
    virtual void comboBoxWillPopUp(const Notification& notification) { (void)notification; }
    virtual void comboBoxWillDismiss(const Notification& notification) { (void)notification; }
    virtual void comboBoxSelectionIsChanging(const Notification& notification) {
        (void)notification;
    }
    virtual void comboBoxSelectionDidChange(const Notification& notification) {
        (void)notification;
    }
};

class NSComboBox : public NSTextField {
public:
    NSComboBox();
    explicit NSComboBox(NSRect frame);
    std::string className() const override { return "NSComboBox"; }

    bool usesDataSource() const { return usesDataSource_; }
    void setUsesDataSource(bool uses);
    std::shared_ptr<NSComboBoxDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<NSComboBoxDataSource>& source) {
        dataSource_ = source;
    }
    std::shared_ptr<NSComboBoxDelegate> comboDelegate() const { return comboDelegate_.lock(); }
    // Sets the delegate of the box (also the text field's delegate).
    void setComboDelegate(const std::shared_ptr<NSComboBoxDelegate>& delegate);
    bool hasVerticalScroller() const { return hasVerticalScroller_; }
    void setHasVerticalScroller(bool has) { hasVerticalScroller_ = has; }
    long numberOfVisibleItems() const { return numberOfVisibleItems_; }
    void setNumberOfVisibleItems(long count) { numberOfVisibleItems_ = count; }
    bool completes() const { return completes_; }
    void setCompletes(bool completes) { completes_ = completes; }

    // The entries: counted and read from the data source or the item list.
    long numberOfItems() const;
    // The entry at an index; nil when out of range.
    ObjectValue itemObjectValueAtIndex(long index) const;
    // The text the list shows for an entry: an object's description, a value's text.
    std::string itemTitleAtIndex(long index) const;
    // Item-list mode: the box's own entries (ignored in data-source mode).
    void addItemWithObjectValue(const ObjectValue& value);
    void addItemsWithObjectValues(const std::vector<ObjectValue>& values);
    void removeItemAtIndex(long index);
    void removeAllItems();
    const std::vector<ObjectValue>& objectValues() const { return items_; }
    // Asks the data source again (the selection is cleared).
    void reloadData();
    void noteNumberOfItemsChanged() { reloadData(); }

    // The selected entry; -1 when none.
    long indexOfSelectedItem() const { return selected_; }
    ObjectValue objectValueOfSelectedItem() const { return itemObjectValueAtIndex(selected_); }
    // Selects an entry (out of range: none); the delegate and the centre hear of a change.
    virtual void selectItemAtIndex(long index);
    virtual void deselectItemAtIndex(long index);

    // What a person's pick of an entry does: the list opens, the entry is selected through
    // the internal path (delegate and centre told), its text goes into the field and the
    // action is sent. False with nothing changed when the index is out of range or the box
    // is disabled.
    [[nodiscard]] bool pickItemAtIndex(long index);
    // The part of the bounds where the list's button sits.
    NSRect buttonRect() const;

    void drawRect(NSRect dirtyRect) override;

protected:
    std::string defaultAccessibilityRole() const override { return "AXComboBox"; }

private:
    // The internal selection: answers whether it changed, posting the change when it did.
    bool setSelection(long index);
    void post(const char* name);

    bool usesDataSource_ = false;
    std::weak_ptr<NSComboBoxDataSource> dataSource_;
    std::weak_ptr<NSComboBoxDelegate> comboDelegate_;
    std::vector<ObjectValue> items_;
    long selected_ = -1;
    bool hasVerticalScroller_ = true;
    long numberOfVisibleItems_ = 5;
    bool completes_ = false;
};

} // namespace platform
