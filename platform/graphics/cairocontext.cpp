// The cairo back end: paths, gradients, images and glyph runs drawn with cairo under the
// state's transform and alpha, clips kept in step with the state stack, pixel read-back and
// PNG output.
#include "platform/graphics/cairocontext.h"

#include "platform/graphics/fontfaces.h"
#include "platform/graphics/pixels.h"

#include <cairo.h>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Draws commands into one ARGB32 image surface through one cairo context. Each command sets the
// whole matrix before it gives cairo coordinates, since cairo converts path points as they arrive.
// Settings a command must not leave behind, such as a temporary clip, sit between its own save and
// restore. Lasting clips live on cairo's state stack, which the save and restore hooks move. The
// read-back methods take premultiplied pixels from the same surface, top row first.
constexpr double kFocusRingWidth = 3.0;

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// Takes straight alpha, which cairo premultiplies itself. Colour alpha and state alpha multiply:
// 0.5 under a state alpha of 0.5 paints at 0.25.
void setSource(cairo_t* cr, const NSColor& color, double alpha) {
    cairo_set_source_rgba(cr, color.redComponent(), color.greenComponent(), color.blueComponent(),
                          color.alphaComponent() * alpha);
}

} // namespace

std::unique_ptr<CairoContext> CairoContext::create(double width, double height) {
    // The negated comparisons also refuse NaN, and the upper limit is tested before the casts so
    // they stay in range. A width of 0.5 is refused, while 1.9 becomes 1.
    if (!(width >= 1) || !(height >= 1) || width > NSImage::MaxDimension ||
        height > NSImage::MaxDimension) {
        return nullptr;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // On failure cairo returns an error surface rather than null, so the status has to be asked
    // and the object still released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<CairoContext>(new CairoContext(surface, w, h));
}

// Takes over the caller's reference to the surface. The base matrix sends y to height - y: at
// height 100, y 30 lands on pixel coordinate 70.
CairoContext::CairoContext(cairo_surface_t* surface, int width, int height)
    : surface_(surface), cr_(cairo_create(surface)), width_(width), height_(height),
      base_{1, 0, 0, -1, 0, static_cast<double>(height)} {}

CairoContext::~CairoContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Replaces cairo's matrix instead of multiplying into it, so transforms of successive commands do
// not add up. The flip to y-down pixels comes last, after the user transform.
void CairoContext::setMatrix(const AffineTransform& userToDevice) const {
    const cairo_matrix_t m = toCairo(AffineTransform::concat(userToDevice, base_));
    cairo_set_matrix(cr_, &m);
}

// The matrix must be set before this call: points are fixed in device space when added, and a
// later matrix change does not move them. Clearing first matters because the current path is not
// part of what cairo saves and restores.
void CairoContext::tracePath(const BezierPath& path) const {
    cairo_new_path(cr_);
    for (const auto& e : path.elements()) {
        switch (e.kind) {
        case BezierPath::ElementKind::MoveTo:
            cairo_move_to(cr_, e.points[0].x, e.points[0].y);
            break;
        case BezierPath::ElementKind::LineTo:
            cairo_line_to(cr_, e.points[0].x, e.points[0].y);
            break;
        case BezierPath::ElementKind::CurveTo:
            cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                           e.points[2].x, e.points[2].y);
            break;
        case BezierPath::ElementKind::Close:
            cairo_close_path(cr_);
            break;
        }
    }
}

void CairoContext::render(const DrawCommand& command, const GraphicsState& state) {
    switch (command.kind) {
    case DrawCommand::Kind::FillPath:
        setMatrix(state.ctm);
        tracePath(command.path);
        setSource(cr_, state.fillColor, state.alpha);
        cairo_fill(cr_);
        break;
    case DrawCommand::Kind::StrokePath:
        setMatrix(state.ctm);
        tracePath(command.path);
        setSource(cr_, state.strokeColor, state.alpha);
        // The width is in user space and is scaled by the matrix in force at the stroke: 2 under a
        // scale of 3 gives 6 pixels.
        cairo_set_line_width(cr_, state.lineWidth);
        cairo_stroke(cr_);
        break;
    case DrawCommand::Kind::FocusRing:
        // The ring lies around the shape, outside it, in the focus colour.
        setMatrix(state.ctm);
        tracePath(command.path);
        setSource(cr_, NSColor::keyboardFocusIndicatorColor(), state.alpha);
        // A stroke is centred on the outline, so a width of 6 puts 3 units on each side; the clip
        // below removes the inner half.
        cairo_set_line_width(cr_, 2 * kFocusRingWidth);
        cairo_save(cr_);
        {
            cairo_path_t* shape = cairo_copy_path(cr_);
            cairo_new_path(cr_);
            // With the even-odd rule, the huge rectangle plus the shape selects the outside: a
            // point outside a simple shape is enclosed once and kept, one inside is enclosed twice
            // and dropped.
            cairo_rectangle(cr_, -1e6, -1e6, 2e6, 2e6);
            cairo_append_path(cr_, shape);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr_);
            // Clipping consumed the current path, so the copied outline is added again for the
            // stroke. The restore after it removes the clip and the fill rule.
            cairo_append_path(cr_, shape);
            cairo_path_destroy(shape);
        }
        cairo_stroke(cr_);
        cairo_restore(cr_);
        break;
    case DrawCommand::Kind::LinearGradient:
        renderGradient(command, state);
        break;
    case DrawCommand::Kind::Image:
        renderImage(command, state);
        break;
    case DrawCommand::Kind::Text:
        renderText(command, state);
        break;
    }
}

void CairoContext::renderGradient(const DrawCommand& command, const GraphicsState& state) {
    cairo_save(cr_);
    setMatrix(state.ctm);
    const double vx = command.end.x - command.start.x;
    const double vy = command.end.y - command.start.y;
    // A zero length would make the unit vector below a division by zero, so the band is built only
    // for distinct ends.
    const double length = std::hypot(vx, vy);
    if (length > 0) {
        // Without extension the gradient stops at the lines through its ends, square to it.
        const double ux = vx / length, uy = vy / length;
        const double far = 1e6;
        const double before = command.extent.drawsBeforeStart ? -far : 0.0;
        const double after = command.extent.drawsAfterEnd ? length + far : length;
        // Maps a distance along the gradient and one across it to a point. From (0,0) to (3,4) the
        // length is 5 and the unit vector (0.6, 0.8), so 5 along and 0 across gives (3,4).
        auto at = [&](double along, double across) {
            return NSMakePoint(command.start.x + ux * along - uy * across,
                               command.start.y + uy * along + ux * across);
        };
        const NSPoint corners[4] = {at(before, -far), at(after, -far), at(after, far),
                                    at(before, far)};
        cairo_new_path(cr_);
        cairo_move_to(cr_, corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i) {
            cairo_line_to(cr_, corners[i].x, corners[i].y);
        }
        cairo_close_path(cr_);
        cairo_clip(cr_);
    }
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(command.start.x, command.start.y, command.end.x, command.end.y);
    for (const auto& stop : command.gradient.stops) {
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.redComponent(),
                                          stop.color.greenComponent(), stop.color.blueComponent(),
                                          stop.color.alphaComponent() * state.alpha);
    }
    // Padding continues the end colours without limit; the clip above decides whether they show
    // beyond the ends.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_, pattern);
    cairo_paint(cr_);
    // The context holds its own reference to the pattern, so this drops only the one from
    // creation.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
}

void CairoContext::renderImage(const DrawCommand& command, const GraphicsState& state) {
    const NSImage& image = *command.image;
    const NSRect& r = command.rect;
    // Returning here avoids a zero scale: cairo cannot invert such a matrix, and the error would
    // stay with the context and stop later drawing.
    if (NSIsEmptyRect(r)) {
        return;
    }
    cairo_surface_t* source = detail::surfaceOfImage(image);
    cairo_save(cr_);
    // Image space: pixels from the top-left, mapped onto the rectangle upright.
    const double sx = NSWidth(r) / image.pixelsWide();
    const double sy = NSHeight(r) / image.pixelsHigh();
    // The image's top row goes to the smaller y in a flipped state and to the larger y otherwise.
    // For 10 x 20 pixels in a 20 x 40 rectangle at (5,5), both scales are 2; unflipped, row 0
    // starts at y 45 and the bottom edge lies at 5.
    AffineTransform placement = state.flipped
                                    ? AffineTransform{sx, 0, 0, sy, NSMinX(r), NSMinY(r)}
                                    : AffineTransform{sx, 0, 0, -sy, NSMinX(r), NSMaxY(r)};
    setMatrix(AffineTransform::concat(placement, state.ctm));
    cairo_set_source_surface(cr_, source, 0, 0);
    // Padding keeps scaled edges from blending with transparency outside the image; the clip to
    // the image's pixels stops the padding from spreading.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image.pixelsWide(), image.pixelsHigh());
    cairo_clip(cr_);
    cairo_paint_with_alpha(cr_, state.alpha);
    cairo_restore(cr_);
    cairo_surface_destroy(source);
}

void CairoContext::renderText(const DrawCommand& command, const GraphicsState& state) {
    cairo_font_face_t* face = detail::cairoFontFace(command.font.face());
    if (face == nullptr || command.text.empty()) {
        return;
    }
    cairo_save(cr_);
    // Glyph space runs up; cairo draws glyphs running down, hence the last mirror.
    const AffineTransform glyphs =
        AffineTransform::concat(AffineTransform::scaling(1, -1), command.glyphTransform);
    setMatrix(AffineTransform::concat(glyphs, state.ctm));
    cairo_set_font_face(cr_, face);
    cairo_set_font_size(cr_, command.font.pointSize());
    cairo_set_font_options(cr_, detail::textFontOptions());
    setSource(cr_, command.color, state.alpha);
    // The origin is the start of the baseline, which the glyph transform has already placed.
    cairo_move_to(cr_, 0, 0);
    // Expects valid UTF-8; malformed text would leave the context in a lasting error state. The
    // current point moves past the text and outlives the restore, until the next path is begun.
    cairo_show_text(cr_, command.text.c_str());
    cairo_restore(cr_);
}

// Intersects with the clip in force, so a clip can only shrink until didRestoreState brings back
// the earlier one. The region is held in device space and ignores later matrix changes.
void CairoContext::applyClip(const BezierPath& path, const GraphicsState& state) {
    setMatrix(state.ctm);
    tracePath(path);
    cairo_clip(cr_);
}

void CairoContext::didSaveState() {
    cairo_save(cr_);
}

// Must match an earlier didSaveState, because an unpaired restore puts cairo into a lasting error
// state.
void CairoContext::didRestoreState() {
    cairo_restore(cr_);
}

PixelRGBA CairoContext::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return PixelRGBA{};
    }
    // Pending drawing has to reach memory before the bytes are read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // Each pixel is a 32-bit word in native byte order with alpha on top, so shifting works on
    // either byte order: 0x80400000 gives red 64, green 0, blue 0, alpha 128. Rows are a stride
    // apart, which may exceed 4 x width.
    std::uint32_t word;
    std::memcpy(&word, data + static_cast<std::size_t>(y) * stride + 4 * x, 4);
    return PixelRGBA{static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                     static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
}

std::vector<std::uint8_t> CairoContext::rgbaBytes() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(width_) * height_ * 4);
    for (const PixelRGBA& p : detail::pixelsOfSurface(surface_)) {
        bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    }
    return bytes;
}

std::shared_ptr<NSImage> CairoContext::makeImage() const {
    return NSImage::imageWithPixels(width_, height_, detail::pixelsOfSurface(surface_));
}

bool CairoContext::writePNG(const std::string& path) const {
    cairo_surface_flush(surface_);
    // cairo converts the premultiplied pixels to straight alpha for the file.
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace platform
