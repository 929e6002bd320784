// Sets "genericfunctiontype1" ... from the generic function types that the auto-configuration
// stored under "QZGenericFunctionType"; the dialog runs it at start-up and the filter reads the
// same mapping for the job ticket.
#pragma once

#include "model/items/ordereddictionary.h"
#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class CapsDB;
class PPD;

// Item name to item value, in stored order.
using GenericFunctionTypeDict = OrderedDictionary<std::string>;

// Loader of the generic function types of one PPD.
class GenericFunctionTypeLoader : public platform::Object {
public:
    explicit GenericFunctionTypeLoader(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "QZ52M7K4_CLS_GenericFunctionTypeLoader"; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }

    // Sets every item of loadGenericFunctionType, each with its own pass and notification.
    void updateCapsDB(CapsDB& capsDB) const;

    // "genericfunctiontype<i+1>" -> mapped value of stored entry i; empty when the key is
    // absent or not a list (logged); an entry that is not text maps to "disable" (logged).
    static GenericFunctionTypeDict loadGenericFunctionType(const PPD& ppd);
    // The stored "QZGenericFunctionType" value; nullopt when absent or unreadable.
    static std::optional<platform::PropertyList> QV_loadGenericFunctionTypeFromPPD(const PPD& ppd);
    // "0" -> "disable", "1" -> "outsingle", "2" -> "outbundle".
    static const std::map<std::string, std::string>& QV_dictGenericFunctionTypes();

private:
    std::shared_ptr<PPD> ppd_;
};

} // namespace qz
