/*
 * Finds the window that a before-and-after comparison shows as new, and ties it to a member
 * through the bindings.
 */
#include "core/model/NewWindowLink.hpp"

#include "core/base/Unicode.hpp"

namespace corvane::NewWindowLink {

std::optional<std::uint32_t> newWindow(std::string_view bundleID, const std::set<std::uint32_t>& before,
                                       const std::vector<MatchWindow>& after) {
    for (const auto& window : after)
        if (canonicallyEqual(window.bundleID, bundleID) && !before.contains(window.id)) return window.id;
    return std::nullopt;
}

void link(std::uint32_t window, const Uuid& member, ProjectBindings& bindings) {
    // Must come first: run after bind(), it would erase the new binding as well.
    bindings.unbind(window);
    bindings.bind(member, window);
}

} // namespace corvane::NewWindowLink
