// Paper sizes by name and by dimensions; the catalog-only table is the media catalog's.
#include "model/units/predefinedsize.h"

#include "model/ppd/ppd.h"
#include "platform/foundation/bundle.h"

#include <cstdlib>

namespace qz {

namespace {

// Plain constant data that paperSizesForCatalogOnly turns into PreDefinedSize objects on each
// call.
struct CatalogOnlySize {
    const char* name;
    long long width;
    long long height;
};

// Sizes only the media catalog knows (milli-points).
constexpr CatalogOnlySize kCatalogOnlySizes[] = {
    {"glt", 576000, 756000},         {"lineslider2", 595000, 964000},    {"bd", 516000, 595000},
    {"lineslider1", 482000, 595000}, {"doublepostcard", 420000, 566000},
};

// The limit is inclusive: 595000 matches 596000 but not 596001.
bool withinTolerance(long long a, long long b) {
    const long long difference = a > b ? a - b : b - a;
    return difference <= PreDefinedSize::acceptableRangeMilliPoint();
}

} // namespace

PreDefinedSize::PreDefinedSize(std::string name, std::string localizedName, long long width,
                               long long height)
    : name_(std::move(name)), localizedName_(std::move(localizedName)), width_(width),
      height_(height) {}

std::string PreDefinedSize::description() const {
    return "<" + className() + " name=" + name_ + " localizedName=" + localizedName_ +
           " width=" + std::to_string(width_) + " height=" + std::to_string(height_) + ">";
}

std::vector<std::shared_ptr<PreDefinedSize>> PreDefinedSize::allSizeWithPPD(const PPD& ppd) {
    return ppd.paperSizes();
}

// The comparison is exact and case-sensitive, and the first of several equal names wins.
std::shared_ptr<PreDefinedSize> PreDefinedSize::sizeWithName(const std::string& name,
                                                             const PPD& ppd) {
    for (auto& size : ppd.paperSizes()) {
        if (size->name() == name) {
            return size;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<PreDefinedSize>>
PreDefinedSize::paperSizesForCatalogOnly(const platform::Bundle* bundle) {
    std::vector<std::shared_ptr<PreDefinedSize>> sizes;
    for (const CatalogOnlySize& entry : kCatalogOnlySizes) {
        // The entry "glt", for example, is looked up as "pmc_papersize_glt"; the key carries the
        // prefix, while the size's own name stays "glt".
        const std::string key = std::string("pmc_papersize_") + entry.name;
        std::string display = bundle != nullptr ? bundle->localizedString(key, "") : key;
        sizes.push_back(
            std::make_shared<PreDefinedSize>(entry.name, display, entry.width, entry.height));
    }
    return sizes;
}

// Takes the first match, not the nearest, so list order decides between sizes that lie within
// tolerance of the same dimensions. If no PPD size matches, 576400 x 755200 finds "glt" (576000 x
// 756000), being off by 400 and 800. The same numbers swapped do not find it.
std::shared_ptr<PreDefinedSize> PreDefinedSize::sizeWithWidth(long long width, long long height,
                                                              const PPD& ppd,
                                                              const platform::Bundle* bundle) {
    auto matches = [&](const std::shared_ptr<PreDefinedSize>& size) {
        return withinTolerance(size->width(), width) && withinTolerance(size->height(), height);
    };
    for (auto& size : ppd.paperSizes()) {
        if (matches(size)) {
            return size;
        }
    }
    // These objects are built anew for this call; the returned shared pointer keeps the match
    // alive after the list is gone. Compare such sizes by name or dimensions, not by pointer.
    for (auto& size : paperSizesForCatalogOnly(bundle)) {
        if (matches(size)) {
            return size;
        }
    }
    return nullptr;
}

} // namespace qz
