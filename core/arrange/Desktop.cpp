/*
 * Flips rectangles and points between the two spaces and picks the display for a place. The two
 * geometric lookups compare in Accessibility coordinates and fall back to nearestDisplay when no
 * frame matches, so they come back empty only without displays; the lookup by id has no such
 * fallback.
 */
#include "core/arrange/Desktop.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

double Desktop::primaryHeight() const { return displays.empty() ? 0 : displays.front().frame.height(); }

Rect Desktop::toAX(const Rect& rect) const {
    // The old maxY becomes the new minY: with a primary height of 900, a rectangle from y 100 to
    // 300 lands at 600 to 800.
    return Rect(rect.minX(), primaryHeight() - rect.maxY(), rect.width(), rect.height());
}

Point Desktop::toAX(const Point& point) const { return {point.x, primaryHeight() - point.y}; }

std::optional<DisplayInfo> Desktop::displayWithID(std::string_view id) const {
    for (const auto& d : displays)
        if (d.id == id) return d;
    return std::nullopt;
}

std::optional<DisplayInfo> Desktop::displayForAXRect(const Rect& rect) const {
    double bestArea = 0;
    const DisplayInfo* best = nullptr;
    for (const auto& d : displays) {
        const Rect overlap = axFrame(d).intersection(rect);
        if (overlap.isNull()) continue;
        const double area = overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &d;
        }
    }
    if (best) return *best;
    return nearestDisplay(rect.center());
}

std::optional<DisplayInfo> Desktop::displayAtAXPoint(const Point& point) const {
    for (const auto& d : displays)
        if (axFrame(d).contains(point)) return d;
    return nearestDisplay(point);
}

std::optional<DisplayInfo> Desktop::nearestDisplay(const Point& point) const {
    if (displays.empty()) return std::nullopt;
    const auto distance = [&](const DisplayInfo& d) {
        const Rect f = axFrame(d);
        // Zero while the point is level with the frame, otherwise the distance past the nearer
        // edge: 30 for x = 130 and a frame from 0 to 100.
        const double dx = std::max(std::max(0.0, f.minX() - point.x), point.x - f.maxX());
        const double dy = std::max(std::max(0.0, f.minY() - point.y), point.y - f.maxY());
        return std::sqrt(dx * dx + dy * dy);
    };
    // Only a strictly smaller distance replaces the choice, so a tie stays with the earlier
    // display.
    const DisplayInfo* best = &displays.front();
    for (std::size_t i = 1; i < displays.size(); ++i)
        if (distance(displays[i]) < distance(*best)) best = &displays[i];
    return *best;
}

} // namespace corvane
