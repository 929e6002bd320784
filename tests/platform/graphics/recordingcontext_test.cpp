// The drawing context's state stack and display list: nested save and restore, rotation,
// clipping, the focus-ring style of fills, text placement in flipped and unflipped spaces,
// line drawing at the text position, and the current-context stack.
#include "platform/graphics/recordingcontext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using namespace platform;
using Kind = DrawCommand::Kind;

// The tolerance is needed because a quarter turn built from pi leaves tiny remainders where the
// exact result would be zero.
void expectPoint(NSPoint got, double x, double y, const char* what) {
    EXPECT_NEAR(got.x, x, 1e-9) << what;
    EXPECT_NEAR(got.y, y, 1e-9) << what;
}

// The numbers in the comments below are indices into the recorded operations. Each operation
// carries a snapshot of the state at the time of the call, so the checks can run after all
// restores are done.
TEST(RecordingContext, NestedSaveAndRestoreBringBackEachState) {
    RecordingContext context(NSMakeSize(200, 100));
    context.setFillColor(NSColor::redColor());
    context.fillRect(NSMakeRect(0, 0, 10, 10)); // 0: red, identity, unclipped
    context.saveGraphicsState();
    context.translateCTM(50, 20);
    context.setFillColor(NSColor::blueColor());
    context.setLineWidth(3);
    // The clip is given in the translated space, so its origin lands at (50, 20) on the device.
    context.clipToRect(NSMakeRect(0, 0, 100, 50));
    context.fillRect(NSMakeRect(0, 0, 10, 10)); // 1: blue, moved, clipped
    context.saveGraphicsState();
    context.rotateCTM(std::numbers::pi / 2);
    context.setFont(NSFont::boldSystemFontOfSize(20));
    context.fillRect(NSMakeRect(0, 0, 10, 10)); // 2: rotated about (50, 20)
    context.restoreGraphicsState();
    context.strokeRect(NSMakeRect(1, 1, 2, 2)); // 3: as 1
    context.restoreGraphicsState();
    context.fillRect(NSMakeRect(0, 0, 10, 10)); // 4: as 0
    EXPECT_EQ(context.stateDepth(), 0u);
    context.restoreGraphicsState(); // nothing left to restore: the state stays
    // A sixth fill after the surplus restore; its red colour shows that the state was neither
    // reset nor lost.
    context.fillRect(NSMakeRect(0, 0, 10, 10));

    const auto& ops = context.operations();
    // Fatal on purpose: the checks below index up to ops[5] and would read past the end of a
    // shorter list.
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_TRUE(ops[5].state.fillColor.isEqual(NSColor::redColor()));
    EXPECT_TRUE(ops[0].state.ctm.isIdentity());
    EXPECT_FALSE(ops[0].state.clipBounds.has_value());
    EXPECT_TRUE(ops[0].state.fillColor.isEqual(NSColor::redColor()));

    EXPECT_TRUE(ops[1].state.ctm.isNearly(AffineTransform::translation(50, 20)));
    ASSERT_TRUE(ops[1].state.clipBounds.has_value());
    // The recorded bounds are in device space: the rectangle (0, 0, 100, 50) moved by the
    // translation (50, 20).
    EXPECT_TRUE(NSEqualRects(*ops[1].state.clipBounds, NSMakeRect(50, 20, 100, 50)));
    EXPECT_TRUE(ops[1].state.fillColor.isEqual(NSColor::blueColor()));
    EXPECT_EQ(ops[1].state.lineWidth, 3);

    // Rotation by a quarter turn is applied before the translation: (10, 0) lands at (50, 30).
    expectPoint(ops[2].state.ctm.apply(NSMakePoint(10, 0)), 50, 30, "rotated x axis");
    // The turn takes (0, 10) to (-10, 0), and the translation then moves that to (40, 20).
    expectPoint(ops[2].state.ctm.apply(NSMakePoint(0, 10)), 40, 20, "rotated y axis");
    EXPECT_EQ(ops[2].state.font.fontName(), "DejaVuSans-Bold");

    EXPECT_EQ(ops[3].command.kind, Kind::StrokePath);
    EXPECT_TRUE(ops[3].state.ctm.isNearly(ops[1].state.ctm));
    // The bold font was set inside the inner save, so the stroke is back to the font in force
    // before it, while the translation of the outer save still holds.
    EXPECT_EQ(ops[3].state.font.fontName(), "DejaVuSans");
    EXPECT_TRUE(NSEqualRects(ops[3].command.rect, NSMakeRect(1, 1, 2, 2)));

    EXPECT_TRUE(ops[4].state.ctm.isIdentity());
    EXPECT_FALSE(ops[4].state.clipBounds.has_value());
    EXPECT_TRUE(ops[4].state.fillColor.isEqual(NSColor::redColor()));
    // No line width was set at the outermost level, so this is the context's default, and the 3
    // set inside the save must be gone.
    EXPECT_EQ(ops[4].state.lineWidth, 1);
}

TEST(RecordingContext, ClipsIntersectAndRotatedClipsGiveTheirDeviceBounds) {
    RecordingContext context;
    context.clipToRect(NSMakeRect(0, 0, 100, 100));
    context.saveGraphicsState();
    // Clips only narrow: this one reaches to 150, but the outer clip ends at 100, which leaves
    // (50, 50, 50, 50).
    context.clipToRect(NSMakeRect(50, 50, 100, 100));
    context.fillRect(NSMakeRect(0, 0, 1, 1));
    context.restoreGraphicsState();
    context.saveGraphicsState();
    context.translateCTM(100, 0);
    // The turn follows the translation, so the origin of the turned axes is at (100, 0) on the
    // device.
    context.rotateCTM(std::numbers::pi / 2); // x up, y to the left
    context.clipToRect(NSMakeRect(0, 0, 30, 10));
    context.fillRect(NSMakeRect(0, 0, 1, 1));
    context.restoreGraphicsState();
    // Drawn after both restores, so only the first clip may still apply to it.
    context.fillRect(NSMakeRect(0, 0, 1, 1));
    const auto fills = context.operationsOfKind(Kind::FillPath);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_TRUE(NSEqualRects(*fills[0].state.clipBounds, NSMakeRect(50, 50, 50, 50)));
    const NSRect turned = *fills[1].state.clipBounds;
    // The clip's 30 units of x run up from y 0 to 30 and its 10 units of y run left from x 100 to
    // 90. Width and height therefore swap on the device, and the outer clip cuts nothing off.
    EXPECT_NEAR(NSMinX(turned), 90, 1e-9);
    EXPECT_NEAR(NSMinY(turned), 0, 1e-9);
    EXPECT_NEAR(NSWidth(turned), 10, 1e-9);
    EXPECT_NEAR(NSHeight(turned), 30, 1e-9);
    EXPECT_TRUE(NSEqualRects(*fills[2].state.clipBounds, NSMakeRect(0, 0, 100, 100)));
    // The count covers every clip call made; restoring a state does not take its clips out of it.
    EXPECT_EQ(context.clipCount(), 3u);
}

TEST(RecordingContext, FocusRingStyleTurnsFillsIntoRings) {
    const struct {
        FocusRingPlacement placement;
        std::vector<Kind> kinds;
    } cases[] = {
        {FocusRingPlacement::None, {Kind::FillPath}},
        {FocusRingPlacement::Only, {Kind::FocusRing}},
        {FocusRingPlacement::Below, {Kind::FocusRing, Kind::FillPath}},
        {FocusRingPlacement::Above, {Kind::FillPath, Kind::FocusRing}},
    };
    // One fill is made per placement, and the order of the recorded kinds is the painting order:
    // Below puts the ring first, so the fill covers it, and Above puts it last.
    for (const auto& c : cases) {
        RecordingContext context;
        context.setFocusRingPlacement(c.placement);
        context.fillRect(NSMakeRect(0, 0, 40, 20));
        std::vector<Kind> kinds;
        for (const auto& op : context.operations()) {
            kinds.push_back(op.command.kind);
            // Ring and fill must both carry the outline of the filled rectangle, whichever comes
            // first.
            EXPECT_TRUE(NSEqualRects(op.command.path.controlPointBounds(), NSMakeRect(0, 0, 40, 20)));
        }
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(RecordingContext, StringsArePlacedFromTheirBottomOrTopEdge) {
    const NSFont font = NSFont::systemFontOfSize(20);
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = NSColor::blueColor();
    // Two lines are needed to tell the edges apart: the drawing point is the bottom of the whole
    // block in a y-up space and its top in a flipped one.
    const AttributedString text("Ab\ncd", attributes);
    const double lineHeight = font.defaultLineHeight();

    RecordingContext up;
    up.drawAttributedString(text, NSMakePoint(10, 100));
    // Checks the count as well as the texts, which makes the indexing of upRuns below valid.
    ASSERT_EQ(up.drawnTexts(), (std::vector<std::string>{"Ab", "cd"}));
    const auto upRuns = up.operationsOfKind(Kind::Text);
    // y up: the block's bottom is at the point; the first baseline sits an ascent below its top.
    expectPoint(upRuns[0].command.glyphTransform.apply({0, 0}), 10,
                100 + 2 * lineHeight - font.ascender(), "first baseline");
    expectPoint(upRuns[1].command.glyphTransform.apply({0, 0}), 10,
                100 + lineHeight - font.ascender(), "second baseline");
    EXPECT_TRUE(upRuns[0].command.color.isEqual(NSColor::blueColor()));
    // A positive determinant means that glyph space is not mirrored in the y-up case.
    EXPECT_GT(upRuns[0].command.glyphTransform.determinant(), 0);

    RecordingContext down;
    // With y running down the point is the top edge, so the first baseline is one ascent further
    // along y and the line count plays no part.
    down.setFlipped(true);
    down.drawAttributedString(text, NSMakePoint(10, 100));
    const auto downRuns = down.operationsOfKind(Kind::Text);
    ASSERT_EQ(downRuns.size(), 2u);
    expectPoint(downRuns[0].command.glyphTransform.apply({0, 0}), 10, 100 + font.ascender(),
                "flipped first baseline");
    // Glyphs stay upright: glyph space is mirrored back in a flipped space.
    EXPECT_LT(downRuns[0].command.glyphTransform.determinant(), 0);
}

TEST(RecordingContext, StringInRectWrapsAlignsAndClips) {
    TextAttributes attributes;
    attributes.font = NSFont::systemFontOfSize(12);
    attributes.paragraphStyle = ParagraphStyle{TextAlignment::Right, LineBreakMode::WordWrapping};
    const AttributedString text("wide words wrap here", attributes);
    // The extra unit keeps "wide words" on one line despite rounding, yet leaves no room for the
    // next word.
    const NSRect box = NSMakeRect(0, 0, attributes.font->widthOfText("wide words") + 1, 100);
    RecordingContext context;
    context.drawAttributedStringInRect(text, box);
    EXPECT_EQ(context.drawnTexts(), (std::vector<std::string>{"wide words", "wrap here"}));
    const auto runs = context.operationsOfKind(Kind::Text);
    ASSERT_EQ(runs.size(), 2u);
    const double secondWidth = attributes.font->widthOfText("wrap here");
    // Right alignment puts the spare width in front of the line. The box starts at x 0, so tx
    // equals that spare width with no offset to add.
    EXPECT_NEAR(runs[1].command.glyphTransform.tx, NSWidth(box) - secondWidth, 1e-9);
    ASSERT_TRUE(runs[0].state.clipBounds.has_value());
    // The box itself becomes the clip while the text is drawn.
    EXPECT_TRUE(NSEqualRects(*runs[0].state.clipBounds, box));
    // That clip is set inside a save which the call must balance itself, or the caller's later
    // drawing would stay clipped.
    EXPECT_EQ(context.stateDepth(), 0u);
}

TEST(RecordingContext, LinesDrawAtTheTextPositionThroughTheTextMatrix) {
    TextAttributes bold;
    bold.font = NSFont::boldSystemFontOfSize(10);
    // This part has no font attribute and is therefore drawn in the default font, which matters
    // for the width worked out below.
    AttributedString text("ab", {});
    text.append("CD", bold);
    const TextLine line(text);
    RecordingContext context;
    // A quarter turn makes the baseline run up the y axis, so advances along the line show up in
    // y.
    context.setTextMatrix(AffineTransform::rotation(std::numbers::pi / 2));
    context.setTextPosition(5, 7);
    context.drawTextLine(line);
    const auto runs = context.operationsOfKind(Kind::Text);
    // One run is recorded per stretch of equal attributes, here "ab" and "CD".
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].command.font.fontName(), "DejaVuSans-Bold");
    expectPoint(runs[0].command.glyphTransform.apply({0, 0}), 5, 7, "line start");
    // The second run starts one run-width further along the turned baseline.
    const double firstWidth = NSFont::defaultFont().widthOfText("ab");
    expectPoint(runs[1].command.glyphTransform.apply({0, 0}), 5, 7 + firstWidth, "second run");
    // The line's own width is measured along the baseline, so the text matrix does not affect it.
    EXPECT_NEAR(line.width(), firstWidth + bold.font->widthOfText("CD"), 1e-9);
    EXPECT_TRUE(context.state().ctm.isIdentity()); // the text matrix is not the transform
}

TEST(RecordingContext, ImagesAndGradientsAreRecorded) {
    auto image = NSImage::imageWithPixels(2, 1, {PixelRGBA{255, 0, 0, 255}, PixelRGBA{}});
    ASSERT_NE(image, nullptr);
    RecordingContext context;
    context.setAlpha(0.5);
    context.drawImage(image, NSMakeRect(1, 2, 20, 10));
    // A null image must record no command at all; otherwise the count below would be 3.
    context.drawImage(nullptr, NSMakeRect(1, 2, 20, 10)); // nothing to draw
    context.drawLinearGradient(Gradient::between(NSColor::redColor(), NSColor::blueColor()), {0, 0},
                               {0, 10});
    ASSERT_EQ(context.operations().size(), 2u);
    EXPECT_EQ(context.operations()[0].command.image, image);
    // The alpha is kept in the recorded state, next to the command and not applied to the image.
    EXPECT_EQ(context.operations()[0].state.alpha, 0.5);
    EXPECT_EQ(context.operations()[1].command.gradient.stops.size(), 2u);
}

TEST(GraphicsContext, CurrentContextStack) {
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    RecordingContext outer;
    {
        // The scope makes its context current for the length of this block and takes it off the
        // stack at the closing brace.
        CurrentContextScope outerScope(outer);
        EXPECT_EQ(GraphicsContext::currentContext(), &outer);
        // Held by pointer so that it can be destroyed while it is still on the stack, before the
        // outer scope ends.
        auto inner = std::make_unique<RecordingContext>();
        // Takes a raw pointer and leaves ownership with the caller, so no pop follows here: the
        // reset below has to remove the entry.
        GraphicsContext::pushCurrentContext(inner.get());
        EXPECT_EQ(GraphicsContext::currentContext(), inner.get());
        inner.reset(); // a context that goes away is no longer current
        EXPECT_EQ(GraphicsContext::currentContext(), &outer);
    }
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    // Popping an empty stack is allowed and reports false.
    EXPECT_FALSE(GraphicsContext::popCurrentContext());
}

TEST(AffineTransform, ComposesInvertsAndBoundsRectangles) {
    // The later call acts first on a point: (1, 0) turns to (0, 1) and then moves to (10, 1).
    const auto t = AffineTransform::translation(10, 0).rotatedBy(std::numbers::pi / 2);
    expectPoint(t.apply({1, 0}), 10, 1, "rotate then translate");
    expectPoint(t.inverted().apply(t.apply({3, 4})), 3, 4, "inverse");
    const auto singular = AffineTransform::scaling(0, 1);
    // An x scale of zero cannot be undone, so inverted() hands back the transform unchanged.
    // Callers get no other sign of failure from it here.
    EXPECT_TRUE(singular.inverted().isNearly(singular));
    const NSRect bounds = AffineTransform::rotation(std::numbers::pi / 4).applyToRect(NSMakeRect(0, 0, 2, 2));
    // The corners of the turned 2 by 2 square reach from -1.414 to 1.414 in x, so its bounding box
    // is about 2.83 wide.
    EXPECT_NEAR(NSWidth(bounds), 2 * std::sqrt(2.0), 1e-9);
}

} // namespace
