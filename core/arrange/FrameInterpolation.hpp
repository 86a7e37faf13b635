// The frame between two frames at a given progress.
#pragma once

#include "core/base/Geometry.hpp"

namespace corvane::FrameInterpolation {

// `from` as it is at progress 0 or below (and for a NaN progress, so no frame
// becomes NaN), `to` as it is at 1 or above; in between origin and size move
// component by component and the result is rounded to whole points edge by
// edge.
Rect interpolate(const Rect& from, const Rect& to, double progress);

} // namespace corvane::FrameInterpolation
