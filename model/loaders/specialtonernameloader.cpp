// The special toner name from the PPD into "specialtoner_bidistatus".
#include "model/loaders/specialtonernameloader.h"

#include "base/driverlog.h"
#include "model/database/capsdb.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "qz/vocabulary.h"

namespace qz {

namespace {

// Copies the first name of a list stored in the PPD into one database item. The value is checked
// step by step before the item is touched, so an absent, empty or malformed entry leaves the
// item's present value alone. Names after the first are ignored.
constexpr const char* kSpecialTonerNameKey = "QZSpecialTonerName";
constexpr const char* kSpecialTonerItem = vocabulary::psd_specialtonerBidistatus;

} // namespace

QVSpecialTonerNameLoader::QVSpecialTonerNameLoader(std::shared_ptr<PPD> ppd)
    : ppd_(std::move(ppd)) {}

std::optional<platform::PropertyList>
QVSpecialTonerNameLoader::QV_loadSpecialTonerNameFromPPD(const PPD& ppd) {
    return DynamicPPDReader(std::make_shared<PPD>(ppd.ppdFile()))
        .arrayForPPDKey(kSpecialTonerNameKey);
}

void QVSpecialTonerNameLoader::updateCapsDB(CapsDB& capsDB) const {
    if (!ppd_) {
        return;
    }
    const std::optional<platform::PropertyList> stored = QV_loadSpecialTonerNameFromPPD(*ppd_);
    if (!stored) {
        return;
    }
    const platform::PropertyList::Array* names = stored->array();
    // An empty list means there is no name to set and is not logged. Returning here also makes the
    // access to the first element below valid.
    if (names != nullptr && names->empty()) {
        return;
    }
    // The order of the tests matters: each one makes sure that the next may dereference its
    // pointer.
    if (names == nullptr || (*names)[0].string() == nullptr || (*names)[0].string()->empty()) {
        writeLog(LogLevel::Full,
                 "QVSpecialTonerNameLoader: %s does not start with a name; %s unchanged",
                 kSpecialTonerNameKey, kSpecialTonerItem);
        return;
    }
    capsDB.setValue(Value::valueWithString(*(*names)[0].string()), kSpecialTonerItem);
}

} // namespace qz
