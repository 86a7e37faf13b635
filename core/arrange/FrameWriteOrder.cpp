/*
 * Orders the two writes by comparing sizes alone; the origins play no part until the frame in
 * between is built.
 */
#include "core/arrange/FrameWriteOrder.hpp"

#include <cmath>

namespace corvane {

FrameWriteOrder FrameWriteOrder::order(const Rect& from, const Rect& to) {
    const double dh = to.height() - from.height();
    // Height outranks width: a window that gets taller and narrower still moves first.
    if (std::fabs(dh) > 0.5) return dh < 0 ? sizeFirst : positionFirst;
    return to.width() < from.width() - 0.5 ? sizeFirst : positionFirst;
}

Rect FrameWriteOrder::intermediate(const Rect& from, const Rect& to) const {
    if (value_ == sizeFirst) return Rect(from.origin, to.size);
    return Rect(to.origin, from.size);
}

} // namespace corvane
