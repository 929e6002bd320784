// Reads the special-pages file that capsquery stored for the job and removes it, so that the
// special pages reach exactly one job. The uuid from the job's options names the file only when
// it has the form capsquery accepts.
#include "filter/specialpagesinforeader.h"

#include "base/driverlog.h"
#include "model/ppd/specialpagesplist.h"
#include "platform/tqg/textconversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace qz {

namespace {

using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;

// The whole file, or nullopt when it cannot be read or is larger than the cap.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxSpecialPagesFileSize) {
            return std::nullopt;
        }
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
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
    if (std::remove(path.c_str()) != 0) {
        const int error = errno;
        writeLog(LogLevel::Full, "%s: %s: %s", signature, path.c_str(), std::strerror(error));
    } else {
        writeLog(LogLevel::Full, "removed %s", path.c_str());
    }
    writeLog(LogLevel::Light, "END: %s", signature);
    return records;
}

} // namespace qz
