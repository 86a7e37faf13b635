// The time budgets of an animation: when a window jumps to its final frame,
// how long size writes may take per frame, and when a struggling animation is
// finished at once.
#pragma once

#include <cstdint>

namespace corvane {

struct AdaptiveAnimationPolicy {
    // A position write slower than this makes the window jump to its frame.
    double slowPosition = 0.012;
    // Seconds for size writes per frame.
    double resizeBudget = 0.01;
    // A frame slower than this counts as slow.
    double frameBudget = 0.05;
    // Slow frames in a row after which the animation is finished at once.
    std::int64_t maxSlowFrames = 3;

    bool shouldSnap(double positionCost) const { return positionCost > slowPosition; }
    bool shouldAbandon(std::int64_t consecutiveSlowFrames) const {
        return consecutiveSlowFrames >= maxSlowFrames;
    }

    friend bool operator==(const AdaptiveAnimationPolicy&, const AdaptiveAnimationPolicy&) = default;
};

} // namespace corvane
