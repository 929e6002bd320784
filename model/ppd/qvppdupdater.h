// capsquery's writer of the private PPD keyword store: it encodes a property list into the
// chunked form of dynamicppdreader.h and prints the "PPD: " status lines that the CUPS scheduler
// applies to the queue's PPD.
#pragma once

#include "platform/foundation/plist.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Characters per stored chunk.
inline constexpr std::size_t kPPDChunkLength = 200;

// Prints the status lines of one dynamic PPD key. Holds no state beyond where it prints
// (standard error unless told otherwise); every line is flushed.
class QVPPDUpdater {
public:
    QVPPDUpdater();
    explicit QVPPDUpdater(std::ostream& statusOut);

    // Serialises the value as an XML property list and continues with updatePPDWithNameAndData;
    // false (with an "ERROR: " line and no "PPD: " line) when it cannot be serialised or the
    // key is refused.
    [[nodiscard]] bool updatePPDWithNameAndValue(const std::string& key,
                                                 const platform::PropertyList& value);
    // Stores the bytes (up to a first NUL) under the key: the chunk lines, the empty terminator
    // and the count. False, with one "ERROR: " line and no "PPD: " line, when the key is not a
    // storable private keyword, the bytes are not UTF-8 text or are more than the reader
    // accepts (kMaxInflatedPPDValue).
    [[nodiscard]] bool updatePPDWithNameAndData(const std::string& key, std::string_view data);

    // updatePPDWithNameAndData for a command job's StoreUserPresets: the key must also be one of
    // userStoredPPDKeys() (presetkey.h); any other key is refused the same way, with one
    // "ERROR: " line and no "PPD: " line.
    [[nodiscard]] bool updatePPDWithUserKeyAndData(const std::string& key, std::string_view data);

    // The Base64 text of the zlib-compressed bytes (the stored form before chunking).
    static std::string encodedText(std::string_view bytes);

private:
    // Prints and logs the refusal of a key; answers false.
    bool refuseKey(const std::string& key);

    std::ostream& out_;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
[[nodiscard]] bool isWellFormedUtf8(std::string_view bytes);

} // namespace qz
