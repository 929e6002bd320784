// Fuzz target of the property-list reader that every outside property list goes through
// (special pages, presets, stored PPD values): any bytes are refused or read, and what was read
// writes out and reads back to the same text.
// fuzz-deps: qzfoundation
#include "platform/foundation/plist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = platform::propertyListFromData(bytes);
    if (!value) {
        return 0;
    }
    const auto xml = platform::propertyListToXML(*value);
    if (!xml) {
        return 0;
    }
    // Our own XML must always read back, and writing the read-back value gives the same text.
    const auto again = platform::propertyListFromXML(*xml);
    if (!again) {
        __builtin_trap();
    }
    const auto xmlAgain = platform::propertyListToXML(*again);
    if (!xmlAgain || *xmlAgain != *xml) {
        __builtin_trap();
    }
    return 0;
}
