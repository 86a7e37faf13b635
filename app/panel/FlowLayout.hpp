#pragma once

// The wrapping row layout of the panel's chips: children left to right at
// their ideal sizes, a new row when the next child would cross the right
// edge. Measuring and placing run the same walk, and nothing is kept
// between the two.
//
// Edge cases:
// - The first child of a row never wraps: a child wider than the width sits
//   alone on its row at its full width and sticks out past the right edge.
// - Both comparisons are strict: a child ending exactly on the right edge
//   stays on the row (40 + 6 + 40 + 6 + 40 fits 132; in 131 the third
//   child wraps).
// - The spacing after the last child of a row does not count toward the
//   row's width.
// - Rows are left aligned and share their top edge; a shorter child is not
//   centred.
// - With a width proposed the reported width is that width, whatever the
//   rows take; with none, every child is on one row and the width is the
//   widest row. No children: height 0.

#include "core/base/Geometry.hpp"

#include <optional>
#include <vector>

namespace corvane {

struct FlowLayout {
    double spacing = 0;     // between neighbours of one row
    double lineSpacing = 0; // between rows

    // The container's size for a proposed width (none: unlimited).
    Size sizeThatFits(std::optional<double> width, const std::vector<Size>& children) const;
    // Where each child goes inside `bounds`, at its ideal size, in child order.
    std::vector<Rect> placeSubviews(const Rect& bounds, const std::vector<Size>& children) const;
};

} // namespace corvane
