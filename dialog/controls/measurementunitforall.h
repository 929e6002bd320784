// The container view whose actions set one measurement unit ("mm", "inch" or "point") on every
// settings item bound by a control inside it.
#pragma once

#include "model/items/value.h"
#include "platform/appkit/view.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

class MeasurementUnitForAll : public platform::NSView {
public:
    std::string className() const override { return "QZ52M7K4_CLS_MeasurementUnitForAll"; }

    void mmForAll(const std::shared_ptr<platform::Object>& sender);
    void inchForAll(const std::shared_ptr<platform::Object>& sender);
    void pointForAll(const std::shared_ptr<platform::Object>& sender);
    // Sets the value on every collected item, one write (with its pass and notice) each.
    void setForAll(const ValuePtr& value);
    // Item names of bound views, a view before its descendants, in view order.
    std::vector<std::string> QV_collectItemNamesRecursively(
        const std::vector<std::shared_ptr<platform::NSView>>& views) const;
};

} // namespace qz
