// The nib object that localises the titles, labels or string values of up to fifteen objects
// of its nib when the nib loads, through the dialog bundle's strings.
#pragma once

#include "platform/appkit/nibsupport.h"
#include "platform/foundation/object.h"

#include <array>
#include <memory>
#include <string>

namespace qz {

class WidgetLocalizer : public platform::Object, public platform::NibAwaking {
public:
    static constexpr int OutletCount = 15;

    std::string className() const override { return "QZ52M7K4_CLS_WidgetLocalizer"; }

    // Localises localizeObject1 to localizeObject15 in order.
    void awakeFromNib() override;
    void QV_initView();
    // Replaces the object's title, else label, else string value by its localised text;
    // nothing for no object or one that has none of the three.
    void localizeByClass(const std::shared_ptr<platform::Object>& object) const;
    // The bundle's text for the text as key.
    std::string localize(const std::string& text) const;

    std::shared_ptr<platform::Object> localizeObject(int n) const;
    void setLocalizeObject(int n, std::shared_ptr<platform::Object> object);

private:
    std::array<std::weak_ptr<platform::Object>, OutletCount> objects_;
};

} // namespace qz
