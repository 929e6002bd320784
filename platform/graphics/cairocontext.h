// The cairo back end of the drawing context: real pixels in an ARGB32 surface, written as PNG
// (window snapshots) and read back as premultiplied RGBA bytes (the bitmap contexts the
// previews make: 8 bits per component, 4 bytes per pixel, rows from the top). y runs up from
// the bottom-left corner, as in the platform's bitmap contexts.
#pragma once

#include "platform/graphics/graphicscontext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class CairoContext : public GraphicsContext {
public:
    // A transparent context of width x height pixels (fractions cut off); nullptr for a zero or
    // negative size, a size beyond NSImage::MaxDimension, or when cairo cannot make the surface.
    static std::unique_ptr<CairoContext> create(double width, double height);
    ~CairoContext() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at device (x, y), row 0 at the top; transparent outside.
    PixelRGBA pixelAt(int x, int y) const;
    // Every pixel as RGBA bytes, premultiplied, rows from the top (width x 4 bytes per row).
    std::vector<std::uint8_t> rgbaBytes() const;
    // An image of the pixels drawn so far.
    std::shared_ptr<NSImage> makeImage() const;
    // Writes the pixels as a PNG file; false when the file cannot be written.
    [[nodiscard]] bool writePNG(const std::string& path) const;

protected:
    void render(const DrawCommand& command, const GraphicsState& state) override;
    void applyClip(const BezierPath& path, const GraphicsState& state) override;
    void didSaveState() override;
    void didRestoreState() override;

private:
    CairoContext(cairo_surface_t* surface, int width, int height);
    void setMatrix(const AffineTransform& userToDevice) const;
    void tracePath(const BezierPath& path) const;
    void renderGradient(const DrawCommand& command, const GraphicsState& state);
    void renderImage(const DrawCommand& command, const GraphicsState& state);
    void renderText(const DrawCommand& command, const GraphicsState& state);

    cairo_surface_t* surface_;
    cairo_t* cr_;
    int width_;
    int height_;
    // Our y-up device space to cairo's y-down pixels.
    AffineTransform base_;
};

} // namespace platform
