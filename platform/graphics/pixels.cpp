// ARGB32 <-> RGBA conversion of cairo image surfaces.
#include "platform/graphics/pixels.h"

#include <cstdint>
#include <cstring>

namespace platform::detail {

// Converts in both directions by copying whole 32-bit words and shifting out alpha, red, green and
// blue from the top byte down, which works in either byte order. Rows are located through cairo's
// stride, since a row may be longer than four bytes per pixel. Both sides are premultiplied, so no
// component is rescaled. The surface passed in stays with its caller; only the temporary made for
// another format is destroyed here.
std::vector<PixelRGBA> pixelsOfSurface(cairo_surface_t* surface) {
    cairo_surface_t* argb = surface;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        // Other formats (RGB24 of opaque PNGs, A8) are drawn onto an ARGB32 surface first.
        argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                          cairo_image_surface_get_height(surface));
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    // Pending drawing has to reach the surface's memory before it is read directly.
    cairo_surface_flush(argb);
    const int width = cairo_image_surface_get_width(argb);
    const int height = cairo_image_surface_get_height(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    // Starts as transparent pixels, which is what remains if cairo gives no data pointer.
    std::vector<PixelRGBA> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height && data != nullptr; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, data + static_cast<std::size_t>(y) * stride + 4 * x, 4);
            // The word 0x80402010 becomes r 0x40, g 0x20, b 0x10, a 0x80.
            pixels[static_cast<std::size_t>(y) * width + x] =
                PixelRGBA{static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                          static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
        }
    }
    if (argb != surface) {
        cairo_surface_destroy(argb);
    }
    return pixels;
}

cairo_surface_t* surfaceOfImage(const NSImage& image) {
    const int width = image.pixelsWide();
    const int height = image.pixelsHigh();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // The error surface is returned as it is, not as null, so the caller checks its status.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return surface;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PixelRGBA p = image.pixelAt(x, y);
            const std::uint32_t word = (std::uint32_t{p.a} << 24) | (std::uint32_t{p.r} << 16) |
                                       (std::uint32_t{p.g} << 8) | std::uint32_t{p.b};
            std::memcpy(data + static_cast<std::size_t>(y) * stride + 4 * x, &word, 4);
        }
    }
    // Tells cairo that the memory was written directly, so that it drops anything cached from
    // before.
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace platform::detail
