/*
 * Captures the places of windows as a saved layout, and prepares the screen for doing so.
 * Capturing starts either by switching to a project or by putting an existing layout's windows in
 * place for editing; both starts return a snapshot from before their change. finishLayoutCapture
 * then reads the windows again and stores them as a new layout or in the edited one. All three
 * choose their windows through captureCandidates.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/windows/Screens.hpp"
#include "core/arrange/LayoutEditTarget.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane {

// Full-screen windows are always left out, minimised ones unless includeMinimized is set. With
// refresh false the list in windows_ is used as it stands, so such callers refresh it beforehand.
// A project ID that is not in the library filters nothing, just as when no ID is given.
std::vector<TerminalWindow> AppModel::captureCandidates(std::optional<Uuid> projectID, bool refresh,
                                                        bool includeMinimized) {
    std::vector<TerminalWindow> candidates = refresh ? refreshWindows() : windows_.get();
    std::erase_if(candidates, [&](const TerminalWindow& window) {
        return window.isFullscreen || (window.isMinimized && !includeMinimized);
    });
    const Project* project = projectID ? projectLibrary_.get().project(*projectID) : nullptr;
    if (!project) return candidates;
    const std::vector<WindowNumber> bound = projectBindings_.get().windowIDs(*project);
    std::erase_if(candidates, [&](const TerminalWindow& window) {
        return std::find(bound.begin(), bound.end(), window.windowID) == bound.end();
    });
    return candidates;
}

std::optional<ArrangementSnapshot> AppModel::beginLayoutCapture(Uuid projectID) {
    if (!readyForOwnChange()) return std::nullopt;
    // Taken before activateProject, so the caller gets the arrangement from before the switch. The
    // refresh also serves the candidate check below, which does not refresh again.
    ArrangementSnapshot start = snapshot(refreshWindows(), false);
    if (captureCandidates(projectID, false, true).empty()) {
        platform_.systemEvents.beep();
        return std::nullopt;
    }
    // The switch records its own undo point and may go on reopening members.
    activateProject(projectID);
    return start;
}

std::optional<AppModel::LayoutEditStart> AppModel::beginLayoutEdit(Uuid layoutID) {
    const std::optional<SavedLayout> edited = layout(layoutID);
    if (!edited) return std::nullopt;
    if (!readyForOwnChange()) return std::nullopt;
    const std::vector<TerminalWindow> all = refreshWindows();
    // editProject counts windows from windows_, so it has to come after the refresh.
    const std::optional<Uuid> projectID = editProject(*edited);
    if (!projectID) {
        platform_.systemEvents.beep();
        return std::nullopt;
    }
    const std::vector<TerminalWindow> candidates = captureCandidates(projectID, false, true);
    const Desktop desktop = Screens::desktop(platform_);
    const std::optional<DisplayInfo> display = currentDisplay(desktop, all);
    if (candidates.empty() || !display) {
        platform_.systemEvents.beep();
        return std::nullopt;
    }
    // The snapshot takes in all windows, not just the candidates, and goes both to perform and to
    // the caller.
    ArrangementSnapshot start = snapshot(all, true);
    const std::map<WindowNumber, Rect> targets =
        edited->resolveAll(Arranging::matchWindows(candidates), desktop, *display, settings_.get().layout);

    std::vector<WindowMover::Move> moves;
    std::vector<TerminalWindow> minimized;
    // Minimised windows get no move here; bringForward receives them together with the same
    // targets. With three candidates, one of them minimised and two shown with a target, moves
    // holds two entries and minimized one. A shown window without a target stays where it is.
    for (const TerminalWindow& window : candidates) {
        if (window.isMinimized) {
            minimized.push_back(window);
        } else if (const auto target = targets.find(window.windowID); target != targets.end()) {
            moves.push_back({window, target->second});
        }
    }
    // The lists are captured by value, so the function stays usable even when it is called after
    // this method has returned.
    auto restoreAndRaise = [this, minimized, targets, candidates] { bringForward(minimized, targets, candidates); };
    perform(moves, all, start, std::move(restoreAndRaise));
    return LayoutEditStart{std::move(start), *projectID};
}

// Gives LayoutEditTarget two facts about each project: whether it uses this very layout, and how
// many windows it could supply, minimised ones included. The choice also gets the number of slots,
// the layout's own project and the active project. A project with a preset does not count as using
// the layout.
std::optional<Uuid> AppModel::editProject(const SavedLayout& edited) {
    std::vector<LayoutEditTarget::Candidate> candidates;
    for (const Project& project : projectLibrary_.get().projects) {
        const bool usesLayout = project.layout && project.layout->asSaved() == edited.id;
        candidates.push_back({project.id, usesLayout,
                              static_cast<std::int64_t>(captureCandidates(project.id, false, true).size())});
    }
    return LayoutEditTarget::choose(static_cast<std::int64_t>(edited.slots.size()), edited.projectID,
                                    projectLibrary_.get().activeProjectID, candidates);
}

std::optional<SavedLayout> AppModel::finishLayoutCapture(std::string_view name, std::optional<Uuid> projectID,
                                                         std::optional<Uuid> editing, bool apply) {
    // The candidates are read right afterwards; an animation still running would have its
    // in-between frames captured.
    animator_.finishImmediately();
    // Unlike the two starts, this leaves minimised windows out, so a project whose windows are all
    // minimised ends in the beep.
    const std::vector<TerminalWindow> candidates = captureCandidates(projectID, true, false);
    if (candidates.empty()) {
        platform_.systemEvents.beep();
        return std::nullopt;
    }
    const std::string trimmed(trimmingWhitespaceAndNewlines(name));
    // The default name matters only when the capture is stored as a new layout; an edited one
    // takes nothing but the slots from here.
    SavedLayout captured =
        SavedLayout::capture(trimmed.empty() ? library_.get().nextDefaultName() : trimmed,
                             Arranging::matchWindows(candidates), Screens::desktop(platform_));
    LayoutLibrary library = library_.get();
    auto stored = editing ? std::find_if(library.layouts.begin(), library.layouts.end(),
                                         [&](const SavedLayout& l) { return l.id == *editing; })
                          : library.layouts.end();
    if (stored != library.layouts.end()) {
        // Its id and hotkey stay; a blank name keeps the old one.
        stored->slots = std::move(captured.slots);
        if (!trimmed.empty()) stored->name = trimmed;
        // A layout that already belongs to a project keeps it; only one without a project takes
        // the given one.
        if (!stored->projectID) stored->projectID = projectID;
    } else {
        // Also when the layout being edited was deleted meanwhile.
        captured.projectID = projectID;
        stored = library.layouts.insert(library.layouts.end(), std::move(captured));
    }
    // Copied before the library is moved away, because stored points into that local library.
    SavedLayout result = *stored;
    library_.set(std::move(library));
    saveLibrary();
    // Comes after library_ is set, so the project never refers to a layout that the library does
    // not hold yet.
    if (apply && projectID) assignLayout(ProjectLayout::saved(result.id), *projectID);
    return result;
}

} // namespace corvane
