// The special pages of one job as the filter reads them: the property list that capsquery kept
// as <TMPDIR>/<uuid>.plist for the job, read once and then removed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qz {

// One special-page record: item name to value text (its record type included), in key order.
using SpecialPageInfo = std::map<std::wstring, std::wstring>;
// The records of a special-pages file in file order.
using SpecialPagesT = std::vector<SpecialPageInfo>;

// Reader of the special-pages file of a job.
class SpecialPagesInfoReader {
public:
    // The records of <TMPDIR>/<uuid>.plist, then the file is removed. No records (and nothing
    // removed) when the uuid is not hexadecimal digits and hyphens or TMPDIR is unset. No
    // records, and the file (or link) removed, when it is a symbolic link (never followed), not
    // a regular file, larger than kMaxSpecialPagesFileSize or not a property-list dictionary. A
    // record of a bad shape ends the list with the records before it, and the file stays. Every
    // such case is logged.
    static SpecialPagesT loadData(const std::wstring& uuid);
};

} // namespace qz
