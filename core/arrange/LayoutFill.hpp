// Places for windows that a saved layout has no slot for: the auto grid in
// the largest free rectangle beside the slots when it is at least 240 x 160,
// else the largest slot is split with them.
#pragma once

#include "core/arrange/LayoutOptions.hpp"
#include "core/base/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::LayoutFill {

// The smallest free rectangle extra windows are placed into.
inline constexpr Size minimumSize{240, 160};

struct Placement {
    std::vector<Rect> slots;  // the slot frames, one of them possibly made smaller
    std::vector<Rect> extras; // one frame per extra window
};

Placement place(std::vector<Rect> slots, std::int64_t extra, const Rect& area, const LayoutOptions& options);

// The largest rectangle of the area, spanned by the area's and the
// obstacles' edges, whose inside (shrunk by 0.5) no obstacle touches; ties
// keep the first found. None when there is none (or the area is empty).
std::optional<Rect> largestFreeRect(const Rect& area, const std::vector<Rect>& obstacles);

} // namespace corvane::LayoutFill
