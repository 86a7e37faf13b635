/*
 * Evaluates one track at a given time, mapping time to eased progress and progress to a frame.
 */
#include "core/arrange/AnimationTrack.hpp"

#include "core/arrange/FrameInterpolation.hpp"

namespace corvane {

bool AnimationTrack::changesSize() const {
    return from.size.width != to.size.width || from.size.height != to.size.height;
}

double AnimationTrack::progress(double time) const {
    if (duration > 0) return easing.value((time - delay) / duration);
    return time >= delay ? 1 : 0;
}

Rect AnimationTrack::frame(double time) const {
    // Returning `to` itself ends the track on the exact target, without interpolation rounding.
    if (time >= endTime()) return to;
    if (duration > 0) return FrameInterpolation::interpolate(from, to, progress(time));
    return time >= delay ? to : from;
}

} // namespace corvane
