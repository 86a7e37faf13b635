/*
 * Filters the listed windows in one pass and returns their numbers as a set, so a repeated number
 * counts once.
 */
#include "core/arrange/WindowLiveness.hpp"

#include <algorithm>

namespace corvane::WindowLiveness {

std::set<std::uint32_t> openElsewhere(const std::vector<ServerWindow>& windows,
                                      const std::set<std::uint64_t>& visibleSpaces) {
    std::set<std::uint32_t> open;
    for (const auto& window : windows) {
        // False for a window that lists no space; such a window then needs one of the other two
        // conditions.
        bool onHiddenSpace = std::any_of(window.spaces.begin(), window.spaces.end(),
                                         [&](std::uint64_t space) { return !visibleSpaces.count(space); });
        if (window.isOnscreen || visibleSpaces.empty() || onHiddenSpace) {
            open.insert(window.id);
        }
    }
    return open;
}

} // namespace corvane::WindowLiveness
