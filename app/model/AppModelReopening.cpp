/*
 * Reopens closed windows and project members in such a way that one undo takes the whole change
 * back. A request first takes a snapshot, then starts a coroutine that opens the window, and that
 * snapshot is handed to perform as the undo point once the window exists. A minimised window skips
 * this path, as it is still there and is just brought forward. The set reopening_ holds the keys
 * of what is being opened, and change tracking stays suppressed while the coroutines wait.
 */
#include "app/model/AppModel.hpp"

#include "core/model/NewWindowLink.hpp"

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

// As a suppression deadline this has no end, so each path that sets it must later call suppress
// with a finite time.
constexpr double forever = std::numeric_limits<double>::infinity();

std::string memberKey(const ProjectMember& member) {
    return "member:" + member.id.uuidString();
}

} // namespace

void AppModel::reopen(const ClosedWindowEntry& entry) {
    if (const auto* minimized = entry.source.asMinimized()) {
        bringBack(minimized->window);
        return;
    }
    const std::string id = entry.id();
    // A second request for an entry that is still opening is dropped.
    if (reopening_.get().contains(id)) return;
    if (!readyForOwnChange()) return;
    // Taken before any window opens, so the arrangement to go back to does not contain the new
    // window.
    ArrangementSnapshot before = snapshot(refreshWindows(), false);
    if (const auto* recent = entry.source.asRecent()) {
        // The entry may be out of date, so the window is looked up again by id and copied out of
        // the list.
        std::optional<RecentWindow> window = recentlyClosed_.get().entry(recent->id);
        if (!window) return;
        // Inserted before the task starts, which closes the gap in which a repeated request could
        // open a second window.
        reopening_.update([&](std::set<std::string>& ids) { ids.insert(id); });
        tasks_.start(platform_.loop, reopenRecent(std::move(*window), id, std::move(before)));
        return;
    }
    const auto* source = entry.source.asMember();
    const Project* project = projectLibrary_.get().project(source->project);
    if (!project) return;
    const auto member = std::find_if(project->members.begin(), project->members.end(),
                                     [&](const ProjectMember& m) { return m.id == source->member; });
    if (member == project->members.end()) return;
    tasks_.start(platform_.loop, reopenMember(*member, source->project, std::move(before)));
}

// Looks the window up in a fresh list; a number that is no longer there changes nothing. No undo
// step is recorded.
void AppModel::bringBack(WindowNumber number) {
    for (const TerminalWindow& window : refreshWindows()) {
        if (window.windowID != number) continue;
        bringForward(window.isMinimized ? std::vector{window} : std::vector<TerminalWindow>{}, {}, {window});
        refreshWindows();
        return;
    }
}

// The parameters are taken by value because they must live in the coroutine's frame while it waits
// for the window.
Task<void> AppModel::reopenRecent(RecentWindow recent, std::string id, ArrangementSnapshot before) {
    tracker_.suppress(forever);
    const std::optional<TerminalWindow> opened = co_await openNewWindow(recent.bundleID);
    if (opened) {
        // Removed after the window has opened, so a failed attempt leaves the entry in the list to
        // be tried again.
        recentlyClosed_.update([&](RecentlyClosedWindows& closed) { closed.remove(recent.id); });
        saveClosed();
        const std::vector<TerminalWindow> windows = refreshWindows();
        auto forward = [this, window = *opened] { bringForward({}, {}, {window}); };
        // Here endOwnChange gives the suppression its finite end after the animation; the failure
        // branch below has no animation and must do it itself.
        perform({{*opened, recent.frame}}, windows, before, std::move(forward));
    } else {
        tracker_.suppress(platform_.loop.now() + trackingResumeDelay);
        platform_.systemEvents.beep();
    }
    reopening_.update([&](std::set<std::string>& ids) { ids.erase(id); });
}

Task<void> AppModel::reopenMember(ProjectMember member, Uuid project, ArrangementSnapshot before) {
    std::vector<ProjectMember> members{std::move(member)};
    const std::vector<WindowNumber> opened = co_await reopen(std::move(members));
    if (opened.empty()) {
        platform_.systemEvents.beep();
    } else {
        placeReopened(opened.front(), project, before);
    }
}

// Opens the windows one after another and returns the numbers of those that opened, in member
// order. With three members of which the second fails, the result has two numbers.
Task<std::vector<WindowNumber>> AppModel::reopen(std::vector<ProjectMember> members) {
    tracker_.suppress(forever);
    std::vector<WindowNumber> opened;
    for (const ProjectMember& member : members) {
        const std::string key = memberKey(member);
        reopening_.update([&](std::set<std::string>& ids) { ids.insert(key); });
        if (const std::optional<TerminalWindow> window = co_await openNewWindow(member.bundleID)) {
            // The link is made before the refresh below, whose rematchProjects then finds the new
            // window already bound to its member.
            projectBindings_.update([&](ProjectBindings& bindings) {
                NewWindowLink::link(window->windowID, member.id, bindings);
            });
            opened.push_back(window->windowID);
        }
        reopening_.update([&](std::set<std::string>& ids) { ids.erase(key); });
    }
    refreshWindows();
    tracker_.suppress(platform_.loop.now() + trackingResumeDelay);
    co_return opened;
}

// Does nothing if the project or the window has gone in the meantime; no undo step is recorded
// then.
void AppModel::placeReopened(WindowNumber number, Uuid projectID, const ArrangementSnapshot& recorded) {
    const std::vector<TerminalWindow> all = refreshWindows();
    const Project* found = projectLibrary_.get().project(projectID);
    if (!found) return;
    const Project project = *found;
    const auto reopened = std::find_if(all.begin(), all.end(),
                                       [&](const TerminalWindow& window) { return window.windowID == number; });
    if (reopened == all.end()) return;

    // The whole project is laid out again, not only the new window.
    const std::vector<WindowNumber> bound = projectBindings_.get().windowIDs(project);
    std::vector<TerminalWindow> members;
    for (const TerminalWindow& window : all)
        if (std::find(bound.begin(), bound.end(), window.windowID) != bound.end() && !window.isFullscreen &&
            !window.isMinimized)
            members.push_back(window);
    const std::map<WindowNumber, Rect> targets = projectTargets(project, members, all);
    std::vector<WindowMover::Move> moves;
    for (const TerminalWindow& window : members)
        if (const auto target = targets.find(window.windowID); target != targets.end())
            moves.push_back({window, target->second});
    // This goes in as perform's before hook, so the window comes forward after the undo step is
    // recorded and before the frames animate.
    auto forward = [this, window = *reopened] { bringForward({}, {}, {window}); };
    perform(moves, all, recorded, std::move(forward));
}

} // namespace corvane
