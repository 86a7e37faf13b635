/*
 * Blends two frames linearly and rounds the result, with both ends handled before the arithmetic.
 */
#include "core/arrange/FrameInterpolation.hpp"

namespace corvane::FrameInterpolation {

Rect interpolate(const Rect& from, const Rect& to, double progress) {
    const double p = progress;
    // The ends are returned unrounded, so an animation lands exactly on the given frame even if
    // that has fractional coordinates.
    if (!(p > 0)) return from;
    if (p >= 1) return to;
    const Rect between(from.origin.x + (to.origin.x - from.origin.x) * p,
                       from.origin.y + (to.origin.y - from.origin.y) * p,
                       from.size.width + (to.size.width - from.size.width) * p,
                       from.size.height + (to.size.height - from.size.height) * p);
    return between.integralRounded();
}

} // namespace corvane::FrameInterpolation
