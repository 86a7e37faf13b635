/*
 * Reads displays, spaces and windows from the workspace and the window server and turns them into
 * plain values. Each function asks the platform afresh and keeps no state, so two calls may
 * describe different moments. A list that cannot be read gives an empty result, not an error.
 * Within a window entry, a missing key such as the number drops the entry, while missing details
 * fall back to defaults.
 */
#include "app/windows/Screens.hpp"

#include <map>

namespace corvane::Screens {

namespace {

// The spaces of a window on every display, current or not.
constexpr std::uint32_t allSpacesMask = 7;

} // namespace

Desktop desktop(const Platform& platform) {
    Desktop desktop;
    for (const auto& screen : platform.workspace.screens()) {
        desktop.displays.push_back(DisplayInfo{identifier(platform, screen), screen.localizedName,
                                               screen.frame, screen.visibleFrame});
    }
    return desktop;
}

std::string identifier(const Platform& platform, const ScreenInfo& screen) {
    if (!screen.displayNumber) {
        return screen.localizedName;
    }
    if (auto uuid = platform.workspace.displayUUID(*screen.displayNumber)) {
        return *uuid;
    }
    return std::to_string(*screen.displayNumber);
}

std::set<SpaceID> visibleSpaces(const Platform& platform) {
    std::set<SpaceID> spaces;
    if (auto current = platform.windowServer.currentSpaces()) {
        for (const auto& space : *current) {
            // A display may report no current space. Such entries are skipped, and the set merges
            // a space that is reported twice.
            if (space) {
                spaces.insert(*space);
            }
        }
    }
    return spaces;
}

std::vector<WindowNumber> frontToBackOrder(const Platform& platform) {
    std::vector<WindowNumber> order;
    auto list = platform.windowServer.copyWindowInfo(WindowListOption::onScreenOnly |
                                                     WindowListOption::excludeDesktopElements);
    if (!list) {
        return order;
    }
    for (const auto& entry : *list) {
        if (entry.number) {
            order.push_back(*entry.number);
        }
    }
    return order;
}

std::vector<ServerWindow> serverWindows(const Platform& platform, const std::set<std::string>& bundleIDs) {
    std::vector<ServerWindow> windows;
    auto list = platform.windowServer.copyWindowInfo(WindowListOption::all);
    if (!list) {
        return windows;
    }
    // Window entries are matched by their owner's process, so the wanted processes are collected
    // first. Several instances of one application each get an entry and share the bundle
    // identifier.
    std::map<Pid, std::string> owners;
    for (const auto& running : platform.workspace.runningApplications()) {
        if (running.bundleID && bundleIDs.count(*running.bundleID)) {
            owners.emplace(running.pid, *running.bundleID);
        }
    }
    for (const auto& entry : *list) {
        if (!entry.ownerPID) {
            continue;
        }
        auto owner = owners.find(*entry.ownerPID);
        // Without a number the window could be neither identified nor asked for its spaces, so it
        // is left out.
        if (owner == owners.end() || !entry.number) {
            continue;
        }
        ServerWindow window;
        window.id = *entry.number;
        window.bundleID = owner->second;
        window.frame = entry.bounds.value_or(Rect());
        // This is one more query per window. When it fails the window is still listed, with its
        // spaces left as they were default-constructed.
        if (auto spaces = platform.windowServer.spacesForWindows(allSpacesMask, {*entry.number})) {
            window.spaces = std::move(*spaces);
        }
        window.title = entry.name.value_or("");
        window.layer = entry.layer.value_or(0);
        // An absent flag counts as off screen, whereas an absent alpha below counts as fully
        // opaque.
        window.isOnscreen = entry.isOnscreen.value_or(false);
        window.alpha = entry.alpha.value_or(1.0);
        windows.push_back(std::move(window));
    }
    return windows;
}

} // namespace corvane::Screens
