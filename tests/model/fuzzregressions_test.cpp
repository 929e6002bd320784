// Regression tests of inputs the fuzz targets found in the special-pages exchange: a
// special-pages property list in binary form with a NUL inside a UTF-16 string or key once
// aborted the reading program. It now reads as no property list at all.
#include "model/specialpagesplist.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace {

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

struct HostileList {
    const char* name;
    std::string bytes;
};

void PrintTo(const HostileList& value, std::ostream* out) {
    *out << value.name;
}

class SpecialPagesListRegressionTest : public ::testing::TestWithParam<HostileList> {};

TEST_P(SpecialPagesListRegressionTest, NulInsideABinaryListIsNoPropertyList) {
    EXPECT_FALSE(qz::readSpecialPagesPropertyList(GetParam().bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SpecialPagesListRegressionTest,
    ::testing::Values(
        // bplist00 {"public": ["a\0b"]} with the string in UTF-16
        HostileList{"utf16ValueInPublic",
                    fromHex("62706c6973743030d10102567075626c6963a10363006100000062080b121400000000"
                            "0000010100000000000000040000000000000000000000000000001b")},
        // bplist00 {"a\0": "x"} with the key in UTF-16
        HostileList{"utf16Key",
                    fromHex("62706c6973743030d1010262006100005178080b10000000000000010100000000"
                            "0000000300000000000000000000000000000012")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
