// Which project an edit of a saved layout applies to: among the projects
// with at least one window, the best one using the layout; else the project
// the layout was captured for; else the best one whose window count equals
// the slot count; else the best of all. "Best" is the window count closest
// to the slot count, then the active project, then the first in the list.
#pragma once

#include "core/base/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::LayoutEditTarget {

struct Candidate {
    Uuid id;                      // the project
    bool usesLayout = false;      // its layout is the one being edited
    std::int64_t windowCount = 0; // its windows available now

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

std::optional<Uuid> choose(std::int64_t slots, const std::optional<Uuid>& origin, const std::optional<Uuid>& active,
                           const std::vector<Candidate>& projects);

} // namespace corvane::LayoutEditTarget
