// Images of the toolkit: read from PNG files (bundle resources) or made from a bitmap
// context's pixels, held as premultiplied pixels that the contexts draw.
#pragma once

#include "platform/foundation/bundle.h"
#include "platform/foundation/geometry.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One pixel: 8-bit components, colour premultiplied by alpha.
struct PixelRGBA {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const PixelRGBA&) const = default;
};

class NSImage : public Object {
public:
    // Largest width or height read from a file or made.
    static constexpr int MaxDimension = 16384;

    // The image of a PNG file, or nullptr when the file cannot be read, is not a PNG, or is
    // larger than MaxDimension either way.
    static std::shared_ptr<NSImage> imageWithContentsOfFile(const std::string& path);
    // The PNG resource of that name in the bundle, or nullptr when there is none.
    static std::shared_ptr<NSImage> imageForResource(const Bundle& bundle, const std::string& name);
    // An image of premultiplied RGBA pixels, rows from the top; nullptr for a zero or too large
    // size or a pixel count that does not match.
    static std::shared_ptr<NSImage> imageWithPixels(int width, int height,
                                                    std::vector<PixelRGBA> pixels);

    std::string className() const override { return "NSImage"; }

    // The size in points (one pixel per point unless set otherwise).
    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    // The pixel at (x, y), row 0 at the top; a transparent pixel outside the image.
    PixelRGBA pixelAt(int x, int y) const;
    const std::vector<PixelRGBA>& pixels() const { return pixels_; }
    // The file the image was read from ("" when made from pixels).
    const std::string& path() const { return path_; }

private:
    int width_ = 0;
    int height_ = 0;
    NSSize size_{};
    std::vector<PixelRGBA> pixels_;
    std::string path_;
};

} // namespace platform
