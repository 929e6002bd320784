// Paths: building, bounds and transformation.
#include "platform/graphics/bezierpath.h"

#include <algorithm>

namespace platform {

namespace {
// Control-point distance of a quarter circle drawn with one cubic curve.
constexpr double kKappa = 0.5522847498307936;
} // namespace

BezierPath BezierPath::pathWithRect(const NSRect& rect) {
    BezierPath path;
    path.appendRect(rect);
    return path;
}

// Radii of half the width and half the height shrink the straight sides to zero length, leaving
// four curves that form the oval.
BezierPath BezierPath::pathWithOvalInRect(const NSRect& rect) {
    return pathWithRoundedRect(rect, NSWidth(rect) / 2, NSHeight(rect) / 2);
}

BezierPath BezierPath::pathWithRoundedRect(const NSRect& rect, double xRadius, double yRadius) {
    // Limits each radius to half its side so that opposite corners cannot overlap: a radius of 50
    // on a width of 60 becomes 30.
    const double rx = std::clamp(xRadius, 0.0, NSWidth(rect) / 2);
    const double ry = std::clamp(yRadius, 0.0, NSHeight(rect) / 2);
    // A corner needs both radii; when one is zero the outline is a plain rectangle, without curves
    // of no extent.
    if (rx <= 0 || ry <= 0) {
        return pathWithRect(rect);
    }
    const double minX = NSMinX(rect), maxX = NSMaxX(rect), minY = NSMinY(rect), maxY = NSMaxY(rect);
    // Distance of the control points from each curve's ends: a radius of 10 gives about 5.52,
    // which leaves the control point about 4.48 short of the corner.
    const double kx = rx * kKappa, ky = ry * kKappa;
    BezierPath path;
    // Starts just past the corner at minX, minY and goes along the minY side first, the same
    // direction as appendRect.
    path.moveTo({minX + rx, minY});
    path.lineTo({maxX - rx, minY});
    path.curveTo({maxX, minY + ry}, {maxX - rx + kx, minY}, {maxX, minY + ry - ky});
    path.lineTo({maxX, maxY - ry});
    path.curveTo({maxX - rx, maxY}, {maxX, maxY - ry + ky}, {maxX - rx + kx, maxY});
    path.lineTo({minX + rx, maxY});
    path.curveTo({minX, maxY - ry}, {minX + rx - kx, maxY}, {minX, maxY - ry + ky});
    path.lineTo({minX, minY + ry});
    // The last curve ends exactly at the starting point, so closing adds no visible line.
    path.curveTo({minX + rx, minY}, {minX, minY + ry - ky}, {minX + rx - kx, minY});
    path.closePath();
    return path;
}

void BezierPath::moveTo(NSPoint p) {
    elements_.push_back(Element{ElementKind::MoveTo, {p, {}, {}}});
}

void BezierPath::lineTo(NSPoint p) {
    elements_.push_back(Element{ElementKind::LineTo, {p, {}, {}}});
}

void BezierPath::curveTo(NSPoint end, NSPoint control1, NSPoint control2) {
    // The end point is stored last although it is the first parameter; code that reads the
    // elements must expect control1, control2, end.
    elements_.push_back(Element{ElementKind::CurveTo, {control1, control2, end}});
}

void BezierPath::closePath() {
    elements_.push_back(Element{ElementKind::Close, {}});
}

void BezierPath::appendRect(const NSRect& rect) {
    moveTo(rect.origin);
    lineTo({NSMaxX(rect), NSMinY(rect)});
    lineTo({NSMaxX(rect), NSMaxY(rect)});
    lineTo({NSMinX(rect), NSMaxY(rect)});
    closePath();
}

void BezierPath::appendPath(const BezierPath& other) {
    // The elements are copied as they are, with no line added to join the two paths.
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

// Bounds the control points and not the curve itself. A cubic curve stays within the hull of its
// four points, so the result contains the path but may be larger than it.
NSRect BezierPath::controlPointBounds() const {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Element& e : elements_) {
        // Counts the points the element really uses; reading the filler slots of a move, line or
        // close would distort the bounds.
        const int count = e.kind == ElementKind::CurveTo ? 3 : e.kind == ElementKind::Close ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            const NSPoint p = e.points[i];
            // The first point sets all four limits. Starting from the zeros instead would pull the
            // origin into the bounds of a path lying between (5, 5) and (8, 8).
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    return any ? NSMakeRect(minX, minY, maxX - minX, maxY - minY) : NSZeroRect;
}

BezierPath BezierPath::transformed(const AffineTransform& transform) const {
    BezierPath out = *this;
    for (Element& e : out.elements_) {
        // Moving the control points is enough, since an affine map of a cubic curve is the curve
        // of the mapped points. Filler slots are changed too, but controlPointBounds does not read
        // them.
        for (NSPoint& p : e.points) {
            p = transform.apply(p);
        }
    }
    return out;
}

} // namespace platform
