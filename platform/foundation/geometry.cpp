// Rectangle helpers and the text forms of points, sizes and rectangles.
#include "platform/foundation/geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {
// Does the arithmetic on rectangles held as an origin and a size, and writes them as text. Helpers
// that combine or round rectangles work on the minimum and maximum edges and turn the result back
// into origin and size. A rectangle is empty unless its width and height are both positive, a test
// that union, overlap, containment and rounding share. The text forms use one formatter that gives
// the shortest digits reading back as the same value.
std::string number(CGFloat value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
} // namespace

bool NSIsEmptyRect(const NSRect& r) {
    // Written as a negation so that a NaN size counts as empty.
    return !(r.size.width > 0 && r.size.height > 0);
}

bool NSEqualPoints(const NSPoint& a, const NSPoint& b) {
    return a.x == b.x && a.y == b.y;
}

bool NSEqualSizes(const NSSize& a, const NSSize& b) {
    return a.width == b.width && a.height == b.height;
}

bool NSEqualRects(const NSRect& a, const NSRect& b) {
    return NSEqualPoints(a.origin, b.origin) && NSEqualSizes(a.size, b.size);
}

NSRect NSOffsetRect(const NSRect& r, CGFloat dx, CGFloat dy) {
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

NSRect NSInsetRect(const NSRect& r, CGFloat dx, CGFloat dy) {
    // Both sides move, so width 10 with dx 2 becomes 6. A negative inset enlarges, and the size is
    // not clamped at zero.
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx,
                      r.size.height - 2 * dy);
}

NSRect NSIntersectionRect(const NSRect& a, const NSRect& b) {
    const CGFloat minX = std::max(NSMinX(a), NSMinX(b));
    const CGFloat minY = std::max(NSMinY(a), NSMinY(b));
    const CGFloat maxX = std::min(NSMaxX(a), NSMaxX(b));
    const CGFloat maxY = std::min(NSMaxY(a), NSMaxY(b));
    // Rectangles that merely touch do not overlap: 0 to 10 and 10 to 20 give 10 for both edges.
    if (!(maxX > minX && maxY > minY)) {
        return NSZeroRect;
    }
    return NSMakeRect(minX, minY, maxX - minX, maxY - minY);
}

NSRect NSUnionRect(const NSRect& a, const NSRect& b) {
    // An empty rectangle is left out, so its origin cannot stretch the union.
    if (NSIsEmptyRect(a)) {
        return NSIsEmptyRect(b) ? NSZeroRect : b;
    }
    if (NSIsEmptyRect(b)) {
        return a;
    }
    const CGFloat minX = std::min(NSMinX(a), NSMinX(b));
    const CGFloat minY = std::min(NSMinY(a), NSMinY(b));
    return NSMakeRect(minX, minY, std::max(NSMaxX(a), NSMaxX(b)) - minX,
                      std::max(NSMaxY(a), NSMaxY(b)) - minY);
}

bool NSIntersectsRect(const NSRect& a, const NSRect& b) {
    return !NSIsEmptyRect(NSIntersectionRect(a, b));
}

bool NSPointInRect(const NSPoint& p, const NSRect& r) {
    // The maximum edges are excluded, so a point on the border of two adjacent rectangles belongs
    // to one of them.
    return p.x >= NSMinX(r) && p.x < NSMaxX(r) && p.y >= NSMinY(r) && p.y < NSMaxY(r);
}

bool NSContainsRect(const NSRect& outer, const NSRect& inner) {
    return !NSIsEmptyRect(inner) && NSMinX(inner) >= NSMinX(outer) &&
           NSMinY(inner) >= NSMinY(outer) && NSMaxX(inner) <= NSMaxX(outer) &&
           NSMaxY(inner) <= NSMaxY(outer);
}

NSRect NSIntegralRect(const NSRect& r) {
    if (NSIsEmptyRect(r)) {
        return NSZeroRect;
    }
    // Edges are rounded outwards, not the size, so the result covers the original: 1.5 to 3.5
    // becomes 1 to 4, width 3.
    const CGFloat minX = std::floor(NSMinX(r));
    const CGFloat minY = std::floor(NSMinY(r));
    return NSMakeRect(minX, minY, std::ceil(NSMaxX(r)) - minX, std::ceil(NSMaxY(r)) - minY);
}

std::string NSStringFromPoint(const NSPoint& p) {
    return "{" + number(p.x) + ", " + number(p.y) + "}";
}

std::string NSStringFromSize(const NSSize& s) {
    return "{" + number(s.width) + ", " + number(s.height) + "}";
}

std::string NSStringFromRect(const NSRect& r) {
    // Gives nested braces, such as {{0, 0}, {10, 20}}.
    return "{" + NSStringFromPoint(r.origin) + ", " + NSStringFromSize(r.size) + "}";
}

} // namespace platform
