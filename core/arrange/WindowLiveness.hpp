// Whether a window that left its application's Accessibility list is still
// alive somewhere the user cannot see it, so that only really closed windows
// are remembered as closed.
#pragma once

#include "core/arrange/ServerWindow.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace corvane::WindowLiveness {

// The numbers of the windows that still count as open: on screen, or on a
// space that is not shown, or any listed window at all when no shown space is
// known.
std::set<std::uint32_t> openElsewhere(const std::vector<ServerWindow>& windows,
                                      const std::set<std::uint64_t>& visibleSpaces);

} // namespace corvane::WindowLiveness
