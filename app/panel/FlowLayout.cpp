/*
 * Fills rows from the left in two loops, one adding up the total size and the other giving each
 * child its frame. Both break rows by the same test; change one without the other and the measured
 * height stops matching the placed frames.
 */
#include "app/panel/FlowLayout.hpp"

#include <algorithm>
#include <limits>

namespace corvane {

Size FlowLayout::sizeThatFits(std::optional<double> width, const std::vector<Size>& children) const {
    const double limit = width.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double rowHeight = 0;
    double rowsHeight = 0;
    double widest = 0;
    for (const Size& child : children) {
        // x already holds the gap after the previous child. With spacing 6, limit 100 and widths
        // 40, 50, 20: 46 + 50 = 96 fits, then 102 + 20 = 122 wraps.
        if (x > 0 && x + child.width > limit) {
            rowsHeight += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        widest = std::max(widest, x + child.width);
        x += child.width + spacing;
        rowHeight = std::max(rowHeight, child.height);
    }
    // The loop adds a row's height only when the next row starts, so the last row is added here.
    return Size{width ? *width : widest, rowsHeight + rowHeight};
}

std::vector<Rect> FlowLayout::placeSubviews(const Rect& bounds, const std::vector<Size>& children) const {
    std::vector<Rect> frames;
    frames.reserve(children.size());
    const double minX = bounds.origin.x;
    const double maxX = bounds.origin.x + bounds.size.width;
    double x = minX;
    double y = bounds.origin.y;
    double rowHeight = 0;
    for (const Size& child : children) {
        if (x > minX && x + child.width > maxX) {
            x = minX;
            y += rowHeight + lineSpacing;
            rowHeight = 0;
        }
        frames.emplace_back(Point{x, y}, child);
        x += child.width + spacing;
        rowHeight = std::max(rowHeight, child.height);
    }
    return frames;
}

} // namespace corvane
