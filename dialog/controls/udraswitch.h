// The attribute switch: a nib object that sets one property of a view to one of twenty strings
// given in the nib, chosen by the selection of the control that sends its action.
#pragma once

#include "platform/appkit/nibsupport.h"
#include "platform/foundation/object.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class UDRASwitch : public platform::Object, public platform::NibAwaking {
public:
    static constexpr int AttrValueCount = 20;

    std::string className() const override { return "QZ52M7K4_CLS_UDRASwitch"; }

    // Turns attributes left empty in the nib into no value.
    void awakeFromNib() override;
    void QV_initUDRA();
    // The action: the sender's selection picks the attribute number, whose value is assigned.
    void switchAttrValue(const std::shared_ptr<platform::Object>& sender);
    // Assigns a value (or no value) to the property attrKey of view.
    void QV_setAttrValue(const std::optional<std::string>& value);
    // Assigns attrValue1.
    void QV_initValue();
    // The attribute number the sender's selection gives; nothing for a sender of another kind.
    static std::optional<int> attributeNumberForSender(const platform::Object& sender);

    std::shared_ptr<platform::Object> view() const { return view_.lock(); }
    void setView(std::shared_ptr<platform::Object> view) { view_ = view; }
    const std::string& attrKey() const { return attrKey_; }
    void setAttrKey(std::string key) { attrKey_ = std::move(key); }
    std::optional<std::string> attrValue(int n) const;
    void setAttrValue(int n, std::optional<std::string> value);

private:
    std::weak_ptr<platform::Object> view_;
    std::string attrKey_;
    std::array<std::optional<std::string>, AttrValueCount> values_;
};

} // namespace qz
