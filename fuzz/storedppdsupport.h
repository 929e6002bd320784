// Support of the fuzz targets that read values stored in a queue's PPD: the fuzz input is stored
// under private keywords with capsquery's own status-line writer, the lines are applied to a
// small PPD as the scheduler applies them, and the PPD is opened with libcups.
#pragma once

#include "model/ppd/qvppdupdater.h"
#include "platform/foundation/plist.h"
#include "tests/rig/ppdstatuslines.h"

#include <cstddef>
#include <cstdint>
#include <cups/ppd.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qzfuzz {

inline constexpr const char kSmallPPD[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"FUZZ.PPD\"\n"
    "*Manufacturer: \"Fuzz\"\n*Product: \"(Fuzz)\"\n*ModelName: \"Fuzz\"\n"
    "*ShortNickName: \"Fuzz\"\n*NickName: \"Fuzz\"\n";

// The PPD lines the scheduler makes of "PPD: K=V" status lines ("*K: V").
inline std::string ppdLinesOfStatusLines(const std::string& status) {
    return qz::rig::schedulerPPDLines(status);
}

// Stores the input under every key: as the property list it reads as (written in XML), else as
// its raw bytes. Answers the PPD lines of everything that was stored.
inline std::string storedLines(std::string_view input, std::initializer_list<const char*> keys) {
    std::ostringstream status;
    qz::QVPPDUpdater updater(status);
    const auto value = platform::propertyListFromData(input);
    for (const char* key : keys) {
        if (value) {
            updater.updatePPDWithNameAndValue(key, *value);
        } else {
            updater.updatePPDWithNameAndData(key, input);
        }
    }
    return ppdLinesOfStatusLines(status.str());
}

// A PPD of the base text and the extra lines, opened with libcups; nullptr when it does not
// open. The file is removed at once (the handle keeps what it read).
inline ppd_file_t* openPPD(const std::string& base, const std::string& extraLines) {
    char path[] = "/tmp/qz-storedppd-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return nullptr;
    }
    const std::string text = base + extraLines;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    ppd_file_t* ppd = written ? ppdOpenFile(path) : nullptr;
    unlink(path);
    return ppd;
}

} // namespace qzfuzz
