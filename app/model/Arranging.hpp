#pragma once

// Planning an arrangement, without moving anything: the display the user is
// working on, the windows a preset lays out there, the frames the layout
// engine gives them and which window takes which frame, and the frames a
// saved layout puts its windows back to. The model records, animates and
// undoes what these plans produce.

#include "app/windows/TerminalWindow.hpp"
#include "app/windows/WindowMover.hpp"
#include "core/arrange/Desktop.hpp"
#include "core/arrange/LayoutOptions.hpp"
#include "core/arrange/LayoutPreset.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/model/SavedLayout.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace corvane::Arranging {

// The display to arrange on: that of the first focused, unminimised window
// that is not full screen (the walk stops at a focused window with no
// display); else the display under the pointer (screen coordinates, read
// only when needed); else the first display; none without displays.
std::optional<DisplayInfo> currentDisplay(const Desktop& desktop, const std::vector<TerminalWindow>& windows,
                                          const std::function<Point()>& mouseLocation);

// The windows a preset lays out, in list order: neither minimised nor full
// screen, and on the display unless windows are gathered from all displays.
std::vector<TerminalWindow> presetTargets(const std::vector<TerminalWindow>& windows, const Desktop& desktop,
                                          const DisplayInfo& display, bool gatherFromAllDisplays);

// One move per window: the preset's frames in the area, each window to the
// frame nearest to it; with mainStack the first focused window takes the
// main pane.
std::vector<WindowMover::Move> arrange(const std::vector<TerminalWindow>& windows, LayoutPreset preset,
                                       const Rect& area, const LayoutOptions& options);

struct PresetPlan {
    DisplayInfo display;
    std::size_t targetCount = 0; // 0: nothing to arrange
    std::vector<WindowMover::Move> moves;
};

// The whole plan of arranging by a preset: the working display, the windows
// on it (or on all displays, gathered), their frames inside the display's
// visible area and which window takes which. None without a display.
std::optional<PresetPlan> planPreset(const std::vector<TerminalWindow>& windows, const Desktop& desktop,
                                     const std::function<Point()>& mouseLocation, LayoutPreset preset,
                                     const LayoutOptions& options, bool gatherFromAllDisplays);

// The moves that put the windows matching a saved layout's slots back, in
// window order; slots of a display that is gone go to the fallback display.
// Minimised and full-screen windows are left out; empty when nothing matches.
std::vector<WindowMover::Move> savedLayoutMoves(const SavedLayout& layout,
                                                const std::vector<TerminalWindow>& windows,
                                                const Desktop& desktop, const DisplayInfo& fallback);

MatchWindow matchWindow(const TerminalWindow& window);
// One per window, in list order.
std::vector<MatchWindow> matchWindows(const std::vector<TerminalWindow>& windows);

} // namespace corvane::Arranging
