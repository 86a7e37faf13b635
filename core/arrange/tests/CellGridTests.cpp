/*
 * Checks how a cell size is learned from the sizes a window really takes and then used to predict
 * and request sizes. Seeding stores a size and makes it the reference, while observing also
 * compares the requested size with the actual one and turns snapping on when they differ by more
 * than half a point. Once snapping is on and two stored sizes lie a plausible gap apart, that gap
 * becomes the increment, and the rounding methods count cells from the reference. Until then those
 * methods pass sizes through.
 */
#include "core/arrange/CellGrid.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

TEST(CellGrid, LearnsTheCellFromRefusedSizes) {
    CellGrid g;
    EXPECT_FALSE(g.isKnown());
    g.seed(800);
    EXPECT_FALSE(g.isKnown());
    EXPECT_EQ(g.reference(), 800.0);
    EXPECT_FALSE(g.snaps());

    // The window was asked for 806 and stayed at 800, which proves that it snaps. One distinct
    // size gives no gap yet, so the increment is still open.
    g.observe(806, 800);
    EXPECT_TRUE(g.snaps());
    EXPECT_FALSE(g.increment());
    EXPECT_FALSE(g.isKnown());

    g.observe(820, 816);
    ASSERT_TRUE(g.isKnown());
    EXPECT_EQ(g.increment(), 16.0);
    EXPECT_EQ(g.reference(), 816.0);

    // Counting from 816, 830 is 0.875 of a cell on and rounds to 832. Settled goes down to the
    // last full cell, but 831.7 is close enough to 832 to count as there. Request asks for
    // slightly more than the target.
    EXPECT_EQ(g.nearest(830), 832);
    EXPECT_EQ(g.settled(830), 816);
    EXPECT_EQ(g.settled(831.7), 832);
    EXPECT_EQ(g.request(832), 835);
    // Half a cell rounds away from the reference on either side, never to even.
    EXPECT_EQ(g.nearest(824), 832);
    EXPECT_EQ(g.nearest(808), 800);
    EXPECT_EQ(g.nearest(808.1), 816);
    // This is 2.5 cells above the reference; rounding to even would give 848.
    EXPECT_EQ(g.nearest(856), 864);
    // The last argument limits the result. Growing from 800, the nearest size 832 is held at 820;
    // shrinking from 820, 784 is held at 800; 816 lies within the limits and stays.
    EXPECT_EQ(g.quantize(830, 800, 820), 820);
    EXPECT_EQ(g.quantize(790, 820, 800), 800);
    EXPECT_EQ(g.quantize(810, 820, 800), 816);
}

TEST(CellGrid, IncrementFromTheSmallestGapOfAtLeastFour) {
    struct Case {
        std::vector<double> sizes;
        std::optional<double> increment;
    };
    // Gaps are taken between neighbours in sorted order, and those from 4 to 120 points count. In
    // the first case the gap of 2 is ignored and 14 remains; 200 is too large, while 120 is still
    // accepted.
    const Case cases[] = {
        {{800, 802, 816}, 14},      {{100, 300}, std::nullopt},   {{100, 300, 420}, 120},
        {{816, 800, 832, 864}, 16}, {{500, 503.9}, std::nullopt},
    };
    for (const auto& c : cases) {
        CellGrid g;
        for (double s : c.sizes)
            g.observe(s + 10, s);
        EXPECT_TRUE(g.snaps());
        EXPECT_EQ(g.increment(), c.increment) << ::testing::PrintToString(c.sizes);
        EXPECT_EQ(g.observed(), c.sizes) << "kept oldest first";
    }
}

TEST(CellGrid, IncrementKeepsItsValueWhenTheGapIsTooLarge) {
    CellGrid g;
    g.observe(110, 100);
    g.observe(130, 120);
    ASSERT_EQ(g.increment(), 20.0);
    // Only gaps above 120 points are new; the smallest is still 20.
    g.observe(130, 120);
    EXPECT_EQ(g.increment(), 20.0);
}

TEST(CellGrid, ObservedSizesAreDistinctAndBounded) {
    CellGrid g;
    for (int i = 0; i < 48; ++i)
        g.seed(100 + i * 10);
    EXPECT_EQ(g.observed().size(), 48u);
    // Both sizes are near known ones, so nothing is added, yet the last one still becomes the
    // reference with its exact value.
    g.seed(560.4);
    g.seed(100.4);
    EXPECT_EQ(g.observed().size(), 48u) << "within half a point of a known size";
    EXPECT_EQ(g.reference(), 100.4);
    // A new size beyond 48 pushes out the oldest, which is 100.
    g.seed(2000);
    ASSERT_EQ(g.observed().size(), 48u);
    EXPECT_EQ(g.observed().front(), 110);
    EXPECT_EQ(g.observed().back(), 2000);
}

TEST(CellGrid, ObservingWithinHalfAPointDoesNotSnap) {
    CellGrid g;
    g.observe(800.5, 800);
    g.observe(820, 819.6);
    EXPECT_FALSE(g.snaps());
    EXPECT_FALSE(g.increment());
    EXPECT_EQ(g.nearest(805), 805);
    EXPECT_EQ(g.settled(805), 805);
    EXPECT_EQ(g.request(805), 805);
    EXPECT_EQ(g.quantize(805, 700, 800), 800);
    EXPECT_EQ(g.quantize(705, 800, 700), 705);
}

TEST(CellGrid, RequestAddsAtMostThreePoints) {
    CellGrid g;
    g.observe(110, 100);
    // This request was met exactly, but its size still counts towards the gaps and gives 5. Half
    // of such a small cell is 2.5, so adding the full 3 points could tip the window into the next
    // one.
    g.observe(105, 105);
    ASSERT_EQ(g.increment(), 5.0);
    EXPECT_EQ(g.request(105), 107);
}

// A NaN that became the reference would spoil each later result, so such sizes must leave the
// whole state as it was.
TEST(CellGrid, NonFiniteSizesAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CellGrid g;
    g.observe(810, 800);
    g.observe(830, 816);
    const CellGrid before = g;
    g.seed(nan);
    g.observe(816, nan);
    g.observe(816, std::numeric_limits<double>::infinity());
    EXPECT_EQ(g, before);
    EXPECT_EQ(g.nearest(830), 832);
}

} // namespace
} // namespace corvane
