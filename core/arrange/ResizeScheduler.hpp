// Chooses which windows may be resized in one animation frame: resizing a
// terminal window is slow, so the windows whose size lags furthest behind go
// first, as many as fit into the frame's time budget.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace corvane::ResizeScheduler {

inline constexpr double defaultBudget = 0.01;

struct Candidate {
    // The caller's identifier of the window.
    std::int64_t id = 0;
    // How far the window's size is behind its desired size, in cells.
    double lag = 0;
    // Expected seconds for one size write.
    double cost = 0;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Largest lag first (equal lags by smaller id); the first is always taken,
// each later one when it still fits into the budget. The ids taken.
std::set<std::int64_t> select(const std::vector<Candidate>& candidates, double budget);

} // namespace corvane::ResizeScheduler
