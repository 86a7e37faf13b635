/*
 * Learns the cell step from pairs of requested and taken sizes, then uses it to snap later sizes.
 * seed and observe both move the reference and feed the size history, but only observe can notice
 * a refusal or derive the step. Until both have happened, sizes come back as they were given,
 * though quantize still clamps.
 */
#include "core/arrange/CellGrid.hpp"

#include "core/base/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

void CellGrid::record(double size) {
    // A repeat within half a point is dropped and does not renew the stored size's age.
    const bool known = std::any_of(observed_.begin(), observed_.end(),
                                   [&](double seen) { return std::fabs(seen - size) < 0.5; });
    if (known) return;
    observed_.push_back(size);
    if (observed_.size() > maximumObserved)
        observed_.erase(observed_.begin(), observed_.end() - static_cast<std::ptrdiff_t>(maximumObserved));
}

void CellGrid::seed(double size) {
    // A NaN would poison the reference and break the sort of observed sizes.
    if (!std::isfinite(size)) return;
    reference_ = size;
    record(size);
}

void CellGrid::observe(double requested, double actual) {
    if (!std::isfinite(actual)) return;
    if (std::fabs(actual - requested) > 0.5) snaps_ = true;
    reference_ = actual;
    record(actual);
    if (!snaps_) return;

    // Sorted apart from observed_, which stays oldest first for eviction.
    std::vector<double> sizes = observed_;
    std::sort(sizes.begin(), sizes.end());
    std::optional<double> smallest;
    // Sizes 400, 417 and 451 give gaps of 17 and 34, so 17 is taken.
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const double gap = sizes[i] - sizes[i - 1];
        if (gap >= minimumIncrement && (!smallest || gap < *smallest)) smallest = gap;
    }
    // Without a usable gap the increment learned earlier stays.
    if (smallest && *smallest <= maximumIncrement) increment_ = smallest;
}

double CellGrid::nearest(double size) const {
    if (!isKnown()) return size;
    const double c = *increment_, r = *reference_;
    return r + roundHalfAwayFromZero((size - r) / c) * c;
}

double CellGrid::settled(double size) const {
    if (!isKnown()) return size;
    const double c = *increment_, r = *reference_;
    // With cell 10 and reference 100, 129.9 gives floor(3.01) and settles at 130, while 129.7
    // gives floor(2.99) and settles at 120.
    return r + std::floor((size - r) / c + 0.02) * c;
}

double CellGrid::quantize(double size, double from, double to) const {
    const double lo = std::min(from, to), hi = std::max(from, to);
    const double x = nearest(size);
    // Written out rather than std::clamp, which requires lo <= hi even for NaN.
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

double CellGrid::request(double size) const {
    if (!isKnown()) return size;
    // The extra stays below half a cell, so it cannot reach the next one: 2 points for a cell of
    // 5, and 3 from a cell of 7.5 upwards.
    return size + std::min(3.0, 0.4 * *increment_);
}

} // namespace corvane
