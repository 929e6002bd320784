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
    // A refused value prints no "PPD: " line, so the readers find the key absent, which they
    // must handle as well.
    for (const char* key : keys) {
        if (value) {
            (void)updater.updatePPDWithNameAndValue(key, *value);
        } else {
            (void)updater.updatePPDWithNameAndData(key, input);
        }
    }
    return ppdLinesOfStatusLines(status.str());
}

// The PPD lines of the bytes stored under key in the writer's chunked form, encoded with the
// writer's own encoder but without its key and text checks, so that keywords the writer does not
// store (those the PPD's static configuration owns) and any bytes can be stored too.
inline std::string encodedPPDLines(const std::string& key, std::string_view bytes) {
    const std::string encoded = qz::QVPPDUpdater::encodedText(bytes);
    std::string status;
    std::size_t index = 0;
    for (std::size_t start = 0; start < encoded.size(); start += qz::kPPDChunkLength, ++index) {
        status += "PPD: " + key + "." + std::to_string(index) + "=" +
                  encoded.substr(start, qz::kPPDChunkLength) + "\n";
    }
    status += "PPD: " + key + "." + std::to_string(index) + "=\n";
    status += "PPD: " + key + ".num=" + std::to_string(index) + "\n";
    return ppdLinesOfStatusLines(status);
}

// The PPD lines of the input stored under key: as the XML of the property list it reads as,
// else as its raw bytes (encodedPPDLines).
inline std::string propertyListPPDLines(const std::string& key, std::string_view input) {
    const auto value = platform::propertyListFromData(input);
    const auto xml = value ? platform::propertyListToXML(*value) : std::nullopt;
    return encodedPPDLines(key, xml ? std::string_view(*xml) : input);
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
