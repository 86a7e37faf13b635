/*
 * Checks the pure geometry of a layout thumbnail, with no drawing involved. A screen of ratio 1.6
 * is first fitted and centred in the offered size; frames given as fractions from 0 to 1 are then
 * scaled into the area inside its inset. Compact and highlighted variants change the inset, gap,
 * radii and opacity.
 */
#include "app/layouts/LayoutDiagram.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(LayoutDiagramTest, FitsOneToOnePointSixIntoTheOfferedSpace) {
    struct Case {
        Size offered;
        Rect fitted;
    };
    // The tighter side decides: 100 x 40 gives 40 * 1.6 = 64 across and (100 - 64) / 2 = 18 at
    // each side. A negative width counts as zero.
    const Case cases[] = {
        {{64, 40}, {0, 0, 64, 40}},      // exact
        {{100, 40}, {18, 0, 64, 40}},    // too wide: centred across
        {{48, 60}, {0, 15, 48, 30}},     // too high: centred down
        {{0, 30}, {0, 15, 0, 0}},        // nothing offered
        {{-5, 30}, {0, 15, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutDiagram::fitted(c.offered), c.fitted) << c.offered.width << "x" << c.offered.height;
    }
}

TEST(LayoutDiagramTest, PlacesFramesInsideTheInsetWithTheGapAndAOnePointMinimum) {
    // The last frame is so narrow that it scales to 0.058 points in the full diagram, which brings
    // in the minimum of 1.
    const std::vector<Rect> frames{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0.001, 0.5}};
    struct Case {
        bool compact;
        bool highlighted;
        Size offered;
        std::vector<Rect> windows;
        double screenRadius, windowRadius, opacity;
    };
    // Full: inset 3, no gap, 64 x 40 gives a 58 x 34 area. Compact: inset
    // 1.5, gap 1, 32 x 20 gives 29 x 17.
    const Case cases[] = {
        {false, false, {64, 40}, {{3, 3, 29, 34}, {32, 3, 29, 17}, {32, 20, 1, 17}}, 5, 2, 0.28},
        {false, true, {64, 40}, {{3, 3, 29, 34}, {32, 3, 29, 17}, {32, 20, 1, 17}}, 5, 2, 0.75},
        {true, false, {32, 20}, {{1.5, 1.5, 13.5, 16}, {16, 1.5, 13.5, 7.5}, {16, 10, 1, 7.5}}, 3, 0.75, 0.4},
        {true, true, {42, 20}, {{6.5, 1.5, 13.5, 16}, {21, 1.5, 13.5, 7.5}, {21, 10, 1, 7.5}}, 3, 0.75, 0.75},
    };
    // In compact form half of 29 is 14.5, less the gap 13.5, and the next window starts at 1.5 +
    // 14.5 = 16. The 42-wide offer only shifts this by (42 - 32) / 2 = 5.
    for (const Case& c : cases) {
        const auto g = LayoutDiagram(frames, c.highlighted, c.compact).geometry(c.offered);
        EXPECT_EQ(g.windows, c.windows) << c.compact << c.highlighted;
        EXPECT_EQ(g.screenRadius, c.screenRadius);
        EXPECT_EQ(g.windowRadius, c.windowRadius);
        EXPECT_EQ(g.windowOpacity, c.opacity);
        EXPECT_EQ(g.accent, c.highlighted);
    }
}

TEST(LayoutDiagramTest, NoFramesDrawsOnlyTheScreen) {
    const auto g = LayoutDiagram({}, false, false).geometry({48, 30});
    EXPECT_TRUE(g.windows.empty());
    EXPECT_EQ(g.screen, Rect(0, 0, 48, 30));
}

TEST(LayoutDiagramTest, OverlappingFramesKeepTheirOrder) {
    const auto g = LayoutDiagram({{0, 0, 1, 1}, {0.25, 0.25, 0.5, 0.5}}, false, false).geometry({64, 40});
    ASSERT_EQ(g.windows.size(), 2u);
    EXPECT_EQ(g.windows[0], Rect(3, 3, 58, 34));
    // 3 + 0.25 * 58 = 17.5 across and 3 + 0.25 * 34 = 11.5 down; it comes second, as it was
    // passed.
    EXPECT_EQ(g.windows[1], Rect(17.5, 11.5, 29, 17));
}

} // namespace
} // namespace corvane
