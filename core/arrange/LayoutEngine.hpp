// Preset frames and the assignment of windows to frames. Pure functions on
// values, in whatever coordinate space the caller uses (normally
// Accessibility coordinates, y down, so the first row is the top one).
// Every formula is evaluated in a fixed operand order and edges are rounded
// half away from zero one by one, so neighbouring frames share their edges.
#pragma once

#include "core/arrange/LayoutOptions.hpp"
#include "core/arrange/LayoutPreset.hpp"
#include "core/base/Geometry.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace corvane::LayoutEngine {

// The width-to-height ratio of a grid cell the auto grid aims at.
inline constexpr double preferredCellAspect = 1.3;

struct Span {
    double start;
    double end;
    friend bool operator==(const Span&, const Span&) = default;
};

struct GridDimensions {
    std::int64_t columns;
    std::int64_t rows;
    friend bool operator==(const GridDimensions&, const GridDimensions&) = default;
};

// Exactly `count` frames for the preset in the area, or none when count <= 0
// or the area has no positive width and height. Padding applies only when it
// leaves at least 50 x 50; a negative (or NaN) padding or gap counts as 0.
// Order: columns left to right, rows top down, the auto grid row by row,
// mainStack the main frame first.
std::vector<Rect> frames(LayoutPreset preset, std::int64_t count, const Rect& area, const LayoutOptions& options);

// Columns and rows of the auto grid for `count` windows in an area of the
// given width / height: the lowest cost of empty cells (0.1 each) plus
// |ln(cell aspect / 1.3)|, the fewer columns on ties.
GridDimensions gridDimensions(std::int64_t count, double aspect);

// `count` equal spans of the length with gaps between them (no gap when a
// span would be narrower than 40), rounded to whole points.
std::vector<Span> spans(double origin, double length, std::int64_t count, double gap);

// The main frame (the ratio clamped to 0.2...0.8) followed by the stack
// frames from the top down.
std::vector<Rect> mainStack(std::int64_t count, const Rect& area, double gap, double ratio);

// Window index -> target index: valid pins first (in ascending window index;
// a pin out of range or to a taken target is ignored), then greedily the
// globally nearest remaining pair of centres, ties by window then target
// index. Windows that get no target are absent.
std::map<std::int64_t, std::int64_t> assign(const std::vector<Rect>& current, const std::vector<Rect>& targets,
                                            const std::map<std::int64_t, std::int64_t>& pinned = {});

} // namespace corvane::LayoutEngine
