// Reads the special-pages file that capsquery stored for the job and removes it, so that the
// special pages reach exactly one job. The uuid from the job's options names the file only when
// it has the form capsquery accepts.
#include "filter/specialpagesinforeader.h"

#include "base/driverlog.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/foundation/uniquefd.h"
#include "platform/tqg/textconversion.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {

using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;

// The whole file, or nullopt when it is a symbolic link (TMPDIR may be shared, so a planted link
// is never followed), not a regular file, cannot be read or is larger than the cap.
std::optional<std::string> readWholeFile(const std::string& path) {
    // Non-blocking, so that a FIFO planted under the name cannot hold the job.
    const platform::UniqueFd in(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kMaxSpecialPagesFileSize) {
        return std::nullopt;
    }
    return platform::readToEnd(in.get(), kMaxSpecialPagesFileSize);
}

// Removes the special-pages file (or the link in its place) and logs how that went.
void removeSpecialPagesFile(const char* signature, const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        const int error = errno;
        writeLog(LogLevel::Full, "%s: %s: %s", signature, path.c_str(), std::strerror(error));
    } else {
        writeLog(LogLevel::Full, "removed %s", path.c_str());
    }
}

} // namespace

SpecialPagesT SpecialPagesInfoReader::loadData(const std::wstring& uuid) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Light, "BEGIN: %s", signature);
    SpecialPagesT records;
    const std::string uuidText = toUtf8String(uuid);
    if (!isSpecialPagesUuid(uuidText)) {
        writeLog(LogLevel::Full, "ERROR: %s: psp_uuid is not a uuid; the job has no special pages",
                 signature);
        writeLog(LogLevel::Light, "END: %s", signature);
        return records;
    }
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir == nullptr) {
        writeLog(LogLevel::Full, "ERROR: Can't get tmp_dir path.");
        writeLog(LogLevel::Light, "END: %s", signature);
        return records;
    }
    const std::string path = std::string(tmpdir) + "/" + uuidText + ".plist";
    writeLog(LogLevel::Full, "loadfile = %s", path.c_str());

    const std::optional<std::string> text = readWholeFile(path);
    const std::optional<SpecialPagesContent> content =
        text ? readSpecialPagesPropertyList(*text) : std::nullopt;
    if (!content) {
        writeLog(LogLevel::Full, "ERROR: %s: %s cannot be read as a special pages file", signature,
                 path.c_str());
        // A file refused once is refused for every later job of the uuid; it does not stay.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
            removeSpecialPagesFile(signature, path);
        }
        writeLog(LogLevel::Light, "END: %s", signature);
        return records;
    }
    for (const SpecialPageRecordDictionary& record : content->records) {
        SpecialPageInfo info;
        for (const auto& [key, value] : record) {
            info.emplace(toWideString(key), toWideString(*value.string()));
        }
        records.push_back(std::move(info));
    }
    if (!content->complete) {
        writeLog(LogLevel::Full, "ERROR: Unknown exception is occured");
        writeLog(LogLevel::Light, "END: %s", signature);
        return records;
    }
    removeSpecialPagesFile(signature, path);
    writeLog(LogLevel::Light, "END: %s", signature);
    return records;
}

} // namespace qz
