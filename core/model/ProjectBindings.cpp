/*
 * Keeps one map from member id to window number and answers every query from it. update() rebuilds
 * the map by matching each project's members against the listed windows, and refreshRules()
 * follows the map the other way, copying live titles back into the members. The map knows nothing
 * of projects, so questions about a project walk its members and look each one up.
 */
#include "core/model/ProjectBindings.hpp"

#include "core/arrange/WindowMatcher.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>
#include <set>

namespace corvane {

void ProjectBindings::update(const std::vector<Project>& projects, const std::vector<MatchWindow>& windows) {
    // Built aside because each project's pass still reads the old map. Members of projects that
    // are not in the list lose their binding when the new map replaces it.
    std::map<Uuid, std::uint32_t> rebuilt;
    for (const auto& project : projects) {
        std::map<Uuid, std::uint32_t> existing;
        std::vector<MatchTarget> targets;
        for (const auto& m : project.members) {
            // Only this project's bindings are handed to the matcher, so a window bound in another
            // project stays available here.
            if (const auto it = windowForMember.find(m.id); it != windowForMember.end()) existing.insert(*it);
            // No frame: members are matched by what they show, not by place.
            targets.push_back(MatchTarget{m.id, m.bundleID, m.title, m.directory, std::nullopt});
        }
        for (const auto& pair : WindowMatcher::match(targets, windows, minimumScore, false, existing))
            rebuilt.insert(pair); // an earlier project's binding of the same member stays
    }
    windowForMember = std::move(rebuilt);
}

bool ProjectBindings::refreshRules(std::vector<Project>& projects,
                                   const std::vector<MatchWindow>& windows) const {
    std::map<std::uint32_t, const MatchWindow*> byNumber;
    for (const auto& w : windows)
        byNumber.emplace(w.id, &w); // the first of a repeated number counts
    bool changed = false;
    for (auto& project : projects) {
        for (auto& member : project.members) {
            const auto bound = windowForMember.find(member.id);
            // A member that is unbound, or whose window is not listed, keeps its stored title and
            // directory.
            if (bound == windowForMember.end()) continue;
            const auto listed = byNumber.find(bound->second);
            if (listed == byNumber.end()) continue;
            const std::string& title = listed->second->title;
            // An empty title would wipe out what the member is matched by. Canonical comparison
            // avoids reporting a change, and so a save, when only the encoding of an accented
            // letter differs.
            if (title.empty() || canonicallyEqual(title, member.title)) continue;
            member.title = title;
            // A title that shows no directory leaves the earlier one in place.
            if (auto directory = WindowMatcher::directory(title)) member.directory = std::move(directory);
            changed = true;
        }
    }
    return changed;
}

bool ProjectBindings::add(const MatchWindow& window, Project& project) {
    if (contains(window.id, project)) return false;
    ProjectMember member = ProjectMember::fromWindow(window);
    // Reads the id before the member is moved into the project.
    bind(member.id, window.id);
    project.members.push_back(std::move(member));
    return true;
}

std::optional<std::uint32_t> ProjectBindings::window(const ProjectMember& member) const {
    if (const auto it = windowForMember.find(member.id); it != windowForMember.end()) return it->second;
    return std::nullopt;
}

std::vector<std::uint32_t> ProjectBindings::windowIDs(const Project& project) const {
    std::vector<std::uint32_t> out;
    // Unbound members are skipped, so positions here need not line up with the project's members.
    for (const auto& m : project.members)
        if (const auto w = window(m)) out.push_back(*w);
    return out;
}

bool ProjectBindings::contains(std::uint32_t window, const Project& project) const {
    return std::any_of(project.members.begin(), project.members.end(), [&](const ProjectMember& m) {
        // The parameter hides the method of the same name, hence the explicit this.
        const auto w = this->window(m);
        return w && *w == window;
    });
}

std::vector<Uuid> ProjectBindings::memberIDs(std::uint32_t window, const std::vector<Project>& projects) const {
    std::vector<Uuid> out;
    for (const auto& project : projects)
        for (const auto& m : project.members)
            if (const auto w = this->window(m); w && *w == window) out.push_back(m.id);
    return out;
}

void ProjectBindings::bind(const Uuid& member, std::uint32_t window) {
    // Replaces this member's window but leaves other members bound to the same window; a caller
    // that wants a sole owner unbinds first.
    windowForMember.insert_or_assign(member, window);
}

void ProjectBindings::unbind(std::uint32_t window) {
    std::erase_if(windowForMember, [&](const auto& entry) { return entry.second == window; });
}

} // namespace corvane
