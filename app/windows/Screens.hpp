#pragma once

#include "app/windows/platform/Platform.hpp"
#include "core/arrange/Desktop.hpp"
#include "core/arrange/ServerWindow.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace corvane::Screens {

// One display per screen, the primary first, frames in screen coordinates.
Desktop desktop(const Platform& platform);

// The display's UUID, else its number in decimal, else (no number) the
// screen's name. Saved layouts refer to displays by it.
std::string identifier(const Platform& platform, const ScreenInfo& screen);

// The spaces the displays show now; empty when the window server gives
// nothing.
std::set<SpaceID> visibleSpaces(const Platform& platform);

// The numbers of the on-screen windows, front to back, desktop elements
// excluded; empty when the list cannot be read.
std::vector<WindowNumber> frontToBackOrder(const Platform& platform);

// Every listed window (all spaces, on screen or not) of the running
// applications with one of these bundle identifiers, front to back.
std::vector<ServerWindow> serverWindows(const Platform& platform, const std::set<std::string>& bundleIDs);

} // namespace corvane::Screens
