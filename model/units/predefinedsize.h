// Named paper sizes in milli-points (1/1000 point): the PPD's page sizes plus the sizes only the
// media catalog knows, with lookup by name and by dimensions within one point.
#pragma once

#include "platform/foundation/object.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class PPD;

// One named size; all properties are set once by the constructor.
class PreDefinedSize : public platform::Object {
public:
    PreDefinedSize(std::string name, std::string localizedName, long long width, long long height);

    std::string className() const override { return "QZ52M7K4_CLS_PreDefinedSize"; }
    // Names the class, the name, the localized name, width and height in milli-points.
    std::string description() const override;

    const std::string& name() const { return name_; }
    const std::string& localizedName() const { return localizedName_; }
    long long width() const { return width_; }
    long long height() const { return height_; }

    // The PPD's page sizes (imageable areas), as PPD::paperSizes gives them.
    static std::vector<std::shared_ptr<PreDefinedSize>> allSizeWithPPD(const PPD& ppd);
    // The first PPD size of that name; nullptr when none (catalog-only sizes are not searched).
    static std::shared_ptr<PreDefinedSize> sizeWithName(const std::string& name, const PPD& ppd);
    // The five catalog-only sizes in table order; display names from the bundle under
    // "pmc_papersize_" + name (the key itself without a bundle or a translation).
    static std::vector<std::shared_ptr<PreDefinedSize>>
    paperSizesForCatalogOnly(const platform::Bundle* bundle);
    // The matching tolerance: 1000 milli-points on each side.
    static long long acceptableRangeMilliPoint() { return 1000; }
    // The first size, PPD sizes before catalog-only ones, whose width and height each differ by
    // at most the tolerance (no rotation); nullptr when none.
    static std::shared_ptr<PreDefinedSize> sizeWithWidth(long long width, long long height,
                                                         const PPD& ppd,
                                                         const platform::Bundle* bundle);

private:
    std::string name_;
    std::string localizedName_;
    long long width_;
    long long height_;
};

} // namespace qz
