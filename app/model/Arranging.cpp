/*
 * Plans arrangements as lists of moves and changes no window itself. For a preset, planPreset
 * picks the display, filters the windows, has the layout engine compute frames and pairs windows
 * with frames. A saved layout takes a shorter path: the windows are reduced to match records, the
 * layout resolves them to frames, and the frames are joined back by window number.
 */
#include "app/model/Arranging.hpp"

#include "core/arrange/LayoutEngine.hpp"

namespace corvane::Arranging {

std::optional<DisplayInfo> currentDisplay(const Desktop& desktop, const std::vector<TerminalWindow>& windows,
                                          const std::function<Point()>& mouseLocation) {
    for (const TerminalWindow& window : windows) {
        if (!window.isFocused || window.isMinimized || window.isFullscreen) {
            continue;
        }
        if (auto display = desktop.displayForAXRect(window.frame)) {
            return display;
        }
        // Later windows are not tried: once the focused window has no display, the pointer
        // decides.
        break;
    }
    // The pointer is in screen coordinates and the lookup wants accessibility ones, hence the
    // conversion.
    if (auto display = desktop.displayAtAXPoint(desktop.toAX(mouseLocation()))) {
        return display;
    }
    if (!desktop.displays.empty()) {
        return desktop.displays.front();
    }
    return std::nullopt;
}

std::vector<TerminalWindow> presetTargets(const std::vector<TerminalWindow>& windows, const Desktop& desktop,
                                          const DisplayInfo& display, bool gatherFromAllDisplays) {
    std::vector<TerminalWindow> targets;
    for (const TerminalWindow& window : windows) {
        if (window.isMinimized || window.isFullscreen) {
            continue;
        }
        if (!gatherFromAllDisplays) {
            // A window that lies on no display is left out here, but is included when gathering
            // from all displays.
            auto own = desktop.displayForAXRect(window.frame);
            if (!own || own->id != display.id) {
                continue;
            }
        }
        targets.push_back(window);
    }
    return targets;
}

std::vector<WindowMover::Move> arrange(const std::vector<TerminalWindow>& windows, LayoutPreset preset,
                                       const Rect& area, const LayoutOptions& options) {
    const auto count = static_cast<std::int64_t>(windows.size());
    const std::vector<Rect> frames = LayoutEngine::frames(preset, count, area, options);
    // Maps a window's index to the frame it must take. If the third window is focused, the pin is
    // 2 to 0, as frame 0 is the main pane. The loop stops at the first focused window, so two
    // windows can't claim that frame.
    std::map<std::int64_t, std::int64_t> pins;
    if (preset == LayoutPreset::mainStack && count > 0) {
        for (std::int64_t i = 0; i < count; ++i) {
            if (windows[static_cast<std::size_t>(i)].isFocused) {
                pins[i] = 0;
                break;
            }
        }
    }
    // Kept in the same order as windows, because assign answers with indices into this list and
    // into frames.
    std::vector<Rect> current;
    current.reserve(windows.size());
    for (const TerminalWindow& window : windows) {
        current.push_back(window.frame);
    }
    std::vector<WindowMover::Move> moves;
    moves.reserve(windows.size());
    for (const auto& [window, frame] : LayoutEngine::assign(current, frames, pins)) {
        moves.push_back({windows[static_cast<std::size_t>(window)], frames[static_cast<std::size_t>(frame)]});
    }
    return moves;
}

std::optional<PresetPlan> planPreset(const std::vector<TerminalWindow>& windows, const Desktop& desktop,
                                     const std::function<Point()>& mouseLocation, LayoutPreset preset,
                                     const LayoutOptions& options, bool gatherFromAllDisplays) {
    // An empty result means there is no display at all. A display without suitable windows still
    // gives a plan, with a targetCount of 0.
    std::optional<DisplayInfo> display = currentDisplay(desktop, windows, mouseLocation);
    if (!display) {
        return std::nullopt;
    }
    const std::vector<TerminalWindow> targets =
        presetTargets(windows, desktop, *display, gatherFromAllDisplays);
    std::vector<WindowMover::Move> moves =
        arrange(targets, preset, desktop.axVisibleFrame(*display), options);
    // The display is moved out last, after the filter and the visible area above have used it.
    return PresetPlan{std::move(*display), targets.size(), std::move(moves)};
}

std::vector<WindowMover::Move> savedLayoutMoves(const SavedLayout& layout,
                                                const std::vector<TerminalWindow>& windows,
                                                const Desktop& desktop, const DisplayInfo& fallback) {
    // Pointers into the caller's list, which stays unchanged during the call; each move then
    // copies its window.
    std::vector<const TerminalWindow*> candidates;
    std::vector<MatchWindow> matchWindows;
    for (const TerminalWindow& window : windows) {
        if (!window.isMinimized && !window.isFullscreen) {
            candidates.push_back(&window);
            matchWindows.push_back(matchWindow(window));
        }
    }
    const std::map<std::uint32_t, Rect> frames = layout.resolve(matchWindows, desktop, fallback);
    std::vector<WindowMover::Move> moves;
    // Walking the candidates and not the map keeps the moves in window order, where the map would
    // sort them by number.
    for (const TerminalWindow* window : candidates) {
        if (auto it = frames.find(window->windowID); it != frames.end()) {
            moves.push_back({*window, it->second});
        }
    }
    return moves;
}

MatchWindow matchWindow(const TerminalWindow& window) {
    return MatchWindow{
        .id = window.windowID, .bundleID = window.bundleID, .title = window.title, .frame = window.frame};
}

// Nothing is filtered here, so minimised and full-screen windows are included, unlike in
// savedLayoutMoves.
std::vector<MatchWindow> matchWindows(const std::vector<TerminalWindow>& windows) {
    std::vector<MatchWindow> result;
    result.reserve(windows.size());
    for (const TerminalWindow& window : windows) {
        result.push_back(matchWindow(window));
    }
    return result;
}

} // namespace corvane::Arranging
