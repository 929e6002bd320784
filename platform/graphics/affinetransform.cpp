// Affine transform arithmetic.
#include "platform/graphics/affinetransform.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Builds, combines, inverts and applies plane transforms held as six numbers. The translating,
// scaling and rotating methods each make a simple transform and pass it to concat ahead of the
// current one, so it acts on points first. Results are returned as new values and the object
// itself is left unchanged.
AffineTransform AffineTransform::rotation(double radians) {
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}

// The argument order matters: scaling by 2 and then translating by 10 sends x = 1 to 12, while the
// swapped order gives 22.
AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,   t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const {
    return concat(translation(x, y), *this);
}

// The existing translation is not scaled: with tx = 10, scaling by 2 keeps tx at 10 and doubles a.
AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
    return concat(scaling(sx, sy), *this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const {
    return concat(rotation(radians), *this);
}

AffineTransform AffineTransform::inverted() const {
    const double det = determinant();
    // A zero determinant, as from scaling(0, 1), would cause a division by zero below.
    if (det == 0 || !std::isfinite(det)) {
        return *this;
    }
    // With a = 2, d = 1 and tx = 10 the determinant is 2 and the new tx is -5, so 12 maps back to
    // 12 / 2 - 5 = 1.
    return {d / det,  -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

NSPoint AffineTransform::apply(const NSPoint& p) const {
    return NSMakePoint(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
}

// A size has no position, so tx and ty are left out; a rotation can make its parts negative.
NSSize AffineTransform::applyToSize(const NSSize& s) const {
    return NSMakeSize(a * s.width + c * s.height, b * s.width + d * s.height);
}

// All four corners are needed because a rotation can make any of them the extreme one. A quarter
// turn takes origin (0, 0), size 2 by 1, to origin (-1, 0), size 1 by 2, up to rounding.
NSRect AffineTransform::applyToRect(const NSRect& r) const {
    const NSPoint corners[4] = {apply(r.origin), apply(NSMakePoint(NSMaxX(r), NSMinY(r))),
                                apply(NSMakePoint(NSMinX(r), NSMaxY(r))),
                                apply(NSMakePoint(NSMaxX(r), NSMaxY(r)))};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const NSPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return NSMakeRect(minX, minY, maxX - minX, maxY - minY);
}

bool AffineTransform::isIdentity() const {
    return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0;
}

// The tolerance is absolute, whatever the size of the numbers, and a NaN in either transform makes
// the answer false.
bool AffineTransform::isNearly(const AffineTransform& o) const {
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9; };
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d) && near(tx, o.tx) &&
           near(ty, o.ty);
}

} // namespace platform
