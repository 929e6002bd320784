// Tests of the action fan-out, the tool-tip description of a bound control's item and the
// colour names of the settings.
#include "controls_testsupport.h"
#include "dialog/controls/debugaids.h"
#include "dialog/controls/multiactionscaller.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Shared log of the ActionTarget objects, one entry per call in the order they ran. It outlives a
// single test, so a test must clear it before counting on its content.
std::vector<std::string> calls;

// An action target that logs its label and whether a sender arrived: "one.reload" without a
// sender, "one.reload(sender)" with one. The label tells apart several targets of the same class.
class ActionTarget : public platform::Object {
public:
    explicit ActionTarget(std::string label = "t") : label_(std::move(label)) {}
    std::string className() const override { return "QZTestActionTarget"; }
    void reload(const std::shared_ptr<platform::Object>& sender) {
        calls.push_back(label_ + ".reload" + (sender ? "(sender)" : ""));
    }

private:
    std::string label_;
};

// Registers the target's actions by name when the program starts, before a test runs. Both names
// lead to reload(), so the log looks the same whichever was used, and just the sender suffix can
// differ.
const platform::ClassRegistrar kActionTargetClass(platform::ClassDescription{
    "QZTestActionTarget",
    platform::RootClassName,
    platform::factoryOf<ActionTarget>(),
    {},
    {platform::action<ActionTarget>("reloadData", &ActionTarget::reload),
     platform::action<ActionTarget>("takeSender:", &ActionTarget::reload)},
    {}});

using DebugAidsTest = ControlsTest;

TEST_F(DebugAidsTest, TheFanOutRunsPairsInOrderUpToTheFirstMissingTarget) {
    calls.clear();
    // Created by its registered name and filled through string keys, so the class registration and
    // its key names are tested along with the calls.
    auto caller = std::static_pointer_cast<MultiActionsCaller>(
        platform::classFromString("QZ52M7K4_CLS_MultiActionsCaller").instantiate());
    ASSERT_NE(caller, nullptr);
    auto one = std::make_shared<ActionTarget>("one");
    auto three = std::make_shared<ActionTarget>("three");
    std::string error;
    ASSERT_TRUE(platform::setValueForKey(*caller, "target1", one, error)) << error;
    ASSERT_TRUE(platform::setValueForKey(*caller, "action1", "takeSender:", error)) << error;
    ASSERT_TRUE(platform::setValueForKey(*caller, "target3", three, error)) << error;
    ASSERT_TRUE(platform::setValueForKey(*caller, "action3", "reloadData", error)) << error;
    // The target "one" is given as sender, yet the expected entry has no "(sender)" suffix.
    ASSERT_TRUE(platform::performSelector(*caller, "callActions:", one, error)) << error;
    // The second pair is not set, so the third never runs; the sender is not passed on.
    EXPECT_THAT(calls, ElementsAre("one.reload"));

    // Filling the gap lets the run go on to the third pair, which was set earlier. Pairs 2 and 3
    // share a target, hence "three.reload" twice.
    caller->setTarget(2, three);
    caller->setAction(2, "reloadData");
    calls.clear();
    caller->callActions(nullptr);
    EXPECT_THAT(calls, ElementsAre("one.reload", "three.reload", "three.reload"));
}

TEST_F(DebugAidsTest, ToolTipsDescribeTheItemOrSayNone) {
    const DebugToolTip& tip = *DebugToolTip::sharedInstance();
    const std::string missing = tip.stringForToolTip("{{0, 0}, {10, 10}}", "no_such_item");
    // The frame text is repeated as it was given, and an item that is not in the database yields
    // "None." in place of its fields.
    EXPECT_EQ(missing, "Frame: \n    {{0, 0}, {10, 10}} \n\nPSD: \n    None.\n");
    const std::string copies = tip.stringForToolTip("{{1, 2}, {3, 4}}", "copies");
    // These checks compare blanks too: the padding after the colon differs between fields, with
    // ten blanks after "name:" and nine after "max:".
    EXPECT_THAT(copies, HasSubstr("    name:          \n        copies \n"));
    EXPECT_THAT(copies, HasSubstr("    type:          \n        QZ52M7K4_CLS_RangeItem \n"));
    EXPECT_THAT(copies, HasSubstr("    max:         \n        999 \n"));
    EXPECT_THAT(tip.stringForToolTip("", "staple"),
                HasSubstr("    elements:          \n        none \n        left \n"));
    ASSERT_TRUE(set("loginpassword", "s3cret"));
    const std::string secret = tip.stringForToolTip("", "loginpassword");
    // The stored text has six characters and the mask eight, so the mask is not one star per
    // character.
    EXPECT_THAT(secret, HasSubstr("    value:         \n        ******** \n"));
    EXPECT_THAT(secret, ::testing::Not(HasSubstr("s3cret")));
    // Two calls must return the same object.
    EXPECT_EQ(PSDKeyLogger::sharedInstance(), PSDKeyLogger::sharedInstance());
}

TEST_F(DebugAidsTest, ColourNamesAreExactAndUnknownOnesAreBlack) {
    // The names map to the settings' own choice of colours: "lightblue" gives cyan.
    EXPECT_TRUE(colorFromColorName("lightblue").isEqual(platform::NSColor::cyanColor()));
    EXPECT_TRUE(colorFromColorName("purple").isEqual(platform::NSColor::purpleColor()));
    // Case counts: "Red" with a capital is not a known name and falls back to black.
    EXPECT_TRUE(colorFromColorName("Red").isEqual(platform::NSColor::blackColor()));
}

} // namespace
} // namespace qz
