// Regression tests of inputs the fuzz targets found in the special-pages exchange: a
// special-pages property list in binary form with a NUL inside a UTF-16 string or key once
// aborted the reading program. It now reads as no property list at all.
#include "model/ppd/specialpagesplist.h"
#include "tests/platform/foundation/hostileplists.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace {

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

INSTANTIATE_TEST_SUITE_P(Lists, SpecialPagesListRegressionTest,
                         ::testing::Values(
                             // bplist00 {"public": ["a\0b"]} with the string in UTF-16
                             HostileList{"utf16ValueInPublic", qztest::utf16NulValueInPublicList()},
                             // bplist00 {"a\0": "x"} with the key in UTF-16
                             HostileList{"utf16Key", qztest::utf16NulKeyList()}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
