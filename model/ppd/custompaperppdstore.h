// The queue's table of ten custom paper sizes, kept in the PPD under "QZCustomPaperSize": read
// back (checked, with the factory table as fallback) and sent for storing as a command job.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"
#include "qz/vocabulary.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class PPD;

// The private keyword of the table and the job title of its store command.
inline constexpr const char* kCustomPaperSizeKey = "QZCustomPaperSize";
inline constexpr const char* kUpdatingPPDJobTitle = "Updating PPD.";
// Entries of the table.
inline constexpr std::size_t kCustomPaperCount = 10;

// Keys of the table's eight parallel arrays.
inline constexpr const char* kCustomPaperNameKey = vocabulary::psd_custompapersizeNameRegister;
inline constexpr const char* kCustomPaperUnitKey = vocabulary::psd_custompapersizeUnitRegister;
inline constexpr const char* kCustomPaperWidthMmKey =
    vocabulary::psd_custompapersizeWidthMmRegister;
inline constexpr const char* kCustomPaperLengthMmKey =
    vocabulary::psd_custompapersizeLengthMmRegister;
inline constexpr const char* kCustomPaperWidthInchKey =
    vocabulary::psd_custompapersizeWidthInchRegister;
inline constexpr const char* kCustomPaperLengthInchKey =
    vocabulary::psd_custompapersizeLengthInchRegister;
inline constexpr const char* kCustomPaperWidthPointKey = "custompapersize_width_point_register";
inline constexpr const char* kCustomPaperLengthPointKey = "custompapersize_length_point_register";

// Store of the custom paper table of one queue.
class CustomPaperPPDStore : public platform::Object {
public:
    // A store over the wrapper (which may be null: then only the factory table is read).
    static std::shared_ptr<CustomPaperPPDStore> storeWithPPD(std::shared_ptr<PPD> ppd);
    explicit CustomPaperPPDStore(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "CustomPaperPPDStore"; }

    // The stored table when it has the right shape (eight arrays of ten strings), else the
    // factory table; a stored table of another shape is logged.
    platform::PropertyList::Dictionary loadCustomPapers() const;
    // Sends the table under "QZCustomPaperSize" to the queue the running application was started
    // for, titled "Updating PPD."; true only when the command job was sent.
    [[nodiscard]] bool writePPDCustomPapers(const platform::PropertyList::Dictionary& table) const;

    // Ten entries named by the bundle strings "custompapersize1" ... "custompapersize10", A4 in
    // millimetres for a metric locale, else Letter in inches.
    static platform::PropertyList::Dictionary QV_dictFactoryDefaultTableData();
    // True for a dictionary holding all eight keys, each an array of exactly ten strings.
    [[nodiscard]] static bool isValidCustomPaperTable(const platform::PropertyList& table);

    // The maintenance table's column identifiers and their title keys, in column order.
    const std::vector<std::string>& orderedKeys() const { return orderedKeys_; }
    const std::vector<std::string>& titleKeys() const { return titleKeys_; }
    const std::shared_ptr<PPD>& ppd() const { return ppd_; }
    void setPpd(std::shared_ptr<PPD> ppd) { ppd_ = std::move(ppd); }

private:
    std::shared_ptr<PPD> ppd_;
    std::vector<std::string> orderedKeys_;
    std::vector<std::string> titleKeys_;
};

} // namespace qz
