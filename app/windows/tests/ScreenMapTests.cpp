#include "app/windows/sim/ScreenMap.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two displays side by side, 2880 wide and 900 high, drawn into 1460 by 470
// with a margin of 10: half size, the desktop's top-left at (10, 10).
TEST(ScreenMap, AFloatingWindowKeepsItsSizeAndTheMiddleOfItsTopEdge) {
    const ScreenMap map({Rect(0, 0, 1440, 900), Rect(1440, 0, 1440, 900)}, Size{1460, 470}, 10);
    ASSERT_DOUBLE_EQ(map.scale(), 0.5);
    struct Case {
        Rect screen;
        Rect drawn;
    };
    const Case cases[] = {
        // One third down the first display, as a picker of 320 by 200.
        {Rect(560, 508, 320, 200), Rect(210, 106, 320, 200)},
        // The same grown downwards: its top edge stays.
        {Rect(560, 408, 320, 300), Rect(210, 106, 320, 300)},
        // On the second display.
        {Rect(2000, 700, 320, 200), Rect(930, 10, 320, 200)},
    };
    for (const Case& c : cases) {
        const Rect drawn = map.drawingRectKeepingSize(c.screen);
        EXPECT_DOUBLE_EQ(drawn.minX(), c.drawn.minX());
        EXPECT_DOUBLE_EQ(drawn.minY(), c.drawn.minY());
        EXPECT_DOUBLE_EQ(drawn.width(), c.drawn.width());
        EXPECT_DOUBLE_EQ(drawn.height(), c.drawn.height());
    }
}

} // namespace
} // namespace corvane
