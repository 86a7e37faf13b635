// The panel's three groups of windows: available (open and bound to no
// project member), open (each with the projects that bind it) and closed
// (minimised windows, project members without a window, recently closed
// windows).
#pragma once

#include "core/arrange/ClosedWindowEntry.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/arrange/RecentWindow.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectBindings.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace corvane {

struct WindowSections {
    struct OpenWindow {
        std::uint32_t id = 0;
        // The projects that bind the window, in project order; maybe none.
        std::vector<Uuid> projects{};

        friend bool operator==(const OpenWindow&, const OpenWindow&) = default;
    };

    // Open windows bound to no project member, in window order.
    std::vector<std::uint32_t> available{};
    // Every open (not minimised) window, in window order.
    std::vector<OpenWindow> open{};
    // Minimised windows, then members without a window, then recently closed
    // windows that repeat none of those (same application and title).
    std::vector<ClosedWindowEntry> closed{};

    WindowSections() = default;
    // `windows` in the model's order, `projects` in display order, `recent`
    // newest first, `minimized` the numbers of the minimised windows.
    WindowSections(const std::vector<MatchWindow>& windows, const std::vector<Project>& projects,
                   const ProjectBindings& bindings, const std::vector<RecentWindow>& recent,
                   const std::set<std::uint32_t>& minimized);

    friend bool operator==(const WindowSections&, const WindowSections&) = default;
};

} // namespace corvane
