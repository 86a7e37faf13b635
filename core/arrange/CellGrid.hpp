// What is known of a terminal window's character-cell size along one axis.
// Terminals size their windows in whole cells and refuse sizes in between;
// once a window has been seen to do that, the smallest step of at least 4
// points between sizes it really took is its cell, and animated sizes are
// snapped onto that grid so the terminal does not fight them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace corvane {

class CellGrid {
public:
    static constexpr double minimumIncrement = 4;
    static constexpr double maximumIncrement = 120;
    // Most distinct sizes remembered; the oldest goes first.
    static constexpr std::size_t maximumObserved = 48;

    // Nothing known.
    CellGrid() = default;

    // The learned cell size in points.
    const std::optional<double>& increment() const { return increment_; }
    // A size known to lie on the grid: the last size the window took.
    const std::optional<double>& reference() const { return reference_; }
    // The window refused a requested size by more than half a point.
    bool snaps() const { return snaps_; }
    // Distinct sizes the window took, oldest first.
    const std::vector<double>& observed() const { return observed_; }

    // Only a known grid changes any size.
    bool isKnown() const { return snaps_ && increment_ && reference_; }

    // The window's size before anything was asked of it. A size that is not a
    // finite number tells nothing and is ignored.
    void seed(double size);
    // The window was asked for `requested` and took `actual`. An `actual` that
    // is not a finite number tells nothing and is ignored.
    void observe(double requested, double actual);

    // The nearest whole-cell size (half away from zero).
    double nearest(double size) const;
    // The whole-cell size at or just below `size`; 2 % of a cell short still
    // reaches the next cell.
    double settled(double size) const;
    // nearest(size) clamped between `from` and `to` (either may be larger).
    double quantize(double size, double from, double to) const;
    // What to ask the window for so that it ends up at `size`: a little more,
    // since a terminal rounds down to whole cells.
    double request(double size) const;

    friend bool operator==(const CellGrid&, const CellGrid&) = default;

private:
    void record(double size);

    std::optional<double> increment_;
    std::optional<double> reference_;
    bool snaps_ = false;
    std::vector<double> observed_;
};

} // namespace corvane
