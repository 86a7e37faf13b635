/*
 * Keeps the projects and the ties between their members and live windows. projectLibrary_ holds
 * the members, projectBindings_ tells which window stands for which member, and rematchProjects
 * brings the two in line with the current window list. Changes made by the user are written at
 * once, while titles followed by rematching are written after a delay. Names are carried along
 * when a window joins or leaves a project.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane {

// The bindings are updated and set first, because refreshRules then uses them to bring the members
// up to date with their windows.
void AppModel::rematchProjects() {
    const std::vector<MatchWindow> windows = Arranging::matchWindows(windows_.get());
    ProjectBindings bindings = projectBindings_.get();
    bindings.update(projectLibrary_.get().projects, windows);
    projectBindings_.set(std::move(bindings));
    // Members follow their windows' titles; that is no user's change, so it
    // is written once a burst of title changes is over.
    std::vector<Project> projects = projectLibrary_.get().projects;
    // Works on a copy of the projects. False means that nothing changed, so neither the library
    // nor the timer is touched.
    if (!projectBindings_.get().refreshRules(projects, windows)) return;
    projectLibrary_.update([&](ProjectLibrary& library) { library.projects = std::move(projects); });
    scheduleProjectSave();
}

void AppModel::saveProjects() {
    save(projectsFile_, projectLibrary_.get(), "Couldn't save projects: ");
}

// A further call replaces the waiting timer and starts the delay again, so three title changes in
// quick succession end in one write.
void AppModel::scheduleProjectSave() {
    // The timer is the model's own: it goes with the model, unwritten.
    projectSaveTimer_ = platform_.loop.after(projectSaveDelay, [this] {
        projectSaveTimer_.cancel();
        saveProjects();
    });
}

// Brings a waiting save forward. Without a waiting timer there is nothing to write.
void AppModel::saveProjectsIfPending() {
    if (!projectSaveTimer_) return;
    projectSaveTimer_.cancel();
    saveProjects();
}

// A blank name creates nothing. If the window to add is not in windows_, the project is still
// created, just without a member.
std::optional<Project> AppModel::createProject(std::string_view name, const ProjectColor& color,
                                               std::optional<WindowNumber> adding) {
    const std::string trimmed(trimmingWhitespaceAndNewlines(name));
    if (trimmed.empty()) return std::nullopt;
    Project project{.id = Uuid::random(),
                    .name = trimmed,
                    .color = color,
                    .layout = ProjectLayout::preset(LayoutPreset::autoGrid)};
    // The window's own name stays with the window: a new member takes none.
    for (const TerminalWindow& window : windows_.get())
        if (adding && window.windowID == *adding) {
            ProjectBindings bindings = projectBindings_.get();
            // add also puts the new member into project, so this has to happen before the project
            // is copied into the library.
            bindings.add(Arranging::matchWindow(window), project);
            projectBindings_.set(std::move(bindings));
            break;
        }
    projectLibrary_.update([&](ProjectLibrary& library) { library.projects.push_back(project); });
    saveProjects();
    return project;
}

// Returns false and leaves everything as it was when the project or the window is unknown or add
// refuses.
bool AppModel::addWindow(WindowNumber window, Uuid projectID) {
    ProjectLibrary library = projectLibrary_.get();
    Project* project = library.project(projectID);
    if (!project) return false;
    const auto& live = windows_.get();
    const auto found = std::find_if(live.begin(), live.end(),
                                    [&](const TerminalWindow& w) { return w.windowID == window; });
    if (found == live.end()) return false;
    // add changes both this copy and the project in the library copy. They are set only after it
    // succeeds, so bindings and members stay in step.
    ProjectBindings bindings = projectBindings_.get();
    if (!bindings.add(Arranging::matchWindow(*found), *project)) return false;
    projectBindings_.set(std::move(bindings));
    projectLibrary_.set(std::move(library));
    WindowNames names = windowNames_.get();
    // memberIDs reads the bindings and projects set just above; any earlier it would miss the new
    // member.
    for (const Uuid& member : memberIDs(window)) names.carryOver(window, member);
    windowNames_.set(std::move(names));
    saveNames();
    saveProjects();
    return true;
}

void AppModel::removeFromProject(Uuid member, std::optional<WindowNumber> window, Uuid project) {
    if (window) {
        // The window goes on showing the name it had in the project.
        const std::optional<std::string> name = windowNames_.get().name(std::nullopt, {member});
        // A name filed under the window itself comes first and is not overwritten by the member's
        // name.
        if (name && !windowNames_.get().name(*window, {})) {
            windowNames_.update([&](WindowNames& names) { names.set(*name, *window, {}); });
            saveNames();
        }
    }
    removeMember(member, project);
    // removeMember takes the member off the project's list only; the re-matching then clears up
    // the binding that is left.
    rematchProjects();
}

// An unknown ID is ignored and change is not called. Otherwise the projects are written even if
// change altered nothing.
void AppModel::updateProject(Uuid id, const std::function<void(Project&)>& change) {
    if (!projectLibrary_.get().project(id)) return;
    projectLibrary_.update([&](ProjectLibrary& library) { change(*library.project(id)); });
    saveProjects();
}

void AppModel::renameProject(Uuid id, std::string_view name) {
    std::string trimmed(trimmingWhitespaceAndNewlines(name));
    if (trimmed.empty()) return;
    // updateProject calls the function at most once, so the name can be moved out.
    updateProject(id, [&](Project& project) { project.name = std::move(trimmed); });
}

void AppModel::removeMember(Uuid member, Uuid project) {
    updateProject(project, [&](Project& changed) {
        std::erase_if(changed.members, [&](const ProjectMember& m) { return m.id == member; });
    });
}

void AppModel::deleteProject(Uuid id) {
    // Bindings, names, layouts and undo steps stay; the next re-matching
    // drops the bindings of the members that went.
    projectLibrary_.update([&](ProjectLibrary& library) {
        std::erase_if(library.projects, [&](const Project& project) { return project.id == id; });
        // The active project must be one that exists, so the ID is cleared together with its
        // project.
        if (library.activeProjectID == id) library.activeProjectID.reset();
    });
    saveProjects();
}

// Gives one entry per member, in the project's order. The window is empty when the member has no
// binding or when its bound window is not in windows_.
std::vector<AppModel::MemberWindow> AppModel::members(const Project& project) const {
    std::vector<MemberWindow> result;
    for (const ProjectMember& member : project.members) {
        std::optional<TerminalWindow> window;
        if (const auto bound = projectBindings_.get().window(member)) {
            for (const TerminalWindow& live : windows_.get())
                if (live.windowID == *bound) {
                    window = live;
                    break;
                }
        }
        result.push_back({member, std::move(window)});
    }
    return result;
}

// Looks through all projects, not just the active one, so the result may be empty or hold several
// IDs.
std::vector<Uuid> AppModel::memberIDs(WindowNumber window) const {
    return projectBindings_.get().memberIDs(window, projectLibrary_.get().projects);
}

} // namespace corvane
