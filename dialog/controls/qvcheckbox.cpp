// The bound check box.
#include "dialog/controls/qvcheckbox.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "platform/appkit/registration.h"

#include <algorithm>
#include <string_view>

namespace qz {

namespace {

// Shows an item with the values "on" and "off" as a check box and writes the user's clicks back.
// Waking sets the title, registers the observer and loads the state; a click saves first and then
// sends the action. Loading and saving go through the database pointer that the box keeps, and
// without one both do nothing.
constexpr std::string_view kColons[] = {":", "\xEF\xBC\x9A"};
// The two values of every item a check box edits.
constexpr const char* kOnValue = "on";
constexpr const char* kOffValue = "off";

std::string cutBeforeFirstColon(const std::string& text) {
    std::size_t cut = std::string::npos;
    for (const auto colon : kColons) {
        // A colon that is not found gives npos, the largest value, so the minimum is the earliest
        // colon of either form. "Duplex: both" is cut at 6 and leaves "Duplex"; a text without a
        // colon is kept whole.
        cut = std::min(cut, text.find(colon));
    }
    return cut == std::string::npos ? text : text.substr(0, cut);
}

} // namespace

QVCheckBox::QVCheckBox() : capsDB_(QVDisplayTexts::capsDB()) {
    setButtonType(platform::NSButtonType::Switch);
}

void QVCheckBox::initWithCoder(platform::NSCoder& coder) {
    platform::NSButton::initWithCoder(coder);
    capsDB_ = QVDisplayTexts::capsDB();
}

void QVCheckBox::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(capsDB_, *this, &QVCheckBox::onPSDItemValueChanged);
    QV_loadCapsDB();
    DebugToolTip::addDebugToolTipToView(this);
}

void QVCheckBox::QV_initView() {
    if (itemName_.empty()) {
        return;
    }
    setTitle(cutBeforeFirstColon(QVDisplayTexts::controlTitleForItemName(itemName_)));
    // The size is fitted after the title is set, because it depends on the shortened text.
    sizeToFit();
}

void QVCheckBox::QV_loadCapsDB() {
    const PSDItemPtr item = capsDB_ ? capsDB_->item(itemName_) : nullptr;
    if (!item) {
        return;
    }
    // Anything but exactly "on" shows as off, including a missing value and one without a string.
    const bool on = item->value() && item->value()->stringValue() == kOnValue;
    setState(on ? platform::NSControlStateValueOn : platform::NSControlStateValueOff);
    const bool enabled = !item->isConstrained();
    if (isEnabled() != enabled) {
        setEnabled(enabled);
    }
    setHidden(item->hidden());
}

bool QVCheckBox::QV_saveCapsDB() {
    if (!capsDB_) {
        return false;
    }
    const bool on = state() == platform::NSControlStateValueOn;
    return capsDB_->setValue(Value::valueWithString(on ? kOnValue : kOffValue), itemName_);
}

bool QVCheckBox::sendAction(const std::string& action,
                            const std::shared_ptr<platform::Object>& target) {
    // A refused write does not stop the action; its target then finds the item's old value.
    if (!QV_saveCapsDB()) {
        QV_loadCapsDB(); // the box shows what the item kept
    }
    return platform::NSButton::sendAction(action, target);
}

void QVCheckBox::onPSDItemValueChanged(const PSDItemList&) {
    QV_loadCapsDB();
}

namespace {

const platform::ClassRegistrar
    kQVCheckBox(platform::describeClass<QVCheckBox>("QZ52M7K4_CLS_QVCheckBox", "NSButton",
                                                    boundViewProperties<QVCheckBox>()));

} // namespace

} // namespace qz
