// The pop-up button bound to a pick-one item: one entry per choice (with its image, hidden
// while the choice is constrained), the item's value selected, the choice written before the
// action is sent; adding and removing entries in code keeps the item's choices in step. Also
// the nib object that adds another item's current value to the title of one entry.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "model/items/pickoneitem.h"
#include "platform/appkit/nibsupport.h"
#include "platform/appkit/popupbutton.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
class NSImage;
} // namespace platform

namespace qz {

class QVPopUpButton : public platform::NSPopUpButton, public QVBoundView {
public:
    QVPopUpButton();
    std::string className() const override { return "QZ52M7K4_CLS_QVPopUpButton"; }

    void initWithCoder(platform::NSCoder& coder) override;
    // The awake sequence, once however often it is sent.
    void awakeFromNib() override;
    // Writes the selected choice first, so the action's target reads the new value.
    bool sendAction(const std::string& action,
                    const std::shared_ptr<platform::Object>& target) override;
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);

    // Entries added or removed in code change the item's choices too (without notification).
    void addItemWithTitle(const std::string& title) override;
    void addItemsWithTitles(const std::vector<std::string>& titles) override;
    void QV_addItemWithValue(const ValuePtr& value);
    // A constrained choice is ignored.
    void QV_addItemWithElement(const ElementPtr& element);
    void removeItemAtIndex(long index) override;
    void removeItemWithTitle(const std::string& title) override;
    void QV_removeItemWithValue(const ValuePtr& value);
    void removeAllItems() override;
    // Selecting an entry sets (and announces) its choice's value first.
    void selectItem(const std::shared_ptr<platform::NSMenuItem>& item) override;
    void selectItemAtIndex(long index) override;
    void selectItemWithTitle(const std::string& title) override;
    // Builds the menu again and loads.
    void reloadData();
    // The bundle image "<item>_<value>" (with "<prefix>_" in front when set), or nullptr.
    std::shared_ptr<platform::NSImage> imageWithElement(const Element& element,
                                                        const platform::Bundle* bundle) const;

    void QV_initView();
    void QV_loadCapsDB();
    // Writes the selected entry's choice; answers whether the database took it.
    [[nodiscard]] bool QV_saveCapsDB();

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::string& prefix() const { return prefix_; }
    void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

private:
    // The choice an entry stands for; nullptr for an entry without one.
    static ElementPtr elementOf(const platform::NSMenuItem& entry);
    std::shared_ptr<PickOneItem> itemCopy() const;
    std::shared_ptr<platform::NSMenuItem> entryFor(const ElementPtr& element,
                                                   const std::string& title) const;

    std::shared_ptr<CapsDB> capsDB_;
    std::string prefix_;
    bool awakened_ = false;
};

// Adds the choice text of another item's current value to the title of one pop-up entry, once
// when the nib loads.
class PopUpElementLabel : public platform::Object, public platform::NibAwaking {
public:
    std::string className() const override { return "QZ52M7K4_CLS_PopUpElementLabel"; }
    // Wakes the pop-up first (so its menu exists), then retitles the entry.
    void awakeFromNib() override;
    void QV_replaceLabel();

    std::shared_ptr<QVPopUpButton> popUpButton() const { return popUpButton_.lock(); }
    void setPopUpButton(std::shared_ptr<QVPopUpButton> popUp) { popUpButton_ = popUp; }
    const std::string& psdItemName() const { return psdItemName_; }
    void setPsdItemName(std::string name) { psdItemName_ = std::move(name); }
    const std::string& elementName() const { return elementName_; }
    void setElementName(std::string name) { elementName_ = std::move(name); }

private:
    std::weak_ptr<QVPopUpButton> popUpButton_;
    std::string psdItemName_;
    std::string elementName_;
};

} // namespace qz
