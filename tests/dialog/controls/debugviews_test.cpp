// Tests of the view-side aids and cells: the image-and-text cell's layout, the attribute switch
// with a pop-up and a matrix as sender, the key label, the view tool tip and the clipping
// checks.
#include "controls_testsupport.h"
#include "dialog/controls/psdkeylabeler.h"
#include "dialog/controls/qvimagewell.h"
#include "dialog/controls/qvtextfield.h"
#include "dialog/controls/udraswitch.h"
#include "platform/appkit/appkit.h"
#include "platform/appkit/matrix.h"
#include "platform/appkit/popupbutton.h"
#include "platform/foundation/systemlog.h"
#include "platform/graphics/image.h"
#include "platform/graphics/recordingcontext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using DebugViewsTest = ControlsTest;

// A 16 by 16 image, smaller than the 20-high cell frame used below, so that scaling shows in the
// recorded sizes.
std::shared_ptr<platform::NSImage> square16() {
    return platform::NSImage::imageWithPixels(16, 16, std::vector<platform::PixelRGBA>(16 * 16));
}

TEST_F(DebugViewsTest, TheCustomCellDrawsItsImagesScaledThenItsText) {
    QVCustomCell cell("Tray 1", {square16(), square16()});
    platform::NSView view(platform::NSMakeRect(0, 0, 300, 40));
    platform::RecordingContext context(platform::NSMakeSize(300, 40));
    {
        // Makes the recording context current just for this block, so the cell's drawing ends up
        // in its list of operations.
        platform::CurrentContextScope scope(context);
        cell.drawInteriorWithFrame(platform::NSMakeRect(10, 0, 200, 20), view);
    }
    const auto images = context.operationsOfKind(platform::DrawCommand::Kind::Image);
    ASSERT_EQ(images.size(), 2u);
    // The first image starts 3 to the right of the frame's left edge, 10 + 3 = 13. Each is scaled
    // from 16 to the frame's height of 20, so the second follows directly at 13 + 20 = 33.
    EXPECT_EQ(images[0].command.rect.origin.x, 13);
    EXPECT_EQ(images[1].command.rect.origin.x, 33);
    EXPECT_EQ(images[0].command.rect.size.width, 20);
    EXPECT_EQ(images[1].command.rect.size.height, 20);
    // Here the returned rectangle matters. With 40 passed, the width of the two scaled images, the
    // text starts at 10 + 40 + 6 = 56 and keeps the rest of the frame: 56 + 154 = 210, the right
    // edge. The call is outside the scope, and the context holds the text just once.
    const auto text = cell.QV_drawText(platform::NSMakeRect(10, 0, 200, 20), view, "", 40);
    EXPECT_EQ(text.origin.x, 56);
    EXPECT_EQ(text.size.width, 154);
    EXPECT_THAT(context.drawnTexts(), ElementsAre("Tray 1"));
    // A copy has its own list of the same images.
    const auto copied = std::dynamic_pointer_cast<QVCustomCell>(cell.copy());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->images().size(), 2u);
    EXPECT_EQ(copied->title(), "Tray 1");
}

TEST_F(DebugViewsTest, TheAttributeSwitchNumbersPopUpAndMatrixSelections) {
    auto label = platform::NSTextField::labelWithString("start");
    auto udra = std::make_shared<UDRASwitch>();
    udra->setView(label);
    udra->setAttrKey("stringValue");
    for (int n = 1; n <= 6; ++n) {
        udra->setAttrValue(n, "value " + std::to_string(n));
    }
    udra->setAttrValue(3, "");
    // Called by hand, after the view, key and values are set, because no nib loads the switch in
    // this test.
    udra->awakeFromNib();
    EXPECT_EQ(udra->attrValue(3), std::nullopt);

    auto popUp = std::make_shared<platform::NSPopUpButton>(platform::NSMakeRect(0, 0, 100, 20));
    popUp->addItemsWithTitles({"a", "b"});
    popUp->selectItemAtIndex(0);
    // Value numbers start at 1 while pop-up positions start at 0, so the entry at position 0 picks
    // value 1.
    udra->switchAttrValue(popUp);
    EXPECT_EQ(label->stringValue(), "value 1");

    auto matrix = std::make_shared<platform::NSMatrix>(
        platform::NSMakeRect(0, 0, 100, 60), platform::NSMatrixMode::Radio,
        std::make_shared<platform::NSButtonCell>(), 3, 2);
    // Cells are numbered row by row, starting at 1. With two columns, row 1 and column 1 give 1 *
    // 2 + 1 + 1 = 4.
    matrix->selectCellAtRow(1, 1);
    udra->switchAttrValue(matrix);
    EXPECT_EQ(label->stringValue(), "value 4");

    // Anything else names no attribute.
    udra->switchAttrValue(label);
    // A text field as sender leaves the view as it was, with the value from the matrix.
    EXPECT_EQ(label->stringValue(), "value 4");
}

TEST_F(DebugViewsTest, KeyLabelsToolTipsAndClippingChecks) {
    auto parent = std::make_shared<platform::NSView>(platform::NSMakeRect(0, 0, 400, 200));
    auto field = std::make_shared<QVTextField>();
    field->setItemName("copies");
    field->setFrame(platform::NSMakeRect(20, 30, 100, 22));
    // The field needs its parent before the key label is shown, since the label is added to that
    // parent next to the field.
    parent->addSubview(field);
    PSDKeyLabeler::showPSDKeyLabelForView(*field, 5, -20);
    ASSERT_EQ(parent->subviews().size(), 2u);
    const auto label = std::dynamic_pointer_cast<platform::NSTextField>(parent->subviews()[1]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->stringValue(), "copies");
    // The label's origin is the field's origin plus the offsets passed in: 20 + 5 = 25 and 30 - 20
    // = 10.
    EXPECT_EQ(label->frame().origin.x, 25);
    EXPECT_EQ(label->frame().origin.y, 10);
    const auto measured = PSDKeyLabeler::QV_sizeForStringDrawing(
        "copies", platform::NSFont::systemFontOfSize(platform::NSFont::systemFontSize()));
    // The width is measured from the item name in the system font, plus 4, so the test does not
    // depend on fixed font metrics.
    EXPECT_EQ(label->frame().size.width, measured.width + 4);

    // The view version takes both parts from the field itself: the frame, and the item name for
    // the database lookup.
    EXPECT_THAT(QV_debugToolTipForView(*field),
                HasSubstr("Frame: \n    {{20, 30}, {100, 22}} \n\nPSD: \n    name:"));

    std::vector<std::string> logged;
    // Collects the log lines in the local vector from here on. The earlier sink is kept so that it
    // can be put back.
    const auto previous =
        platform::setSystemLogSink([&](const std::string& line) { logged.push_back(line); });
    auto fits = platform::NSTextField::labelWithString("fits");
    fits->setFrame(platform::NSMakeRect(0, 0, 100, 20));
    // A text that fits returns false and logs nothing, which is why a single line is expected at
    // the end.
    EXPECT_FALSE(QV_markClippingWithHint(*fits, "fits"));
    auto clipped = platform::NSTextField::labelWithString(std::string(40, 'W'));
    clipped->setFrame(platform::NSMakeRect(0, 0, 100, 20));
    // A clipped text is reported in three ways: the return value, a red background, and a log line
    // with the text and the hint.
    EXPECT_TRUE(QV_markClippingWithHint(*clipped, "panel"));
    EXPECT_TRUE(clipped->backgroundColor().isEqual(platform::NSColor::redColor()));
    // Put back before the remaining checks, because a failing ASSERT leaves the test at once and
    // the sink would then write to a vector that no longer exists.
    platform::setSystemLogSink(previous);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], HasSubstr("見切れ: WWWW"));
    EXPECT_THAT(logged[0], HasSubstr("(hint:panel)"));
}

} // namespace
} // namespace qz
