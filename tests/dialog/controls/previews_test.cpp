// Tests of the watermark previews, the font sample, the centring buttons, the margin-direction
// item, the colour swatch and the printer font table: the recorded drawing of the text view
// for a table of settings, the swatch's real pixels, and the items the controllers write.
#include "controls_testsupport.h"
#include "dialog/controls/psdkeylabeler.h"
#include "dialog/controls/psfontrepository.h"
#include "dialog/controls/qvpreviews.h"
#include "model/units/documentsize.h"
#include "platform/graphics/cairocontext.h"
#include "platform/graphics/recordingcontext.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using platform::DrawCommand;
using platform::NSMakeRect;
using qz::PsFontRepository;
using qz::QVGradationView;
using qz::QVTextView;
using qz::QVTextViewController;

// Checks the watermark preview and the small controllers around it, partly from recorded drawing
// commands and partly from real bitmap pixels. In the fixture, a test writes an item with set(),
// the controller passes it on to the view, and the view's getters or its next draw show the
// effect. Positions and font size are divided by a character scale that depends on the paper, so
// the paper is set before a preview is built. The font table and swatch tests need no database.
std::string previewsFixture(const std::string& name) {
    return std::string(QZ_FIXTURES_DIR) + "/previews/" + name;
}

TEST(PsFontRepository, TraitsFollowTheNameOfEveryTableEntry) {
    EXPECT_EQ(PsFontRepository::dictFontdata().size(), 141u);
    // The traits belong to exact table entries. "slanted" and "oblique" entries count as italic
    // and "extrabold" as bold, but "demi" does not. A name outside the table has neither trait,
    // even when it contains "-bold-oblique", and the empty name is treated the same way.
    const struct {
        const char* name;
        bool bold;
        bool italic;
    } cases[] = {
        {"times-bold-italic", true, true},
        {"times-roman", false, false},
        {"lettergothic-slanted", false, true},
        {"goudy-extrabold", true, false},
        {"universesextended-bold-oblique", true, true},
        {"universextended-bold-oblique", false, false}, // not in the table
        {"Helvetica-Bold", false, false},               // case matters
        {"itc-zapfchancery-mediumitalic", false, true},
        {"itc-bookman-demi", false, false},
        {"helvetica-bold", true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PsFontRepository::isBold(c.name), c.bold) << c.name;
        EXPECT_EQ(PsFontRepository::isItalic(c.name), c.italic) << c.name;
    }
}

// A fresh database of the previews fixture in the shared context, with a square custom paper.
class PreviewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::Metadata::resetSharedInstanceForTesting();
        db = qz::CapsDB::capsDBWithDirectory(previewsFixture("psd"), nullptr, "PRV-1");
        ASSERT_GT(db->count(), 0u);
        // The texts come from the bundle of the other control tests; only the item tables are the
        // previews' own. The paper size can be set only afterwards, because it is reached through
        // this Metadata.
        qz::Metadata::sharedInstance()->initWithCapsDB(
            db, nullptr, std::make_shared<platform::Bundle>(qztest::controlsFixture("bundle")),
            nullptr, nullptr, nullptr);
        setPaper(400, 400);
    }
    void TearDown() override { qz::Metadata::resetSharedInstanceForTesting(); }

    void setPaper(double width, double height) {
        qz::Metadata::sharedInstance()->documentSize()->setPaperSize({width, height});
    }
    // Read again at each call, so it follows setPaper(). It is 0 for a paper without size, so a
    // test that divides by it must have a real paper.
    double scale() const {
        return qz::Metadata::sharedInstance()->documentSize()->previewCharacterScale();
    }
    // Writing the item is enough: controllers that are already awake take over the new value
    // without a further call.
    void set(const std::string& name, const std::string& text) {
        ASSERT_TRUE(db->setValue(qz::Value::valueWithString(text), name)) << name;
    }
    std::string value(const std::string& name) const { return qztest::valueText(*db, name); }

    // A text view of 200 x 200 points fed by a controller of every watermark item.
    void makePreview() {
        // Does by hand what loading a nib would do. The view and item names are connected first,
        // since awakeFromNib() works from them, and the controller wakes before the view.
        view = std::make_shared<QVTextView>(NSMakeRect(0, 0, 200, 200));
        controller = std::make_shared<QVTextViewController>();
        controller->setView(view);
        controller->stringItemName = "pwmk_text";
        controller->fontNameItemName = "pwmk_font";
        controller->fontColorItemName = "pwmk_color";
        controller->fontSizeItemName = "pwmk_size";
        controller->angleItemName = "pwmk_angle";
        controller->transparencyItemName = "pwmk_transparency";
        controller->unitItemName = "pwmk_unit";
        // Each unit has its own pair of position items. The value of the unit item decides which
        // pair places the text.
        controller->posXmmItemName = "pwmk_positionx_mm";
        controller->posYmmItemName = "pwmk_positiony_mm";
        controller->posXinchItemName = "pwmk_positionx_inch";
        controller->posYinchItemName = "pwmk_positiony_inch";
        controller->posXpointItemName = "pwmk_positionx_point";
        controller->posYpointItemName = "pwmk_positiony_point";
        controller->awakeFromNib();
        view->awakeFromNib();
    }
    // The text runs of one draw of the view.
    std::vector<platform::RecordingContext::Entry> drawText() {
        // A new context for each draw keeps the runs of earlier draws out of the result.
        platform::RecordingContext context(platform::NSMakeSize(200, 200));
        platform::CurrentContextScope scope(context);
        // The context has to know the view's direction, because a bare recording context has no
        // window to set it up.
        context.setFlipped(view->isFlipped());
        view->drawRect(view->bounds());
        // The page is drawn as an image, so picking out the text leaves just the watermark.
        return context.operationsOfKind(DrawCommand::Kind::Text);
    }

    qztest::CapturedLog log_;
    platform::ScopedLocaleOverride locale_{qztest::metricPeriodLocale()};
    std::shared_ptr<qz::CapsDB> db;
    std::shared_ptr<QVTextView> view;
    std::shared_ptr<QVTextViewController> controller;
};

TEST_F(PreviewsTest, PositionIsConvertedFromEachUnitAndDividedByTheCharacterScale) {
    makePreview();
    const double s = scale();
    ASSERT_GT(s, 0);
    // Millimetres and inches are stored in hundredths, points as whole numbers: 2540 is 25.4 mm or
    // 1 inch, 150 is 1.5 inches, and 36 points are half an inch.
    const struct {
        const char* unit;
        const char* xItem;
        const char* yItem;
        const char* x;
        const char* y;
        double inchX;
        double inchY;
    } cases[] = {
        {"mm", "pwmk_positionx_mm", "pwmk_positiony_mm", "2540", "-1270", 1.0, -0.5},
        {"inch", "pwmk_positionx_inch", "pwmk_positiony_inch", "150", "25", 1.5, 0.25},
        {"point", "pwmk_positionx_point", "pwmk_positiony_point", "36", "-144", 0.5, -2.0},
    };
    // Values of the earlier units stay in the database, so each later case also shows that the
    // pairs not chosen are ignored.
    for (const auto& c : cases) {
        set("pwmk_unit", c.unit);
        set(c.xItem, c.x);
        set(c.yItem, c.y);
        // The view holds points: inches times 72, divided by the scale. The sign of y is kept here
        // and turned only when drawing.
        EXPECT_NEAR(view->x(), c.inchX * 72 / s, 1e-9) << c.unit;
        EXPECT_NEAR(view->y(), c.inchY * 72 / s, 1e-9) << c.unit;
    }
}

TEST_F(PreviewsTest, TextIsDrawnCentredAtItsPositionRotatedInItsFontAndColour) {
    makePreview();
    const double s = scale();
    // Transparency is a percentage taken away from full opacity, so 50 gives an alpha of 0.5 and
    // 100 gives 0. Text that is fully transparent is still drawn and must be recorded.
    const struct {
        const char* angle;
        const char* font;
        const char* transparency;
        const char* xPoints;
        const char* yPoints;
        bool bold;
        bool italic;
        double alpha;
    } cases[] = {
        {"0", "helvetica", "0", "0", "0", false, false, 1.0},
        {"90", "helvetica-bold-oblique", "50", "36", "72", true, true, 0.5},
        {"45", "times-italic", "100", "-72", "0", false, true, 0.0},
    };
    set("pwmk_unit", "point");
    set("pwmk_color", "red");
    for (const auto& c : cases) {
        set("pwmk_angle", c.angle);
        set("pwmk_font", c.font);
        set("pwmk_transparency", c.transparency);
        set("pwmk_positionx_point", c.xPoints);
        set("pwmk_positiony_point", c.yPoints);
        const auto texts = drawText();
        // The run is read by index below, so the test must stop here if there is none.
        ASSERT_EQ(texts.size(), 1u) << c.angle;
        const auto& run = texts[0];
        EXPECT_EQ(run.command.text, "DRAFT");
        EXPECT_EQ(run.command.font.isBold(), c.bold) << c.font;
        EXPECT_EQ(run.command.font.isItalic(), c.italic) << c.font;
        // The test never sets the size item, so 48 is its starting value, scaled like the
        // positions.
        EXPECT_NEAR(run.command.font.pointSize(), 48 / s, 1e-9);
        EXPECT_NEAR(run.command.color.alphaComponent(), c.alpha, 1e-9) << c.transparency;
        // Transparency changes only the alpha; the red stays full even where alpha is 0.
        EXPECT_DOUBLE_EQ(run.command.color.redComponent(), 1.0);
        // The text's middle lies at the view's centre moved by (x, -y), rotated by 360 - angle.
        const platform::NSSize size =
            qz::PSDKeyLabeler::QV_sizeForStringDrawing("DRAFT", run.command.font);
        // The run's matrix maps the text's own coordinates to the view's. Sending the middle of
        // the text through it gives a point that rotation does not move, so one formula serves
        // every angle.
        const platform::NSPoint middle =
            run.state.ctm.apply(platform::NSMakePoint(size.width / 2, size.height / 2));
        // Points go to inches and back, so the two 72s cancel and 36 points become 36 / s.
        const double x = std::atof(c.xPoints) / 72 * 72 / s;
        const double y = std::atof(c.yPoints) / 72 * 72 / s;
        EXPECT_NEAR(middle.x, 100 + x, 1e-3) << c.angle;
        // In the flipped view y grows downwards, so a positive position moves the text up: 72
        // points give 100 - 72 / s.
        EXPECT_NEAR(middle.y, 100 - y, 1e-3) << c.angle;
        // The remainder turns 360 into 0 for an unrotated text; 90 becomes 270.
        const double phi = std::fmod(360 - std::atof(c.angle), 360);
        double rotation = std::atan2(run.state.ctm.b, run.state.ctm.a) * 180 / std::numbers::pi;
        // atan2 gives angles from -180 to 180. Adding 360 and taking the remainder brings them
        // into the range of phi: for an angle of 45, -45 becomes 315.
        rotation = std::fmod(rotation + 360, 360);
        EXPECT_NEAR(rotation, phi, 1e-6) << c.angle;
    }
}

TEST_F(PreviewsTest, PageIsAWhiteBitmapFittedIntoTheView) {
    makePreview();
    platform::RecordingContext context(platform::NSMakeSize(200, 200));
    platform::CurrentContextScope scope(context);
    view->drawRect(view->bounds());
    const auto images = context.operationsOfKind(DrawCommand::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    // Drawing is what creates the page bitmap, so it is looked at only after drawRect().
    ASSERT_NE(view->offscreen(), nullptr);
    // A corner is used because the centred text does not reach it.
    EXPECT_EQ(view->offscreen()->pixelAt(0, 0), (platform::PixelRGBA{255, 255, 255, 255}));
    // The bitmap is drawn at its own width, without being stretched.
    EXPECT_EQ(images[0].command.rect.size.width, view->offscreen()->width());
}

TEST_F(PreviewsTest, SnapshotOfARotatedTranslucentText) {
    makePreview();
    set("pwmk_angle", "30");
    set("pwmk_transparency", "40");
    set("pwmk_color", "blue");
    set("pwmk_font", "helvetica-bold");
    // Blending shows only in real pixels, so this test uses Cairo instead of a recording.
    auto screen = platform::CairoContext::create(200, 200);
    ASSERT_NE(screen, nullptr);
    platform::CurrentContextScope scope(*screen);
    screen->setFillColor(platform::NSColor::lightGrayColor());
    screen->fillRect(NSMakeRect(0, 0, 200, 200));
    // The view is flipped: its top-left corner is the bitmap's top-left corner.
    screen->translateCTM(0, 200);
    // Together with the move by 200, this maps y to 200 - y: the view's 0 lands on the upper edge
    // and its 200 on the lower one. The flag below has to agree with this transform.
    screen->scaleCTM(1, -1);
    screen->setFlipped(true);
    view->drawRect(view->bounds());
    // Somewhere near the centre the text covers the page with translucent blue.
    bool blueish = false;
    // Which pixels a rotated letter covers depends on the installed font, so a stretch of forty
    // pixels is searched and one hit is enough.
    for (int x = 80; x < 120 && !blueish; ++x) {
        const platform::PixelRGBA p = screen->pixelAt(x, 100);
        // White and grey have equal red and blue. Blue at 60 percent over white leaves red at
        // about 0.4 * 255 = 102 against a blue of 255, well beyond the margin of 40.
        blueish = p.b > p.r + 40;
    }
    EXPECT_TRUE(blueish);
    // The picture is left in the temporary directory for viewing. Only the writing is checked, not
    // its contents.
    const auto png = std::filesystem::temp_directory_path() / "qz-textpreview.png";
    EXPECT_TRUE(screen->writePNG(png.string()));
}

TEST_F(PreviewsTest, ZeroCharacterScaleDrawsNothing) {
    // Without a size the paper gives a scale of 0, the divisor of positions and font size. It is
    // set before makePreview() so that the controller meets the zero at its very first update.
    setPaper(0, 0);
    ASSERT_EQ(scale(), 0.0);
    makePreview();
    // An unguarded division would give infinity or not-a-number here, and drawing code could not
    // use either.
    EXPECT_TRUE(std::isfinite(view->x()));
    EXPECT_TRUE(std::isfinite(view->font().pointSize()));
    platform::RecordingContext context(platform::NSMakeSize(200, 200));
    platform::CurrentContextScope scope(context);
    view->drawRect(view->bounds());
    // Not even the page is drawn, so the list is empty for all kinds of commands.
    EXPECT_TRUE(context.operations().empty());
}

TEST_F(PreviewsTest, FontSampleTakesTraitsAndColourButNotTheSize) {
    auto field = std::make_shared<platform::NSTextField>(NSMakeRect(0, 0, 300, 40));
    auto sample = std::make_shared<qz::PreviewTextFieldController>();
    sample->setView(field);
    sample->fontNameItemName = "pwmk_font";
    sample->fontColorItemName = "pwmk_color";
    sample->fontSizeItemName = "pwmk_size";
    sample->awakeFromNib();
    EXPECT_EQ(field->stringValue(), "ABC123"); // the system font has no symbol forms
    // The starting font is not bold, so the bold check below can only pass through the change of
    // item.
    EXPECT_FALSE(field->font().isBold());
    set("pwmk_font", "helvetica-bold-oblique");
    set("pwmk_color", "blue");
    set("pwmk_size", "120");
    EXPECT_TRUE(field->font().isBold());
    EXPECT_TRUE(field->font().isItalic());
    // The size item now says 120, yet the sample stays at 32 points.
    EXPECT_EQ(field->font().pointSize(), 32);
    EXPECT_EQ(field->textColor().blueComponent(), 1.0);
    // The symbol forms are the characters of "ABC123" moved up by 0xF000: "A" is 0x41 and becomes
    // U+F041, "1" is 0x31 and becomes U+F031.
    EXPECT_EQ(qz::PreviewTextFieldController::QV_pictString(),
              "\uF041\uF042\uF043\uF031\uF032\uF033");
}

TEST_F(PreviewsTest, CentringButtonsResetOnlyTheirUnitsItems) {
    // All six items start at a value other than 0, so that an item reset by mistake can be told
    // from one left alone.
    for (const char* name :
         {"pwmk_positionx_mm", "pwmk_positiony_mm", "pwmk_positionx_inch", "pwmk_positiony_inch",
          "pwmk_positionx_point", "pwmk_positiony_point"}) {
        set(name, "7");
    }
    // The controller needs no view and no waking: its actions write straight to the shared
    // database. They also accept a null sender.
    qz::CenteringPositionController centring;
    centring.centeringPositionButtonInch(nullptr);
    EXPECT_EQ(value("pwmk_positionx_inch"), "0");
    EXPECT_EQ(value("pwmk_positiony_inch"), "0");
    // The other units keep their 7 until their own button is pressed.
    EXPECT_EQ(value("pwmk_positionx_mm"), "7");
    EXPECT_EQ(value("pwmk_positiony_point"), "7");
    centring.centeringPositionButtonMm(nullptr);
    centring.centeringPositionButtonPoint(nullptr);
    EXPECT_EQ(value("pwmk_positiony_mm"), "0");
    EXPECT_EQ(value("pwmk_positionx_point"), "0");
}

TEST_F(PreviewsTest, MarginDirectionFollowsBothShifts) {
    auto margin = std::make_shared<qz::MarginAdjustmentController>();
    // Despite its name this is an item, and the controller writes to it. It receives two
    // characters, the sign of the horizontal shift and then that of the vertical one, with "0" for
    // no shift.
    margin->imageName = "shift_image";
    margin->horizontal = "shift_h";
    margin->vertical = "shift_v";
    margin->awakeFromNib();
    // The code is written on waking, before either shift has changed.
    EXPECT_EQ(value("shift_image"), "00");
    set("shift_h", "-5");
    EXPECT_EQ(value("shift_image"), "-0");
    set("shift_v", "3");
    EXPECT_EQ(value("shift_image"), "-+");
    set("shift_h", "12");
    // Only the sign counts, not the amount: 12 gives the same "+" as 3 does.
    EXPECT_EQ(value("shift_image"), "++");
}

// The swatch's real pixels: bitmap rows run from the top, so the bottom edge is the last row.
TEST(QVGradationView, RedSwatchIsFlatAboveAndShadesTowardsTheMiddleBelow) {
    auto swatch = std::make_shared<QVGradationView>(NSMakeRect(0, 0, 40, 20));
    // The view's colour parts run from 0 to 255. The other two are left alone, and the green of 0
    // checked below depends on that.
    swatch->R = 255;
    swatch->awakeFromNib();
    auto screen = platform::CairoContext::create(40, 20);
    ASSERT_NE(screen, nullptr);
    {
        platform::CurrentContextScope scope(*screen);
        swatch->drawRect(swatch->bounds());
    }
    // The swatch is drawn into a bitmap of its own, which is then copied to the screen. The shades
    // are read from that bitmap, and one pixel of the screen confirms the copy.
    const platform::CairoContext* bitmap = swatch->offscreen();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixelAt(20, 0), (platform::PixelRGBA{255, 0, 0, 255})); // top edge
    EXPECT_EQ(bitmap->pixelAt(20, 5), (platform::PixelRGBA{255, 0, 0, 255})); // upper half
    // The shade is darkest at the middle line, at nine tenths of full red: 0.9 * 255 = 229.5. The
    // tolerance of 3 covers rounding and the height of a row.
    EXPECT_NEAR(bitmap->pixelAt(20, 10).r, 0.9 * 255, 3);                     // middle line
    EXPECT_EQ(bitmap->pixelAt(20, 10).g, 0);
    EXPECT_NEAR(bitmap->pixelAt(20, 19).r, 255, 3); // bottom edge
    // Below the middle the red rises again towards the bottom edge, so row 17 is brighter than row
    // 12.
    EXPECT_GT(bitmap->pixelAt(20, 17).r, bitmap->pixelAt(20, 12).r);
    EXPECT_EQ(screen->pixelAt(20, 5), (platform::PixelRGBA{255, 0, 0, 255}));
    const auto png = std::filesystem::temp_directory_path() / "qz-gradation-red.png";
    EXPECT_TRUE(bitmap->writePNG(png.string()));

    // The bitmap is kept: a later colour change draws the same swatch.
    swatch->R = 0;
    swatch->G = 255;
    // A new, empty context is needed, since the first one already shows red from the earlier draw.
    auto again = platform::CairoContext::create(40, 20);
    platform::CurrentContextScope scope(*again);
    swatch->drawRect(swatch->bounds());
    EXPECT_EQ(again->pixelAt(20, 5), (platform::PixelRGBA{255, 0, 0, 255}));
}

TEST(QVGradationView, AlphaAttributeMakesTheWholeSwatchTranslucent) {
    // Here the colour parts and alpha run from 0 to 1, unlike the view's own fields. An alpha of
    // 128 / 255 is stored in a pixel as 128.
    const auto bitmap =
        QVGradationView::QV_drawOffscreenWithRect(NSMakeRect(0, 0, 10, 10), 0, 0, 1, 128 / 255.0);
    ASSERT_NE(bitmap, nullptr);
    // The upper half is the translucent fill; below the middle the translucent shade is laid
    // over it (source-over), so it is somewhat more opaque but still translucent.
    EXPECT_NEAR(bitmap->pixelAt(5, 0).a, 128, 1);
    // Row 4 is the last one above the middle of ten rows, so no shade lies on it yet.
    EXPECT_NEAR(bitmap->pixelAt(5, 4).a, 128, 1);
    // Source-over adds the shade's alpha to what it leaves of the fill, so two translucent layers
    // end above 128 but cannot reach 255.
    EXPECT_GT(bitmap->pixelAt(5, 9).a, 128);
    EXPECT_LT(bitmap->pixelAt(5, 9).a, 255);
    // A width of half a point does not make a whole pixel, so there is no bitmap and the caller
    // must expect null.
    EXPECT_EQ(QVGradationView::QV_drawOffscreenWithRect(NSMakeRect(0, 0, 0.5, 10), 1, 1, 1, 1),
              nullptr);
}

} // namespace
