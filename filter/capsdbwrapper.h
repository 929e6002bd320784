// The settings database of one job's ticket data, with the few helpers the ticket data uses to
// read item values as text and to set the job's values, accepting pick-one values the
// definitions do not list.
#pragma once

#include <cups/ppd.h>
#include <map>
#include <memory>
#include <string>

namespace qz {

class CapsDB;

// Holds the job's settings database, or none.
class CapsDBWrapper {
public:
    // A wrapper of the database (which may be null: then every value reads as "").
    explicit CapsDBWrapper(std::shared_ptr<CapsDB> capsDB);
    // The database of the PPD's "QZPsdDirectory" and "QZPsdModelName" (both needed) built with
    // the PPD; a wrapper without database when either attribute is missing.
    static std::shared_ptr<CapsDBWrapper> wrapperWithPPD(ppd_file_t* ppdFile);

    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }

    // The item's value as text: a range item's real value with "%g", any other item's stored
    // text; "" when there is no such item, no value or no database.
    std::string itemValueString(const std::string& itemName) const;
    // Adds a choice of the value to a pick-one item that has none with it; nothing otherwise.
    void addMissingPickOneElement(const std::string& itemName, const std::string& value);
    // addMissingPickOneElement, then sets the value through the database (its checks apply).
    void setItemValue(const std::string& itemName, const std::string& value);
    // Sets all values with one database call after adding their missing pick-one choices; the
    // pairs are taken in key order.
    void setPSDItemToCapsDB(const std::map<std::string, std::string>& values);

private:
    std::shared_ptr<CapsDB> capsDB_;
};

} // namespace qz
