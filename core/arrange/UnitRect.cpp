/*
 * Converts between points and fractions of an area by shifting to the area's origin and scaling
 * each axis separately.
 */
#include "core/arrange/UnitRect.hpp"

namespace corvane::UnitRect {

Rect normalize(const Rect& frame, const Rect& area) {
    if (!(area.width() > 0 && area.height() > 0)) return Rect(0, 0, 0, 0);
    return Rect((frame.minX() - area.minX()) / area.width(), (frame.minY() - area.minY()) / area.height(),
                frame.width() / area.width(), frame.height() / area.height());
}

// Unit (0.5, 0, 0.5, 1) in area (0, 25, 1440, 875) gives (720, 25, 720, 875).
Rect denormalize(const Rect& unit, const Rect& area) {
    return Rect(area.minX() + unit.minX() * area.width(), area.minY() + unit.minY() * area.height(),
                unit.width() * area.width(), unit.height() * area.height())
        .integralRounded();
}

} // namespace corvane::UnitRect
