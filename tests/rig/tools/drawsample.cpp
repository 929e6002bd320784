// Draws the toolkit's sample picture to a PNG file, so that a person can look at what the
// drawing layer makes: text in the upright and oblique faces of the system font (regular and
// bold), the colour swatch of the dialog's gradation preview, and a label turned by 30 degrees.
//   qzdrawsample OUTPUT.png
#include "platform/graphics/cairocontext.h"

#include <cstdio>
#include <numbers>

namespace {

using namespace platform;

constexpr double kWidth = 480;
constexpr double kHeight = 320;

TextAttributes textIn(const NSFont& font, const NSColor& color = NSColor::blackColor()) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    return attributes;
}

// The gradation swatch: a flat colour whose lower half shades from 90 % of it at the middle
// line to the full colour at the bottom edge, drawn once into a bitmap of its own.
std::shared_ptr<NSImage> gradationSwatch(double width, double height, const NSColor& color) {
    auto bitmap = CairoContext::create(width, height);
    if (bitmap == nullptr) {
        return nullptr;
    }
    const double r = color.redComponent(), g = color.greenComponent(), b = color.blueComponent();
    const double a = color.alphaComponent();
    bitmap->setFillColor(color);
    bitmap->fillRect(NSMakeRect(0, 0, width, height));
    bitmap->drawLinearGradient(Gradient::between(NSColor::colorWithSRGB(0.9 * r, 0.9 * g, 0.9 * b, a),
                                                 color),
                               NSMakePoint(width / 2, height / 2), NSMakePoint(width / 2, 0));
    return bitmap->makeImage();
}

void drawFaces(GraphicsContext& context) {
    const NSFont system = NSFont::systemFontOfSize(18);
    const struct {
        NSFont font;
        const char* label;
    } lines[] = {
        {system, "Regular: Staple, punch and fold 0123"},
        {system.fontWithTraits(true, false), "Bold: Staple, punch and fold 0123"},
        {system.fontWithTraits(false, true), "Oblique: Special pages \u00e9\u00e8\u00fc"},
        {system.fontWithTraits(true, true), "Bold oblique: Media catalog"},
    };
    double y = kHeight - 40;
    for (const auto& line : lines) {
        context.drawAttributedString(AttributedString(line.label, textIn(line.font)),
                                     NSMakePoint(20, y));
        y -= line.font.defaultLineHeight() + 4;
    }
}

void drawSwatches(GraphicsContext& context) {
    const NSColor colors[] = {NSColor::redColor(), NSColor::colorWithSRGB(0.2, 0.5, 0.9),
                              NSColor::colorWithSRGB(0.1, 0.6, 0.3, 128.0 / 255.0)};
    double x = 20;
    for (const NSColor& color : colors) {
        auto swatch = gradationSwatch(80, 60, color);
        context.drawImage(swatch, NSMakeRect(x, 30, 80, 60));
        context.setStrokeColor(NSColor::grayColor());
        context.strokeRect(NSMakeRect(x - 0.5, 29.5, 81, 61));
        x += 95;
    }
    context.drawAttributedString(
        AttributedString("Gradation swatches", textIn(NSFont::systemFontOfSize(11),
                                                      NSColor::darkGrayColor())),
        NSMakePoint(20, 12));
}

void drawRotatedLabel(GraphicsContext& context) {
    const AttributedString label("Rotated label",
                                 textIn(NSFont::boldSystemFontOfSize(16), NSColor::blueColor()));
    const NSSize size = sizeOfAttributedString(label);
    context.saveGraphicsState();
    context.translateCTM(390, 110);
    context.rotateCTM(30 * std::numbers::pi / 180);
    // Turned about the label's middle.
    context.translateCTM(-size.width / 2, -size.height / 2);
    context.setStrokeColor(NSColor::blueColor());
    context.strokeRect(NSInsetRect(NSMakeRect(0, 0, size.width, size.height), -4, -4));
    context.drawAttributedString(label, NSMakePoint(0, 0));
    context.restoreGraphicsState();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzdrawsample OUTPUT.png\n");
        return 2;
    }
    auto context = CairoContext::create(kWidth, kHeight);
    if (context == nullptr) {
        std::fprintf(stderr, "ERROR: cannot make a %gx%g drawing context\n", kWidth, kHeight);
        return 1;
    }
    CurrentContextScope current(*context);
    context->setFillColor(NSColor::whiteColor());
    context->fillRect(NSMakeRect(0, 0, kWidth, kHeight));
    drawFaces(*context);
    drawSwatches(*context);
    drawRotatedLabel(*context);
    if (!context->writePNG(argv[1])) {
        std::fprintf(stderr, "ERROR: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
