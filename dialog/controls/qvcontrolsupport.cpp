// The closing test of bound views and the dialog's warning alert.
#include "dialog/controls/qvcontrolsupport.h"

#include "dialog/controls/displaytexts.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/view.h"

namespace qz {

bool QV_shouldCloseViewTree(platform::NSView& view, bool validate) {
    if (validate) {
        if (const auto db = QVDisplayTexts::capsDB()) {
            db->validate();
        }
    }
    bool answer = true;
    // A commit may change the tree (a switched view); the walk keeps the views it started with.
    const std::vector<std::shared_ptr<platform::NSView>> subviews = view.subviews();
    for (const auto& subview : subviews) {
        if (!QV_shouldCloseViewTree(*subview, validate)) {
            answer = false;
        }
        if (auto* veto = dynamic_cast<QVShouldCloseSuperView*>(subview.get())) {
            if (!veto->shouldCloseSuperView()) {
                answer = false;
            }
        }
    }
    return answer;
}

void QV_showWarningAlert(const std::string& informativeText) {
    auto alert = std::make_shared<platform::NSAlert>();
    alert->setMessageText(QVDisplayTexts::localizedString("dialog_warning"));
    alert->setInformativeText(informativeText);
    alert->addButtonWithTitle(QVDisplayTexts::localizedString("ok"));
    alert->setAlertStyle(platform::NSAlertStyle::Warning);
    alert->setIconNamed("NSCaution");
    static_cast<void>(alert->runModal()); // one button: nothing to decide
}

PSDItemPtr QV_sharedItem(const std::string& itemName) {
    const auto db = QVDisplayTexts::capsDB();
    return db ? db->item(itemName) : nullptr;
}

} // namespace qz
