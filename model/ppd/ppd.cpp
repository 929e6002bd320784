// PPD access over the libcups PPD API (which libcups marks as deprecated; this driver is a PPD
// driver, so the calls are used on purpose here and in the few other PPD readers).
#include "model/ppd/ppd.h"

#include "model/units/predefinedsize.h"

#include <cmath>
#include <cups/ppd.h>
#include <strings.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

// Whether a size can become an integer number of milli-points (no NaN, no infinity).
bool fitsMilliPoints(float value) {
    return std::isfinite(value) && std::fabs(value) < 1e15f;
}

} // namespace

std::shared_ptr<PPD> PPD::ppdWithPPDStruct(ppd_file_t* ppdFile) {
    return std::make_shared<PPD>(ppdFile);
}

PPD::PPD(ppd_file_t* ppdFile) : ppdFile_(ppdFile) {}

std::optional<std::string> PPD::ppdValueForKey(const std::string& key) const {
    if (ppdFile_ == nullptr) {
        return std::nullopt;
    }
    ppd_attr_t* attr = ppdFindAttr(ppdFile_, key.c_str(), nullptr);
    if (attr == nullptr) {
        return std::nullopt;
    }
    return std::string(attr->value != nullptr ? attr->value : "");
}

std::vector<std::shared_ptr<PreDefinedSize>> PPD::paperSizes() const {
    std::vector<std::shared_ptr<PreDefinedSize>> sizes;
    ppd_option_t* option = ppdFile_ != nullptr ? ppdFindOption(ppdFile_, "PageSize") : nullptr;
    if (option == nullptr) {
        return sizes;
    }
    for (int i = 0; i < option->num_choices; ++i) {
        const ppd_choice_t& choice = option->choices[i];
        ppd_size_t* size = ppdPageSize(ppdFile_, choice.choice);
        if (size == nullptr) {
            continue;
        }
        // Single precision on purpose: the stored sizes were always computed this way.
        const float width = (size->right - size->left) * 1000.0f;
        const float height = (size->top - size->bottom) * 1000.0f;
        if (!fitsMilliPoints(width) || !fitsMilliPoints(height)) {
            continue;
        }
        sizes.push_back(std::make_shared<PreDefinedSize>(choice.choice, choice.text,
                                                         static_cast<long long>(width),
                                                         static_cast<long long>(height)));
    }
    return sizes;
}

std::vector<std::string> PPD::installableOptions() const {
    std::vector<std::string> keywords;
    ppd_group_t* group = installableOptionsGroup(ppdFile_);
    if (group == nullptr) {
        return keywords;
    }
    for (int i = 0; i < group->num_options; ++i) {
        keywords.emplace_back(group->options[i].keyword);
    }
    return keywords;
}

ppd_group_t* installableOptionsGroup(ppd_file_t* ppdFile) {
    if (ppdFile == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < ppdFile->num_groups; ++i) {
        if (strcasecmp(ppdFile->groups[i].name, "InstallableOptions") == 0) {
            return &ppdFile->groups[i];
        }
    }
    return nullptr;
}

} // namespace qz
