#pragma once

// How a project's views describe the layout assigned to it: a title, the
// unit frames of its thumbnail and the note a deleted layout left behind.
// Built afresh from the project and the model each time a view needs it.
//
// Edge cases:
// - A preset is drawn for the project's member count kept within 2 ... 6
//   (no member draws two windows, nine draw six).
// - A saved layout that is gone reads "None" without frames; the note the
//   deletion left on the project still shows.

#include "core/base/Geometry.hpp"
#include "core/model/Project.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;

struct AssignedLayoutBadge {
    std::string title;
    std::optional<std::vector<Rect>> frames;
    std::optional<std::string> note;

    AssignedLayoutBadge(const Project& project, const AppModel& model);

    // The number of windows a project's preset thumbnails are drawn for.
    static std::int64_t previewCount(const Project& project);

    friend bool operator==(const AssignedLayoutBadge&, const AssignedLayoutBadge&) = default;
};

} // namespace corvane
