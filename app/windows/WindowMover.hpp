#pragma once

#include "app/windows/TerminalWindow.hpp"
#include "app/windows/platform/Platform.hpp"

#include <set>
#include <vector>

namespace corvane::WindowMover {

// One requested move: the window as last discovered and its target frame in
// Accessibility coordinates.
struct Move {
    TerminalWindow window;
    Rect frame;
};

// Writes size, position and size again: a window that cannot take the new
// size at its old place gets it once it has moved.
void setFrame(const AXElement& element, const Rect& frame);

// Moves every window that needs it at once, with the applications' enhanced
// user interface switched off while writing. Minimised and full-screen
// windows, and windows within 1 point of their target, are left alone; with
// none left, nothing is called at all.
void apply(const Platform& platform, const std::vector<Move>& moves);

// Switches the enhanced user interface off where it is on; returns exactly
// the processes it switched off.
std::vector<Pid> disableEnhancedUserInterface(const Platform& platform, const std::set<Pid>& pids);

void restoreEnhancedUserInterface(const Platform& platform, const std::vector<Pid>& pids);

// Whether a move has work to do.
bool needsWork(const Move& move);

} // namespace corvane::WindowMover
