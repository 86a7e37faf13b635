#pragma once

#include "app/windows/TerminalWindow.hpp"
#include "app/windows/platform/Platform.hpp"

#include <set>
#include <string>
#include <vector>

namespace corvane::WindowDiscovery {

// A running application whose windows count: not terminated, with the bundle
// identifier of a known terminal whose id is enabled.
struct Candidate {
    Pid pid;
    TerminalApp app;
    std::string bundleID;
};

// The running applications whose windows count, in the system's order.
std::vector<Candidate> candidates(const Platform& platform, const std::set<std::string>& enabledAppIDs);

// The windows of the running terminal applications whose ids are enabled,
// minimised windows included: applications in the system's order, windows in
// each application's order. An application that does not answer keeps its
// windows from `previous`; so does a window whose geometry cannot be read.
std::vector<TerminalWindow> discover(const Platform& platform, const std::set<std::string>& enabledAppIDs,
                                     const std::vector<TerminalWindow>& previous);

} // namespace corvane::WindowDiscovery
