/*
 * Turns a batch of frame pairs into tracks that share duration and easing and differ only in
 * frames and start delay.
 */
#include "core/arrange/AnimationPlanner.hpp"

#include <algorithm>

namespace corvane::AnimationPlanner {

std::vector<AnimationTrack> tracks(const std::vector<std::pair<Rect, Rect>>& pairs, double duration,
                                   double stagger, double maxStagger, const Easing& easing) {
    std::vector<AnimationTrack> out;
    out.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // With stagger 0.015 and maxStagger 0.075, index 2 waits 0.03 s and index 8 is held at
        // 0.075 s.
        const double delay = std::min(maxStagger, static_cast<double>(i) * stagger);
        out.push_back(AnimationTrack{pairs[i].first, pairs[i].second, delay, duration, easing});
    }
    return out;
}

} // namespace corvane::AnimationPlanner
