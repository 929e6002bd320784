// capsquery's handler of "<VendorCommandPrefix>.StoreUserPresets <key>": the rest of the command
// file is a property list that goes into the queue's PPD under the key, as "PPD: " status lines.
#pragma once

#include <cups/file.h>
#include <iosfwd>

namespace qz {

// Stores one property list under a private PPD keyword; made for one directive.
class QVUserPresetStore {
public:
    // Status lines go to statusOut (standard error in the filter).
    explicit QVUserPresetStore(std::ostream& statusOut);

    // Reads the rest of the file and prints the status lines that store it under key; 0 when
    // stored, 1 (with an "ERROR: " line and no "PPD: " line) when there is no file or key, the
    // key is not one of the keywords the driver's writers store (presetkey.h), or the bytes are
    // not a storable text.
    [[nodiscard]] int storeData(cups_file_t* file, const char* key);

private:
    unsigned m_blockSize = 1024;
    std::ostream& statusOut_;
};

} // namespace qz
