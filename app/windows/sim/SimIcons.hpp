#pragma once

// The icons the simulated desktop shows for the supported terminal
// applications: small SVG drawings made for this program, one per entry of
// the terminal-application table, each on a rounded square of its own
// colour so that the applications are told apart at 14 points.

#include "app/windows/platform/Workspace.hpp"

#include <optional>
#include <string_view>

namespace corvane::SimIcons {

// By the terminal application's id ("terminal", "kitty", ...).
std::optional<IconImage> forApp(std::string_view terminalAppID);
// By any of the application's bundle identifiers (exact).
std::optional<IconImage> forBundleID(std::string_view bundleID);

} // namespace corvane::SimIcons
