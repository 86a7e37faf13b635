/*
 * Switches the desktop to a chosen project. A request by number or id ends in arrangeProject,
 * either directly or, when closed member windows are to be reopened, through a coroutine that
 * waits for them first. The arranging step reads the windows afresh, works out target frames, and
 * hands perform the moves, a snapshot of the earlier state and two follow-up actions. Only after
 * that is the project recorded as active and saved, so an early return leaves the previous one in
 * place.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/panel/PanelController.hpp"
#include "app/windows/AX.hpp"
#include "app/windows/Screens.hpp"

#include <algorithm>

namespace corvane {

// Takes a 1-based position: with three projects, 3 picks index 2, while 0 and 4 only beep. The
// size is cast to signed so that a negative number compares correctly.
void AppModel::activateProjectAt(std::int64_t number) {
    const std::vector<Project>& projects = projectLibrary_.get().projects;
    if (number < 1 || number > static_cast<std::int64_t>(projects.size())) {
        platform_.systemEvents.beep();
        return;
    }
    activateProject(projects[static_cast<std::size_t>(number - 1)].id);
}

void AppModel::activateProject(Uuid id) {
    const Project* project = projectLibrary_.get().project(id);
    if (project && permission_.isTrusted.get()) {
        std::vector<ProjectMember> closed = closedMembers(*project);
        if (settings_.get().reopenClosedWindows && !closed.empty()) {
            arrangeProjectAfterOpening(reopen(std::move(closed)), id);
        } else {
            arrangeProject(id, std::nullopt);
        }
        return;
    }
    // Nothing to arrange; the panel at least shows the windows as they are.
    animator_.finishImmediately();
    // Trust is read again after the refresh, so a permission granted in the meantime leads to a
    // window refresh instead of onboarding. An unknown project id also ends up here, even with
    // permission.
    permission_.refresh();
    if (permission_.isTrusted.get()) {
        refreshWindows();
    } else {
        presenter_.showOnboarding(*this);
    }
}

void AppModel::arrangeProjectAfterOpening(Task<std::vector<WindowNumber>> opening, Uuid project) {
    if (!readyForOwnChange()) return;
    // Recorded before the opening is awaited, because this is the state that undo has to return
    // to.
    ArrangementSnapshot before = snapshot(refreshWindows(), true);
    tasks_.start(platform_.loop, arrangeAfter(std::move(opening), project, std::move(before)));
}

Task<void> AppModel::arrangeAfter(Task<std::vector<WindowNumber>> opening, Uuid project,
                                  ArrangementSnapshot before) {
    const std::vector<WindowNumber> opened = co_await std::move(opening);
    // Undoing the switch minimises the windows it opened.
    before.opened = std::set<WindowNumber>(opened.begin(), opened.end());
    // Passing the earlier snapshot stops arrangeProject from taking a new one that would already
    // include the reopened windows.
    arrangeProject(project, before);
}

void AppModel::arrangeProject(Uuid id, const std::optional<ArrangementSnapshot>& recorded) {
    if (!projectLibrary_.get().project(id)) return;
    if (!readyForOwnChange()) return;
    const std::vector<TerminalWindow> all = refreshWindows(); // re-matches the members too
    // Looked up again because the refresh re-matches members and may change the library, which
    // could invalidate an earlier pointer. The copy below then no longer depends on the library's
    // storage.
    const Project* found = projectLibrary_.get().project(id);
    if (!found) return;
    const Project project = *found;

    // Minimised member windows are restored; full-screen ones stay as they are.
    const std::vector<WindowNumber> bound = projectBindings_.get().windowIDs(project);
    const auto isBound = [&](WindowNumber number) {
        return std::find(bound.begin(), bound.end(), number) != bound.end();
    };
    std::vector<TerminalWindow> members;
    for (const TerminalWindow& window : all)
        if (isBound(window.windowID) && !window.isFullscreen) members.push_back(window);
    // Also reached when every bound window is full-screen.
    if (members.empty()) {
        platform_.systemEvents.beep();
        if (PanelController* panel = presenter_.panel()) panel->show(std::nullopt);
        return;
    }
    const std::map<WindowNumber, Rect> targets = projectTargets(project, members, all);

    // With members A (minimised), B and C, and targets for A and B only, moves holds B and
    // minimized holds A. C keeps its frame, but all three are raised.
    std::vector<WindowMover::Move> moves;
    std::vector<TerminalWindow> minimized;
    for (const TerminalWindow& window : members) {
        const auto target = targets.find(window.windowID);
        if (window.isMinimized) {
            minimized.push_back(window);
        } else if (target != targets.end()) {
            moves.push_back({window, target->second});
        }
    }
    std::vector<TerminalWindow> others;
    if (project.minimizeOthers)
        for (const TerminalWindow& window : all)
            if (!isBound(window.windowID) && !window.isMinimized && !window.isFullscreen) others.push_back(window);

    // A minimised window cannot be animated: it comes back at its place at once.
    auto restoreAndRaise = [this, minimized, targets, members] { bringForward(minimized, targets, members); };
    auto minimizeOthers = [others = std::move(others)] {
        for (const TerminalWindow& window : others) window.element.setAttributeValue("AXMinimized", true);
    };
    perform(moves, all, recorded ? *recorded : snapshot(all, true), std::move(restoreAndRaise),
            std::move(minimizeOthers));

    projectLibrary_.update([&](ProjectLibrary& library) { library.activeProjectID = id; });
    saveProjects();
}

void AppModel::bringForward(const std::vector<TerminalWindow>& minimized, const std::map<WindowNumber, Rect>& targets,
                            const std::vector<TerminalWindow>& stack) {
    // Each window is restored before its frame is set; one without a target keeps the frame it
    // comes back with.
    for (const TerminalWindow& window : minimized) {
        (void)window.element.setAttributeValue("AXMinimized", false);
        if (const auto target = targets.find(window.windowID); target != targets.end())
            WindowMover::setFrame(window.element, target->second);
    }
    // Covers the whole stack, not just the restored windows, in the order the caller gave.
    std::vector<std::pair<AXElement, Pid>> order;
    for (const TerminalWindow& window : stack) order.emplace_back(window.element, window.pid);
    AX::restack(platform_.accessibility, order);
}

// An empty result means that no window is moved: there is no display, the project has no layout,
// or its saved layout no longer exists. The members are still restored and raised.
std::map<WindowNumber, Rect> AppModel::projectTargets(const Project& project,
                                                      const std::vector<TerminalWindow>& members,
                                                      const std::vector<TerminalWindow>& all) const {
    const Desktop desktop = Screens::desktop(platform_);
    const std::optional<DisplayInfo> display = currentDisplay(desktop, all);
    if (!display || !project.layout) return {};
    if (const auto savedID = project.layout->asSaved()) {
        const std::optional<SavedLayout> saved = layout(*savedID);
        if (!saved) return {};
        return saved->resolveAll(Arranging::matchWindows(members), desktop, *display, settings_.get().layout);
    }
    // A layout that is not a saved one must be a preset, as asPreset is dereferenced unchecked.
    std::map<WindowNumber, Rect> targets;
    for (const WindowMover::Move& move : arrange(members, *project.layout->asPreset(), desktop.axVisibleFrame(*display)))
        targets.insert_or_assign(move.window.windowID, move.frame);
    return targets;
}

} // namespace corvane
