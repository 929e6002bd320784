// Bound push buttons, boxes, the OK button's closing rule and the search button.
#include "dialog/controls/qvbutton.h"

#include "dialog/controls/debugaids.h"
#include "dialog/controls/displaytexts.h"
#include "dialog/controls/qvtextfield.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/window.h"

namespace qz {

// Ties buttons and boxes to settings items by name. On waking, a button takes its title from the
// item, registers as an observer and then loads; each later change runs the same load, so the
// enabled and hidden states have a single source. A box takes only its title. The OK and search
// buttons add a step in front of sending their action: the first may stop it, the second commits a
// text field and then goes on.
void QVButton::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
    QV_observeDatabase(QVDisplayTexts::capsDB(), *this, &QVButton::onPSDItemValueChanged);
    QV_loadCapsDB();
}

void QVButton::QV_initView() {
    if (!itemName_.empty()) {
        setTitle(QVDisplayTexts::controlTitleForItemName(itemName_));
    }
}

void QVButton::QV_loadCapsDB() {
    const PSDItemPtr item = QV_sharedItem(itemName_);
    if (!item) {
        return;
    }
    // A constrained item disables the button, and an item released from its constraint enables it
    // again on the next load.
    const bool enabled = !item->isConstrained();
    if (isEnabled() != enabled) {
        setEnabled(enabled);
    }
    setHidden(item->hidden());
}

void QVButton::onPSDItemValueChanged(const PSDItemList&) {
    QV_loadCapsDB();
}

void QVBox::awakeFromNib() {
    QV_assertUserDefinedRuntimeAttributes();
    QV_initView();
}

void QVBox::QV_initView() {
    if (!itemName_.empty()) {
        setTitle(QVDisplayTexts::controlTitleForItemName(itemName_));
    }
}

bool QVOKButton::sendAction(const std::string& action,
                            const std::shared_ptr<platform::Object>& target) {
    const auto win = window();
    const auto content = win ? win->contentView() : nullptr;
    // Without a window or content view there is no control to ask, so the action is sent.
    if (content && !QV_shouldCloseView(*content)) {
        return false;
    }
    return QVButton::sendAction(action, target);
}

bool QVOKButton::QV_shouldCloseView(platform::NSView& view) {
    return QV_shouldCloseViewTree(view, true);
}

bool QVSearchButton::sendAction(const std::string& action,
                                const std::shared_ptr<platform::Object>& target) {
    // The field is held weakly; if it is gone or was not set, the action is sent with nothing
    // committed. Unlike the OK button, a refusal by the field does not hold the action back.
    if (const auto field = textField()) {
        static_cast<void>(field->shouldCloseSuperView()); // commits; the answer is not used
    }
    return QVButton::sendAction(action, target);
}

namespace {

const platform::ClassRegistrar
    kQVButton(platform::describeClass<QVButton>("QZ52M7K4_CLS_QVButton", "NSButton",
                                                boundViewProperties<QVButton>()));
const platform::ClassRegistrar kQVBox(platform::describeClass<QVBox>("QZ52M7K4_CLS_QVBox", "NSBox",
                                                                     boundViewProperties<QVBox>()));
// Names the bound button as its parent class and lists no properties of its own.
const platform::ClassRegistrar kQVOKButton(
    platform::describeClass<QVOKButton>("QZ52M7K4_CLS_QVOKButton", "QZ52M7K4_CLS_QVButton"));
const platform::ClassRegistrar kQVSearchButton(platform::describeClass<QVSearchButton>(
    "QZ52M7K4_CLS_QVSearchButton", "QZ52M7K4_CLS_QVButton",
    {platform::property<QVSearchButton>("textField", &QVSearchButton::textField,
                                        &QVSearchButton::setTextField)}));

} // namespace

} // namespace qz
