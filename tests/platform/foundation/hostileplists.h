// Property lists from outside that the fuzz targets found to abort a reading program (binary
// lists with a NUL inside a UTF-16 string or key), shared by the regression tests of the
// property-list reader, the special-pages exchange and the filter's special-pages file.
#pragma once

#include <string>
#include <string_view>

namespace qztest {

// The bytes of a hexadecimal text ("6162" gives "ab"); a last odd digit is ignored.
inline std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

// bplist00 {"public": ["a\0b"]} with the string in UTF-16.
inline std::string utf16NulValueInPublicList() {
    return fromHex("62706c6973743030d10102567075626c6963a10363006100000062080b121400000000"
                   "0000010100000000000000040000000000000000000000000000001b");
}

// bplist00 {"a\0": "x"} with the key in UTF-16.
inline std::string utf16NulKeyList() {
    return fromHex("62706c6973743030d1010262006100005178080b10000000000000010100000000"
                   "0000000300000000000000000000000000000012");
}

} // namespace qztest
