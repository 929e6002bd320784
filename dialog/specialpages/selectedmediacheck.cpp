// The media selection check's pairs of settings and the reset of choices that name media the
// queue's catalog does not hold.
#include "dialog/specialpages/selectedmediacheck.h"

#include "base/driverlog.h"
#include "dialog/specialpages/mcmodel.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "qz/vocabulary.h"

namespace qz {

namespace {

namespace voc = vocabulary;

// The paper-selection-type value that means "the medium named by the media-name item".
constexpr const char* kMediaCatalogChoice = voc::psd_standardpagesPaperselectiontype_mediacatalog;

// A missing item, a missing value and a value without a string all read as "", so callers can
// compare the text without null checks.
std::string storedText(const PSDItemPtr& item) {
    const ValuePtr value = item ? item->value() : nullptr;
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

} // namespace

bool SelectedMediaCheck::isValidMediaName(const std::string& name) {
    const auto& model = Metadata::sharedInstance()->mediaCatalogModel();
    if (!model) {
        writeLog(LogLevel::Full, "%s: no media catalog model to check \"%s\"", "SelectedMediaCheck",
                 name.c_str());
        return false;
    }
    return model->isValidMediaName(name);
}

const std::vector<MediaNameAndInputType>& SelectedMediaCheck::mediaNameAndInputTypeMap() {
    static const std::vector<MediaNameAndInputType> pairs = {
        {voc::psd_standardpagesMediacatalogName, voc::psd_standardpagesPaperselectiontype},
        {voc::psd_pspSlipsheetMediacatalogName, voc::psd_pspSlipsheetPaperselectiontype},
        {voc::psd_bookletcoverMediacatalogName, voc::psd_bookletcoverPaperselectiontype},
        {voc::psd_insertjobseparationsheetMediacatalogName,
         voc::psd_insertjobseparationsheetPaperselectiontype},
        {voc::psd_insertseparationsheetMediacatalogName,
         voc::psd_insertseparationsheetPaperselectiontype},
        {voc::psd_perfectbindingCoversheetMediacatalogName,
         voc::psd_perfectbindingCoversheetPaperselectiontype},
    };
    return pairs;
}

PSDItemList SelectedMediaCheck::validateMediaCatalogSettingsWithCapsDB(
    CapsDB& capsDB, const std::shared_ptr<PPD>& ppdObject,
    std::shared_ptr<platform::Bundle> bundle) {
    // This model is built from the given PPD, not taken from the shared context as in
    // isValidMediaName. The bundle is moved into the call and must not be used after it.
    const auto model = MCModel::modelWithPPDObject(ppdObject, std::move(bundle));
    PSDItemList collected;
    PSDValueDict defaults;
    for (const auto& [nameItem, typeItem] : mediaNameAndInputTypeMap()) {
        const PSDItemPtr type = capsDB.item(typeItem);
        // A pair counts only while its type item says "mediacatalog". With another choice the
        // stored medium name is not checked, even if the catalog lacks it.
        if (!type || storedText(type) != kMediaCatalogChoice) {
            continue;
        }
        if (model->isValidMediaName(storedText(capsDB.item(nameItem)))) {
            continue;
        }
        collected.push_back(type);
        // Defaults are gathered here and written in one call after the loop, so each pair is
        // judged by the settings as they stood on entry.
        defaults.setObject(type->defaultValue(), type->name());
    }
    if (collected.empty()) {
        return collected;
    }
    const PSDItemList refused = capsDB.setValues(defaults);
    // The refused items go behind the ones already collected, so an item that was due for reset
    // and refused its default appears twice in the answer.
    collected.insert(collected.end(), refused.begin(), refused.end());
    return collected;
}

} // namespace qz
