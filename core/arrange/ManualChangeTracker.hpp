// Folds a burst of manual window changes (moves, resizes by hand) into one
// undo step: the arrangement before the burst's first change, offered once the
// windows have been quiet for the quiet interval. It also turns a change of the
// window list (a window minimised or restored by hand) into a step, and
// ignores the window events that the system's own moves cause.
//
// It reads no clock and starts no timer: every time is an argument, in seconds
// on one monotonic clock of the caller's choosing. Recording the returned
// snapshots in the ArrangementHistory is the caller's job.
#pragma once

#include "core/arrange/ArrangementSnapshot.hpp"

#include <limits>
#include <optional>

namespace corvane {

class ManualChangeTracker {
public:
    ManualChangeTracker(double quietInterval, ArrangementSnapshot baseline);

    double quietInterval() const { return quietInterval_; }
    // The last settled arrangement.
    const ArrangementSnapshot& baseline() const { return baseline_; }
    bool isInBurst() const { return burstBefore_.has_value(); }
    // When a pending burst may settle: the last counted change plus the quiet
    // interval; none while no burst is pending.
    std::optional<double> settleDeadline() const;

    // Counts a manual change at `time` unless it comes before the suppression
    // time (or is NaN); the first one starts a burst from the baseline.
    void noteChange(double time);

    // Changes before `time` are ignored from now on (infinity: until the next
    // call). Replaces the previous value even when earlier. A pending burst
    // stays pending.
    void suppress(double until);

    // Ends a pending burst once `time` has reached the deadline, as flush()
    // does; none before that or with no burst.
    std::optional<ArrangementSnapshot> settle(double time, const ArrangementSnapshot& current);

    // Ends a pending burst now: the arrangement before it, restricted to the
    // windows of `current`, unless that has no window or already matches.
    // The baseline becomes `current` in every case.
    std::optional<ArrangementSnapshot> flush(const ArrangementSnapshot& current);

    // `snapshot` becomes the baseline. During a burst, windows first seen now
    // join the arrangement before the burst and no step is returned. Otherwise,
    // given a time not before the suppression time and a baseline with
    // windows, the old baseline restricted to the new windows (with the new
    // active project) is the step, unless it matches.
    std::optional<ArrangementSnapshot> resetBaseline(const ArrangementSnapshot& snapshot,
                                                     std::optional<double> time);

private:
    double quietInterval_;
    ArrangementSnapshot baseline_;
    // Present exactly while a burst is pending.
    std::optional<ArrangementSnapshot> burstBefore_;
    double lastEvent_ = 0;
    double suppressedUntil_ = -std::numeric_limits<double>::infinity();
};

} // namespace corvane
