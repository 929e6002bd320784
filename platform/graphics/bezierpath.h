// Paths of the toolkit: lines, curves and closed figures, with rectangles, ovals and rounded
// rectangles, in user space; the contexts fill, stroke and clip with them.
#pragma once

#include "platform/foundation/geometry.h"
#include "platform/graphics/affinetransform.h"
#include "platform/graphics/color.h"

#include <vector>

namespace platform {

class BezierPath {
public:
    enum class ElementKind { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        ElementKind kind;
        // MoveTo and LineTo use points[0]; CurveTo the two control points and the end point.
        NSPoint points[3];
    };

    static BezierPath pathWithRect(const NSRect& rect);
    static BezierPath pathWithOvalInRect(const NSRect& rect);
    static BezierPath pathWithRoundedRect(const NSRect& rect, double xRadius, double yRadius);

    void moveTo(NSPoint p);
    void lineTo(NSPoint p);
    void curveTo(NSPoint end, NSPoint control1, NSPoint control2);
    void closePath();
    void appendRect(const NSRect& rect);
    void appendPath(const BezierPath& other);

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    // The rectangle holding every point and control point; NSZeroRect when empty.
    NSRect controlPointBounds() const;
    // The path with every point transformed.
    BezierPath transformed(const AffineTransform& transform) const;

private:
    std::vector<Element> elements_;
};

// A linear gradient's colours: stops at locations from 0 to 1, in order.
struct Gradient {
    struct Stop {
        double location;
        NSColor color;
    };
    std::vector<Stop> stops;

    // Two stops: the start colour at 0 and the end colour at 1.
    static Gradient between(const NSColor& start, const NSColor& end) {
        return Gradient{{Stop{0.0, start}, Stop{1.0, end}}};
    }
};

// Whether a linear gradient also paints before its start point and after its end point.
struct GradientExtent {
    bool drawsBeforeStart = false;
    bool drawsAfterEnd = false;
};

} // namespace platform
