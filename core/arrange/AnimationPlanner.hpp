// Plans the animation of a batch of windows: one track per window, each
// starting a little after the one before so the windows move as a wave.
#pragma once

#include "core/arrange/AnimationTrack.hpp"
#include "core/arrange/Easing.hpp"
#include "core/base/Geometry.hpp"

#include <utility>
#include <vector>

namespace corvane::AnimationPlanner {

inline constexpr double stagger = 0.015;
inline constexpr double maxStagger = 0.075;

// One track per (from, to) pair, in the order given; the i-th (from 0)
// starts after min(maxStagger, i * stagger) seconds.
std::vector<AnimationTrack> tracks(const std::vector<std::pair<Rect, Rect>>& pairs, double duration,
                                   double stagger, double maxStagger, const Easing& easing);

} // namespace corvane::AnimationPlanner
