/*
 * Moves and resizes other applications' windows by writing Accessibility attributes. apply drops
 * the moves with nothing to do, turns the enhanced user interface off in the remaining windows'
 * processes, writes the frames, then turns it back on. The list returned by the disabling step is
 * what the restoring step must receive, so a process that had the setting off keeps it off.
 */
#include "app/windows/WindowMover.hpp"

#include "app/windows/AX.hpp"

namespace corvane::WindowMover {

namespace {

constexpr const char* enhancedUserInterface = "AXEnhancedUserInterface";

} // namespace

void setFrame(const AXElement& element, const Rect& frame) {
    element.setAttributeValue("AXSize", frame.size);
    element.setAttributeValue("AXPosition", frame.origin);
    element.setAttributeValue("AXSize", frame.size);
}

bool needsWork(const Move& move) {
    return !move.window.isMinimized && !move.window.isFullscreen &&
           !move.window.frame.isApproximatelyEqual(move.frame, 1);
}

void apply(const Platform& platform, const std::vector<Move>& moves) {
    // Pointers into moves, which outlives them because the caller holds it for the whole call.
    std::vector<const Move*> kept;
    // A set, so a process with three windows to move is switched once.
    std::set<Pid> pids;
    for (const auto& move : moves) {
        if (needsWork(move)) {
            kept.push_back(&move);
            pids.insert(move.window.pid);
        }
    }
    if (kept.empty()) {
        return;
    }
    auto switchedOff = disableEnhancedUserInterface(platform, pids);
    for (const auto* move : kept) {
        setFrame(move->window.element, move->frame);
    }
    restoreEnhancedUserInterface(platform, switchedOff);
}

std::vector<Pid> disableEnhancedUserInterface(const Platform& platform, const std::set<Pid>& pids) {
    std::vector<Pid> switchedOff;
    for (Pid pid : pids) {
        AXElement application = platform.accessibility.createApplication(pid);
        application.setMessagingTimeout(AX::messagingTimeout);
        // Only a value read as true leads to a write and a place in the result.
        if (AX::bool_(application, enhancedUserInterface) == true) {
            application.setAttributeValue(enhancedUserInterface, false);
            switchedOff.push_back(pid);
        }
    }
    return switchedOff;
}

void restoreEnhancedUserInterface(const Platform& platform, const std::vector<Pid>& pids) {
    for (Pid pid : pids) {
        platform.accessibility.createApplication(pid).setAttributeValue(enhancedUserInterface, true);
    }
}

} // namespace corvane::WindowMover
