// The rectangle the paper database and the cell-size calculator answer sheet sizes in
// (millimetres, origin at the printable area's corner): the platform's rectangle type.
#pragma once

namespace qz {

// Placeholder until the platform's rectangle type is available to this folder: the same
// shape and helper names, so that switching over is a matter of this header alone.
struct NSPoint {
    double x = 0.0;
    double y = 0.0;
};
struct NSSize {
    double width = 0.0;
    double height = 0.0;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
};

inline constexpr NSRect NSZeroRect{};

constexpr NSRect NSMakeRect(double x, double y, double width, double height) {
    return NSRect{{x, y}, {width, height}};
}

// Same origin and size.
constexpr bool NSEqualRects(const NSRect& a, const NSRect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

} // namespace qz
