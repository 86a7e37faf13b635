#include "core/arrange/LayoutEditTarget.hpp"
#include "core/arrange/LayoutEngine.hpp"
#include "core/arrange/LayoutFill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using LayoutEngine::frames;
using Frames = std::vector<Rect>;

// Exact comparison of stored components (Rect's own == standardises).
::testing::AssertionResult sameFrames(const Frames& actual, const Frames& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " frames instead of " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const Rect& a = actual[i];
        const Rect& e = expected[i];
        if (a.origin.x != e.origin.x || a.origin.y != e.origin.y || a.size.width != e.size.width ||
            a.size.height != e.size.height)
            return ::testing::AssertionFailure() << "frame " << i << " is (" << a.origin.x << ", " << a.origin.y << ", "
                                                 << a.size.width << ", " << a.size.height << ")";
    }
    return ::testing::AssertionSuccess();
}

const Rect visible(0, 25, 1440, 875);
const LayoutOptions defaults = LayoutOptions::default_();

TEST(LayoutEngine, WorkedExamplesOnA1440By900Display) {
    struct Case {
        LayoutPreset preset;
        std::int64_t count;
        Frames expected;
    };
    const Case cases[] = {
        {LayoutPreset::autoGrid, 1, {{8, 33, 1424, 859}}},
        {LayoutPreset::columns, 1, {{8, 33, 1424, 859}}},
        {LayoutPreset::rows, 1, {{8, 33, 1424, 859}}},
        {LayoutPreset::mainStack, 1, {{8, 33, 1424, 859}}},
        {LayoutPreset::autoGrid, 2, {{8, 33, 708, 859}, {724, 33, 708, 859}}},
        {LayoutPreset::columns, 2, {{8, 33, 708, 859}, {724, 33, 708, 859}}},
        {LayoutPreset::rows, 2, {{8, 33, 1424, 426}, {8, 467, 1424, 425}}},
        {LayoutPreset::mainStack, 2, {{8, 33, 850, 859}, {866, 33, 566, 859}}},
        {LayoutPreset::autoGrid, 3, {{8, 33, 708, 426}, {724, 33, 708, 426}, {8, 467, 1424, 425}}},
        {LayoutPreset::mainStack, 3, {{8, 33, 850, 859}, {866, 33, 566, 426}, {866, 467, 566, 425}}},
        {LayoutPreset::autoGrid,
         5,
         {{8, 33, 469, 426}, {485, 33, 470, 426}, {963, 33, 469, 426}, {8, 467, 708, 425}, {724, 467, 708, 425}}},
        {LayoutPreset::mainStack,
         5,
         {{8, 33, 850, 859}, {866, 33, 566, 209}, {866, 250, 566, 209}, {866, 467, 566, 208}, {866, 683, 566, 209}}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameFrames(frames(c.preset, c.count, visible, defaults), c.expected))
            << c.preset.rawValue() << " " << c.count;
}

TEST(LayoutEngine, SmallAreasDropPaddingAndGaps) {
    // 100 x 60 is too small for padding; rows of 26 < 40 lose their gap.
    EXPECT_TRUE(sameFrames(frames(LayoutPreset::autoGrid, 3, Rect(0, 0, 100, 60), defaults),
                           {{0, 0, 46, 30}, {54, 0, 46, 30}, {0, 30, 100, 30}}));
    // Padding 30 leaves 40 x 40 < 50: the whole area is used.
    EXPECT_TRUE(sameFrames(frames(LayoutPreset::columns, 1, Rect(0, 0, 100, 100), {8, 30, 0.6}), {{0, 0, 100, 100}}));
    // Seven columns in 284 points: (284 - 48) / 7 < 40, so no gaps, 40 or 41 wide.
    const Frames seven = frames(LayoutPreset::columns, 7, Rect(0, 0, 284, 100), {8, 0, 0.6});
    ASSERT_EQ(seven.size(), 7u);
    for (std::size_t i = 0; i < seven.size(); ++i) {
        EXPECT_TRUE(seven[i].width() == 40 || seven[i].width() == 41);
        if (i > 0) {
            EXPECT_EQ(seven[i].minX(), seven[i - 1].maxX());
        }
    }
    EXPECT_EQ(seven.back().maxX(), 284);
    // Negative padding and gap behave as 0.
    EXPECT_TRUE(sameFrames(frames(LayoutPreset::columns, 2, Rect(0, 0, 200, 100), {-5, -5, 0.6}),
                           {{0, 0, 100, 100}, {100, 0, 100, 100}}));
}

TEST(LayoutEngine, EmptyRequestsAndExactCounts) {
    for (LayoutPreset p : LayoutPreset::allCases()) {
        EXPECT_TRUE(frames(p, 0, visible, defaults).empty());
        EXPECT_TRUE(frames(p, -2, visible, defaults).empty());
        EXPECT_TRUE(frames(p, 3, Rect(0, 0, 0, 100), defaults).empty());
        EXPECT_TRUE(frames(p, 3, Rect(0, 0, 100, 0), defaults).empty());
        EXPECT_TRUE(frames(p, 3, Rect::null(), defaults).empty());
        for (std::int64_t n = 1; n <= 40; ++n) EXPECT_EQ(frames(p, n, visible, defaults).size(), std::size_t(n));
    }
}

TEST(LayoutEngine, AbsurdOptionsGiveFiniteFrames) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const LayoutOptions absurd[] = {
        {-5, -5, -1}, {1e308, 1e308, 1e308}, {-1e308, 1e308, -1e308}, {nan, nan, nan}, {8, 8, 1e300}, {1e300, 0, 0.5},
    };
    for (const auto& o : absurd)
        for (LayoutPreset p : LayoutPreset::allCases())
            for (std::int64_t n : {1, 2, 3, 7}) {
                const Frames f = frames(p, n, visible, o);
                ASSERT_EQ(f.size(), std::size_t(n));
                for (const Rect& r : f) {
                    EXPECT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
                                std::isfinite(r.size.width) && std::isfinite(r.size.height))
                        << p.rawValue() << " " << n << " gap " << o.gap << " padding " << o.padding;
                }
            }
}

TEST(LayoutEngine, Spans) {
    EXPECT_EQ(LayoutEngine::spans(0, 100, 3, 8),
              (std::vector<LayoutEngine::Span>{{0, 33}, {33, 67}, {67, 100}}));
    EXPECT_EQ(LayoutEngine::spans(33, 859, 2, 8), (std::vector<LayoutEngine::Span>{{33, 459}, {467, 892}}));
    EXPECT_TRUE(LayoutEngine::spans(0, 100, 0, 8).empty());
    EXPECT_TRUE(LayoutEngine::spans(0, 100, -1, 8).empty());
}

TEST(LayoutEngine, GridDimensions) {
    struct Case {
        std::int64_t count;
        double aspect;
        LayoutEngine::GridDimensions expected;
    };
    const Case cases[] = {
        {1, 1.658, {1, 1}},  {5, 0, {1, 1}},    {5, -1, {1, 1}},  {5, std::nan(""), {1, 1}}, {0, 1.658, {1, 1}},
        {2, 1424.0 / 859, {2, 1}}, {3, 1424.0 / 859, {2, 2}}, {5, 1424.0 / 859, {3, 2}}, {40, 1.658, {8, 5}},
        {3, 0.603, {1, 3}},  {2, 1, {1, 2}},    {4, 1, {2, 2}},
        // With an aspect of exactly 1.3, two windows cost the same either way;
        // the smaller column count wins.
        {2, 1.3, {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayoutEngine::gridDimensions(c.count, c.aspect), c.expected) << c.count << " " << c.aspect;
}

TEST(LayoutEngine, MainStackRatioAndGaps) {
    const Rect area(0, 0, 1000, 500);
    EXPECT_EQ(LayoutEngine::mainStack(2, area, 8, 0.1)[0].width(), 198);  // round(992 * 0.2)
    EXPECT_EQ(LayoutEngine::mainStack(2, area, 8, 0.95)[0].width(), 794); // round(992 * 0.8)
    EXPECT_EQ(LayoutEngine::mainStack(2, area, 8, std::nan(""))[0].width(), 198);
    // Working width 30 with gap 8 (32 >= 30): main and stack touch, but the
    // stack keeps vertical gaps of spans at least 40 high.
    const Frames narrow = LayoutEngine::mainStack(3, Rect(0, 0, 30, 200), 8, 0.5);
    EXPECT_TRUE(sameFrames(narrow, {{0, 0, 15, 200}, {15, 0, 15, 96}, {15, 104, 15, 96}}));
    // Two windows: the stack is one frame of the full height.
    EXPECT_TRUE(sameFrames(LayoutEngine::mainStack(2, Rect(10, 20, 400, 300), 8, 0.5),
                           {{10, 20, 196, 300}, {214, 20, 196, 300}}));
    EXPECT_TRUE(sameFrames(LayoutEngine::mainStack(1, Rect(0.5, 0.4, 10, 10), 8, 0.5), {{1, 0, 10, 10}}));
}

TEST(LayoutEngine, Assign) {
    using Map = std::map<std::int64_t, std::int64_t>;
    const auto at = [](double x, double y) { return Rect(x - 5, y - 5, 10, 10); };
    // Window 1 takes target 0; window 0's nearest target is then taken.
    EXPECT_EQ(LayoutEngine::assign({at(100, 0), at(0, 0)}, {at(0, 0), at(300, 0)}), (Map{{0, 1}, {1, 0}}));
    // A pin wins whatever the distances.
    EXPECT_EQ(LayoutEngine::assign({at(0, 0), at(300, 0)}, {at(0, 0), at(300, 0)}, {{1, 0}}), (Map{{0, 1}, {1, 0}}));
    // Pins out of range or to a taken target are ignored.
    EXPECT_EQ(LayoutEngine::assign({at(0, 0), at(10, 0), at(20, 0)}, {at(0, 0)}, {{5, 0}}), (Map{{0, 0}}));
    EXPECT_EQ(LayoutEngine::assign({at(0, 0), at(10, 0)}, {at(0, 0), at(10, 0)}, {{0, 1}, {1, 1}}),
              (Map{{0, 1}, {1, 0}}));
    EXPECT_EQ(LayoutEngine::assign({at(0, 0)}, {at(0, 0)}, {{0, -1}}), (Map{{0, 0}}));
    // Equal distances to the only target: the lower window index gets it.
    EXPECT_EQ(LayoutEngine::assign({at(-10, 0), at(10, 0)}, {at(0, 0)}), (Map{{0, 0}}));
    // More targets than windows, and nothing at all.
    EXPECT_EQ(LayoutEngine::assign({at(300, 0)}, {at(0, 0), at(300, 0), at(600, 0)}), (Map{{0, 1}}));
    EXPECT_TRUE(LayoutEngine::assign({}, {at(0, 0)}).empty());
    // A frame with NaN edges still gets a target once the others are served.
    const double nan = std::nan("");
    EXPECT_EQ(LayoutEngine::assign({Rect(nan, 0, 10, 10), at(0, 0)}, {at(0, 0), at(100, 0)}), (Map{{0, 1}, {1, 0}}));
}

TEST(LayoutFill, LargestFreeRect) {
    const Rect area(0, 25, 1440, 875);
    EXPECT_EQ(LayoutFill::largestFreeRect(area, {}), area);
    EXPECT_FALSE(LayoutFill::largestFreeRect(area, {Rect(-10, 0, 2000, 1000)}));
    EXPECT_EQ(LayoutFill::largestFreeRect(area, {Rect(5000, 5000, 10, 10)}), area);
    EXPECT_EQ(LayoutFill::largestFreeRect(area, {Rect(0, 25, 720, 875)}), Rect(720, 25, 720, 875));
    // A candidate that only touches an obstacle's edge is free.
    EXPECT_EQ(LayoutFill::largestFreeRect(Rect(0, 0, 100, 100), {Rect(0, 0, 100, 30)}), Rect(0, 30, 100, 70));
    EXPECT_FALSE(LayoutFill::largestFreeRect(Rect(0, 0, 0, 100), {}));
    EXPECT_FALSE(LayoutFill::largestFreeRect(Rect(std::nan(""), 0, 10, 10), {}));
}

TEST(LayoutFill, Place) {
    const Rect area(0, 25, 1440, 875);
    const Rect left(0, 25, 720, 875);
    const Rect right(720, 25, 720, 875);

    auto p = LayoutFill::place({left}, 0, area, defaults);
    EXPECT_TRUE(sameFrames(p.slots, {left}));
    EXPECT_TRUE(p.extras.empty());

    p = LayoutFill::place({left}, 2, area, defaults);
    EXPECT_TRUE(sameFrames(p.slots, {left}));
    EXPECT_TRUE(sameFrames(p.extras, {{728, 33, 704, 426}, {728, 467, 704, 425}}));

    p = LayoutFill::place({left, right}, 1, area, defaults);
    EXPECT_TRUE(sameFrames(p.slots, {{0, 25, 720, 434}, right}));
    EXPECT_TRUE(sameFrames(p.extras, {{0, 467, 720, 433}}));

    // A free rectangle only 239 wide is too small: the largest slot is split.
    p = LayoutFill::place({Rect(0, 0, 761, 500)}, 1, Rect(0, 0, 1000, 500), defaults);
    EXPECT_TRUE(sameFrames(p.slots, {{0, 0, 377, 500}}));
    EXPECT_TRUE(sameFrames(p.extras, {{385, 0, 376, 500}}));

    p = LayoutFill::place({}, 2, area, defaults);
    EXPECT_TRUE(p.slots.empty());
    EXPECT_TRUE(sameFrames(p.extras, frames(LayoutPreset::autoGrid, 2, area, defaults)));
}

TEST(LayoutFill, SplittingASlotWithoutAreaKeepsTheSlots) {
    // Slots captured on a display with an empty visible area are all zero;
    // the fallback area is too small for a free rectangle, so the split path
    // is taken with a slot that yields no cells.
    const Rect small(0, 0, 200, 100);
    const auto p = LayoutFill::place({Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)}, 2, small, defaults);
    EXPECT_TRUE(sameFrames(p.slots, {Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)}));
    EXPECT_TRUE(sameFrames(p.extras, frames(LayoutPreset::autoGrid, 2, small, defaults)));
    // With an empty area too, nothing can be placed; nothing breaks either.
    const auto none = LayoutFill::place({Rect(0, 0, 0, 0)}, 3, Rect(0, 0, 0, 0), defaults);
    EXPECT_EQ(none.slots.size(), 1u);
    EXPECT_TRUE(none.extras.empty());
}

TEST(LayoutEditTarget, Choose) {
    using LayoutEditTarget::Candidate;
    using LayoutEditTarget::choose;
    const Uuid a = *Uuid::fromString("00000000-0000-4000-8000-00000000000A");
    const Uuid b = *Uuid::fromString("00000000-0000-4000-8000-00000000000B");
    const Uuid c = *Uuid::fromString("00000000-0000-4000-8000-00000000000C");

    EXPECT_EQ(choose(2, a, a, {{a, true, 0}, {b, false, 0}}), std::nullopt);
    EXPECT_EQ(choose(2, std::nullopt, std::nullopt, {}), std::nullopt);
    // Using the layout beats the origin, even with a worse count.
    EXPECT_EQ(choose(2, a, std::nullopt, {{a, false, 2}, {b, true, 4}}), b);
    // Without users of the layout, the origin wins when it has windows...
    EXPECT_EQ(choose(2, a, std::nullopt, {{a, false, 5}, {b, false, 2}}), a);
    // ...and is skipped when it has none.
    EXPECT_EQ(choose(2, a, std::nullopt, {{a, false, 0}, {b, false, 2}, {c, false, 3}}), b);
    // Counts 3 and 5 for 4 slots, neither active: the first; the active one wins a tie.
    EXPECT_EQ(choose(4, std::nullopt, std::nullopt, {{a, false, 3}, {b, false, 5}}), a);
    EXPECT_EQ(choose(4, std::nullopt, b, {{a, false, 3}, {b, false, 5}}), b);
    // Among several users of the layout the closest count wins.
    EXPECT_EQ(choose(4, std::nullopt, std::nullopt, {{a, true, 1}, {b, true, 4}, {c, true, 6}}), b);
    // Extreme counts do not overflow.
    EXPECT_EQ(choose(INT64_MIN, std::nullopt, std::nullopt, {{a, false, INT64_MAX}, {b, false, 1}}), b);
}

} // namespace
} // namespace corvane
