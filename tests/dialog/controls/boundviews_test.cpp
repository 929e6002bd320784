// Scenario tests of the sample panel's other bound views through the UI driver: buttons,
// labels, the check box and box following their items through the database's constraint pass,
// the OK button's closing test, the image well, restoring defaults, one unit for all, the
// action fan-out, the nib-configured value chain, the localizer and the trim-size label.
#include "dialog/controls/qvbutton.h"
#include "dialog/controls/qvcheckbox.h"
#include "dialog/controls/qvimagewell.h"
#include "dialog/controls/qvlabel.h"
#include "dialog/controls/qvtextfield.h"
#include "model/constraints/constraint.h"
#include "panel_testsupport.h"
#include "platform/graphics/image.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::PanelTest;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class BoundViewsTest : public PanelTest {
protected:
    // Hides the staple item while the media is heavy (a second constraint after its own).
    void hideStapleForHeavyMedia() {
        const PSDItemPtr staple = db->item("staple");
        auto hide = Constraint::constraintWithFixedValue(nullptr, true);
        hide->addCondition(Equal::equalWithName("media", Value::valueWithString("heavy")));
        staple->addConstraint(hide);
        db->updateItem(staple);
    }
    static std::string imageFile(const platform::NSImageView& well) {
        const auto image = well.image();
        return image ? std::filesystem::path(image->path()).filename().string() : "<none>";
    }
};

TEST_F(BoundViewsTest, OneControlsChangeReachesTheOthersThroughOneConstraintPass) {
    hideStapleForHeavyMedia();
    const auto punch = view<QVCheckBox>("punch");
    const auto label = view<QVLabel>("lbl_punch");
    const auto staple = view<QVButton>("staplebtn");
    struct Step {
        std::string change;
        std::string item;
        std::string value;
        bool punchEnabled;
        bool labelGrey;
        bool stapleEnabled;
        bool stapleHidden;
        std::string list;
    };
    const std::vector<Step> steps = {
        // Film also takes away the long-edge choice and fixes the paper name list (and with it
        // the combo box's text item, which has the list's constraints).
        {"film fixes punching off", "media", "film", false, true, true, false,
         "media,duplex,punch,papername,papername_list"},
        {"back to plain", "media", "plain", true, false, true, false,
         "media,duplex,punch,papername,papername_list"},
        {"short-edge binding fixes stapling", "duplex", "short", true, false, false, false,
         "duplex,staple,layout"},
        {"one-sided again", "duplex", "off", true, false, true, false, "duplex,staple,layout"},
        {"heavy media hides the stapler", "media", "heavy", true, false, false, true,
         "media,staple"},
        {"plain media shows it again", "media", "plain", true, false, true, false, "media,staple"},
    };
    for (const auto& step : steps) {
        recorder->lists.clear();
        ASSERT_TRUE(set(step.item, step.value)) << step.change;
        EXPECT_EQ(punch->isEnabled(), step.punchEnabled) << step.change;
        EXPECT_EQ(label->textColor().isEqual(platform::NSColor::disabledControlTextColor()),
                  step.labelGrey)
            << step.change;
        EXPECT_EQ(staple->isEnabled(), step.stapleEnabled) << step.change;
        EXPECT_EQ(staple->isHidden(), step.stapleHidden) << step.change;
        // One notification per change: the item set, then what the pass changed.
        EXPECT_THAT(recorder->lists, ElementsAre(step.list)) << step.change;
    }
}

TEST_F(BoundViewsTest, LabelsShowTheirItemsNamesAndFollowTheirValues) {
    const auto linked = view<QVLabel>("lbl_punch");
    EXPECT_EQ(linked->itemName(), "punch");
    EXPECT_EQ(linked->stringValue(), "Punch：holes");
    // A left-aligned label fits its text; a centred one keeps its nib frame.
    EXPECT_EQ(linked->frame().size.width, linked->cell()->cellSize().width);
    const auto copies = view<QVLabel>("lbl_copies");
    EXPECT_EQ(copies->stringValue(), "Copies:  1");
    EXPECT_EQ(copies->frame().size.width, 200);
    ASSERT_TRUE(set("copies", "5"));
    EXPECT_EQ(copies->stringValue(), "Copies:  5");
    // The label titles the check box for a screen reader.
    EXPECT_EQ(view<QVCheckBox>("punch")->accessibilityTitleUIElement(), linked);
    EXPECT_EQ(linked->accessibilityRole(), platform::NSAccessibilityStaticTextRole);
}

TEST_F(BoundViewsTest, TheCheckBoxWritesBeforeItsActionAndShowsOnlyOnAsOn) {
    const auto punch = view<QVCheckBox>("punch");
    EXPECT_EQ(punch->title(), "Punch");
    EXPECT_EQ(punch->state(), platform::NSControlStateValueOff);
    ui->click(punch);
    EXPECT_EQ(value("punch"), "on");
    EXPECT_THAT(owner->actions, ElementsAre("checked: punch=on"));
    EXPECT_EQ(recorder->countOf("punch"), 1);
    ui->click(punch);
    EXPECT_EQ(value("punch"), "off");
    EXPECT_EQ(view<QVBox>("mediabox")->title(), "Media Type");
}

TEST_F(BoundViewsTest, TheClosingTestAsksEveryControlEvenAfterAVeto) {
    // The name check vetoes first (empty), yet the text field after it still commits.
    const auto folder = field("folder");
    ui->type(field("jobname"), "kept");
    ui->click(view<platform::NSView>("ok"));
    EXPECT_EQ(value("jobname"), "kept");
    EXPECT_THAT(owner->actions, IsEmpty());
    // The name check and the user-name check each showed their own warning.
    ASSERT_EQ(ui->alerts().size(), 2u);
    EXPECT_EQ(ui->alerts()[0].informativeText, "Enter a name that is not in use.");
    EXPECT_EQ(ui->alerts()[1].informativeText, "Enter a user name.\n");
    EXPECT_EQ(folder->stringValue(), "box");
}

// A view that records when it is asked to agree to closing.
class VetoProbe : public platform::NSView, public QVViewIF, public QVShouldCloseSuperView {
public:
    VetoProbe(std::string label, bool agrees, std::vector<std::string>& asked)
        : label_(std::move(label)), agrees_(agrees), asked_(asked) {}
    std::string className() const override { return "QZTestVetoProbe"; }
    std::string itemName() const override { return ""; }
    void setItemName(std::string) override {}
    bool shouldCloseSuperView() override {
        asked_.push_back(label_);
        return agrees_;
    }

private:
    std::string label_;
    bool agrees_;
    std::vector<std::string>& asked_;
};

TEST_F(BoundViewsTest, TheClosingTestAsksDescendantsFirstAndEveryViewAfterAVeto) {
    std::vector<std::string> asked;
    auto content = std::make_shared<platform::NSView>();
    auto box = std::make_shared<VetoProbe>("box", true, asked);
    box->addSubview(std::make_shared<VetoProbe>("inside", false, asked));
    content->addSubview(box);
    content->addSubview(std::make_shared<VetoProbe>("after", true, asked));
    recorder->lists.clear();
    QVOKButton ok;
    EXPECT_FALSE(ok.QV_shouldCloseView(*content));
    EXPECT_THAT(asked, ElementsAre("inside", "box", "after"));
    // The database validated once for every view visited (content, box, inside, after).
    EXPECT_EQ(recorder->lists.size(), 4u);
}

TEST_F(BoundViewsTest, ControlsOfItemsTheDatabaseLacksAndLabelsOfPlainControlsKeepTheirNibState) {
    auto button = std::make_shared<QVButton>();
    button->setTitle("Nib title");
    button->setItemName("no_such_item");
    button->setEnabled(false);
    button->awakeFromNib();
    EXPECT_EQ(button->title(), "no_such_item"); // the strings table's key itself
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(set("media", "film"));
    EXPECT_FALSE(button->isEnabled());

    auto plain = platform::NSButton::buttonWithTitle("plain", nullptr, "");
    auto label = std::make_shared<QVLabel>();
    label->setStringValue("Label");
    label->setItemName("punch");
    label->setView(plain);
    label->awakeFromNib();
    ASSERT_TRUE(set("media", "film")); // punch constrained; the plain button is not bound
    EXPECT_TRUE(label->textColor().isEqual(label->ibTextColor()));
}

TEST_F(BoundViewsTest, TheImageWellFollowsItsItemsAndRefusesNamesThatLeaveTheBundle) {
    const auto well = view<QVDynamicImageWell>("well");
    EXPECT_EQ(imageFile(*well), "staple_none.png");
    ASSERT_TRUE(set("staple", "left"));
    EXPECT_EQ(imageFile(*well), "staple_left.png");
    ASSERT_TRUE(set("staple", "right")); // no such image: the well keeps its image
    EXPECT_EQ(imageFile(*well), "staple_left.png");

    auto made = [&](const std::string& item, const std::string& second, const std::string& third,
                    const std::string& prefix) {
        auto w = std::make_shared<QVDynamicImageWell>();
        w->setItemName(item);
        w->setItemName2(second);
        w->setItemName3(third);
        w->setPrefix(prefix);
        w->awakeFromNib();
        return w;
    };
    ASSERT_TRUE(set("staple", "left"));
    EXPECT_EQ(imageFile(*made("staple", "", "", "img")), "img_staple_left.png");
    ASSERT_TRUE(set("punch", "on"));
    EXPECT_EQ(imageFile(*made("staple", "punch", "media", "")),
              "staple_left_punch_on_media_plain.png");
    // A value that would climb out of the bundle names no resource.
    ASSERT_TRUE(set("chain_d", "../bundle/staple_left"));
    const auto outside = made("chain_d", "", "", "");
    EXPECT_EQ(outside->imageName(), "chain_d_../bundle/staple_left");
    EXPECT_EQ(imageFile(*outside), "<none>");
}

TEST_F(BoundViewsTest, RestoringDefaultsSkipsUnboundBoxesAndTheFixedItems) {
    std::vector<std::string> restoredRecords;
    QVRestorableView::setSpecialPagesRestorer(
        [&](const std::vector<std::string>& names) { restoredRecords = names; });
    ASSERT_TRUE(set("chain_d", "x"));
    ASSERT_TRUE(set("chain_e", "y"));
    ASSERT_TRUE(set("copies", "7"));
    ASSERT_TRUE(set("margin", "55"));
    ASSERT_TRUE(set("unit", "point"));
    recorder->lists.clear();
    // The fan-out button restores the defaults, then sets inches for the unit controls.
    ui->click(view<platform::NSView>("fanbtn"));
    EXPECT_EQ(value("margin"), "0");
    EXPECT_EQ(field("restore_margin")->stringValue(), "0.0");
    EXPECT_EQ(value("copies"), "7");
    EXPECT_EQ(value("chain_d"), "x");
    EXPECT_EQ(value("chain_e"), "y");
    EXPECT_THAT(restoredRecords, ElementsAre("margin"));
    EXPECT_EQ(value("unit"), "inch");
    EXPECT_EQ(value("unit2"), "inch");
    // The unit item named twice is written once with effect.
    EXPECT_EQ(recorder->countOf("unit"), 1);
    EXPECT_EQ(recorder->countOf("unit2"), 1);
    QVRestorableView::setSpecialPagesRestorer(nullptr);
}

TEST_F(BoundViewsTest, NibObjectsLocalizeChainAndLabelOnceTheNibIsLoaded) {
    EXPECT_EQ(view<platform::NSButton>("printbtn")->title(), "Print Now");
    EXPECT_EQ(field("trimlabel")->stringValue(), "Plain Paper");
    ASSERT_TRUE(set("media", "heavy"));
    EXPECT_EQ(field("trimlabel")->stringValue(), "Plain Paper"); // set once per load
    ASSERT_TRUE(set("chain_a", "5"));
    EXPECT_EQ(value("chain_b"), "0");
    ASSERT_TRUE(set("chain_c", "on"));
    EXPECT_EQ(value("chain_b"), "-5");
}

TEST_F(BoundViewsTest, TheAttributeSwitchFollowsTheSendersSelection) {
    const auto box = view<platform::NSButton>("udrabox");
    ui->click(box);
    EXPECT_EQ(field("udralabel")->stringValue(), "All settings");
    ui->click(box);
    EXPECT_EQ(field("udralabel")->stringValue(), "Basic settings");
}

TEST_F(BoundViewsTest, TheScrollViewDrawsItsRingOnlyWhileTheFocusIsInside) {
    const auto scroll = view<FocusScrollView>("focusscroll");
    ui->type(field("jobname"), "x");
    EXPECT_TRUE(scroll->needsDisplay());
    EXPECT_FALSE(scroll->shouldDrawFocusRing());
}

TEST_F(BoundViewsTest, TheSamplePanelDrawsToPng) {
    const std::string path = std::string(QZ_BINARY_DIR) + "/tests/dialog/controls/SamplePanel.png";
    ASSERT_TRUE(ui->snapshotPng(window, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    const auto recorded = ui->display(window);
    ASSERT_NE(recorded, nullptr);
}

} // namespace
} // namespace qz
