/*
 * Finds the corner that moves least between two frames and sets a given size against it.
 */
#include "core/arrange/EdgeAnchors.hpp"

#include <cmath>

namespace corvane {

// Going from x 0...100 to 50...100, the left edge travels 50 and the right 0, so the right is
// anchored.
EdgeAnchors::EdgeAnchors(const Rect& from, const Rect& to)
    : bottom(std::fabs(to.minY() - from.minY()) > std::fabs(to.maxY() - from.maxY())),
      right(std::fabs(to.minX() - from.minX()) > std::fabs(to.maxX() - from.maxX())) {}

Rect EdgeAnchors::place(const Size& size, const Rect& frame) const {
    const double x = right ? frame.maxX() - size.width : frame.minX();
    const double y = bottom ? frame.maxY() - size.height : frame.minY();
    return Rect(Point{roundHalfAwayFromZero(x), roundHalfAwayFromZero(y)}, size);
}

} // namespace corvane
