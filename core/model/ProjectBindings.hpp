// Which live window each project member stands for right now. Rebuilt by
// window matching whenever the window list is refreshed; a binding lasts as
// long as its window is listed, even after the title stopped resembling the
// member. Never saved.
#pragma once

#include "core/arrange/MatchWindow.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/Project.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

struct ProjectBindings {
    // The least score with which a member not yet bound is bound to a window.
    static constexpr double minimumScore = 0.5;

    // Member id -> window number. Members of different projects may share a
    // window; within one project matching never gives one window to two.
    std::map<Uuid, std::uint32_t> windowForMember{};

    // Re-matches every project's members against the windows, keeping the
    // bindings whose windows are still listed. A member that appears in two
    // projects keeps the window found for the first.
    void update(const std::vector<Project>& projects, const std::vector<MatchWindow>& windows);

    // Lets bound members follow their windows' titles: a non-empty title that
    // differs becomes the member's title, and its directory when the title
    // shows one. Returns whether any member changed (the caller saves).
    bool refreshRules(std::vector<Project>& projects, const std::vector<MatchWindow>& windows) const;

    // Adds the window to the project as a new member bound to it, unless a
    // member of that project is bound to it already (then false).
    bool add(const MatchWindow& window, Project& project);

    std::optional<std::uint32_t> window(const ProjectMember& member) const;
    // The bound windows of the project's members, in member order.
    std::vector<std::uint32_t> windowIDs(const Project& project) const;
    bool contains(std::uint32_t window, const Project& project) const;
    // The members bound to the window: projects in the given order, members
    // in member order; members of several projects may share it.
    std::vector<Uuid> memberIDs(std::uint32_t window, const std::vector<Project>& projects) const;

    void bind(const Uuid& member, std::uint32_t window);
    // Removes the window from every member, in all projects.
    void unbind(std::uint32_t window);

    friend bool operator==(const ProjectBindings&, const ProjectBindings&) = default;
};

} // namespace corvane
