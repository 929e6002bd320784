// Rectangle helpers and the text forms of points, sizes and rectangles.
#include "platform/foundation/geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Each helper is checked on one rectangle that spans 10 to 110 across and 20 to 70 up, so the
// expected numbers can be worked out by hand.
TEST(Geometry, RectangleHelpers) {
    const NSRect r = NSMakeRect(10, 20, 100, 50);
    EXPECT_EQ(NSMaxX(r), 110);
    EXPECT_EQ(NSMidY(r), 45);
    // The inset applies on both sides: 100 - 2 * 5 = 90 and 50 - 2 * 10 = 30.
    EXPECT_TRUE(NSEqualRects(NSInsetRect(r, 5, 10), NSMakeRect(15, 30, 90, 30)));
    EXPECT_TRUE(NSEqualRects(NSOffsetRect(r, -10, 5), NSMakeRect(0, 25, 100, 50)));
    EXPECT_TRUE(NSEqualRects(NSIntersectionRect(r, NSMakeRect(100, 60, 50, 50)),
                             NSMakeRect(100, 60, 10, 10)));
    // Touching edges share no area.
    EXPECT_TRUE(NSEqualRects(NSIntersectionRect(r, NSMakeRect(110, 20, 5, 5)), NSZeroRect));
    EXPECT_FALSE(NSIntersectsRect(r, NSMakeRect(110, 20, 5, 5)));
    EXPECT_TRUE(NSEqualRects(NSUnionRect(r, NSMakeRect(0, 0, 1, 1)), NSMakeRect(0, 0, 110, 70)));
    // An empty rectangle adds nothing, not even its origin.
    EXPECT_TRUE(NSEqualRects(NSUnionRect(NSZeroRect, r), r));
    EXPECT_TRUE(NSPointInRect(NSMakePoint(10, 20), r));
    // The far edges lie outside, the near ones inside.
    EXPECT_FALSE(NSPointInRect(NSMakePoint(110, 30), r));
    EXPECT_TRUE(NSContainsRect(r, NSMakeRect(10, 20, 100, 50)));
    EXPECT_FALSE(NSContainsRect(r, NSMakeRect(10, 20, 0, 50)));
    EXPECT_TRUE(NSIsEmptyRect(NSMakeRect(0, 0, 10, -1)));
    // Edges move outwards: 0.5 to 2.5 becomes 0 to 3, and 1.25 to 3.25 becomes 1 to 4.
    EXPECT_TRUE(NSEqualRects(NSIntegralRect(NSMakeRect(0.5, 1.25, 2, 2)), NSMakeRect(0, 1, 3, 3)));
}

TEST(Geometry, TextForms) {
    EXPECT_EQ(NSStringFromRect(NSMakeRect(0, 0, 480, 320)), "{{0, 0}, {480, 320}}");
    EXPECT_EQ(NSStringFromRect(NSMakeRect(-1.5, 0.1, 20.25, 1e21)),
              "{{-1.5, 0.1}, {20.25, 1e+21}}");
    EXPECT_EQ(NSStringFromPoint(NSMakePoint(3, -4)), "{3, -4}");
    EXPECT_EQ(NSStringFromSize(NSMakeSize(0.5, 2)), "{0.5, 2}");
}

} // namespace
