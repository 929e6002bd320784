// The radio group bound to a pick-one item: one radio cell per choice in an optional display
// order, each cell enabled while its choice is not constrained, written after the action.
#pragma once

#include "dialog/controls/qvcontrolsupport.h"
#include "platform/appkit/matrix.h"

#include <memory>
#include <string>

namespace qz {

class QVRadioGroup : public platform::NSMatrix, public QVBoundView {
public:
    QVRadioGroup();
    std::string className() const override { return "QZ52M7K4_CLS_QVRadioGroup"; }

    void initWithCoder(platform::NSCoder& coder) override;
    void awakeFromNib() override;
    // The action first, then the write: the action's target still reads the previous value.
    bool sendAction(const std::string& action,
                    const std::shared_ptr<platform::Object>& target) override;
    // Observer operation: reloads on every change.
    void onPSDItemValueChanged(const PSDItemList& items);

    void QV_initView();
    void QV_loadCapsDB();
    // Writes the choice of the selected cell's tag; answers whether the database took it.
    [[nodiscard]] bool QV_saveCapsDB();

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::string& displayOrder() const { return displayOrder_; }
    void setDisplayOrder(std::string order) { displayOrder_ = std::move(order); }

private:
    std::shared_ptr<CapsDB> capsDB_;
    std::string displayOrder_;
};

} // namespace qz
