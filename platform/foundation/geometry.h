// Points, sizes and rectangles of the toolkit (y up unless a view is flipped) with the
// platform's rectangle helpers and their text form "{{x, y}, {w, h}}", as frames, hit tests and
// the debug tool tips use them.
#pragma once

#include <string>

namespace platform {

using CGFloat = double;

struct NSPoint {
    CGFloat x = 0;
    CGFloat y = 0;
};
struct NSSize {
    CGFloat width = 0;
    CGFloat height = 0;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
};

inline constexpr NSPoint NSZeroPoint{};
inline constexpr NSSize NSZeroSize{};
inline constexpr NSRect NSZeroRect{};

constexpr NSPoint NSMakePoint(CGFloat x, CGFloat y) {
    return NSPoint{x, y};
}
constexpr NSSize NSMakeSize(CGFloat width, CGFloat height) {
    return NSSize{width, height};
}
constexpr NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return NSRect{{x, y}, {width, height}};
}

constexpr CGFloat NSMinX(const NSRect& r) {
    return r.origin.x;
}
constexpr CGFloat NSMinY(const NSRect& r) {
    return r.origin.y;
}
constexpr CGFloat NSMaxX(const NSRect& r) {
    return r.origin.x + r.size.width;
}
constexpr CGFloat NSMaxY(const NSRect& r) {
    return r.origin.y + r.size.height;
}
constexpr CGFloat NSMidX(const NSRect& r) {
    return r.origin.x + r.size.width / 2;
}
constexpr CGFloat NSMidY(const NSRect& r) {
    return r.origin.y + r.size.height / 2;
}
constexpr CGFloat NSWidth(const NSRect& r) {
    return r.size.width;
}
constexpr CGFloat NSHeight(const NSRect& r) {
    return r.size.height;
}

// Whether the rectangle has no area (width or height zero or negative).
bool NSIsEmptyRect(const NSRect& r);
bool NSEqualPoints(const NSPoint& a, const NSPoint& b);
bool NSEqualSizes(const NSSize& a, const NSSize& b);
bool NSEqualRects(const NSRect& a, const NSRect& b);
// The rectangle moved by (dx, dy).
NSRect NSOffsetRect(const NSRect& r, CGFloat dx, CGFloat dy);
// The rectangle shrunk by dx on the left and right and dy at the bottom and top (grown when
// negative).
NSRect NSInsetRect(const NSRect& r, CGFloat dx, CGFloat dy);
// The common part of two rectangles; NSZeroRect when they do not overlap.
NSRect NSIntersectionRect(const NSRect& a, const NSRect& b);
// The smallest rectangle holding both; an empty rectangle counts as absent.
NSRect NSUnionRect(const NSRect& a, const NSRect& b);
// Whether the rectangles overlap (share area).
bool NSIntersectsRect(const NSRect& a, const NSRect& b);
// Whether the point lies in the rectangle: minimum edges included, maximum edges excluded.
bool NSPointInRect(const NSPoint& p, const NSRect& r);
// Whether `inner` lies wholly inside `outer` (an empty inner rectangle never does).
bool NSContainsRect(const NSRect& outer, const NSRect& inner);
// The smallest rectangle with whole-number edges holding the rectangle; NSZeroRect for an
// empty one.
NSRect NSIntegralRect(const NSRect& r);

// Text forms: "{x, y}", "{w, h}" and "{{x, y}, {w, h}}", numbers in their shortest exact form.
std::string NSStringFromPoint(const NSPoint& p);
std::string NSStringFromSize(const NSSize& s);
std::string NSStringFromRect(const NSRect& r);

} // namespace platform
