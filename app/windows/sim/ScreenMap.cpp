/*
 * Fits the bounding box of the displays into a drawing with one scale and one offset, then
 * converts points and rectangles through them. The constructor works these values out once. The
 * rectangle methods send one point of the top edge through drawingPoint, because y runs the other
 * way in the drawing, and set the size themselves. screenPoint undoes drawingPoint step by step.
 */
#include "app/windows/sim/ScreenMap.hpp"

#include <algorithm>

namespace corvane {

ScreenMap::ScreenMap(const std::vector<Rect>& displays, Size drawing, double margin) {
    if (displays.empty()) return;
    double left = displays.front().minX(), right = displays.front().maxX();
    double bottom = displays.front().minY(), top = displays.front().maxY();
    for (const auto& d : displays) {
        left = std::min(left, d.minX());
        right = std::max(right, d.maxX());
        bottom = std::min(bottom, d.minY());
        top = std::max(top, d.maxY());
    }
    left_ = left;
    top_ = top;
    primaryTop_ = displays.front().maxY();
    const double availableWidth = drawing.width - 2 * margin;
    const double availableHeight = drawing.height - 2 * margin;
    if (availableWidth <= 0 || availableHeight <= 0) return;
    // The smaller ratio wins so that both dimensions fit. A 2000 by 1000 desktop in a 520 by 520
    // drawing with margin 10 has 500 to fill each way: the scale is min(0.25, 0.5) = 0.25, and
    // originY_ becomes 10 + (500 - 250) / 2 = 135.
    scale_ = std::min(availableWidth / (right - left), availableHeight / (top - bottom));
    originX_ = margin + (availableWidth - (right - left) * scale_) / 2;
    originY_ = margin + (availableHeight - (top - bottom) * scale_) / 2;
}

Point ScreenMap::drawingPoint(Point screen) const {
    return {originX_ + (screen.x - left_) * scale_, originY_ + (top_ - screen.y) * scale_};
}

Point ScreenMap::screenPoint(Point drawing) const {
    return {left_ + (drawing.x - originX_) / scale_, top_ - (drawing.y - originY_) / scale_};
}

Rect ScreenMap::drawingRectOfScreen(const Rect& screen) const {
    const Point topLeft = drawingPoint({screen.minX(), screen.maxY()});
    return Rect(topLeft.x, topLeft.y, screen.width() * scale_, screen.height() * scale_);
}

Rect ScreenMap::drawingRectOfAX(const Rect& ax) const {
    // Accessibility y is measured down from the primary display's top edge.
    const Point topLeft = drawingPoint({ax.minX(), primaryTop_ - ax.minY()});
    return Rect(topLeft.x, topLeft.y, ax.width() * scale_, ax.height() * scale_);
}

Rect ScreenMap::drawingRectKeepingSize(const Rect& screen) const {
    const Point topMiddle = drawingPoint({screen.midX(), screen.maxY()});
    return Rect(topMiddle.x - screen.width() / 2, topMiddle.y, screen.width(), screen.height());
}

} // namespace corvane
