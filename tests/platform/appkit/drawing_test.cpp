// Drawing a window of a few controls: the recording holds every control's frame and text in
// window coordinates, and the PNG snapshot of the same window shows them where the recording
// says (text pixels inside the texts' frames, the window background elsewhere).
#include "appkitfixture.h"
#include "platform/graphics/cairocontext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using namespace platform;
using platform::testing::UiDriver;

// A shared window for the drawing tests: a titled box with a label, a field, a check box and a
// stepper, and two buttons below it. The static helpers turn recorded operations into window
// coordinates, so tests can compare them directly with view frames converted to the window.
class DrawingTest : public appkittest::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow("Print Options", 360, 220);
        box = add<NSBox>(window, NSMakeRect(10, 60, 340, 150));
        box->setTitle("Finishing");
        auto label = NSTextField::labelWithString("Copies:");
        label->setFrameOrigin(NSMakePoint(10, 90));
        // Frames of views added here count from the box's content view, not from the window. Tests
        // therefore convert bounds to the window before comparing them with recorded rectangles.
        box->contentView()->addSubview(label);
        field = std::make_shared<NSTextField>(NSMakeRect(90, 88, 80, 22));
        field->setStringValue("12");
        box->contentView()->addSubview(field);
        check = std::make_shared<NSButton>(NSMakeRect(10, 50, 150, 20));
        check->setButtonType(NSButtonType::Switch);
        check->setTitle("Staple");
        check->setState(NSControlStateValueOn);
        box->contentView()->addSubview(check);
        stepper = std::make_shared<NSStepper>(NSMakeRect(175, 86, 19, 27));
        box->contentView()->addSubview(stepper);
        ok = addButton(window, "Print", "ok:", NSMakeRect(260, 12, 90, 32));
        ok->setKeyEquivalent("\r");
        cancel = addButton(window, "Cancel", "cancel:", NSMakeRect(160, 12, 90, 32));
        window->makeKeyAndOrderFront(nullptr);
    }

    // The device rectangle (y up, window base coordinates) of a recorded operation.
    static NSRect deviceRect(const RecordingContext::Entry& entry) {
        // The recorded rectangle is in the coordinates current when it was drawn; the transform
        // saved with the entry takes it to the window's base coordinates.
        return entry.state.ctm.applyToRect(entry.command.rect);
    }
    // Gives one box for each run whose whole text equals the argument, in recording order, and an
    // empty vector when the text was not drawn.
    static std::vector<NSRect> rectsOfText(const RecordingContext& recording,
                                           const std::string& text) {
        std::vector<NSRect> rects;
        for (const auto& entry : recording.operationsOfKind(DrawCommand::Kind::Text)) {
            if (entry.command.text == text) {
                // The glyph run's box: its advance and the font's height at the run's origin.
                const NSPoint origin =
                    entry.state.ctm.apply(entry.command.glyphTransform.apply({0, 0}));
                const NSFont& font = entry.command.font;
                // The run's origin is on the baseline and the descender counts as negative, so
                // adding it moves down to the bottom of the box. With origin y 100, ascender 10
                // and descender -3, the box runs from 97 to 110.
                rects.push_back(NSMakeRect(origin.x, origin.y + font.descender(),
                                           font.widthOfText(text),
                                           font.ascender() - font.descender()));
            }
        }
        return rects;
    }
    // Looks for a bezel drawn as a rectangle, filled or stroked. Paths that are not plain
    // rectangles are passed over.
    static bool hasFilledRect(const RecordingContext& recording, NSRect rect) {
        for (const auto& entry : recording.operations()) {
            if ((entry.command.kind == DrawCommand::Kind::FillPath ||
                 entry.command.kind == DrawCommand::Kind::StrokePath) &&
                entry.command.isRect) {
                const NSRect r = deviceRect(entry);
                // The tolerances allow for an outline drawn slightly inside the frame: one inset
                // by 1 on each side has its origin off by 1 and its size smaller by 2, and still
                // matches.
                if (std::abs(r.origin.x - rect.origin.x) < 2 &&
                    std::abs(r.origin.y - rect.origin.y) < 2 &&
                    std::abs(r.size.width - rect.size.width) < 4 &&
                    std::abs(r.size.height - rect.size.height) < 4) {
                    return true;
                }
            }
        }
        return false;
    }

    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSBox> box;
    std::shared_ptr<NSTextField> field;
    std::shared_ptr<NSButton> check;
    std::shared_ptr<NSStepper> stepper;
    std::shared_ptr<NSButton> ok;
    std::shared_ptr<NSButton> cancel;
};

TEST_F(DrawingTest, TheRecordingHoldsTheControlsFramesAndTexts) {
    UiDriver ui(window);
    auto recording = ui.display(window);
    ASSERT_NE(recording, nullptr);
    auto texts = recording->drawnTexts();
    for (const char* text : {"Finishing", "Copies:", "12", "Staple", "Print", "Cancel"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    // The bezels lie where the views lie in the window.
    for (const auto& view : std::vector<std::shared_ptr<NSView>>{field, ok, cancel}) {
        // A null view stands for the window, so this is the view's whole area in the coordinates
        // the recording helpers use.
        const NSRect inWindow = view->convertRectToView(view->bounds(), nullptr);
        EXPECT_TRUE(hasFilledRect(*recording, inWindow))
            << view->className() << " " << NSStringFromRect(inWindow);
    }
    // Texts lie inside their views.
    const NSRect okRect = ok->convertRectToView(ok->bounds(), nullptr);
    // The loop body would not run if the text had not been drawn; that case is covered by the
    // search for \"Print\" above.
    for (const NSRect& r : rectsOfText(*recording, "Print")) {
        // A negative inset enlarges the rectangle, leaving one point of slack on each side: 260,
        // 12, 90 x 32 becomes 259, 11, 92 x 34.
        EXPECT_TRUE(NSContainsRect(NSInsetRect(okRect, -1, -1), r)) << NSStringFromRect(r);
    }
    // The box's title sits on its top edge.
    const NSRect title = box->convertRectToView(box->titleRect(), nullptr);
    // The box is a direct subview of the content view, so its frame can be compared with window
    // coordinates; its top edge is at 60 + 150 = 210.
    EXPECT_NEAR(NSMaxY(title), NSMaxY(box->frame()), 0.5);
}

TEST_F(DrawingTest, TheSnapshotShowsTheRecordingsTexts) {
    UiDriver ui(window);
    // The process id keeps test programs running at the same time from writing to the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qz-appkit-window-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(ui.snapshotPng(window, path));
    auto image = NSImage::imageWithContentsOfFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelsWide(), 360);
    // The picture covers the title bar as well as the 220 points of content, at one pixel per
    // point.
    const int height = static_cast<int>(220 + NSWindow::TitleBarHeight);
    ASSERT_EQ(image->pixelsHigh(), height);
    auto recording = ui.display(window);
    // Every text the recording holds has dark pixels in its box in the picture.
    for (const char* text : {"Finishing", "Copies:", "Staple", "Print", "Cancel"}) {
        const auto rects = rectsOfText(*recording, text);
        ASSERT_FALSE(rects.empty()) << text;
        const NSRect r = rects.front();
        int dark = 0;
        // The casts drop the fractions, so a box from 97.4 to 110.2 is scanned from row 97 through
        // row 109.
        for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(NSMaxY(r)); ++y) {
            for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(NSMaxX(r)); ++x) {
                // Picture rows count from the top while recorded y values count from the bottom,
                // so y 0 is the last row, height - 1.
                const PixelRGBA p = image->pixelAt(x, height - 1 - y);
                // Only nearly opaque pixels with all three channels low count as text, which
                // leaves out the light edges of smoothed glyphs.
                if (p.a > 200 && p.r < 100 && p.g < 100 && p.b < 100) {
                    ++dark;
                }
            }
        }
        EXPECT_GT(dark, 5) << text << " in " << NSStringFromRect(r);
    }
    // The title bar above the content carries the title.
    int titleDark = 0;
    // Here y is a picture row and is not turned over: the title bar is the top rows. The columns
    // from 120 to 239 are the middle third of the 360 pixel width.
    for (int y = 0; y < static_cast<int>(NSWindow::TitleBarHeight); ++y) {
        for (int x = 120; x < 240; ++x) {
            const PixelRGBA p = image->pixelAt(x, y);
            titleDark += p.r < 100 && p.g < 100 && p.b < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(titleDark, 20);
    // An empty spot shows the window's background.
    const PixelRGBA background = image->pixelAt(5, height - 1 - 5);
    const NSColor expected = NSColor::windowBackgroundColor();
    // Colour components run from 0 to 1 and pixels from 0 to 255; the tolerance of 2 takes up
    // rounding.
    EXPECT_NEAR(background.r, expected.redComponent() * 255, 2);
    // Setting the variable to any value keeps the picture for a look at it.
    if (std::getenv("QZ_KEEP_SNAPSHOTS") == nullptr) {
        std::filesystem::remove(path);
    }
}

TEST_F(DrawingTest, TheFocusRingFollowsTheFieldBeingEdited) {
    UiDriver ui(window);
    auto before = ui.display(window);
    // Bringing the window to the front does not start an edit, so the ring found later comes from
    // the click.
    EXPECT_TRUE(before->operationsOfKind(DrawCommand::Kind::FocusRing).empty());
    ui.click(field);
    auto during = ui.display(window);
    const auto rings = during->operationsOfKind(DrawCommand::Kind::FocusRing);
    // This must stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ(rings.size(), 1u);
    const NSRect ring = deviceRect(rings.front());
    // Both rectangles are widened to whole points first, so fractions of a point do not make them
    // differ.
    EXPECT_TRUE(NSEqualRects(NSIntegralRect(ring),
                             NSIntegralRect(field->convertRectToView(field->bounds(), nullptr))))
        << NSStringFromRect(ring);
    // The text being edited is drawn by the editor.
    auto texts = during->drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "12"), texts.end());
}

} // namespace
