// Ties a window that appeared after a new-window request to the project
// member it was opened for.
#pragma once

#include "core/arrange/MatchWindow.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/ProjectBindings.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace corvane::NewWindowLink {

// The first window of `after`, in order, of that application whose number
// is not in `before`.
std::optional<std::uint32_t> newWindow(std::string_view bundleID, const std::set<std::uint32_t>& before,
                                       const std::vector<MatchWindow>& after);

// Makes `member` the one member bound to `window`: every other binding to
// the window goes, and the member's earlier binding is replaced.
void link(std::uint32_t window, const Uuid& member, ProjectBindings& bindings);

} // namespace corvane::NewWindowLink
