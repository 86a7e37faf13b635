/*
 * Turns a project's assigned layout into a title and thumbnail frames, asking the preset itself or
 * looking the saved layout up in the model.
 */
#include "app/layouts/AssignedLayoutBadge.hpp"

#include "app/model/AppModel.hpp"

#include <algorithm>

namespace corvane {

std::int64_t AssignedLayoutBadge::previewCount(const Project& project) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(project.members.size()), 2, 6);
}

AssignedLayoutBadge::AssignedLayoutBadge(const Project& project, const AppModel& model)
    : title("None"), note(project.layoutNote) {
    // Leaves "None" without frames, while the note has already been copied by the initialiser
    // list.
    if (!project.layout) return;
    if (const auto preset = project.layout->asPreset()) {
        title = std::string(preset->title());
        frames = preset->thumbnailFrames(previewCount(project));
    } else if (const auto saved = model.layout(*project.layout->asSaved())) {
        title = saved->name;
        frames = saved->thumbnailFrames();
    }
}

} // namespace corvane
