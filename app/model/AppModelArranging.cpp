/*
 * Turns a preset or a saved layout into window moves and hands them to perform, a path both apply
 * overloads share. Each overload refreshes the window list, reads the desktop, lets Arranging work
 * out the moves and passes the whole refreshed list along. Nothing happens when readyForOwnChange
 * refuses, and a plan with nothing to place ends in a beep.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/windows/Screens.hpp"

namespace corvane {

std::optional<double> AppModel::animationDuration() const {
    // Reduce Motion is asked for on every call, so a change of the system setting counts from the
    // next call on.
    return settings_.get().animation.duration(platform_.workspace.accessibilityDisplayShouldReduceMotion());
}

std::optional<SavedLayout> AppModel::layout(const Uuid& id) const {
    for (const SavedLayout& saved : library_.get().layouts)
        if (saved.id == id) return saved;
    return std::nullopt;
}

std::vector<WindowMover::Move> AppModel::arrange(const std::vector<TerminalWindow>& windows,
                                                 LayoutPreset preset, const Rect& area) const {
    return Arranging::arrange(windows, preset, area, settings_.get().layout);
}

std::optional<DisplayInfo> AppModel::currentDisplay(const Desktop& desktop,
                                                    const std::vector<TerminalWindow>& windows) const {
    // The mouse position is handed over as a function, so it is read only if Arranging calls it.
    return Arranging::currentDisplay(desktop, windows,
                                     [this] { return platform_.systemEvents.mouseLocation(); });
}

void AppModel::apply(LayoutPreset preset) {
    if (!readyForOwnChange()) return;
    const std::vector<TerminalWindow> windows = refreshWindows();
    const AppSettings& settings = settings_.get();
    const auto plan = Arranging::planPreset(
        windows, Screens::desktop(platform_), [this] { return platform_.systemEvents.mouseLocation(); },
        preset, settings.layout, settings.gatherFromAllDisplays);
    // No plan at all ends silently, while a targetCount of zero beeps. A plan with targets but an
    // empty move list still reaches perform.
    if (!plan) return;
    if (plan->targetCount == 0) {
        platform_.systemEvents.beep();
        return;
    }
    // Every window is in the undo point, also those that stay where they are.
    perform(plan->moves, windows, std::nullopt);
    presenter_.closeOnboarding();
}

void AppModel::apply(const SavedLayout& layout) {
    if (!readyForOwnChange()) return;
    const std::vector<TerminalWindow> windows = refreshWindows();
    const Desktop desktop = Screens::desktop(platform_);
    const auto display = currentDisplay(desktop, windows);
    if (!display) return;
    const auto moves = Arranging::savedLayoutMoves(layout, windows, desktop, *display);
    if (moves.empty()) {
        platform_.systemEvents.beep();
        return;
    }
    perform(moves, windows, std::nullopt);
}

} // namespace corvane
