// Images: PNG reading through cairo with a size check before decoding, and pixel access.
#include "platform/graphics/image.h"

#include "platform/graphics/pixels.h"

#include <cairo.h>
#include <fstream>

namespace platform {

namespace {

// Width and height from the PNG header, without decoding; false when it is no PNG.
bool pngDimensions(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24];
    // The 24 bytes hold the 8-byte signature, the first chunk's length and type, and the two
    // 4-byte dimensions. A missing or shorter file fails here.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        return false;
    }
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i) {
        if (header[i] != signature[i]) {
            return false;
        }
    }
    // PNG numbers are big-endian: bytes 00 00 01 2C give 300 on any host. Widening to unsigned 32
    // bits before the shift keeps a high top byte from overflowing a signed int.
    auto big = [&](int at) {
        return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
               (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    width = big(16);
    height = big(20);
    return true;
}

} // namespace

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Checked before decoding, because a small file can declare huge dimensions that the decoder
    // would then allocate.
    if (!pngDimensions(path, width, height) || width == 0 || height == 0 ||
        width > MaxDimension || height > MaxDimension) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns an error surface instead of null, so the status decides, and that
    // surface is destroyed as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Takes the dimensions from the decoded surface so that they match the pixel vector.
    auto image = imageWithPixels(cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface),
                                 detail::pixelsOfSurface(surface));
    cairo_surface_destroy(surface);
    if (image != nullptr) {
        image->path_ = path;
    }
    return image;
}

std::shared_ptr<NSImage> NSImage::imageForResource(const Bundle& bundle, const std::string& name) {
    const std::string path = bundle.pathForResource(name, "png");
    return path.empty() ? nullptr : imageWithContentsOfFile(path);
}

std::shared_ptr<NSImage> NSImage::imageWithPixels(int width, int height,
                                                  std::vector<PixelRGBA> pixels) {
    // The range tests come before the product, which therefore is at most 16384 * 16384. pixelAt()
    // relies on the count matching the dimensions.
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return nullptr;
    }
    auto image = std::make_shared<NSImage>();
    image->width_ = width;
    image->height_ = height;
    image->size_ = NSMakeSize(width, height);
    image->pixels_ = std::move(pixels);
    return image;
}

PixelRGBA NSImage::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return PixelRGBA{};
    }
    // Rows follow one another without padding: at width 10, pixel (3, 2) has index 23.
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

} // namespace platform
