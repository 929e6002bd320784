// The bound pop-up button and the pop-up entry label.
#include "dialog/controls/qvpopupbutton.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/qvimagewell.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/image.h"

namespace qz {

namespace {

// Localized text wins over the stored string, and a null value or one without a string gives an
// empty title. QV_addItemWithElement titles entries with this text and QV_removeItemWithValue
// looks them up by it, so both must keep using the same function.
std::string textOfValue(const ValuePtr& value) {
    if (!value) {
        return std::string();
    }
    if (value->localizedValue()) {
        return *value->localizedValue();
    }
    return value->stringValue().value_or(std::string());
}

} // namespace

QVPopUpButton::QVPopUpButton() : capsDB_(QVDisplayTexts::capsDB()) {}

void QVPopUpButton::initWithCoder(platform::NSCoder& coder) {
    platform::NSPopUpButton::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

// The flag is set before any work, so a second call returns at once. That matters because
// PopUpElementLabel may wake this button before its own awake call comes: a repeat would rebuild
// the menu, drop the changed title and observe the database twice. The menu must be built before
// QV_loadCapsDB, which only walks entries that exist.
void QVPopUpButton::awakeFromNib() {
    if (awakened_) {
        return;
    }
    awakened_ = true;
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVPopUpButton::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

ElementPtr QVPopUpButton::elementOf(const platform::NSMenuItem& entry) {
    return std::dynamic_pointer_cast<Element>(entry.representedObject().object());
}

// Gives nullptr without a database, without the item, or when the item is not a pick-one item.
// Callers that change the choices hand the item back through updateItem.
std::shared_ptr<PickOneItem> QVPopUpButton::itemCopy() const {
    return capsDB_ ? std::dynamic_pointer_cast<PickOneItem>(capsDB_->item(itemName_)) : nullptr;
}

std::shared_ptr<platform::NSMenuItem> QVPopUpButton::entryFor(const ElementPtr& element,
                                                              const std::string& title) const {
    auto entry = std::make_shared<platform::NSMenuItem>(title, "", "");
    // The element travels with the entry as its represented object; elementOf reads it back from
    // there when loading, saving and selecting.
    entry->setRepresentedObject(platform::ObjectValue(element));
    return entry;
}

std::shared_ptr<platform::NSImage> QVPopUpButton::imageWithElement(const Element& element,
                                                                   const platform::Bundle*) const {
    const ValuePtr value = element.value();
    // With item "Tray", value "Upper" and prefix "big" the name becomes "big_Tray_Upper"; without
    // a value it ends in the underscore, as in "Tray_".
    std::string name = itemName_ + "_" + (value ? value->stringValue().value_or("") : "");
    if (!prefix_.empty()) {
        name = prefix_ + "_" + name;
    }
    return QV_bundleImageNamed(name);
}

void QVPopUpButton::QV_initView() {
    // The base class is called by name because this class's own removeAllItems would also empty
    // the item's choices. Without an item the menu stays empty.
    platform::NSPopUpButton::removeAllItems();
    const auto item = itemCopy();
    if (!item) {
        return;
    }
    const auto bundle = QVDisplayTexts::bundle();
    // Entries follow the order of the element list. removeItemAtIndex and QV_replaceLabel use one
    // index for both, so no element may be skipped here, not even a constrained one.
    for (const ElementPtr& element : item->elementList()) {
        auto entry = entryFor(element, item->localizeValue(element->value(), bundle.get()));
        entry->setImage(imageWithElement(*element, bundle.get()));
        menu()->addItem(entry);
    }
}

void QVPopUpButton::QV_loadCapsDB() {
    const auto item = itemCopy();
    if (!item) {
        return;
    }
    const auto entries = itemArray();
    for (const auto& entry : entries) {
        const ElementPtr element = elementOf(*entry);
        if (!element) {
            continue;
        }
        // A constrained choice is hidden and not removed, which keeps menu indexes in step with
        // the element list and lets a later load show it again.
        entry->setHidden(element->isConstrained());
        // The loop goes on after a match, since the remaining entries still need their hidden
        // state; if several choices have equal values, the last one ends up selected. selectItem
        // is the override of this class, so the value also passes through setValue once more.
        if (valuesEqual(element->value(), item->value())) {
            selectItem(entry);
        }
    }
    const bool enabled = !item->isConstrained();
    if (isEnabled() != enabled) {
        setEnabled(enabled);
    }
    setHidden(item->hidden());
}

// Answers false as well when nothing is selected, the entry carries no element or there is no
// database; sendAction treats these cases like a refused value.
bool QVPopUpButton::QV_saveCapsDB() {
    const auto entry = selectedItem();
    const ElementPtr element = entry ? elementOf(*entry) : nullptr;
    if (!capsDB_ || !element) {
        return false;
    }
    return capsDB_->setValue(element->value(), itemName_);
}

// The action goes out whether or not the value was taken. After a refusal the reload comes first,
// so the target finds the pop-up and the item in agreement.
bool QVPopUpButton::sendAction(const std::string& action,
                               const std::shared_ptr<platform::Object>& target) {
    if (!QV_saveCapsDB()) {
        QV_loadCapsDB(); // the pop-up shows what the item kept
    }
    return platform::NSPopUpButton::sendAction(action, target);
}

void QVPopUpButton::onPSDItemValueChanged(const PSDItemList&) {
    QV_loadCapsDB();
}

void QVPopUpButton::addItemWithTitle(const std::string& title) {
    // The title becomes the string value of a new choice, which then takes the same path as any
    // other added element.
    QV_addItemWithValue(Value::valueWithString(title));
}

void QVPopUpButton::addItemsWithTitles(const std::vector<std::string>& titles) {
    for (const std::string& title : titles) {
        addItemWithTitle(title);
    }
}

void QVPopUpButton::QV_addItemWithValue(const ValuePtr& value) {
    QV_addItemWithElement(Element::elementWithValue(value));
}

void QVPopUpButton::QV_addItemWithElement(const ElementPtr& element) {
    if (!element || element->isConstrained()) {
        return;
    }
    // The menu entry is added even when no pick-one item is found; only the update of the choices
    // is skipped then. The title comes straight from the value, and images are set only in
    // QV_initView.
    if (auto item = itemCopy()) {
        item->addElement(element);
        capsDB_->updateItem(item);
    }
    menu()->addItem(entryFor(element, textOfValue(element->value())));
}

// The same index addresses the element list and the menu, so it is only right while both have the
// same order and length.
void QVPopUpButton::removeItemAtIndex(long index) {
    if (auto item = itemCopy()) {
        item->removeElementAtIndex(index);
        capsDB_->updateItem(item);
    }
    platform::NSPopUpButton::removeItemAtIndex(index);
}

void QVPopUpButton::removeItemWithTitle(const std::string& title) {
    if (auto item = itemCopy()) {
        item->removeElementWithTitle(title);
        capsDB_->updateItem(item);
    }
    platform::NSPopUpButton::removeItemWithTitle(title);
}

void QVPopUpButton::QV_removeItemWithValue(const ValuePtr& value) {
    if (auto item = itemCopy()) {
        item->removeElementWithValue(value);
        capsDB_->updateItem(item);
    }
    // The menu entry is found by its title, not by its element, so the title must still be the
    // text that textOfValue gives for this value.
    platform::NSPopUpButton::removeItemWithTitle(textOfValue(value));
}

void QVPopUpButton::removeAllItems() {
    if (auto item = itemCopy()) {
        item->removeAllElements();
        capsDB_->updateItem(item);
    }
    platform::NSPopUpButton::removeAllItems();
}

void QVPopUpButton::selectItem(const std::shared_ptr<platform::NSMenuItem>& entry) {
    // For a null entry or one without an element the database is left alone, and the base class
    // still receives the call.
    const ElementPtr element = entry ? elementOf(*entry) : nullptr;
    if (capsDB_ && element) {
        static_cast<void>(capsDB_->setValue(element->value(), itemName_)); // the item decides
    }
    platform::NSPopUpButton::selectItem(entry);
}

// Writes the value itself instead of going through selectItem, then passes the index on to the
// base class. An index without an entry writes nothing.
void QVPopUpButton::selectItemAtIndex(long index) {
    const auto entry = itemAtIndex(index);
    const ElementPtr element = entry ? elementOf(*entry) : nullptr;
    if (capsDB_ && element) {
        static_cast<void>(capsDB_->setValue(element->value(), itemName_)); // the item decides
    }
    platform::NSPopUpButton::selectItemAtIndex(index);
}

void QVPopUpButton::selectItemWithTitle(const std::string& title) {
    selectItem(itemWithTitle(title));
}

void QVPopUpButton::reloadData() {
    // Building comes first because loading only updates existing entries. The new entries have
    // fresh titles, without any text that PopUpElementLabel had added.
    QV_initView();
    QV_loadCapsDB();
}

void PopUpElementLabel::awakeFromNib() {
    if (const auto popUp = popUpButton()) {
        popUp->awakeFromNib();
    }
    QV_replaceLabel();
}

// Works by position: the choice is looked up in the item's element list and its index then picks
// the menu entry. Each call appends again, so "Auto" with the text "A4" becomes "Auto : A4", and a
// second call would give "Auto : A4 : A4".
void PopUpElementLabel::QV_replaceLabel() {
    const auto popUp = popUpButton();
    const PSDItemPtr source = QV_sharedItem(psdItemName_);
    const auto item =
        popUp ? std::dynamic_pointer_cast<PickOneItem>(QV_sharedItem(popUp->itemName())) : nullptr;
    if (!popUp || !source || !item) {
        return;
    }
    const std::string shown = QVDisplayTexts::choiceTextOfValue(psdItemName_, source->value());
    long index = -1;
    const auto& elements = item->elementList();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ValuePtr value = elements[i]->value();
        // An element without a string never matches. If several match, the last one counts; if
        // none does, the index stays -1 and no title changes.
        if (value && value->stringValue() == elementName_) {
            index = static_cast<long>(i);
        }
    }
    if (const auto entry = index >= 0 ? popUp->itemAtIndex(index) : nullptr) {
        entry->setTitle(entry->title() + " : " + shown);
    }
}

namespace {

// The registered name is the one className() returns, and the two must be changed together.
// "prefix" is added to the properties that bound views share.
const platform::ClassRegistrar kQVPopUpButton(platform::describeClass<QVPopUpButton>(
    "QZ52M7K4_CLS_QVPopUpButton", "NSPopUpButton",
    boundViewProperties<QVPopUpButton>() +
        std::vector<platform::PropertyDescriptor>{platform::property<QVPopUpButton>(
            "prefix", &QVPopUpButton::prefix, &QVPopUpButton::setPrefix)},
    {platform::action<QVPopUpButton>("reloadData", [](QVPopUpButton& p,
                                                      const std::shared_ptr<platform::Object>&) {
        p.reloadData();
    })}));

const platform::ClassRegistrar kPopUpElementLabel(platform::describeClass<PopUpElementLabel>(
    "QZ52M7K4_CLS_PopUpElementLabel", platform::RootClassName,
    {platform::property<PopUpElementLabel>("popUpButton", &PopUpElementLabel::popUpButton,
                                           &PopUpElementLabel::setPopUpButton),
     platform::property<PopUpElementLabel>("psdItemName", &PopUpElementLabel::psdItemName,
                                           &PopUpElementLabel::setPsdItemName),
     platform::property<PopUpElementLabel>("elementName", &PopUpElementLabel::elementName,
                                           &PopUpElementLabel::setElementName)}));

} // namespace

} // namespace qz
