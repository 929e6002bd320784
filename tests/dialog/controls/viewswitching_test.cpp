// Tests of the view switching of the sample panel: the sub-view of the item's value at awake,
// swaps on changes (after every other observer), a value without nib, the refused switch that
// puts the old value back while a control of the sub-view does not agree to close, the mended
// key-view loop, and nib names built from values that try to leave the bundle.
#include "dialog/controls/qvcheckbox.h"
#include "dialog/controls/qvtextfield.h"
#include "dialog/controls/switchviewcontroller.h"
#include "panel_testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::PanelTest;
using ::testing::ElementsAre;

class ViewSwitchingTest : public PanelTest {
protected:
    std::shared_ptr<SwitchViewController> switcher() const {
        return nib->objectAs<SwitchViewController>("switcher");
    }
    // The nib name of the sub-view shown and the class of its first control.
    std::string shown() const {
        const auto area = view<platform::NSView>("switcharea");
        if (area->subviews().size() != 1) {
            return "subviews: " + std::to_string(area->subviews().size());
        }
        const auto& sub = area->subviews()[0];
        return switcher()->viewController()->nibName() + "/" +
               (sub->subviews().empty() ? "-" : sub->subviews()[0]->className());
    }
};

TEST_F(ViewSwitchingTest, TheAreaShowsTheNibOfTheItemsValue) {
    ASSERT_NE(switcher(), nullptr);
    struct Step {
        std::string value;
        std::string shown;
        std::string current;
    };
    const std::vector<Step> steps = {
        {"basic", "SubPanel_basic/QZ52M7K4_CLS_QVTextField", "basic"},
        {"advanced", "SubPanel_advanced/QZ52M7K4_CLS_QVCheckBox", "advanced"},
        // No nib for this value: the sub-view stays, the value is taken.
        {"missing", "SubPanel_advanced/QZ52M7K4_CLS_QVCheckBox", "missing"},
        {"advanced", "SubPanel_advanced/QZ52M7K4_CLS_QVCheckBox", "missing"},
        {"basic", "SubPanel_basic/QZ52M7K4_CLS_QVTextField", "basic"},
    };
    for (const auto& step : steps) {
        if (step.value != value("panelview")) {
            ASSERT_TRUE(set("panelview", step.value)) << step.value;
        }
        EXPECT_EQ(shown(), step.shown) << step.value;
        EXPECT_EQ(*switcher()->currentValue()->stringValue(), step.current) << step.value;
    }
    // The switched-in controls are bound: the check box of the advanced view follows punch.
    ASSERT_TRUE(set("panelview", "advanced"));
    ASSERT_TRUE(set("punch", "on"));
    const auto area = view<platform::NSView>("switcharea");
    const auto box = std::dynamic_pointer_cast<QVCheckBox>(area->subviews()[0]->subviews()[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->state(), platform::NSControlStateValueOn);
}

TEST_F(ViewSwitchingTest, ASwitchIsRefusedAndTheOldValueRestoredWhileTheSubViewVetoes) {
    const auto area = view<platform::NSView>("switcharea");
    const auto subfolder =
        std::dynamic_pointer_cast<QVTextField>(area->subviews()[0]->subviews()[0]);
    ASSERT_NE(subfolder, nullptr);
    // The folder item needs at least one byte: an empty text is refused at the commit.
    subfolder->setStringValue("");
    recorder->lists.clear();
    EXPECT_FALSE(set("panelview", "advanced") && value("panelview") == "advanced");
    EXPECT_EQ(value("panelview"), "basic");
    EXPECT_EQ(shown(), "SubPanel_basic/QZ52M7K4_CLS_QVTextField");
    // The change, then the revert, each announced once.
    EXPECT_EQ(recorder->countOf("panelview"), 2);
    // With the text mended the switch goes through.
    subfolder->setStringValue("tray");
    ASSERT_TRUE(set("panelview", "advanced"));
    EXPECT_EQ(shown(), "SubPanel_advanced/QZ52M7K4_CLS_QVCheckBox");
    EXPECT_EQ(value("folder"), "tray");
}

TEST_F(ViewSwitchingTest, TheKeyViewLoopRunsThroughTheSubViewOnce) {
    const auto area = view<platform::NSView>("switcharea");
    const auto sub = area->subviews()[0];
    const auto first = sub->subviews()[0];
    const auto second = sub->subviews()[1];
    EXPECT_EQ(field("folder")->nextKeyView(), first);
    EXPECT_EQ(first->nextKeyView(), second);
    EXPECT_EQ(second->nextKeyView(), field("presetname"));
}

TEST_F(ViewSwitchingTest, NibNamesFromValuesThatLeaveTheBundleAreRefused) {
    ASSERT_TRUE(set("chain_d", "../bundle/SubPanel_basic"));
    auto controller = std::make_shared<SwitchViewController>();
    auto area = std::make_shared<platform::NSView>(platform::NSMakeRect(0, 0, 10, 10));
    controller->setView(area);
    controller->setTargetItem("chain_d");
    controller->setPrefix("");
    controller->awakeFromNib();
    EXPECT_TRUE(area->subviews().empty());
    EXPECT_EQ(controller->viewController(), nullptr);
    EXPECT_FALSE(controller->QV_switchViewWithNibName("../bundle/SubPanel_basic"));
}

} // namespace
} // namespace qz
