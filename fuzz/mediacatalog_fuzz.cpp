// Fuzz target of the media catalog entries read back from a queue's PPD ("QZMedia"): whatever
// was stored there, the readers answer only entries of the checked shape and never crash.
// fuzz-deps: qzdevquery qzmodel qzfoundation
#include "devquery/mediacatalog.h"
#include "fuzz/storedppdsupport.h"
#include "model/ppd/dynamicppdreader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void checkEntry(const qz::MediaCatalogEntry& entry) {
    if (entry.mediaId().empty()) {
        __builtin_trap();
    }
    for (const char* key : qz::kMediaCatalogKeys) {
        if (entry.value(key).size() > qz::kMaxMediaValueLength) {
            __builtin_trap();
        }
    }
    if (!entry.value("no-such-key").empty()) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The entry checks on the value as parsed.
    if (const auto value = platform::propertyListFromData(input)) {
        if (const auto* entries = value->array()) {
            for (const auto& element : *entries) {
                if (const auto entry = qz::MediaCatalogEntry::fromPropertyList(element)) {
                    checkEntry(*entry);
                }
                if (const auto* dictionary = element.dictionary()) {
                    (void)qz::isValidMedia(*dictionary);
                }
            }
        }
    }

    // The same through the PPD, as the dialog and the filter read it.
    ppd_file_t* ppd = qzfuzz::openPPD(qzfuzz::kSmallPPD, qzfuzz::storedLines(input, {"QZMedia"}));
    if (ppd == nullptr) {
        return 0;
    }
    auto reader = qz::DynamicPPDReader::readerWithPPD(ppd);
    const auto entries = qz::readMediaCatalog(*reader);
    if (entries.size() > qz::kMaxMediaCatalogEntries) {
        __builtin_trap();
    }
    for (const auto& entry : entries) {
        checkEntry(entry);
    }
    for (const auto& element : reader->validMediaCatalog()) {
        const auto* dictionary = element.dictionary();
        const auto* id = dictionary != nullptr ? dictionary->find("media-id") : nullptr;
        if (id == nullptr || id->string() == nullptr || id->string()->empty()) {
            __builtin_trap();
        }
    }
    ppdClose(ppd);
    return 0;
}
