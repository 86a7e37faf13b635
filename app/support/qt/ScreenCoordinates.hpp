#pragma once

// Qt places windows in global coordinates with y growing downwards from the
// primary screen's top-left corner; the logic uses screen coordinates with y
// growing upwards from the primary screen's bottom-left corner. These two
// functions are the only conversion between them.

#include "core/base/Geometry.hpp"

#include <QRect>

namespace corvane::ScreenCoordinates {

Rect fromQt(const QRect& rect);
QRect toQt(const Rect& rect);

} // namespace corvane::ScreenCoordinates
