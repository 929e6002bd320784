// Affine transforms of the drawing contexts: x' = a x + c y + tx, y' = b x + d y + ty, composed
// as the platform composes them (a change of the context's transform applies before the
// transform already in place).
#pragma once

#include "platform/foundation/geometry.h"

namespace platform {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // A rotation by an angle in radians (counter-clockwise with y up).
    static AffineTransform rotation(double radians);

    // `first` applied, then `then`.
    static AffineTransform concat(const AffineTransform& first, const AffineTransform& then);
    // This transform preceded by a translation, scaling or rotation (the context operations).
    AffineTransform translatedBy(double x, double y) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double radians) const;
    // The inverse; the transform itself when it cannot be inverted (as the platform answers).
    AffineTransform inverted() const;

    NSPoint apply(const NSPoint& p) const;
    NSSize applyToSize(const NSSize& s) const;
    // The bounding rectangle of the transformed rectangle.
    NSRect applyToRect(const NSRect& r) const;
    double determinant() const { return a * d - b * c; }
    bool isIdentity() const;
    // Same six numbers within 1e-9.
    bool isNearly(const AffineTransform& other) const;
};

} // namespace platform
