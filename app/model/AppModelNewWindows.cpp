/*
 * Asks a terminal application for a new window and finds out which window that is. openNewWindow
 * notes the application's windows before asking; waitForNewWindow then repeats discovery until a
 * window turns up that was not among them, or time runs out. Both are coroutines, so the loop goes
 * on with other work between two looks.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/windows/TerminalLauncher.hpp"
#include "app/windows/WindowDiscovery.hpp"
#include "core/model/NewWindowLink.hpp"

namespace corvane {

namespace {

const char* word(TerminalLauncher::Method method) {
    switch (method) {
    case TerminalLauncher::Method::launched:
        return "launched";
    case TerminalLauncher::Method::menuItem:
        return "menuItem";
    case TerminalLauncher::Method::keystroke:
        return "keystroke";
    }
    return "";
}

} // namespace

// bundleID is taken by value so that it lives in the coroutine's frame; a reference could dangle
// after the first suspension.
Task<std::optional<TerminalWindow>> AppModel::openNewWindow(std::string bundleID) {
    // Has to be filled before the request, or the new window could count as an old one. With 4 and
    // 7 noted here and 4, 7 and 9 found later, 9 is the newcomer.
    std::set<WindowNumber> before;
    for (const TerminalWindow& window :
         WindowDiscovery::discover(platform_, settings_.get().enabledAppIDs, {}))
        if (window.bundleID == bundleID) before.insert(window.windowID);

    // Captures only pointers: it runs inside the wait, while the frame lives.
    auto ask = [platform = &platform_,
                id = &bundleID](std::function<void(std::optional<TerminalLauncher::Method>)> done) {
        TerminalLauncher::requestNewWindow(*platform, *id, std::move(done));
    };
    const auto method = co_await completion<std::optional<TerminalLauncher::Method>>(ask);
    if (!method) {
        log_.notice("Couldn't ask " + bundleID + " for a new window");
        co_return std::nullopt;
    }
    const bool launched = *method == TerminalLauncher::Method::launched;
    // The time allowed depends on how the window was asked for: launchedWait if the application
    // had to be started, pressedWait otherwise.
    if (auto found = co_await waitForNewWindow(bundleID, before, launched ? launchedWait : pressedWait))
        co_return found;
    if (launched) {
        // A freshly launched application may open no window of its own.
        for (const RunningApplication& running : platform_.workspace.runningApplications()) {
            if (running.bundleID != bundleID || running.isTerminated) continue;
            // Only the first running instance is pressed, and a failed press ends the search. The
            // wait still compares with the set from before the launch, so a window that the launch
            // itself opens late counts too.
            if (TerminalLauncher::press(platform_, running.pid))
                co_return co_await waitForNewWindow(bundleID, before, pressedWait);
            break;
        }
    }
    log_.notice("No new " + bundleID + " window appeared (" + word(*method) + ")");
    co_return std::nullopt;
}

Task<std::optional<TerminalWindow>>
AppModel::waitForNewWindow(std::string bundleID, std::set<WindowNumber> before, double timeout) {
    // The loop's clock is the system uptime: wall-clock changes do not count.
    const double deadline = platform_.loop.now() + timeout;
    // The time is checked before each look, so a timeout of zero returns without looking at all,
    // and a look begun in time is still finished.
    while (platform_.loop.now() < deadline) {
        std::vector<TerminalWindow> windows =
            WindowDiscovery::discover(platform_, settings_.get().enabledAppIDs, {});
        std::vector<MatchWindow> after;
        for (const TerminalWindow& window : windows)
            after.push_back(Arranging::matchWindow(window));
        // newWindow gives back just a number; the full window is taken from the list of the same
        // look.
        if (const auto number = NewWindowLink::newWindow(bundleID, before, after))
            for (TerminalWindow& window : windows)
                if (window.windowID == *number) co_return std::move(window);
        // Suspends the coroutine rather than blocking, so the loop can handle events until the
        // next look.
        co_await sleep(platform_.loop, pollInterval);
    }
    co_return std::nullopt;
}

} // namespace corvane
