/*
 * Runs the undo history and tells the model's own window changes from the user's. An own change
 * records the arrangement before it, suppresses tracking, animates, and ends in endOwnChange,
 * which sets a new baseline. Events from the observer take the other path: they are gathered into
 * bursts, and a burst that has settled becomes one undo step. Undo, redo and saved arrangements
 * share move, which turns a snapshot into window changes.
 */
#include "app/model/AppModel.hpp"

#include "app/windows/AX.hpp"
#include "app/windows/Screens.hpp"
#include "core/arrange/WindowLiveness.hpp"

#include <algorithm>
#include <limits>

namespace corvane {

namespace {
constexpr double forever = std::numeric_limits<double>::infinity();
} // namespace

// Must come before the windows are read: it finishes a running animation, so that a new change
// does not start from half-way frames. Without the permission it shows the onboarding and the
// caller has to give up.
bool AppModel::readyForOwnChange() {
    animator_.finishImmediately();
    permission_.refresh();
    if (permission_.isTrusted.get()) return true;
    presenter_.showOnboarding(*this);
    return false;
}

void AppModel::recordStep(const ArrangementSnapshot& snapshot) {
    ArrangementHistory history = history_.get();
    history.record(snapshot);
    history_.set(std::move(history));
}

// Pass a recorded snapshot when the windows have already changed, as after a reopening; otherwise
// the state before is taken from the given windows.
void AppModel::beginOwnChange(const std::vector<TerminalWindow>& windows,
                              const std::optional<ArrangementSnapshot>& recorded) {
    const ArrangementSnapshot before = recorded ? *recorded : snapshot(windows, false);
    // A manual burst still pending is a step of its own, before this one.
    if (auto burst = tracker_.flush(before)) recordStep(*burst);
    recordStep(before);
    tracker_.suppress(forever);
}

// The before hook runs with the undo step already recorded, the after hook ahead of endOwnChange,
// so what either changes falls within the suppressed time.
void AppModel::perform(const std::vector<WindowMover::Move>& moves,
                       const std::vector<TerminalWindow>& windows,
                       const std::optional<ArrangementSnapshot>& recorded, std::function<void()> before,
                       std::function<void()> after) {
    beginOwnChange(windows, recorded);
    if (before) before();
    // The weak pointer tells at the end of the animation whether the model still exists, since
    // endOwnChange uses its members.
    animator_.animate(moves, animationDuration(),
                      [this, alive = std::weak_ptr<bool>(alive_), after = std::move(after)] {
                          if (after) after();
                          if (!alive.expired()) endOwnChange();
                      });
}

// The step resetBaseline may return is dropped, because beginOwnChange or the history has already
// accounted for this change.
void AppModel::endOwnChange() {
    // The events the last frame writes cause arrive a little later; they are
    // not the user's.
    tracker_.suppress(platform_.loop.now() + trackingResumeDelay);
    (void)tracker_.resetBaseline(snapshot(refreshWindows(), false), std::nullopt);
}

void AppModel::handle(WindowObserver::Event event) {
    if (event == WindowObserver::Event::windowList) {
        // One rescan for a burst of list events, after the last of them.
        windowListTimer_ = platform_.loop.after(windowListDelay, [this] { windowListChanged(); });
        return;
    }
    // Moves reported during an animation are taken as its own frame writes and do not start a
    // burst.
    if (animator_.isAnimating()) return;
    tracker_.noteChange(platform_.loop.now());
    scheduleSettle();
}

// The wait is at least 0.01 seconds. With a deadline of 10.0 and a clock at 10.3 the difference is
// -0.3, and the timer is set to 0.01.
void AppModel::scheduleSettle() {
    const std::optional<double> deadline = tracker_.settleDeadline();
    if (!deadline) return;
    settleTimer_ =
        platform_.loop.after(std::max(*deadline - platform_.loop.now(), 0.01), [this] { settle(); });
}

void AppModel::settle() {
    // The burst may have been flushed by an own change after this timer was set; there is nothing
    // left to record then.
    if (!tracker_.isInBurst()) return;
    const ArrangementSnapshot current = snapshot(refreshWindows(), false);
    if (auto step = tracker_.settle(platform_.loop.now(), current)) {
        recordStep(*step);
    } else {
        // The burst went on after the timer was set.
        scheduleSettle();
    }
}

void AppModel::windowListChanged() {
    // Skipping is fine for the model's own animations, as endOwnChange rescans the windows when
    // they finish.
    if (animator_.isAnimating()) return;
    const ArrangementSnapshot current = snapshot(refreshWindows(), false);
    // A window minimised or restored by hand is a step of its own.
    if (auto step = tracker_.resetBaseline(current, platform_.loop.now())) recordStep(*step);
}

std::set<std::string> AppModel::terminalBundleIDs() const {
    std::set<std::string> ids;
    for (const TerminalApp& app : TerminalApp::all())
        if (settings_.get().enabledAppIDs.contains(app.id))
            ids.insert(app.bundleIDs.begin(), app.bundleIDs.end());
    return ids;
}

// Undo and redo get this set to judge which windows still exist. Without the windows on other
// spaces, those would count as closed.
std::set<WindowNumber> AppModel::liveWindowIDs() const {
    std::set<WindowNumber> live;
    for (const TerminalWindow& window : windows_.get())
        live.insert(window.windowID);
    // A window on another space is not discovered but is still alive.
    const auto elsewhere = WindowLiveness::openElsewhere(
        Screens::serverWindows(platform_, terminalBundleIDs()), Screens::visibleSpaces(platform_));
    live.insert(elsewhere.begin(), elsewhere.end());
    return live;
}

void AppModel::restore(bool redo) {
    if (!readyForOwnChange()) return;
    const std::vector<TerminalWindow> windows = refreshWindows();
    const ArrangementSnapshot current = snapshot(windows, false);
    // The user's unfinished burst becomes a step first, so undo takes back that burst and not the
    // change before it.
    if (auto burst = tracker_.flush(current)) recordStep(*burst);
    const std::set<WindowNumber> live = liveWindowIDs();
    ArrangementHistory history = history_.get();
    const std::optional<ArrangementSnapshot> target =
        redo ? history.redo(current, live) : history.undo(current, live);
    // The edited copy is stored before the target is checked, so the history keeps whatever the
    // call did to it even when there is nothing to restore.
    history_.set(std::move(history));
    if (!target) {
        platform_.systemEvents.beep();
        return;
    }
    // The history operation has put the arrangement left on the other stack
    // already: no undo point of its own.
    tracker_.suppress(forever);
    move(windows, *target);
}

// Unlike restore, this records the current arrangement as a new step, so going to a snapshot can
// itself be undone.
void AppModel::restoreArrangement(const ArrangementSnapshot& snapshot) {
    if (!readyForOwnChange()) return;
    const std::vector<TerminalWindow> windows = refreshWindows();
    beginOwnChange(windows, std::nullopt);
    move(windows, snapshot);
}

// Callers must have suppressed tracking; the end of the animation lifts it. Windows unknown to the
// target stay where they are, unless it lists them as opened.
void AppModel::move(const std::vector<TerminalWindow>& windows, const ArrangementSnapshot& target) {
    std::vector<WindowMover::Move> animated;
    std::vector<TerminalWindow> toMinimize;
    for (const TerminalWindow& window : windows) {
        auto it = target.windows.find(window.windowID);
        if (window.isFullscreen || it == target.windows.end()) continue;
        const WindowState& state = it->second;
        if (!state.isMinimized && !window.isMinimized) {
            // Visible now and in the target: the one case that is animated.
            animated.push_back({window, state.frame});
        } else if (!state.isMinimized) {
            // Restored at once: a minimised window cannot be animated.
            window.element.setAttributeValue("AXMinimized", false);
            WindowMover::setFrame(window.element, state.frame);
        } else if (!window.isMinimized) {
            // Collected now and minimised after the animation, when the other windows are in
            // place.
            toMinimize.push_back(window);
        }
    }
    // Undoing a change that opened windows minimises them; it never closes.
    const auto listed = [&](WindowNumber id) {
        return std::any_of(toMinimize.begin(), toMinimize.end(),
                           [id](const auto& w) { return w.windowID == id; });
    };
    for (const TerminalWindow& window : windows)
        if (target.opened.contains(window.windowID) && !window.isMinimized && !listed(window.windowID))
            toMinimize.push_back(window);

    // The project is part of the arrangement, so it is switched back too, and saved just when it
    // differs.
    if (target.activeProject != projectLibrary_.get().activeProjectID) {
        ProjectLibrary projects = projectLibrary_.get();
        projects.activeProjectID = target.activeProject;
        projectLibrary_.set(projects);
        save(projectsFile_, projectLibrary_.get(), "Couldn't save projects: ");
    }
    if (target.restoresOrder) restack(windows, target);

    animator_.animate(animated, animationDuration(),
                      [this, alive = std::weak_ptr<bool>(alive_), toMinimize = std::move(toMinimize)] {
                          for (const TerminalWindow& window : toMinimize)
                              window.element.setAttributeValue("AXMinimized", true);
                          if (!alive.expired()) endOwnChange();
                      });
}

void AppModel::restack(const std::vector<TerminalWindow>& windows, const ArrangementSnapshot& target) {
    // Deepest first from the snapshot; restacking wants the front one first.
    std::vector<WindowNumber> raise = target.windowsToRaise(Screens::frontToBackOrder(platform_));
    // For example, 3, 7, 5 with 3 deepest becomes 5, 7, 3.
    std::reverse(raise.begin(), raise.end());
    std::vector<std::pair<AXElement, Pid>> stack;
    // The order of raise decides the order of the stack; a number without a window in the list is
    // skipped.
    for (WindowNumber id : raise)
        for (const TerminalWindow& window : windows)
            if (window.windowID == id) {
                stack.emplace_back(window.element, window.pid);
                break;
            }
    AX::restack(platform_.accessibility, stack);
}

} // namespace corvane
