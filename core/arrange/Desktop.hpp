// Displays and the two coordinate spaces. Screen coordinates (display
// frames as the window system gives them) have their origin at the primary
// display's bottom-left corner, y up; Accessibility coordinates (window
// frames, layout and saved frames) at its top-left corner, y down. The flip
// always uses the primary (first) display's height, so a display above the
// primary has negative Accessibility y values.
#pragma once

#include "core/base/Geometry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct DisplayInfo {
    std::string id;    // stable identifier; saved layouts refer to displays by it
    std::string name;  // localised name, for the user interface
    Rect frame;        // the whole display, screen coordinates
    Rect visibleFrame; // without menu bar and Dock, screen coordinates

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

struct Desktop {
    // In the window system's order; the first is the primary display.
    std::vector<DisplayInfo> displays;

    // Height of the primary display's frame; 0 without displays.
    double primaryHeight() const;

    // Screen to Accessibility: (minX, primaryHeight - maxY, width, height).
    Rect toAX(const Rect& rect) const;
    Point toAX(const Point& point) const;
    // Accessibility to screen (the flip is its own inverse).
    Rect toCocoa(const Rect& rect) const { return toAX(rect); }

    Rect axFrame(const DisplayInfo& display) const { return toAX(display.frame); }
    // The area layouts fill.
    Rect axVisibleFrame(const DisplayInfo& display) const { return toAX(display.visibleFrame); }

    // The first display with exactly this id.
    std::optional<DisplayInfo> displayWithID(std::string_view id) const;
    // The display whose frame holds the strictly largest area of the
    // rectangle (earlier display on ties; a shared edge counts for nothing),
    // else the one nearest to the rectangle's centre. None without displays.
    std::optional<DisplayInfo> displayForAXRect(const Rect& rect) const;
    // The first display containing the point (half-open: a point on a shared
    // edge belongs to the display whose minimum edge it is), else the nearest.
    std::optional<DisplayInfo> displayAtAXPoint(const Point& point) const;

    friend bool operator==(const Desktop&, const Desktop&) = default;

private:
    std::optional<DisplayInfo> nearestDisplay(const Point& point) const;
};

} // namespace corvane
