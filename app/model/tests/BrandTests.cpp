/*
 * Checks the glyph's measurements at its design size of 18 points and again at 36, where lengths
 * and positions must have doubled.
 */
#include "app/model/Brand.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Brand, TheGlyphIsTheEighteenPointDesignScaledUniformly) {
    const BrandGlyph design = Brand::glyph(18);
    EXPECT_EQ(design.lineWidth, 1.5);
    // The outline's right edge is 1.75 + 14.5 = 16.25, and its bottom 2.75 + 12.5 = 15.25 is where
    // the vertical divider ends.
    EXPECT_EQ(design.outline, Rect(1.75, 2.75, 14.5, 12.5));
    EXPECT_EQ(design.cornerRadius, 3);
    EXPECT_EQ(design.verticalDivider[1], (Point{10, 15.25}));
    EXPECT_EQ(design.chevron[1], (Point{6.9, 9}));
    EXPECT_EQ(design.arcCenter, (Point{13.25, 5.75}));
    EXPECT_EQ(design.arcStartAngle, 270);
    EXPECT_EQ(design.arcEndAngle, 360);

    // The scale is 36 / 18 = 2. Doubling is exact in binary floating point, so plain equality
    // holds even for 9.4 and 22.4.
    const BrandGlyph doubled = Brand::glyph(36);
    EXPECT_EQ(doubled.scale, 2);
    EXPECT_EQ(doubled.lineWidth, 3) << "a stroke of 3 points at 36 points";
    EXPECT_EQ(doubled.outline, Rect(3.5, 5.5, 29, 25));
    EXPECT_EQ(doubled.cornerRadius, 6);
    EXPECT_EQ(doubled.horizontalDivider[0], (Point{20, 18}));
    EXPECT_EQ(doubled.horizontalDivider[1], (Point{32.5, 18}));
    EXPECT_EQ(doubled.chevron[2], (Point{9.4, 22.4}));
    EXPECT_EQ(doubled.paneStart, (Point{20, 5.5}));
    EXPECT_EQ(doubled.arcRadius, 6);
    EXPECT_EQ(doubled.paneCorner, (Point{32.5, 18}));
    EXPECT_EQ(doubled.paneEnd, (Point{20, 18}));
}

} // namespace
} // namespace corvane
