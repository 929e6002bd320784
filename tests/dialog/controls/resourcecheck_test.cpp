// The resource check over the controls' sample bundle: every nib loads with the controls'
// classes, every item name its attributes and value chains give is an item of the tests'
// definition file, and every chain expression parses with the value chains' own parser.
#include "controls_testsupport.h"
#include "dialog/controls/valuechains.h"
#include "panel_testsupport.h"
#include "tests/resources/resourcecheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;
using ::testing::IsEmpty;

using SampleBundleCheck = ControlsTest;

TEST_F(SampleBundleCheck, EveryNibPropertyListAndItemNameOfTheSampleBundleResolves) {
    std::set<std::string> names;
    for (const auto& item : db->itemList()) {
        names.insert(item->name());
    }
    qztest::ResourceCheck check(names, bundle);
    check.setExpressionParser([](const std::string& expression) {
        return QVValueChain::QV_parseUserExpressionStr(expression).has_value();
    });
    check.checkFolder(qztest::controlsFixture("bundle"));
    EXPECT_GE(check.checkedFiles(), 4);
    EXPECT_THAT(check.problems(), IsEmpty());
    platform::NSApplication::sharedApplication()->resetForTesting();
}

} // namespace
} // namespace qz
