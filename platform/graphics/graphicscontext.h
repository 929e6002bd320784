// The drawing context of the toolkit: a stack of graphics states (transform, clip, colours,
// font, line width, alpha, focus-ring style, text matrix, flipped) over a back end, and the
// process's stack of current contexts that views draw into. Two back ends: a recording context
// whose display list tests read, and a cairo context with real pixels.
#pragma once

#include "platform/foundation/geometry.h"
#include "platform/graphics/affinetransform.h"
#include "platform/graphics/bezierpath.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How a fill draws the keyboard focus ring: not at all, the ring only, or the ring below or
// above the fill.
enum class FocusRingPlacement { None, Only, Below, Above };

struct GraphicsState {
    // User space to device space.
    AffineTransform ctm;
    // Device-space bounds of the clip area; nullopt while nothing clips.
    std::optional<NSRect> clipBounds;
    NSColor fillColor = NSColor::blackColor();
    NSColor strokeColor = NSColor::blackColor();
    NSFont font = NSFont::defaultFont();
    double lineWidth = 1.0;
    double alpha = 1.0;
    FocusRingPlacement focusRing = FocusRingPlacement::None;
    // The text matrix of line drawing; its translation is the text position.
    AffineTransform textMatrix;
    // Whether user space runs top-down (a flipped view): strings and images are then placed
    // from their top edge and still drawn upright.
    bool flipped = false;
};

// One drawing operation as the back ends receive it, in user space of the state in force.
struct DrawCommand {
    enum class Kind { FillPath, StrokePath, FocusRing, LinearGradient, Image, Text };
    Kind kind = Kind::FillPath;
    // Filled or stroked paths and focus rings.
    BezierPath path;
    // The rectangle of a rectangle fill or stroke, an image, a string; NSZeroRect otherwise.
    NSRect rect{};
    bool isRect = false;
    // Gradients.
    Gradient gradient;
    NSPoint start{};
    NSPoint end{};
    GradientExtent extent;
    // Images.
    std::shared_ptr<const NSImage> image;
    // Text: one run of glyphs in one font and colour; glyph space (y up, baseline at the
    // origin) is mapped to user space by glyphTransform.
    std::string text;
    NSFont font;
    NSColor color;
    AffineTransform glyphTransform;
};

class GraphicsContext {
public:
    virtual ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The state stack. A restore without a matching save changes nothing.
    void saveGraphicsState();
    void restoreGraphicsState();
    std::size_t stateDepth() const { return saved_.size(); }
    const GraphicsState& state() const { return state_; }

    // Changes of the transform, applied before the transform in place (as the platform does).
    void concatCTM(const AffineTransform& transform);
    void translateCTM(double x, double y);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);

    void setFillColor(const NSColor& color) { state_.fillColor = color; }
    void setStrokeColor(const NSColor& color) { state_.strokeColor = color; }
    // Sets both colours, as the platform's colour "set" does.
    void setColor(const NSColor& color);
    void setLineWidth(double width);
    void setAlpha(double alpha);
    void setFont(const NSFont& font) { state_.font = font; }
    void setFocusRingPlacement(FocusRingPlacement placement) { state_.focusRing = placement; }
    void setFlipped(bool flipped) { state_.flipped = flipped; }
    bool isFlipped() const { return state_.flipped; }

    // Narrows the clip area to a rectangle or a path (in user space).
    void clipToRect(const NSRect& rect);
    void clipToPath(const BezierPath& path);

    // Fills (honouring the focus-ring placement) and strokes.
    void fillRect(const NSRect& rect);
    void strokeRect(const NSRect& rect);
    void fillPath(const BezierPath& path);
    void strokePath(const BezierPath& path);
    // Paints a linear gradient across the clip area from start to end.
    void drawLinearGradient(const Gradient& gradient, NSPoint start, NSPoint end,
                            GradientExtent extent = {});
    // Draws an image scaled into the rectangle, upright whether or not the space is flipped.
    void drawImage(const std::shared_ptr<const NSImage>& image, const NSRect& rect);

    // Line drawing at the text position through the text matrix (the platform's line objects).
    void setTextMatrix(const AffineTransform& matrix);
    const AffineTransform& textMatrix() const { return state_.textMatrix; }
    void setTextPosition(double x, double y);
    NSPoint textPosition() const { return NSMakePoint(state_.textMatrix.tx, state_.textMatrix.ty); }
    void drawTextLine(const TextLine& line);

    // String drawing: from a point (the lower-left corner of the text, the upper-left one in a
    // flipped space), or laid out in a rectangle (wrapped by the paragraph style's break mode,
    // aligned, and clipped to the rectangle).
    void drawAttributedString(const AttributedString& text, NSPoint point);
    void drawAttributedStringInRect(const AttributedString& text, const NSRect& rect);

    // The current context of the process (the top of the stack), or nullptr.
    static GraphicsContext* currentContext();
    static void pushCurrentContext(GraphicsContext* context);
    // Pops the top context; false when the stack was empty.
    [[nodiscard]] static bool popCurrentContext();

protected:
    GraphicsContext() = default;

    // The back end's part: draw one command under the state in force, clip, save and restore.
    virtual void render(const DrawCommand& command, const GraphicsState& state) = 0;
    virtual void applyClip(const BezierPath& path, const GraphicsState& state) = 0;
    virtual void didSaveState() {}
    virtual void didRestoreState() {}

private:
    void fill(DrawCommand command);
    void drawLines(const AttributedString& text, const std::vector<LaidOutLine>& lines,
                   double left, double top, double width, TextAlignment alignment);
    void drawRuns(const AttributedString& text, std::size_t start, std::size_t end,
                  const AffineTransform& glyphOrigin);

    GraphicsState state_;
    std::vector<GraphicsState> saved_;
};

// Makes a context current for a scope.
class CurrentContextScope {
public:
    explicit CurrentContextScope(GraphicsContext& context) {
        GraphicsContext::pushCurrentContext(&context);
    }
    ~CurrentContextScope() { (void)GraphicsContext::popCurrentContext(); }
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;
};

} // namespace platform
