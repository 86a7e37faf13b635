/*
 * Sorts animations into those that stop under Reduce Motion and those that do not, and works out
 * the busy mark's angle. No timer runs here: angle depends only on what show stored and the clock
 * reading passed in.
 */
#include "app/panel/MotionRules.hpp"

#include <cmath>

namespace corvane {

namespace MotionRules {

bool runs(Motion motion, bool reduceMotion) {
    switch (motion) {
    case Motion::spring:
    case Motion::windowHeight:
    case Motion::spinner:
        return !reduceMotion;
    case Motion::windowFade:
    case Motion::easeOut:
        return true;
    }
    return !reduceMotion;
}

} // namespace MotionRules

void SpinnerTurn::show(double now, bool reduceMotion) {
    turning_ = MotionRules::runs(MotionRules::Motion::spinner, reduceMotion);
    start_ = now;
}

void SpinnerTurn::hide() {
    turning_ = false;
}

double SpinnerTurn::angle(double now) const {
    if (!turning_) return 0;
    const double elapsed = now - start_;
    if (!(elapsed > 0)) return 0; // a clock read before the start, or not a number
    // 2.25 s after the start, 0.45 s of the current turn has passed: 0.45 / 0.9 = 0.5, so 180
    // degrees.
    const double turn = std::fmod(elapsed, period) / period;
    const double degrees = turn * 360;
    return degrees >= 360 ? 0 : degrees;
}

} // namespace corvane
