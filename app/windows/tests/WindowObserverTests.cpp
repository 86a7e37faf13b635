/*
 * Checks that WindowObserver turns desktop notifications into two kinds of event, geometry and
 * windowList, and that it registers and releases its observers properly. start() takes the enabled
 * terminals and brings the observed processes in line with them, and watch() then registers the
 * single windows of those processes. Notifications are queued, so a test acts on sim, runs the
 * loop, and then looks at the collected events. The other checks count observers, subscriptions
 * and registrations in the simulator.
 */
#include "app/windows/WindowDiscovery.hpp"
#include "app/windows/WindowObserver.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace corvane {
namespace {

using Event = WindowObserver::Event;

// Both terminals are running with one window each before the observer is made. Nothing is observed
// until a test calls start().
class WindowObserverTest : public ::testing::Test {
protected:
    ManualLoop loop{0};
    SimDesktop sim{loop};
    Pid terminal = sim.addApplication({.bundleID = "com.apple.Terminal"});
    Pid iterm = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    WindowNumber first = sim.addWindow(terminal, {.title = "one"});
    WindowNumber second = sim.addWindow(iterm, {.title = "two"});
    // Held by pointer so that a test can destroy it while notifications are still queued. It is
    // declared after sim and so is destroyed before the desktop it uses.
    std::unique_ptr<WindowObserver> observer = std::make_unique<WindowObserver>(sim.platform());
    std::vector<Event> events;

    void SetUp() override {
        observer->onEvent = [this](Event event) { events.push_back(event); };
    }

    std::vector<TerminalWindow> discover(const std::set<std::string>& enabled = {"terminal", "iterm2"}) {
        return WindowDiscovery::discover(sim.platform(), enabled, {});
    }

    // Counts the registrations made since the last clearCalls(), not those in force now. That is
    // how a second registration of the same window becomes visible.
    std::size_t destroyedRegistrations(WindowNumber window) const {
        std::size_t count = 0;
        for (const auto& call : sim.calls()) {
            count += call.kind == SimCall::Kind::addNotification && call.window == window &&
                     call.name == "AXUIElementDestroyed";
        }
        return count;
    }
};

TEST_F(WindowObserverTest, WindowChangesBecomeEventsOnTheLoop) {
    observer->start({"terminal", "iterm2"});
    // Comes after start(), because a window is registered just when its application already has an
    // observer.
    observer->watch(discover());
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<Event> expected;
    };
    // The cases run in this order on one desktop and build on each other: the resize keeps the
    // origin set by the move and changes the width from 800 to 640, the restore needs the minimise
    // before it, and the close comes after the last use of the second window.
    const std::vector<Case> cases{
        {"move",
         [&] {
             sim.userSetFrame(first, {300, 300, 800, 600});
         },
         {Event::geometry}},
        {"resize",
         [&] {
             sim.userSetFrame(first, {300, 300, 640, 600});
         },
         {Event::geometry}},
        {"move by a write",
         [&] {
             // Terminal was added first, so entry 0 is its window. A move made through the
             // accessibility interface is reported like one made by the user.
             discover()[0].element.setAttributeValue("AXPosition", Point{1, 2});
         },
         {Event::geometry}},
        {"minimise", [&] { sim.userMinimize(second, true); }, {Event::windowList}},
        {"restore", [&] { sim.userMinimize(second, false); }, {Event::windowList}},
        {"retitle", [&] { sim.userSetTitle(first, "vim"); }, {Event::windowList}},
        {"create", [&] { sim.openWindow(terminal, {}); }, {Event::windowList}},
        {"close", [&] { sim.userClose(second); }, {Event::windowList}},
        {"a notification outside the table",
         [&] { sim.sendNotification(first, "AXFocusedUIElementChanged"); },
         {}},
    };
    for (const auto& c : cases) {
        events.clear();
        c.action();
        // The event must not arrive while the action is still running. A callback inside the call
        // could re-enter code that is in the middle of changing windows.
        EXPECT_TRUE(events.empty()) << c.name << ": nothing inside the call";
        loop.runPending();
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

TEST_F(WindowObserverTest, ApplicationsStartingAndQuittingResynchronise) {
    // Kitty is enabled but not yet running, so it is missing from the observed processes.
    observer->start({"terminal", "iterm2", "kitty"});
    EXPECT_EQ(observer->observedProcesses(), (std::set<Pid>{terminal, iterm}));

    sim.startApplication({.bundleID = "com.example.Editor"});
    loop.runPending();
    EXPECT_EQ(events, std::vector<Event>{Event::windowList}) << "any application counts";

    events.clear();
    Pid kitty = sim.startApplication({.bundleID = "net.kovidgoyal.kitty"});
    // The launch has been queued but not delivered. The observer for the new process is made when
    // the loop handles the notification.
    EXPECT_EQ(observer->observedProcesses().count(kitty), 0u);
    loop.runPending();
    EXPECT_EQ(events, std::vector<Event>{Event::windowList});
    EXPECT_EQ(observer->observedProcesses(), (std::set<Pid>{terminal, iterm, kitty}));

    events.clear();
    sim.quitApplication(iterm);
    loop.runPending();
    EXPECT_EQ(events, std::vector<Event>{Event::windowList});
    EXPECT_EQ(observer->observedProcesses(), (std::set<Pid>{terminal, kitty}));
    EXPECT_EQ(sim.observerCount(iterm), 0u);
}

TEST_F(WindowObserverTest, StartingAgainSubscribesOnceAndDropsDisabledApplications) {
    observer->start({"terminal", "iterm2"});
    observer->start({"terminal", "iterm2"});
    observer->start({"terminal", "iterm2"});
    // Three calls to start() leave one subscription and one observer. Duplicates would deliver
    // each change more than once.
    EXPECT_EQ(sim.subscriptionCount(WorkspaceNotification::didLaunchApplication), 1u);
    EXPECT_EQ(sim.subscriptionCount(WorkspaceNotification::didTerminateApplication), 1u);
    EXPECT_EQ(sim.observerCount(terminal), 1u);
    EXPECT_EQ(sim.observersInRunLoop(terminal), 1u);

    sim.clearCalls();
    observer->start({"iterm2"});
    EXPECT_EQ(observer->observedProcesses(), std::set<Pid>{iterm});
    // An assertion that ends the test, since the next line reads the first entry of the log.
    ASSERT_FALSE(sim.calls().empty());
    // Dropping an application begins by taking its observer off the run loop.
    EXPECT_EQ(sim.calls()[0].kind, SimCall::Kind::removeFromRunLoop);
    EXPECT_EQ(sim.calls()[0].pid, terminal);
    EXPECT_EQ(sim.observerCount(terminal), 0u);

    // This window belongs to Terminal, which was just dropped, so its move must go unreported.
    sim.userSetFrame(first, {1, 1, 500, 500});
    loop.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(WindowObserverTest, WatchRegistersEachWindowOnceAndOnlyWithAnObserver) {
    observer->start({"terminal"});
    auto windows = discover();
    sim.clearCalls();
    observer->watch(windows);
    observer->watch(windows);
    EXPECT_EQ(destroyedRegistrations(first), 1u);
    // The list contains the iTerm window, but iTerm has no observer yet. It is skipped and also
    // not noted as watched, since noting it would stop the later call from registering it.
    EXPECT_EQ(destroyedRegistrations(second), 0u);
    EXPECT_EQ(observer->watchedWindows(), std::set<WindowNumber>{first});

    // Once its application is observed, the window is watched on the next call.
    observer->start({"terminal", "iterm2"});
    observer->watch(windows);
    EXPECT_EQ(destroyedRegistrations(second), 1u);
    EXPECT_EQ(observer->watchedWindows(), (std::set<WindowNumber>{first, second}));

    // Windows no longer discovered are forgotten.
    observer->watch({windows[1]});
    EXPECT_EQ(observer->watchedWindows(), std::set<WindowNumber>{second});
}

TEST_F(WindowObserverTest, TheLastApplicationQuittingClearsEverything) {
    observer->start({"terminal", "iterm2"});
    observer->watch(discover());
    sim.quitApplication(terminal);
    sim.quitApplication(iterm);
    loop.runPending();
    EXPECT_TRUE(observer->observedProcesses().empty());
    EXPECT_TRUE(observer->watchedWindows().empty());
}

TEST_F(WindowObserverTest, ReenablingAnApplicationWatchesItsWindowsAgain) {
    observer->start({"terminal", "iterm2"});
    observer->watch(discover());
    observer->start({"iterm2"});
    // If the number stayed on record, the next watch() would take the window for registered and
    // skip it, although its registration went with the old observer.
    EXPECT_EQ(observer->watchedWindows(), std::set<WindowNumber>{second}) << "forgotten with its observer";
    observer->start({"terminal", "iterm2"});
    sim.clearCalls();
    observer->watch(discover());
    EXPECT_EQ(destroyedRegistrations(first), 1u);

    events.clear();
    // A count of registrations does not show that they work, so the window is closed to see that
    // the event arrives through the new observer.
    sim.userClose(first);
    loop.runPending();
    EXPECT_EQ(events, std::vector<Event>{Event::windowList});
}

TEST_F(WindowObserverTest, AFailedObserverIsTriedAgainOnTheNextSynchronisation) {
    sim.observerCreationFails.insert(terminal);
    observer->start({"terminal", "iterm2"});
    // The failure does not keep iTerm from being observed. Terminal is left out of the set, which
    // is what makes the next start() try it again.
    EXPECT_EQ(observer->observedProcesses(), std::set<Pid>{iterm});
    sim.observerCreationFails.clear();
    observer->start({"terminal", "iterm2"});
    EXPECT_EQ(observer->observedProcesses(), (std::set<Pid>{terminal, iterm}));
}

TEST_F(WindowObserverTest, WithoutACallbackNotificationsAreDropped) {
    // Both paths are exercised with no callback set: a window change and an application launch.
    observer->onEvent = nullptr;
    observer->start({"terminal"});
    sim.userSetFrame(first, {5, 5, 500, 500});
    sim.startApplication({.bundleID = "com.example.Editor"});
    loop.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(WindowObserverTest, DestroyingTheObserverReleasesWhatItRegistered) {
    observer->start({"terminal", "iterm2"});
    observer->watch(discover());
    sim.userSetFrame(first, {5, 5, 500, 500}); // queued, not yet delivered
    // One window notification and one launch notification are now waiting in the loop. Running it
    // after the reset shows that neither reaches the destroyed object.
    sim.startApplication({.bundleID = "com.example.Editor"});
    observer.reset();
    loop.runPending();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sim.observerCount(terminal) + sim.observerCount(iterm), 0u);
    EXPECT_EQ(sim.subscriptionCount(WorkspaceNotification::didLaunchApplication), 0u);
    EXPECT_EQ(sim.subscriptionCount(WorkspaceNotification::didTerminateApplication), 0u);
}

} // namespace
} // namespace corvane
