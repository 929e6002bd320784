// The check box bound to an item whose values are "on" and "off": titled by the item's name up
// to its first colon, on exactly while the item holds "on", written before its action is sent.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/button.h"

#include <memory>
#include <string>

namespace qz {

class QVCheckBox : public platform::NSButton, public QVBoundView {
public:
    QVCheckBox();
    std::string className() const override { return "QZ52M7K4_CLS_QVCheckBox"; }

    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;
    // Writes the state first, so the action's target reads the new value.
    bool sendAction(const std::string& action,
                    const std::shared_ptr<platform::Object>& target) override;
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);

    void QV_initView();
    void QV_loadCapsDB();
    // "on" or "off" by the state; answers whether the database took it.
    [[nodiscard]] bool QV_saveCapsDB();

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }

private:
    std::shared_ptr<CapsDB> capsDB_;
};

} // namespace qz
