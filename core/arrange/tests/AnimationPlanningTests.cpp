/*
 * Pins the numeric behaviour of the animation code: easing curves, timed tracks, staggered starts,
 * frame rounding, write order, edge anchoring and the choice of resizes within a budget. Many
 * tests walk a table of inputs and expected results, often with values on or just beside a
 * threshold. Exact comparison is used where the result must be one particular value, and a
 * tolerance where the expected number is itself rounded. NaN and infinite inputs appear because a
 * bad time or stiffness must still lead to finite frames.
 */
#include "core/arrange/AdaptiveAnimationPolicy.hpp"
#include "core/arrange/AnimationPlanner.hpp"
#include "core/arrange/AnimationTrack.hpp"
#include "core/arrange/Easing.hpp"
#include "core/arrange/EdgeAnchors.hpp"
#include "core/arrange/FrameInterpolation.hpp"
#include "core/arrange/FrameWriteOrder.hpp"
#include "core/arrange/ResizeScheduler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corvane {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Looks at the four stored numbers directly, so a NaN in one of them cannot be hidden by derived
// edges.
bool finite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

TEST(Easing, StandardSpringValues) {
    const Easing e = Easing::standard();
    EXPECT_EQ(e, Easing::spring(7.0));
    EXPECT_EQ(e.asSpring(), 7.0);
    struct Case {
        double x;
        double value;
    };
    // The values fit 1 - (1 + 7x)e^(-7x) divided by its own value at x = 1. At 0.5 that is 0.8641
    // / 0.9927, or 0.8705; the division is what makes the curve end at exactly 1.
    for (const auto c : {Case{0, 0}, Case{0.1, 0.1569}, Case{0.25, 0.526}, Case{0.5, 0.8705},
                         Case{0.75, 0.9743}, Case{1, 1}}) {
        // The table is rounded to four decimals, so half a unit of the last one is allowed.
        EXPECT_NEAR(e.value(c.x), c.value, 5e-5) << c.x;
    }
    EXPECT_EQ(e.value(1), 1.0);
    // 1 - 0.5³ is 0.875, which binary floating point holds exactly.
    EXPECT_EQ(Easing::easeOutCubic().value(0.5), 0.875);
    EXPECT_EQ(Easing::linear().value(0.3), 0.3);
}

TEST(Easing, ClampsAndDegenerateSprings) {
    // The tiny and infinite stiffnesses are here because a spring formula can turn into 0/0 or
    // infinity times zero at those ends.
    const Easing curves[] = {Easing::standard(),     Easing::spring(0.5),  Easing::linear(),
                             Easing::easeOutCubic(), Easing::spring(1e-9), Easing::spring(1e-300),
                             Easing::spring(inf)};
    for (const auto& e : curves) {
        EXPECT_EQ(e.value(-0.5), 0.0);
        EXPECT_EQ(e.value(1.7), 1.0);
        EXPECT_EQ(e.value(nan), 0.0);
        // Steps of 0.125 are exact in binary, so the loop reaches 1 itself and not a value just
        // beside it.
        for (double x = 0; x <= 1; x += 0.125) {
            const double v = e.value(x);
            EXPECT_TRUE(v >= 0 && v <= 1) << x << " -> " << v;
        }
    }
    // Stiffness 0, negative or NaN: linear.
    for (double k : {0.0, -2.0, nan}) {
        for (double x : {0.0, 0.2, 0.5, 0.9, 1.0})
            EXPECT_EQ(Easing::spring(k).value(x), x) << k;
    }
    // A vanishing stiffness follows the curve's limit, x squared.
    EXPECT_NEAR(Easing::spring(1e-12).value(0.5), 0.25, 1e-9);
    // Two neighbouring small stiffnesses must give almost the same value; a jump in the curve
    // between them would fail here.
    EXPECT_NEAR(Easing::spring(1e-3).value(0.5), Easing::spring(1.0001e-3).value(0.5), 1e-6);
    // An infinitely stiff spring is there at once.
    EXPECT_EQ(Easing::spring(inf).value(0.01), 1.0);
}

TEST(Easing, Equality) {
    EXPECT_EQ(Easing::spring(3), Easing::spring(3));
    EXPECT_NE(Easing::spring(3), Easing::spring(4));
    EXPECT_NE(Easing::linear(), Easing::easeOutCubic());
    // Both curves return x unchanged, yet they are not equal: equality looks at how an easing was
    // made, not at its shape.
    EXPECT_NE(Easing::spring(0), Easing::linear());
}

TEST(AnimationTrack, ZeroDurationSteps) {
    // The last two numbers are delay and duration. With no duration the track jumps at 0.03, and
    // that instant already belongs to the end state.
    const AnimationTrack t{Rect(0, 0, 100, 100), Rect(200, 0, 50, 100), 0.03, 0, Easing::standard()};
    EXPECT_EQ(t.progress(0.029), 0.0);
    EXPECT_EQ(t.progress(0.03), 1.0);
    EXPECT_EQ(t.frame(0.029), t.from);
    EXPECT_EQ(t.frame(0.03), t.to);
    EXPECT_FALSE(t.isFinished(0.029));
    EXPECT_TRUE(t.isFinished(0.03));
    EXPECT_EQ(t.endTime(), 0.03);
}

TEST(AnimationTrack, ProgressAndFrames) {
    const AnimationTrack t{Rect(0, 0, 100, 100), Rect(100, 0, 100, 100), 0.1, 0.2, Easing::linear()};
    // Written as a sum because 0.1 + 0.2 is not the same double as 0.3.
    EXPECT_EQ(t.endTime(), 0.1 + 0.2);
    EXPECT_EQ(t.progress(0.05), 0.0);
    // (0.2 - 0.1) / 0.2 passes through rounded values, hence the comparison that allows a few
    // units in the last place.
    EXPECT_DOUBLE_EQ(t.progress(0.2), 0.5);
    EXPECT_EQ(t.progress(5), 1.0);
    EXPECT_EQ(t.frame(0.05), t.from);
    EXPECT_EQ(t.frame(0.2), Rect(50, 0, 100, 100));
    EXPECT_EQ(t.frame(t.endTime()), t.to);
    EXPECT_FALSE(t.changesSize());

    AnimationTrack spring = t;
    spring.easing = Easing::standard();
    // Linear x 0.25 eased is 0.526: 52.6 rounds to 53.
    EXPECT_EQ(spring.frame(0.15), Rect(53, 0, 100, 100));
}

TEST(AnimationTrack, NoNaNFrames) {
    for (const auto& easing :
         {Easing::spring(0), Easing::spring(1e-200), Easing::standard(), Easing::spring(nan)}) {
        const AnimationTrack t{Rect(0, 0, 100, 100), Rect(300, 40, 500, 200), 0, 0.25, easing};
        // Covers times before, inside and after the track as well as NaN, each of which must give
        // a usable frame.
        for (double time : {nan, -inf, 0.0, 0.1, 0.2, inf}) {
            const Rect f = t.frame(time);
            EXPECT_TRUE(finite(f)) << time;
            EXPECT_TRUE(std::isfinite(t.progress(time))) << time;
        }
    }
    // Here the track's own delay and duration are NaN, so the time arithmetic is spoiled even for
    // an ordinary time.
    const AnimationTrack t{Rect(0, 0, 100, 100), Rect(300, 40, 500, 200), nan, nan, Easing::standard()};
    EXPECT_TRUE(finite(t.frame(0.1)));
}

TEST(AnimationTrack, ChangesSizeComparesStoredSizes) {
    AnimationTrack t{Rect(0, 0, 100, 100), Rect(9, 9, 100, 100), 0, 1, Easing::linear()};
    EXPECT_FALSE(t.changesSize());
    // One differing dimension is enough; the moved origin above did not count.
    t.to.size.height = 101;
    EXPECT_TRUE(t.changesSize());
    // The same area written with a negative width is a different stored size.
    t.to = Rect(100, 0, -100, 100);
    EXPECT_TRUE(t.changesSize());
}

TEST(AnimationPlanner, StaggeredDelays) {
    std::vector<std::pair<Rect, Rect>> pairs;
    for (int i = 0; i < 8; ++i)
        pairs.emplace_back(Rect(i, 0, 10, 10), Rect(0, i, 20, 20));
    const auto tracks = AnimationPlanner::tracks(pairs, 0.25, AnimationPlanner::stagger,
                                                 AnimationPlanner::maxStagger, Easing::standard());
    ASSERT_EQ(tracks.size(), 8u);
    // Each track starts 0.015 after the one before until the cap of 0.075 is reached at index 5;
    // later tracks share that delay.
    const double delays[] = {0, 0.015, 0.03, 0.045, 0.06, 0.075, 0.075, 0.075};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(tracks[i].delay, delays[i]) << i;
        EXPECT_EQ(tracks[i].from, pairs[i].first);
        EXPECT_EQ(tracks[i].to, pairs[i].second);
        EXPECT_EQ(tracks[i].duration, 0.25);
        EXPECT_EQ(tracks[i].easing, Easing::standard());
    }
    // The delays are compared with a tolerance above, which would let a product slightly over the
    // cap pass; this line does not.
    EXPECT_LE(tracks[5].delay, AnimationPlanner::maxStagger);
    EXPECT_TRUE(AnimationPlanner::tracks({}, 0.25, 0.015, 0.075, Easing::linear()).empty());
}

TEST(FrameInterpolation, Table) {
    struct Case {
        Rect from;
        Rect to;
        double p;
        Rect expected;
    };
    // Both rectangles have fractional edges, so rounding an end by mistake would show in the cases
    // at and beyond 0 and 1.
    const Rect a(0.3, 0.4, 100.2, 100.6);
    const Rect b(500.7, 10.2, 300.1, 50.5);
    // In the first case the edges 50.5 and 150.5 round to 51 and 151. In the last, -12.5 and 7.5
    // round away from zero to -13 and 8, so the width becomes 21 although both ends are 20 wide.
    const Case cases[] = {
        {Rect(0, 0, 100, 100), Rect(101, 0, 100, 100), 0.5, Rect(51, 0, 100, 100)},
        // Ends are returned as they are, not rounded.
        {a, b, 0, a},
        {a, b, -1, a},
        {a, b, nan, a},
        {a, b, 1, b},
        {a, b, 1.5, b},
        // Edges are rounded, and the size follows from them: 25.5..76.5 -> 26..77.
        {Rect(0, 0, 50, 50), Rect(51, 0, 52, 50), 0.5, Rect(26, 0, 51, 50)},
        {Rect(-10, -10, 20, 20), Rect(-20, -20, 20, 20), 0.25, Rect(-13, -13, 21, 21)},
    };
    for (const auto& c : cases) {
        const Rect r = FrameInterpolation::interpolate(c.from, c.to, c.p);
        EXPECT_EQ(r.origin, c.expected.origin) << c.p;
        EXPECT_EQ(r.size, c.expected.size) << c.p;
    }
}

TEST(FrameWriteOrder, Table) {
    struct Case {
        Rect from;
        Rect to;
        FrameWriteOrder order;
    };
    // The cases fit a rule in which height decides first: losing 1 point gives sizeFirst although
    // the width grows, and gaining 1 gives positionFirst although the width halves. When the
    // height changes by no more than half a point, the width decides: 799.4 loses 0.6 and counts,
    // 799.6 loses 0.4 and does not.
    const Case cases[] = {
        {Rect(0, 0, 800, 600), Rect(0, 0, 799.4, 599.6), FrameWriteOrder::sizeFirst},
        {Rect(0, 0, 800, 600), Rect(0, 0, 799.6, 599.6), FrameWriteOrder::positionFirst},
        {Rect(0, 0, 800, 600), Rect(0, 0, 900, 599), FrameWriteOrder::sizeFirst},
        {Rect(0, 0, 800, 600), Rect(0, 0, 400, 601), FrameWriteOrder::positionFirst},
        {Rect(0, 0, 800, 600), Rect(50, 50, 800, 600), FrameWriteOrder::positionFirst},
        {Rect(0, 0, 800, 600), Rect(0, 0, 800, 599.5), FrameWriteOrder::positionFirst},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameWriteOrder::order(c.from, c.to), c.order)
            << c.to.size.width << "x" << c.to.size.height;
    }
    const Rect from(0, 0, 800, 600), to(100, 50, 400, 300);
    // Between the two writes the window has one new half and one old: the new size at the old
    // origin here, the reverse below.
    EXPECT_EQ(FrameWriteOrder(FrameWriteOrder::sizeFirst).intermediate(from, to), Rect(0, 0, 400, 300));
    EXPECT_EQ(FrameWriteOrder(FrameWriteOrder::positionFirst).intermediate(from, to),
              Rect(100, 50, 800, 600));
}

TEST(EdgeAnchors, FromTravelAndPlace) {
    struct Case {
        Rect from;
        Rect to;
        EdgeAnchors anchors;
    };
    // The first flag means the bottom edge stays put, the second the right edge. In the first case
    // the top moves from 0 to 50 while the bottom remains at 100. In the fourth the whole window
    // moves, so no far edge is held.
    const Case cases[] = {
        {Rect(0, 0, 100, 100), Rect(0, 50, 100, 50), EdgeAnchors(true, false)},
        {Rect(0, 0, 100, 100), Rect(0, 0, 100, 50), EdgeAnchors(false, false)},
        {Rect(0, 0, 100, 100), Rect(30, 0, 70, 100), EdgeAnchors(false, true)},
        {Rect(0, 0, 100, 100), Rect(10, 10, 100, 100), EdgeAnchors(false, false)},
        {Rect(0, 0, 100, 100), Rect(-50, -50, 150, 150), EdgeAnchors(true, true)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EdgeAnchors(c.from, c.to), c.anchors) << c.to.origin.x;

    const Rect frame(0, 50, 100, 50);
    // The bottom edge of the frame is at 100, so a height of 40 puts the origin at 60; without the
    // anchor it stays at 50.
    EXPECT_EQ(EdgeAnchors(true, false).place(Size{100, 40}, frame), Rect(0, 60, 100, 40));
    EXPECT_EQ(EdgeAnchors(false, false).place(Size{100, 40}, frame), Rect(0, 50, 100, 40));
    // Origins are rounded half away from zero; the size stays as given.
    const Rect placed = EdgeAnchors(true, true).place(Size{60.5, 39.5}, Rect(-0.2, 0, 100, 50));
    // The right edge 99.8 less 60.5 is 39.3, giving 39; the bottom edge 50 less 39.5 is 10.5,
    // giving 11.
    EXPECT_EQ(placed.origin, (Point{39, 11}));
    EXPECT_EQ(placed.size, (Size{60.5, 39.5}));
}

TEST(ResizeScheduler, Select) {
    using C = ResizeScheduler::Candidate;
    using Ids = std::set<std::int64_t>;
    struct Case {
        std::vector<C> candidates;
        double budget;
        Ids taken;
    };
    // Each candidate is an id, a lag and a cost, and the largest lag goes first. In the first case
    // 1 and 2 tie; 1 is taken and leaves 0.008, too little for 2. The second case shows that the
    // leading candidate is taken even when it alone exceeds the budget.
    const Case cases[] = {
        {{{0, 1, 0.02}, {1, 2, 0.002}, {2, 2, 0.009}}, 0.01, {1}},
        {{{0, 1, 0.5}}, 0.01, {0}},
        {{}, 0.01, {}},
        // A candidate that does not fit is skipped; a cheaper one further down still may.
        {{{0, 5, 0.004}, {1, 4, 0.007}, {2, 3, 0.005}, {3, 1, 0.002}}, 0.01, {0, 2}},
        {{{0, 5, 0.004}, {1, 4, 0.007}, {2, 3, 0.005}, {3, 1, 0.0}}, 0.01, {0, 2, 3}},
        // Exactly at the budget still fits.
        {{{7, 2, 0.005}, {3, 2, 0.005}}, 0.01, {3, 7}},
        // A NaN lag comes last.
        {{{0, nan, 0.005}, {1, 1, 0.005}}, 0.01, {0, 1}},
        {{{0, nan, 0.001}, {1, 1, 0.01}}, 0.01, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResizeScheduler::select(c.candidates, c.budget), c.taken);
    EXPECT_EQ(ResizeScheduler::defaultBudget, 0.01);
}

TEST(AdaptiveAnimationPolicy, DefaultsAndDecisions) {
    const AdaptiveAnimationPolicy p;
    EXPECT_EQ(p.slowPosition, 0.012);
    EXPECT_EQ(p.resizeBudget, 0.01);
    EXPECT_EQ(p.frameBudget, 0.05);
    EXPECT_EQ(p.maxSlowFrames, 3);
    // Snapping needs a time above the limit, so 0.012 itself passes, while abandoning already
    // happens on reaching the third slow frame.
    EXPECT_FALSE(p.shouldSnap(0.012));
    EXPECT_TRUE(p.shouldSnap(0.0121));
    EXPECT_FALSE(p.shouldAbandon(2));
    EXPECT_TRUE(p.shouldAbandon(3));
}

} // namespace
} // namespace corvane
