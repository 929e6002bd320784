// Colours: clamping construction, alpha variants and the text form.
#include "platform/graphics/color.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {
// Builds colours whose components lie from 0 to 1. The factories all end in colorWithSRGB, which
// passes each component through this clamp. NaN, the one value unequal to itself, becomes 0;
// std::clamp would let it through, and a colour holding it would not equal itself.
double clamp01(double v) {
    return v != v ? 0.0 : std::clamp(v, 0.0, 1.0);
}
// Gives the shortest digits that read back as the same double, whatever the locale: 0.5 stays
// "0.5" and 1.0 becomes "1".
std::string shortest(double v) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}
} // namespace

NSColor NSColor::colorWithSRGB(double red, double green, double blue, double alpha) {
    NSColor color;
    color.red_ = clamp01(red);
    color.green_ = clamp01(green);
    color.blue_ = clamp01(blue);
    color.alpha_ = clamp01(alpha);
    return color;
}

NSColor NSColor::colorWithWhite(double white, double alpha) {
    return colorWithSRGB(white, white, white, alpha);
}

NSColor NSColor::colorWithAlphaComponent(double alpha) const {
    return colorWithSRGB(red_, green_, blue_, alpha);
}

bool NSColor::isEqual(const NSColor& other) const {
    return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
           alpha_ == other.alpha_;
}

std::string NSColor::description() const {
    return "sRGB " + shortest(red_) + " " + shortest(green_) + " " + shortest(blue_) + " " +
           shortest(alpha_);
}

} // namespace platform
