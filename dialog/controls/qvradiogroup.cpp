// The bound radio group.
#include "dialog/controls/qvradiogroup.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "model/items/pickoneitem.h"
#include "platform/appkit/registration.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/textparts.h"

namespace qz {

// Binds a matrix of radio cells to the pick-one item named by itemName_. Setup gives the cells the
// title and tag of a choice, the tag being the choice's index in the item's element list. Loading
// and saving both go through that tag, so they do not depend on the order in which the cells are
// displayed. QV_initView has to run before QV_loadCapsDB, which selects by the tags set there. A
// user action runs its target first and then writes the selected choice; a change notification
// loads the group again.
QVRadioGroup::QVRadioGroup() : capsDB_(QVDisplayTexts::capsDB()) {}

void QVRadioGroup::initWithCoder(platform::NSCoder& coder) {
    platform::NSMatrix::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

void QVRadioGroup::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVRadioGroup::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

void QVRadioGroup::QV_initView() {
    const auto item =
        capsDB_ ? std::dynamic_pointer_cast<PickOneItem>(capsDB_->item(itemName_)) : nullptr;
    if (!item) {
        return;
    }
    const auto bundle = QVDisplayTexts::bundle();
    const std::vector<std::string> order =
        displayOrder_.empty() ? std::vector<std::string>{} : platform::splitAt(displayOrder_, ",");
    const auto& elements = item->elementList();
    const auto& allCells = cells();
    // With the display order "B,A" and the element list A, B, the first cell gets B's title and
    // tag 1, the second A's title and tag 0. Cells past the end of the element list are left
    // untouched.
    for (std::size_t i = 0; i < allCells.size() && i < elements.size(); ++i) {
        ElementPtr element = order.empty()      ? elements[i]
                             : i < order.size() ? item->elementByStringValue(order[i])
                                                : nullptr;
        // A cell whose display-order entry names no choice keeps its nib title and tag.
        if (!element) {
            continue;
        }
        allCells[i]->setTitle(item->localizeValue(element->value(), bundle.get()));
        allCells[i]->setTag(static_cast<long>(item->indexOfElement(element)));
    }
}

void QVRadioGroup::QV_loadCapsDB() {
    const auto item =
        capsDB_ ? std::dynamic_pointer_cast<PickOneItem>(capsDB_->item(itemName_)) : nullptr;
    if (!item) {
        return;
    }
    // A value that is not among the choices leaves the selection as it is; the enabled and hidden
    // states below are still brought up to date.
    const std::int64_t index = item->indexOfValue(item->value());
    if (index != ElementNotFound) {
        static_cast<void>(selectCellWithTag(static_cast<long>(index))); // none: keep selection
    }
    const bool enabled = !item->isConstrained();
    if (isEnabled() != enabled) {
        setEnabled(enabled);
    } else if (enabled) {
        const auto& elements = item->elementList();
        for (const auto& cell : cells()) {
            const long tag = cell->tag();
            if (tag >= 0 && static_cast<std::size_t>(tag) < elements.size()) {
                cell->setEnabled(!elements[static_cast<std::size_t>(tag)]->isConstrained());
            }
        }
    }
    setHidden(item->hidden());
}

bool QVRadioGroup::QV_saveCapsDB() {
    const auto item =
        capsDB_ ? std::dynamic_pointer_cast<PickOneItem>(capsDB_->item(itemName_)) : nullptr;
    const auto cell = selectedCell();
    if (!item || !cell) {
        return false;
    }
    // A cell that QV_initView left alone still carries its own tag, so the tag is checked against
    // the element list before it serves as an index.
    const long tag = cell->tag();
    const auto& elements = item->elementList();
    if (tag < 0 || static_cast<std::size_t>(tag) >= elements.size()) {
        return false;
    }
    return capsDB_->setValue(elements[static_cast<std::size_t>(tag)]->value(), itemName_);
}

bool QVRadioGroup::sendAction(const std::string& action,
                              const std::shared_ptr<platform::Object>& target) {
    const bool sent = platform::NSMatrix::sendAction(action, target);
    if (!QV_saveCapsDB()) {
        QV_loadCapsDB(); // the group shows what the item kept
    }
    return sent;
}

void QVRadioGroup::onPSDItemValueChanged(const PSDItemList&) {
    QV_loadCapsDB();
}

namespace {

const platform::ClassRegistrar kQVRadioGroup(platform::describeClass<QVRadioGroup>(
    "QZ52M7K4_CLS_QVRadioGroup", "NSMatrix",
    boundViewProperties<QVRadioGroup>() +
        std::vector<platform::PropertyDescriptor>{platform::property<QVRadioGroup>(
            "displayOrder", &QVRadioGroup::displayOrder, &QVRadioGroup::setDisplayOrder)}));

} // namespace

} // namespace qz
