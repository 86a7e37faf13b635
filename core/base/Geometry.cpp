/*
 * Derives new rectangles and comparisons from the edge accessors, so a rectangle with negative
 * sizes behaves like its flipped twin. Null is tested before any arithmetic in the operations that
 * build a rectangle: its infinite edges would otherwise give inf - inf, a NaN size.
 */
#include "core/base/Geometry.hpp"

#include <algorithm>

namespace corvane {

Rect Rect::standardized() const {
    if (isNull()) return null();
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    // A NaN edge overlaps nothing (std::max and std::min would drop it silently).
    for (const Rect* r : {this, &other})
        if (std::isnan(r->origin.x) || std::isnan(r->origin.y) || std::isnan(r->size.width) ||
            std::isnan(r->size.height))
            return null();
    const double x1 = std::max(minX(), other.minX());
    const double x2 = std::min(maxX(), other.maxX());
    // Equal edges pass: 0..10 against 10..20 gives x1 = x2 = 10, a result of width 0.
    if (!(x1 <= x2)) return null();
    const double y1 = std::max(minY(), other.minY());
    const double y2 = std::min(maxY(), other.maxY());
    if (!(y1 <= y2)) return null();
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return null();
    // Standardised first, so that a positive dx moves the left edge inwards even when the width
    // was negative. Width 10 with dx 5 leaves 0 and is kept; dx 6 leaves -2 and gives null.
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

bool Rect::contains(Point point) const {
    if (isNull()) return false;
    return minX() <= point.x && point.x < maxX() && minY() <= point.y && point.y < maxY();
}

Rect Rect::integralRounded() const {
    if (isNull()) return null();
    // Edges 0.4 and 1.6 become 0 and 2, so the width is 2, where rounding the width 1.2 alone
    // would give 1 and open a gap to a neighbour starting at 1.6.
    const double x0 = roundHalfAwayFromZero(minX());
    const double y0 = roundHalfAwayFromZero(minY());
    const double x1 = roundHalfAwayFromZero(maxX());
    const double y1 = roundHalfAwayFromZero(maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::isApproximatelyEqual(const Rect& to, double tolerance) const {
    // Written as "not greater than" would let NaN through; "at most" rejects it.
    if (!(std::fabs(minX() - to.minX()) <= tolerance)) return false;
    if (!(std::fabs(minY() - to.minY()) <= tolerance)) return false;
    if (!(std::fabs(width() - to.width()) <= tolerance)) return false;
    if (!(std::fabs(height() - to.height()) <= tolerance)) return false;
    return true;
}

bool operator==(const Rect& a, const Rect& b) {
    const bool an = a.isNull();
    const bool bn = b.isNull();
    if (an || bn) return an && bn;
    const Rect sa = a.standardized();
    const Rect sb = b.standardized();
    return sa.origin == sb.origin && sa.size == sb.size;
}

} // namespace corvane
