#include "core/arrange/ManualChangeTracker.hpp"

#include <utility>

namespace corvane {

namespace {

std::set<std::uint32_t> windowIDs(const ArrangementSnapshot& snapshot) {
    std::set<std::uint32_t> ids;
    for (const auto& [id, state] : snapshot.windows)
        ids.insert(ids.end(), id);
    return ids;
}

// The step worth recording: a snapshot with windows that differs from now.
std::optional<ArrangementSnapshot> worthRecording(ArrangementSnapshot step, const ArrangementSnapshot& now) {
    if (step.isEmpty() || step.matches(now)) return std::nullopt;
    return step;
}

} // namespace

ManualChangeTracker::ManualChangeTracker(double quietInterval, ArrangementSnapshot baseline)
    : quietInterval_(quietInterval), baseline_(std::move(baseline)) {}

std::optional<double> ManualChangeTracker::settleDeadline() const {
    if (!burstBefore_) return std::nullopt;
    return lastEvent_ + quietInterval_;
}

void ManualChangeTracker::noteChange(double time) {
    // Written so that NaN is never "at or after" and is ignored.
    if (!(time >= suppressedUntil_)) return;
    if (!burstBefore_) burstBefore_ = baseline_;
    lastEvent_ = time;
}

void ManualChangeTracker::suppress(double until) {
    suppressedUntil_ = until;
}

std::optional<ArrangementSnapshot> ManualChangeTracker::settle(double time,
                                                               const ArrangementSnapshot& current) {
    if (!burstBefore_) return std::nullopt;
    if (time < lastEvent_ + quietInterval_) return std::nullopt;
    return flush(current);
}

std::optional<ArrangementSnapshot> ManualChangeTracker::flush(const ArrangementSnapshot& current) {
    std::optional<ArrangementSnapshot> result;
    if (burstBefore_) {
        ArrangementSnapshot before = std::move(*burstBefore_);
        burstBefore_.reset();
        result = worthRecording(before.restricted(windowIDs(current)), current);
    }
    baseline_ = current;
    return result;
}

std::optional<ArrangementSnapshot> ManualChangeTracker::resetBaseline(const ArrangementSnapshot& snapshot,
                                                                      std::optional<double> time) {
    std::optional<ArrangementSnapshot> result;
    if (burstBefore_) {
        // A window that appeared during the burst goes back to where it was
        // first seen.
        for (const auto& [id, state] : snapshot.windows)
            if (!baseline_.windows.contains(id)) burstBefore_->windows.insert_or_assign(id, state);
    } else if (time && *time >= suppressedUntil_ && !baseline_.isEmpty()) {
        ArrangementSnapshot step = baseline_.restricted(windowIDs(snapshot));
        // A change of the active project alone is no manual change.
        step.activeProject = snapshot.activeProject;
        result = worthRecording(std::move(step), snapshot);
    }
    baseline_ = snapshot;
    return result;
}

} // namespace corvane
