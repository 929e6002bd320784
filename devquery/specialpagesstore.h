// capsquery's handler of "<VendorCommandPrefix>.StoreSpecialPages": a uuid line, then the
// special-pages property list of the next print job, kept as <TMPDIR>/<uuid>.plist until the
// job's filter reads and deletes it.
#pragma once

#include <cups/file.h>
#include <iosfwd>
#include <string>

namespace qz {

// Writes the special-pages file of one command; made for one directive.
class QVSpecialPagesStore {
public:
    // Error lines for CUPS go to statusOut (standard error in the filter).
    explicit QVSpecialPagesStore(std::ostream& statusOut);

    // Reads the uuid line and copies every further line, each ended by "\n", to
    // <TMPDIR>/<uuid>.plist, replacing the file only once it is complete; 0 when written, 1
    // (with an "ERROR: " line and no file) when the uuid line is missing or not a uuid, TMPDIR
    // is unset, the path is longer than 255 bytes, the lines are larger than the job's filter
    // reads (kMaxSpecialPagesFileSize) or do not read whole as the special-pages property
    // list, or the file cannot be written.
    [[nodiscard]] int storeData(cups_file_t* file);

private:
    [[nodiscard]] int writeFile(const std::string& text, const std::string& path);

    unsigned m_lineBufferSize = 1024;
    int m_pathBufferSize = 256;
    std::string m_extension = "plist";
    std::ostream& statusOut_;
};

} // namespace qz
