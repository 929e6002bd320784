// The cairo back end's pixels: fills in y-up device space, alpha, the gradient swatch of the
// dialog's colour previews, an image blit drawn upright in both spaces, text, the premultiplied
// RGBA bytes of bitmap contexts, PNG output that reads back with the same pixels, and sizes
// that make no context.
#include "platform/graphics/cairocontext.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

namespace {

using namespace platform;

const PixelRGBA kRed{255, 0, 0, 255};
const PixelRGBA kBlue{0, 0, 255, 255};
const PixelRGBA kClear{0, 0, 0, 0};

std::unique_ptr<CairoContext> makeContext(double w, double h) {
    auto context = CairoContext::create(w, h);
    EXPECT_NE(context, nullptr);
    return context;
}

TEST(CairoContext, FillsInDeviceSpaceWithYUp) {
    auto context = makeContext(20, 10);
    context->setFillColor(NSColor::redColor());
    context->fillRect(NSMakeRect(0, 0, 20, 5)); // the lower half
    context->translateCTM(10, 5);
    context->setFillColor(NSColor::blueColor());
    context->fillRect(NSMakeRect(0, 0, 10, 5)); // the upper right quarter
    EXPECT_EQ(context->pixelAt(0, 9), kRed);    // bottom row
    EXPECT_EQ(context->pixelAt(19, 5), kRed);
    EXPECT_EQ(context->pixelAt(15, 0), kBlue);  // top row, right half
    EXPECT_EQ(context->pixelAt(9, 4), kClear);  // top row, left half
    EXPECT_EQ(context->pixelAt(20, 0), kClear); // outside
}

TEST(CairoContext, ClipAndAlphaLimitWhatAFillPaints) {
    auto context = makeContext(10, 10);
    context->saveGraphicsState();
    context->clipToRect(NSMakeRect(0, 0, 5, 10));
    context->setAlpha(0.5);
    context->setFillColor(NSColor::redColor());
    context->fillRect(NSMakeRect(0, 0, 10, 10));
    context->restoreGraphicsState();
    const PixelRGBA half = context->pixelAt(2, 2);
    EXPECT_NEAR(half.a, 128, 1);
    EXPECT_NEAR(half.r, 128, 1); // premultiplied
    EXPECT_EQ(context->pixelAt(7, 2), kClear);
    // After the restore neither the clip nor the alpha holds.
    context->fillRect(NSMakeRect(0, 0, 10, 10));
    EXPECT_EQ(context->pixelAt(7, 2), PixelRGBA({0, 0, 0, 255}));
}

// The colour swatch: a flat fill, and over its lower half a gradient from 90 % of the colour
// at the middle line to the full colour at the bottom edge, not extended.
TEST(CairoContext, GradientSwatchShadesOnlyTheLowerHalf) {
    const int w = 40, h = 40;
    auto context = makeContext(w, h);
    context->setFillColor(NSColor::redColor());
    context->fillRect(NSMakeRect(0, 0, w, h));
    context->drawLinearGradient(Gradient::between(NSColor::colorWithSRGB(0.9, 0, 0),
                                                  NSColor::redColor()),
                                NSMakePoint(w / 2.0, h / 2.0), NSMakePoint(w / 2.0, 0));
    for (int row = 0; row < h / 2; ++row) {
        EXPECT_EQ(context->pixelAt(5, row), kRed) << "upper half row " << row;
    }
    const PixelRGBA middle = context->pixelAt(5, h / 2);
    const PixelRGBA bottom = context->pixelAt(5, h - 1);
    EXPECT_NEAR(middle.r, 0.9 * 255, 4);
    EXPECT_NEAR(bottom.r, 255, 4);
    EXPECT_EQ(middle.a, 255);
    // Darker towards the middle, row by row.
    for (int row = h / 2; row + 1 < h; ++row) {
        EXPECT_LE(context->pixelAt(5, row).r, context->pixelAt(5, row + 1).r) << row;
    }
}

TEST(CairoContext, GradientExtentDecidesWhatLiesBeyondItsEnds) {
    const Gradient gradient = Gradient::between(NSColor::redColor(), NSColor::blueColor());
    const struct {
        GradientExtent extent;
        PixelRGBA left, right;
    } cases[] = {
        {{false, false}, kClear, kClear},
        {{true, false}, kRed, kClear},
        {{false, true}, kClear, kBlue},
        {{true, true}, kRed, kBlue},
    };
    for (const auto& c : cases) {
        auto context = makeContext(30, 1);
        context->drawLinearGradient(gradient, {10, 0}, {20, 0}, c.extent);
        EXPECT_EQ(context->pixelAt(2, 0), c.left);
        EXPECT_EQ(context->pixelAt(27, 0), c.right);
        EXPECT_NE(context->pixelAt(15, 0).a, 0);
    }
}

TEST(CairoContext, ImageBlitIsUprightInBothSpaces) {
    // 2 x 2: red, blue on the top row; green, white below.
    const PixelRGBA green{0, 255, 0, 255}, white{255, 255, 255, 255};
    auto image = NSImage::imageWithPixels(2, 2, {kRed, kBlue, green, white});
    ASSERT_NE(image, nullptr);
    for (bool flipped : {false, true}) {
        auto context = makeContext(4, 4);
        if (flipped) {
            // A flipped view: user space runs down from the top-left corner.
            context->translateCTM(0, 4);
            context->scaleCTM(1, -1);
            context->setFlipped(true);
        }
        context->drawImage(image, NSMakeRect(1, 1, 2, 2));
        // Device rows 1 and 2 either way (the rectangle is centred), top row first.
        EXPECT_EQ(context->pixelAt(1, 1), kRed) << flipped;
        EXPECT_EQ(context->pixelAt(2, 1), kBlue) << flipped;
        EXPECT_EQ(context->pixelAt(1, 2), green) << flipped;
        EXPECT_EQ(context->pixelAt(2, 2), white) << flipped;
        EXPECT_EQ(context->pixelAt(0, 0), kClear) << flipped;
        EXPECT_EQ(context->pixelAt(3, 3), kClear) << flipped;
    }
}

TEST(CairoContext, BitmapBytesArePremultipliedRGBARowsFromTheTop) {
    auto context = makeContext(2, 2);
    context->setFillColor(NSColor::colorWithSRGB(1, 0, 0, 0.5));
    context->fillRect(NSMakeRect(0, 1, 1, 1)); // top-left pixel
    context->setFillColor(NSColor::blueColor());
    context->fillRect(NSMakeRect(1, 0, 1, 1)); // bottom-right pixel
    const std::vector<std::uint8_t> bytes = context->rgbaBytes();
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_NEAR(bytes[0], 128, 1); // r, premultiplied
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_NEAR(bytes[3], 128, 1); // a
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 12, bytes.end()),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
    auto image = context->makeImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelAt(1, 1), kBlue);
}

TEST(CairoContext, PNGReadsBackWithTheSamePixels) {
    auto context = makeContext(16, 8);
    context->setFillColor(NSColor::whiteColor());
    context->fillRect(NSMakeRect(0, 0, 16, 8));
    context->drawLinearGradient(Gradient::between(NSColor::redColor(), NSColor::blueColor()),
                                {0, 0}, {16, 0});
    context->setFillColor(NSColor::colorWithSRGB(0, 1, 0, 0.5));
    context->fillRect(NSMakeRect(4, 2, 4, 4));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qz-cairo-" + std::to_string(getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(context->writePNG(path));
    auto image = NSImage::imageWithContentsOfFile(path);
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixelsWide(), 16);
    ASSERT_EQ(image->pixelsHigh(), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(image->pixelAt(x, y), context->pixelAt(x, y)) << x << "," << y;
        }
    }
    EXPECT_FALSE(context->writePNG("/no/such/folder/out.png"));
}

TEST(CairoContext, ZeroOrUnusableSizesMakeNoContext) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double sizes[][2] = {{0, 10}, {10, 0}, {-5, 5}, {0.5, 10}, {nan, 10}, {10, 1e9}};
    for (const auto& size : sizes) {
        EXPECT_EQ(CairoContext::create(size[0], size[1]), nullptr) << size[0] << "x" << size[1];
    }
    auto cut = CairoContext::create(10.9, 3.2);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->width(), 10);
    EXPECT_EQ(cut->height(), 3);
}

TEST(CairoContext, TextInkStaysInsideItsMeasuredBox) {
    TextAttributes attributes;
    attributes.font = NSFont::systemFontOfSize(20);
    const AttributedString text("Hello", attributes);
    const NSSize size = sizeOfAttributedString(text);
    auto context = makeContext(120, 40);
    context->drawAttributedString(text, NSMakePoint(10, 5));
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (context->pixelAt(x, y).a == 0) {
                continue;
            }
            ++inked;
            // Device x and y-up position of the pixel inside the text's box (one pixel slack).
            EXPECT_GE(x, 9);
            EXPECT_LE(x, 10 + size.width + 1);
            const double up = 40 - y;
            EXPECT_GE(up, 5 - 1);
            EXPECT_LE(up, 5 + size.height + 1);
        }
    }
    EXPECT_GT(inked, 50);
}

} // namespace
