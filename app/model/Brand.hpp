#pragma once

// The application's glyph: a rounded terminal-window outline with a prompt
// chevron and one filled pane, designed on an 18 x 18 grid (y down) and
// scaled uniformly to any size. Here as plain geometry, so the drawing's
// numbers are testable; the GUI layer paints it in one colour (the status
// item's image is the 18-point drawing, tinted like a template image).

#include "core/base/Geometry.hpp"

#include <array>
#include <string_view>

namespace corvane {

struct BrandGlyph {
    double scale = 1;     // size / 18
    double lineWidth = 0; // 1.5 design units, scaled
    // Stroked with round caps and joins.
    Rect outline;
    double cornerRadius = 0;
    std::array<Point, 2> verticalDivider;
    std::array<Point, 2> horizontalDivider;
    std::array<Point, 3> chevron;
    // Filled: from paneStart a line to the arc's start, a quarter arc around
    // arcCenter from arcStartAngle to arcEndAngle (degrees, y down, so
    // 270 is straight up and the angle grows clockwise on screen), then
    // lines through paneCorner and paneEnd, closed.
    Point paneStart;
    Point arcCenter;
    double arcRadius = 0;
    double arcStartAngle = 270;
    double arcEndAngle = 360;
    Point paneCorner;
    Point paneEnd;
};

namespace Brand {

inline constexpr double designSize = 18;
// The status item's image is 18 x 18 points.
inline constexpr double menuBarImageSize = 18;
inline constexpr std::string_view menuBarImageDescription = "Corvane";

// The glyph for a square of `size` points.
BrandGlyph glyph(double size);

} // namespace Brand

} // namespace corvane
