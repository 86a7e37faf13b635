// One window's animation: from a frame to a frame, starting `delay` seconds
// after the animation starts and moving for `duration` seconds along an
// easing curve. Times are seconds on the caller's clock, relative to the
// animation's start.
#pragma once

#include "core/arrange/Easing.hpp"
#include "core/base/Geometry.hpp"

namespace corvane {

struct AnimationTrack {
    Rect from;
    Rect to;
    double delay = 0;
    double duration = 0;
    Easing easing = Easing::standard();

    double endTime() const { return delay + duration; }
    bool isFinished(double time) const { return time >= endTime(); }
    // The stored width or height differs between from and to.
    bool changesSize() const;
    // Eased progress; a track without duration jumps from 0 to 1 at its delay.
    double progress(double time) const;
    // `to` once finished; in between the interpolated frame, rounded to whole
    // points; for a track without duration `from` before its delay and `to`
    // from then on.
    Rect frame(double time) const;

    friend bool operator==(const AnimationTrack&, const AnimationTrack&) = default;
};

} // namespace corvane
