// The drawing context's shared part: the state stack, transform and clip bookkeeping, the focus
// ring around fills, text placement from the laid-out lines, and the current-context stack.
#include "platform/graphics/graphicscontext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace platform {

namespace {

// Turns drawing calls into DrawCommands that reach the back end's render() together with the
// current state_. Transform, colour and text changes only edit state_, so they affect later
// commands alone, while a clip goes to the back end at once and is undone only by restoring a
// saved state. Strings are laid out first, then drawLines() places each line and drawRuns() splits
// it by attribute run into Text commands. The list of current contexts is process-wide and never
// deleted, so a context destroyed during static destruction can still reach it.
std::vector<GraphicsContext*>& contextStack() {
    static std::vector<GraphicsContext*>* const stack = new std::vector<GraphicsContext*>;
    return *stack;
}

// Never deleted, like the stack it guards. contextStack() hands out a bare reference, so a caller
// takes this lock first and holds it for as long as it uses the reference.
std::mutex& contextStackMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

} // namespace

GraphicsContext::~GraphicsContext() {
    // A context that goes away stops being current.
    std::lock_guard lock(contextStackMutex());
    // Removes each entry of this context, not just the top one: the same context may have been
    // pushed several times, and the list holds raw pointers.
    auto& stack = contextStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

// Copies the whole state, including the text matrix and the flipped flag, and leaves the current
// one in force. The hook runs after the push, so stateDepth() already counts the new level.
void GraphicsContext::saveGraphicsState() {
    saved_.push_back(state_);
    didSaveState();
}

void GraphicsContext::restoreGraphicsState() {
    // The early return also skips didRestoreState(), so a back end that keeps its own stack stays
    // in step with saved_.
    if (saved_.empty()) {
        return;
    }
    // Brings clipBounds back with the rest; this is the only way the clip area widens again, since
    // clipToPath() only intersects.
    state_ = saved_.back();
    saved_.pop_back();
    didRestoreState();
}

void GraphicsContext::concatCTM(const AffineTransform& transform) {
    // The new transform acts first, in the current user space: after scaling by 2, a translation
    // by (10, 0) moves the origin 20 device units.
    state_.ctm = AffineTransform::concat(transform, state_.ctm);
}

void GraphicsContext::translateCTM(double x, double y) {
    concatCTM(AffineTransform::translation(x, y));
}

void GraphicsContext::scaleCTM(double sx, double sy) {
    concatCTM(AffineTransform::scaling(sx, sy));
}

void GraphicsContext::rotateCTM(double radians) {
    concatCTM(AffineTransform::rotation(radians));
}

void GraphicsContext::setColor(const NSColor& color) {
    state_.fillColor = color;
    state_.strokeColor = color;
}

void GraphicsContext::setLineWidth(double width) {
    // A NaN, infinite or negative width leaves the previous one in force; zero is accepted.
    if (std::isfinite(width) && width >= 0) {
        state_.lineWidth = width;
    }
}

void GraphicsContext::setAlpha(double alpha) {
    // Clamping would let NaN through, so it is dropped here, as are infinities. Finite values are
    // clamped: 1.5 becomes 1 and -0.2 becomes 0.
    if (std::isfinite(alpha)) {
        state_.alpha = std::clamp(alpha, 0.0, 1.0);
    }
}

void GraphicsContext::clipToRect(const NSRect& rect) {
    clipToPath(BezierPath::pathWithRect(rect));
}

void GraphicsContext::clipToPath(const BezierPath& path) {
    // Converted with the transform of this moment, so later transform changes leave the recorded
    // clip in place. Control points can lie outside a curve, so this is an outer box and not the
    // exact clip.
    const NSRect device = state_.ctm.applyToRect(path.controlPointBounds());
    // The first clip is taken whole, later ones are intersected: x from 0 to 100, then 50 to 150,
    // leaves 50 to 100.
    state_.clipBounds =
        state_.clipBounds ? NSIntersectionRect(*state_.clipBounds, device) : device;
    applyClip(path, state_);
}

// What is rendered first lies underneath. The ring is the same command under another kind, so it
// has the same path. Only fillRect() and fillPath() come through here; strokes, gradients, images
// and text go straight to render() and get no ring.
void GraphicsContext::fill(DrawCommand command) {
    DrawCommand ring = command;
    ring.kind = DrawCommand::Kind::FocusRing;
    switch (state_.focusRing) {
    case FocusRingPlacement::None:
        render(command, state_);
        break;
    case FocusRingPlacement::Only:
        render(ring, state_);
        break;
    case FocusRingPlacement::Below:
        render(ring, state_);
        render(command, state_);
        break;
    case FocusRingPlacement::Above:
        render(command, state_);
        render(ring, state_);
        break;
    }
}

void GraphicsContext::fillRect(const NSRect& rect) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::FillPath;
    command.path = BezierPath::pathWithRect(rect);
    // The path already describes the shape; the rectangle is passed as well so that a back end
    // need not recover it from the path.
    command.rect = rect;
    command.isRect = true;
    fill(std::move(command));
}

void GraphicsContext::strokeRect(const NSRect& rect) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::StrokePath;
    command.path = BezierPath::pathWithRect(rect);
    command.rect = rect;
    command.isRect = true;
    render(command, state_);
}

void GraphicsContext::fillPath(const BezierPath& path) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::FillPath;
    command.path = path;
    fill(std::move(command));
}

void GraphicsContext::strokePath(const BezierPath& path) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::StrokePath;
    command.path = path;
    render(command, state_);
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, NSPoint start, NSPoint end,
                                         GradientExtent extent) {
    if (gradient.stops.empty()) {
        return;
    }
    DrawCommand command;
    command.kind = DrawCommand::Kind::LinearGradient;
    command.gradient = gradient;
    command.start = start;
    command.end = end;
    command.extent = extent;
    render(command, state_);
}

void GraphicsContext::drawImage(const std::shared_ptr<const NSImage>& image, const NSRect& rect) {
    if (image == nullptr) {
        return;
    }
    DrawCommand command;
    command.kind = DrawCommand::Kind::Image;
    command.image = image;
    command.rect = rect;
    command.isRect = true;
    render(command, state_);
}

void GraphicsContext::setTextMatrix(const AffineTransform& matrix) {
    state_.textMatrix = matrix;
}

// Replaces only the translation and keeps the matrix's scale and rotation. setTextMatrix()
// overwrites the position too, so the matrix has to be set first.
void GraphicsContext::setTextPosition(double x, double y) {
    state_.textMatrix.tx = x;
    state_.textMatrix.ty = y;
}

void GraphicsContext::drawRuns(const AttributedString& text, std::size_t start, std::size_t end,
                               const AffineTransform& glyphOrigin) {
    double x = 0;
    for (const auto& run : text.runs()) {
        // Cuts the run to the requested byte span: for the span 3 to 8, a run from 5 to 12
        // contributes 5 to 8.
        const std::size_t from = std::max(start, run.start);
        const std::size_t to = std::min(end, run.start + run.length);
        if (from >= to) {
            continue;
        }
        DrawCommand command;
        command.kind = DrawCommand::Kind::Text;
        // A byte span can cut a multi-byte character, so the piece goes through validUTF8() before
        // it is drawn and measured.
        command.text = validUTF8(text.string().substr(from, to - from));
        command.font = run.attributes.fontOrDefault();
        command.color = run.attributes.colorOrDefault();
        // The shift is applied in glyph space, before glyphOrigin, so runs follow one another
        // along the baseline even under a rotated matrix. After runs 30 and 20 wide, the third
        // starts at 50.
        command.glyphTransform = AffineTransform::concat(AffineTransform::translation(x, 0), glyphOrigin);
        render(command, state_);
        x += command.font.widthOfText(command.text);
    }
}

void GraphicsContext::drawTextLine(const TextLine& line) {
    // The matrix alone decides position and orientation; the flipped flag is not consulted.
    // Drawing does not advance the text position, so the caller sets it for each line.
    const AffineTransform& m = state_.textMatrix;
    drawRuns(line.text(), 0, line.text().length(), m);
}

void GraphicsContext::drawLines(const AttributedString& text, const std::vector<LaidOutLine>& lines,
                                double left, double top, double width, TextAlignment alignment) {
    // `top` is the user-space y of the first line's top edge; lines go down the page.
    double offset = 0;
    for (const LaidOutLine& line : lines) {
        double x = left;
        if (alignment == TextAlignment::Center) {
            x = left + (width - line.width) / 2;
        } else if (alignment == TextAlignment::Right) {
            x = left + width - line.width;
        }
        // Glyphs are placed by their baseline: two lines of height 14 and ascent 11 have baselines
        // 11 and 25 below the top.
        const double baselineDown = offset + line.ascent;
        AffineTransform origin;
        if (state_.flipped) {
            // User space runs down: glyph space is turned back up.
            origin = AffineTransform{1, 0, 0, -1, x, top + baselineDown};
        } else {
            origin = AffineTransform::translation(x, top - baselineDown);
        }
        drawRuns(text, line.start, line.end, origin);
        offset += line.height;
    }
}

void GraphicsContext::drawAttributedString(const AttributedString& text, NSPoint point) {
    // An infinite width turns wrapping off, so only line feeds start new lines.
    const auto lines = layOutText(text, std::numeric_limits<double>::infinity());
    double height = 0;
    double width = 0;
    for (const LaidOutLine& line : lines) {
        height += line.height;
        width = std::max(width, line.width);
    }
    // Lines are placed from the top down, so an unflipped space needs the total height first:
    // point.y 20 and two lines of 14 give a top of 48.
    const double top = state_.flipped ? point.y : point.y + height;
    drawLines(text, lines, point.x, top, width, TextAlignment::Left);
}

void GraphicsContext::drawAttributedStringInRect(const AttributedString& text, const NSRect& rect) {
    // The style at offset 0 aligns the whole string; paragraph styles further on are not looked
    // at.
    const ParagraphStyle style = text.attributesAt(0).paragraphOrDefault();
    const auto lines = layOutText(text, NSWidth(rect));
    // The clip has to sit between save and restore, or it would stay in force for later drawing.
    saveGraphicsState();
    clipToRect(rect);
    const double top = state_.flipped ? NSMinY(rect) : NSMaxY(rect);
    drawLines(text, lines, NSMinX(rect), top, NSWidth(rect), style.alignment);
    restoreGraphicsState();
}

// The lock covers the list, not the context: the pointer is used after the lock is released, so
// the caller must keep the context alive.
GraphicsContext* GraphicsContext::currentContext() {
    std::lock_guard lock(contextStackMutex());
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

// Takes no ownership. A context pushed twice needs two pops, and a null pointer is stored as an
// entry that hides the context below it.
void GraphicsContext::pushCurrentContext(GraphicsContext* context) {
    std::lock_guard lock(contextStackMutex());
    contextStack().push_back(context);
}

bool GraphicsContext::popCurrentContext() {
    std::lock_guard lock(contextStackMutex());
    auto& stack = contextStack();
    if (stack.empty()) {
        return false;
    }
    stack.pop_back();
    return true;
}

} // namespace platform
