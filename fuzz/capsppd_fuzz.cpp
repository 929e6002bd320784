// Fuzz target of the device capabilities as the auto-configuration writes them into the queue's
// PPD: any capability text gives only well-formed status lines, and what they store reads back
// through the readers the dialog and the filter use (colour profiles, special toner, halftones,
// and a media catalog of checked entries).
// fuzz-deps: qzdevquery
#include "devquery/autoconfigure.h"
#include "devquery/mediacatalog.h"
#include "devquery/snmpwalker.h"
#include "fuzz/storedppdsupport.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"
#include "platform/devtalk/devicecap.h"

#include <cstddef>
#include <cstdint>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

void checkStatus(const std::string& status) {
    static const std::regex ppdLine(R"(^PPD: [A-Za-z0-9.]+=[\x21-\x7E]*$)");
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PPD: ", 0) == 0
                ? !std::regex_match(line, ppdLine)
                : line.rfind("ERROR: ", 0) != 0 && line.rfind("DEBUG: ", 0) != 0 &&
                      line.rfind("WARNING: ", 0) != 0 && line.rfind("INFO: ", 0) != 0) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const devtalk::DeviceCapFactory factory;
    const auto caps = factory.newDeviceCap(std::string(reinterpret_cast<const char*>(data), size));
    if (!caps) {
        return 0;
    }
    std::ostringstream status;
    ppd_file_t* ppd = qzfuzz::openPPD(qzfuzz::kSmallPPD, "");
    if (ppd == nullptr) {
        __builtin_trap();
    }
    {
        qz::QVAutoConfigure configure(ppd, nullptr, status);
        configure.updateColorProfiles(*caps);
        configure.updateSpecialTonerName(*caps);
        configure.updateScreenings(*caps);
        configure.updateMedia(*caps);
    }
    ppdClose(ppd);
    checkStatus(status.str());

    ppd_file_t* stored =
        qzfuzz::openPPD(qzfuzz::kSmallPPD, qzfuzz::ppdLinesOfStatusLines(status.str()));
    if (stored == nullptr) {
        __builtin_trap();
    }
    {
        qz::DynamicPPDReader reader(qz::PPD::ppdWithPPDStruct(stored));
        const std::string text = status.str();
        for (const char* key : {"QZColorProfile", "QZSpecialTonerName", "QZHalftone", "QZMedia"}) {
            // Every keyword written whole reads back.
            if (text.find(std::string("PPD: ") + key + ".0=") != std::string::npos &&
                !reader.dictionaryForPPDKey(key)) {
                __builtin_trap();
            }
        }
        for (const auto& entry : qz::readMediaCatalog(reader)) {
            if (entry.mediaId().empty()) {
                __builtin_trap();
            }
        }
        // Every stored media entry within the readers' limits is read back; only entries with
        // an over-long value are dropped (and logged) by the readers.
        if (const auto media = reader.arrayForPPDKey("QZMedia"); media && media->array()) {
            std::size_t readable = 0;
            for (const auto& element : *media->array()) {
                const auto* entry = element.dictionary();
                const auto* id = entry != nullptr ? entry->find("media-id") : nullptr;
                bool fits = id != nullptr && id->string() != nullptr && !id->string()->empty();
                for (const auto& [key, value] :
                     entry != nullptr ? *entry : platform::PropertyList::Dictionary{}) {
                    fits = fits && value.string() != nullptr &&
                           value.string()->size() <= qz::kMaxMediaValueLength;
                }
                readable += fits ? 1 : 0;
            }
            if (qz::readMediaCatalog(reader).size() != readable) {
                __builtin_trap();
            }
        }
    }
    ppdClose(stored);
    return 0;
}
