/*
 * Sorts windows, project members and recent closures into the panel's lists, all within the
 * constructor. It first turns the bindings round into a map from window to projects, which open
 * and minimised windows then look up. The closed list is filled in a fixed order, because recent
 * entries are checked against what was put there before them.
 */
#include "core/model/WindowSections.hpp"

#include "core/arrange/WindowMatcher.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>
#include <map>

namespace corvane {

WindowSections::WindowSections(const std::vector<MatchWindow>& windows, const std::vector<Project>& projects,
                               const ProjectBindings& bindings, const std::vector<RecentWindow>& recent,
                               const std::set<std::uint32_t>& minimized) {
    // Window number -> the projects that bind it, each project once, in
    // project order.
    std::map<std::uint32_t, std::vector<Uuid>> projectsOfWindow;
    for (const auto& project : projects) {
        const std::vector<std::uint32_t> bound = bindings.windowIDs(project);
        // The set drops repeats: if bound is {7, 7}, the project is still added to window 7 once.
        // The outer loop over projects gives each window's list its order.
        for (auto window : std::set<std::uint32_t>(bound.begin(), bound.end()))
            projectsOfWindow[window].push_back(project.id);
    }
    // Uses find rather than operator[], so looking up an unbound window adds no empty entry to the
    // map.
    const auto projectsOf = [&](std::uint32_t window) {
        const auto it = projectsOfWindow.find(window);
        return it == projectsOfWindow.end() ? std::vector<Uuid>{} : it->second;
    };

    for (const auto& window : windows) {
        if (minimized.contains(window.id)) continue;
        open.push_back(OpenWindow{window.id, projectsOf(window.id)});
        // Reached only by windows that are not minimised, so an unbound minimised window appears
        // in closed but not in available.
        if (open.back().projects.empty()) available.push_back(window.id);
    }

    // Goes through the windows, not the minimised set, to keep their order; a minimised number
    // without a matching window adds nothing.
    for (const auto& window : windows) {
        if (!minimized.contains(window.id)) continue;
        closed.push_back(ClosedWindowEntry{.source = ClosedWindowEntry::Source::minimized(window.id),
                                           .bundleID = window.bundleID,
                                           .title = window.title,
                                           .directory = WindowMatcher::directory(window.title),
                                           .projectIDs = projectsOf(window.id)});
    }
    for (const auto& project : projects) {
        for (const auto& member : project.members) {
            // A member bound to any window, even a minimised or vanished one,
            // is not listed as missing.
            if (bindings.windowForMember.contains(member.id)) continue;
            // There is no live window to ask, so title and directory come from the member as
            // saved.
            closed.push_back(
                ClosedWindowEntry{.source = ClosedWindowEntry::Source::member(project.id, member.id),
                                  .bundleID = member.bundleID,
                                  .title = member.title,
                                  .directory = member.directory,
                                  .projectIDs = {project.id}});
        }
    }
    // Taken before the loop, so recent entries are compared with minimised windows and members but
    // not with one another: two recent entries with the same application and title both stay.
    const std::size_t listedBefore = closed.size();
    for (const auto& entry : recent) {
        // begin() is taken afresh for each entry, since push_back below can move the vector's
        // storage and invalidate older iterators.
        const auto repeats = std::any_of(
            closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(listedBefore),
            [&](const ClosedWindowEntry& e) {
                return canonicallyEqual(e.bundleID, entry.bundleID) && canonicallyEqual(e.title, entry.title);
            });
        if (repeats) continue;
        closed.push_back(ClosedWindowEntry{.source = ClosedWindowEntry::Source::recent(entry.id),
                                           .bundleID = entry.bundleID,
                                           .title = entry.title,
                                           .directory = WindowMatcher::directory(entry.title),
                                           .projectIDs = {}});
    }
}

} // namespace corvane
