/*
 * Pins down rectangle arithmetic with literal inputs and exact expected results. Most tests build
 * a Rect, often with a negative size or a NaN, and compare what one operation returns. Two ideas
 * run through them: negative sizes are turned into the equivalent positive rectangle before
 * anything is worked out, and null is a state apart from a zero-sized rectangle. The tests share
 * no state, so their order does not matter.
 */
#include "core/base/Geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

// NaN compares unequal to everything, itself included, so a row using it shows that an operation
// ends in a definite answer.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Compares the stored fields exactly and without tolerance. Comparing whole rectangles with ==
// would hide a negative size, because equality looks at the standardised form.
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_EQ(r.origin.x, x);
    EXPECT_EQ(r.origin.y, y);
    EXPECT_EQ(r.size.width, w);
    EXPECT_EQ(r.size.height, h);
}

TEST(Geometry, RoundingIsHalfAwayFromZero) {
    struct Case { double in, out; };
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it gives 1 in floating
    // point, so rounding by floor(x + 0.5) would fail that row. The -0.0 row cannot check the
    // sign, since -0.0 equals 0.0.
    const Case cases[] = {{0.5, 1},   {-0.5, -1},  {2.5, 3},   {-2.5, -3}, {458.5, 459},
                          {0.49999999999999994, 0}, {1.4999999999999998, 1}, {4503599627370495.5, 4503599627370496},
                          {-0.0, -0.0}, {849.6, 850}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfAwayFromZero(c.in), c.out) << c.in;
}

TEST(Geometry, EdgesComeFromTheStandardisedRectangle) {
    // A width of -4 from x = 10 covers 6 to 10, so the middle is 8.
    const Rect r(10, 0, -4, 5);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.midX(), 8);
    expectRect(r.standardized(), 6, 0, 4, 5);
    const Rect up(0, 10, 3, -10);
    EXPECT_EQ(up.minY(), 0);
    EXPECT_EQ(up.maxY(), 10);
    EXPECT_EQ(up.center(), (Point{1.5, 5}));
}

TEST(Geometry, NullRectangle) {
    // Null and zero-sized rectangles are both empty, but only null is null. Null also survives
    // insetting and rounding, so callers can test for it at the end of a chain.
    const Rect n = Rect::null();
    EXPECT_TRUE(n.isNull());
    EXPECT_TRUE(n.isEmpty());
    EXPECT_FALSE(Rect(0, 0, 0, 0).isNull());
    EXPECT_TRUE(Rect(0, 0, 0, 0).isEmpty());
    EXPECT_FALSE(n.intersects(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(n));
    EXPECT_TRUE(n.insetBy(1, 1).isNull());
    EXPECT_TRUE(n.integralRounded().isNull());
    EXPECT_FALSE(n.contains({0, 0}));
    EXPECT_EQ(n, Rect::null());
    EXPECT_NE(n, Rect(0, 0, 0, 0));
}

TEST(Geometry, Intersection) {
    // The expected rectangle is read only when isNull is false, which is why the null rows leave
    // it blank.
    struct Case {
        Rect a, b;
        bool isNull;
        Rect expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, false, {5, 5, 5, 5}},
        // Touching along an edge: intersects, in a zero-width rectangle.
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false, {10, 0, 0, 10}},
        // Touching at a corner only.
        {{0, 0, 10, 10}, {10, 10, 5, 5}, false, {10, 10, 0, 0}},
        {{0, 0, 10, 10}, {10.5, 0, 10, 10}, true, {}},
        {{0, 0, 10, 10}, {0, -20, 10, 10}, true, {}},
        // A zero rectangle inside another one intersects it.
        {{0, 0, 10, 10}, {3, 3, 0, 0}, false, {3, 3, 0, 0}},
        // Negative sizes are standardised first.
        {{10, 10, -10, -10}, {5, 5, 10, 10}, false, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {nan, 0, 1, 1}, true, {}},
    };
    for (const auto& c : cases) {
        const Rect r = c.a.intersection(c.b);
        EXPECT_EQ(r.isNull(), c.isNull);
        // The yes-or-no test must agree with the computed rectangle, including for touching edges.
        EXPECT_EQ(c.a.intersects(c.b), !c.isNull);
        if (!c.isNull) expectRect(r, c.expected.origin.x, c.expected.origin.y, c.expected.size.width,
                                  c.expected.size.height);
    }
}

TEST(Geometry, InsetBy) {
    expectRect(Rect(0, 0, 100, 60).insetBy(8, 8), 8, 8, 84, 44);
    // A size of exactly zero is kept, a negative one gives null.
    expectRect(Rect(0, 0, 10, 10).insetBy(5, 1), 5, 1, 0, 8);
    // The inset is taken from both sides: 10 - 2 * 5.5 = -1, which is below zero and therefore
    // null.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(5.5, 0).isNull());
    EXPECT_TRUE(Rect(0, 0, 0.8, 10).insetBy(0.5, 0.5).isNull());
    // Standardised first to (0, 0, 10, 10), then inset. Applied to the raw negative size, the
    // inset would move the edges the wrong way.
    expectRect(Rect(10, 10, -10, -10).insetBy(1, 2), 1, 2, 8, 6);
    expectRect(Rect(0, 0, 10, 10).insetBy(-2, -2), -2, -2, 14, 14);
}

TEST(Geometry, EqualityComparesStandardisedRectangles) {
    EXPECT_EQ(Rect(10, 0, -4, 5), Rect(6, 0, 4, 5));
    EXPECT_EQ(Rect(0, 5, 1, -5), Rect(0, 0, 1, 5));
    EXPECT_NE(Rect(0, 0, 1, 5), Rect(0, 0, 1, 6));
    // A NaN width makes rectangles unequal even when they are written identically.
    EXPECT_NE(Rect(0, 0, nan, 5), Rect(0, 0, nan, 5));
}

TEST(Geometry, ContainmentIsHalfOpen) {
    const Rect r(0, 0, 1920, 1080);
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_TRUE(r.contains({1919.5, 100}));
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border between two adjoining screens is in one of them only.
    EXPECT_FALSE(r.contains({1920, 100}));
    EXPECT_FALSE(r.contains({100, 1080}));
    EXPECT_FALSE(r.contains({-0.1, 100}));
    EXPECT_FALSE(Rect(5, 5, 0, 0).contains({5, 5}));
}

TEST(Geometry, IntegralRoundedRoundsEdgesNotSizes) {
    // The edges 0.5 and 10.9 become 1 and 11, giving width 10. The edges -0.5 and 9.9 become -1
    // and 10, giving height 11, although both sizes started as 10.4.
    expectRect(Rect(0.5, -0.5, 10.4, 10.4).integralRounded(), 1, -1, 10, 11);
    expectRect(Rect(10, 0, -4, 5).integralRounded(), 6, 0, 4, 5);
    // Two frames sharing the edge 458.5 still share it after rounding.
    const Rect top = Rect(8, 33, 1424, 425.5).integralRounded();
    const Rect bottom = Rect(8, 458.5, 1424, 433.5).integralRounded();
    EXPECT_EQ(top.maxY(), bottom.minY());
    expectRect(top, 8, 33, 1424, 426);
}

TEST(Geometry, ApproximateEquality) {
    const Rect a(10, 10, 100, 100);
    // The tolerance is inclusive and applies to each field: all four differ by exactly 1 here.
    EXPECT_TRUE(a.isApproximatelyEqual(Rect(11, 9, 101, 99), 1));
    EXPECT_FALSE(a.isApproximatelyEqual(Rect(10, 10, 101.01, 100), 1));
    EXPECT_FALSE(a.isApproximatelyEqual(Rect(10, 10, 100, 98.99), 1));
    EXPECT_TRUE(a.isApproximatelyEqual(Rect(110, 10, -100, 100), 0));
    EXPECT_FALSE(a.isApproximatelyEqual(Rect(nan, 10, 100, 100), 1));
    // With a NaN tolerance even a rectangle compared with itself is not approximately equal.
    EXPECT_FALSE(a.isApproximatelyEqual(a, nan));
}

} // namespace
} // namespace corvane
