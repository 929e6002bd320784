// Reading the preset bytes of a StoreUserPresets command and handing them to the PPD updater.
#include "devquery/userpresetstore.h"

#include "base/driverlog.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/qvppdupdater.h"

#include <ostream>
#include <string>
#include <vector>

namespace qz {

namespace {
constexpr const char* kSignature = "int QVUserPresetStore::storeData(cups_file_t *, const char *)";
}

QVUserPresetStore::QVUserPresetStore(std::ostream& statusOut) : statusOut_(statusOut) {}

int QVUserPresetStore::storeData(cups_file_t* file, const char* key) {
    writeLog(LogLevel::Full, "BEGIN: %s", kSignature);
    if (file == nullptr || key == nullptr) {
        statusOut_ << "ERROR: No PPD keyword given to store the property list under\n"
                   << std::flush;
        return 1;
    }
    int result = 1;
    try {
        std::string bytes;
        std::vector<char> block(m_blockSize);
        ssize_t count = 0;
        // One byte more than the updater accepts is enough to have it refuse the text.
        while (bytes.size() <= kMaxInflatedPPDValue &&
               (count = cupsFileRead(file, block.data(), block.size())) > 0) {
            bytes.append(block.data(), static_cast<std::size_t>(count));
        }
        QVPPDUpdater updater(statusOut_);
        result = updater.updatePPDWithUserKeyAndData(key, bytes) ? 0 : 1;
    } catch (...) {
        writeLog(LogLevel::Full, "%s: caught unknown exception", "storeData");
        result = 1;
    }
    writeLog(LogLevel::Full, "END %s %d", kSignature, result);
    return result;
}

} // namespace qz
