#pragma once

// How the "Simulated desktop" window draws the simulated displays: all of
// them scaled by one factor to fit a drawing area with a margin, centred.
// Maps screen coordinates (y up) and Accessibility coordinates (y down from
// the primary display's top-left) to drawing coordinates (y down from the
// drawing's top-left) and back. With no displays, or a drawing too small to
// hold anything, the scale is 1 and nothing is offset.

#include "core/base/Geometry.hpp"

#include <vector>

namespace corvane {

class ScreenMap {
public:
    // `displays` are display frames in screen coordinates, the primary first.
    ScreenMap(const std::vector<Rect>& displays, Size drawing, double margin);

    double scale() const { return scale_; }

    Point drawingPoint(Point screen) const;
    Point screenPoint(Point drawing) const;
    Rect drawingRectOfScreen(const Rect& screen) const;
    Rect drawingRectOfAX(const Rect& ax) const;
    // Where a floating window of the desktop (a frame in screen
    // coordinates) shows over the drawing: at its own size, not scaled,
    // with the middle of its top edge where the drawing puts that point, so
    // it keeps its place across the display and grows and shrinks downwards
    // as it does on the desktop.
    Rect drawingRectKeepingSize(const Rect& screen) const;
    // A distance in the drawing as a distance on the desktop.
    double desktopLength(double drawing) const { return drawing / scale_; }

private:
    double scale_ = 1;
    double originX_ = 0; // drawing x of the desktop's left edge
    double originY_ = 0; // drawing y of the desktop's top edge
    double left_ = 0;    // desktop bounds in screen coordinates
    double top_ = 0;
    double primaryTop_ = 0;
};

} // namespace corvane
