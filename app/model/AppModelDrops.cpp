/*
 * Adds dropped windows, closed entries and layouts to a project. drop unbundles and parses the
 * texts and passes each payload on by its kind; texts that do not parse are skipped and the rest
 * still count. The result is true as soon as one payload changed something.
 */
#include "app/model/AppModel.hpp"

#include "app/panel/WindowDrag.hpp"

namespace corvane {

bool AppModel::drop(const std::vector<std::string>& texts, Uuid project) {
    bool changed = false;
    for (const std::string& text : WindowDrag::unbundle(texts)) {
        const std::optional<WindowDrag> payload = WindowDrag::parse(text);
        if (!payload) continue;
        if (const auto window = payload->asOpen()) {
            // The call stands before the ||, so it runs even when changed is already true. The
            // other way round, the first success would keep the later windows from being added.
            changed = addWindow(*window, project) || changed;
        } else if (const std::string* id = payload->asClosed()) {
            changed = dropClosed(*id, project) || changed;
        } else if (const auto layout = payload->asLayout()) {
            changed = dropLayout(*layout, project) || changed;
        }
    }
    return changed;
}

bool AppModel::dropClosed(const std::string& id, Uuid projectID) {
    const std::optional<ClosedWindowEntry> entry = closedEntry(id);
    if (!entry) return false; // reopened or forgotten since the drag began
    // A minimised window is still live: it joins as a bound member.
    if (const auto* minimized = entry->source.asMinimized()) return addWindow(minimized->window, projectID);
    if (!projectLibrary_.get().project(projectID)) return false;
    bool added = false;
    projectLibrary_.update([&](ProjectLibrary& library) {
        // Looked up again because the member must go into the library being updated; the check
        // above makes the dereference valid.
        added = library.project(projectID)->addClosedMember(entry->bundleID, entry->title, entry->directory);
    });
    if (!added) return false;
    saveProjects();
    // Runs after the member has been added, so that matching takes it into account.
    rematchProjects();
    return true;
}

bool AppModel::dropLayout(const ProjectLayout& layout, Uuid projectID) {
    const Project* project = projectLibrary_.get().project(projectID);
    if (!project) return false;
    // The same layout again only clears the note that its former one went.
    if (project->layout == layout && !project->layoutNote) return false;
    // A saved layout that has left the library is refused, or the project would point at nothing.
    // A preset has no ID and skips this check.
    if (const auto saved = layout.asSaved(); saved && !this->layout(*saved)) return false;
    projectLibrary_.update([&](ProjectLibrary& library) { library.assignLayout(layout, projectID); });
    saveProjects();
    return true;
}

} // namespace corvane
