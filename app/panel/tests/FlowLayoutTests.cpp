/*
 * Checks the arithmetic of FlowLayout, which sets children side by side and starts a new row when
 * the next one no longer fits. Each case runs both halves on the same children: sizeThatFits for
 * the total size, then placeSubviews for the frames inside bounds of that size. The two must agree
 * on where rows break, or children would be placed outside the measured height.
 */
#include "app/panel/FlowLayout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvane {
namespace {

const FlowLayout chips{.spacing = 6, .lineSpacing = 6};

std::vector<Size> widths(std::initializer_list<double> list, double height = 20) {
    std::vector<Size> sizes;
    for (double w : list)
        sizes.push_back(Size{w, height});
    return sizes;
}

TEST(FlowLayoutTests, ThreeChildrenEndingExactlyOnTheEdgeStayOnOneRow) {
    const auto children = widths({40, 40, 40});
    // 3 × 40 + 2 × 6 = 132: a row may end exactly on the edge. At 131 the third child moves down,
    // giving a height of 20 + 6 + 20 = 46.
    EXPECT_EQ(chips.sizeThatFits(132, children), (Size{132, 20}));
    const auto placed = chips.placeSubviews(Rect(0, 0, 132, 20), children);
    EXPECT_EQ(placed[2], Rect(92, 0, 40, 20));

    EXPECT_EQ(chips.sizeThatFits(131, children), (Size{131, 46})) << "one point less: the third wraps";
    EXPECT_EQ(chips.placeSubviews(Rect(0, 0, 131, 46), children)[2], Rect(0, 26, 40, 20));
}

TEST(FlowLayoutTests, WrappingTable) {
    struct Case {
        const char* name;
        std::vector<Size> children;
        std::optional<double> width;
        Size size;
        std::vector<Rect> frames; // placed in (10, 5, width or size.width, size.height)
    };
    // A given width is returned as it is, even when a child is wider. For the row heights: 60 + 6
    // + 60 = 126 fits in 130, the third child does not, so the height is 30 + 6 + 14 = 50 and its
    // top is 5 + 30 + 6 = 41.
    const std::vector<Case> cases{
        {"no children, a width", {}, 100, {100, 0}, {}},
        {"no children, no width", {}, std::nullopt, {0, 0}, {}},
        {"no width: one row, trailing spacing not counted",
         widths({30, 50, 20}),
         std::nullopt,
         {112, 20},
         {Rect(10, 5, 30, 20), Rect(46, 5, 50, 20), Rect(102, 5, 20, 20)}},
        {"a child wider than the width sits alone at full width",
         widths({200, 30}),
         150,
         {150, 46},
         {Rect(10, 5, 200, 20), Rect(10, 31, 30, 20)}},
        {"a wide child after others wraps to a row of its own",
         widths({30, 200, 30}),
         150,
         {150, 72},
         {Rect(10, 5, 30, 20), Rect(10, 31, 200, 20), Rect(10, 57, 30, 20)}},
        {"rows share their top edge and take their tallest child",
         {Size{60, 10}, Size{60, 30}, Size{60, 14}},
         130,
         {130, 50},
         {Rect(10, 5, 60, 10), Rect(76, 5, 60, 30), Rect(10, 41, 60, 14)}},
        {"a zero width: every child but the first of a row wraps",
         widths({10, 10}),
         0,
         {0, 46},
         {Rect(10, 5, 10, 20), Rect(10, 31, 10, 20)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chips.sizeThatFits(c.width, c.children), c.size) << c.name;
        // Without a proposed width the measured one is used, so the single row fits its bounds
        // exactly.
        const Rect bounds(10, 5, c.width.value_or(c.size.width), c.size.height);
        EXPECT_EQ(chips.placeSubviews(bounds, c.children), c.frames) << c.name;
    }
}

} // namespace
} // namespace corvane
