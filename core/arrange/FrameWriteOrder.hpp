// Whether a window gets its new size or its new position first: a window
// that shrinks is made smaller before it moves, one that grows moves before
// it grows, so it never reaches past its target on the way.
#pragma once

#include "core/base/Geometry.hpp"

namespace corvane {

class FrameWriteOrder {
public:
    enum Value { positionFirst, sizeFirst };

    constexpr FrameWriteOrder(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // sizeFirst when the height shrinks by more than half a point, or, with the
    // height unchanged within half a point, when the width does.
    static FrameWriteOrder order(const Rect& from, const Rect& to);

    // The frame between the two writes: the old origin with the new size
    // (sizeFirst) or the new origin with the old size (positionFirst).
    Rect intermediate(const Rect& from, const Rect& to) const;

private:
    Value value_;
};

} // namespace corvane
