// Frames as fractions of an area and back: (0, 0, 1, 1) is the whole area.
// Saved layouts store unit frames against a display's visible frame. Values
// outside 0...1 are kept (a window hanging over the edge keeps doing so).
#pragma once

#include "core/base/Geometry.hpp"

namespace corvane::UnitRect {

// ((minX - area.minX) / area.width, (minY - area.minY) / area.height,
//  width / area.width, height / area.height); the zero rectangle when the
// area has no positive width and height. Not rounded.
Rect normalize(const Rect& frame, const Rect& area);

// (area.minX + unit.minX * area.width, area.minY + unit.minY * area.height,
//  unit.width * area.width, unit.height * area.height), edges rounded to
// whole points.
Rect denormalize(const Rect& unit, const Rect& area);

} // namespace corvane::UnitRect
