/*
 * Drives the simulated desktop through the same calls the window code makes and checks what comes
 * back, when it comes and what it costs. Notifications and mouse monitors are queued on the loop,
 * so tests act, confirm that nothing has arrived, run the loop and look again. Slow writes and
 * unanswered calls use up simulated time, which goes either to the manual loop's clock or to a
 * hook given at construction. Launches and key events take effect only once the loop has advanced.
 */
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// The simulated desktop stands in for the real system in every window-layer
// test, so the behaviours those tests rely on are pinned down here.
class SimDesktopTest : public ::testing::Test {
protected:
    ManualLoop loop{0};
    SimDesktop sim{loop};
    // Declared after sim because members are initialised in order of declaration and this call
    // needs a finished desktop.
    Pid pid = sim.addApplication({.bundleID = "com.apple.Terminal"});

    // Reaches the window the way real client code does, through the application's AXWindows
    // attribute. A window has to be added first: at(0) throws on an empty list, and std::get
    // throws if the value holds another type.
    AXElement firstWindow() {
        AXValue value;
        sim.createApplication(pid).copyAttributeValue("AXWindows", value);
        return std::get<std::vector<AXElement>>(value).at(0);
    }
};

TEST_F(SimDesktopTest, NotificationsArriveOnTheLoopNeverInsideTheCall) {
    sim.addWindow(pid, {.frame = {0, 0, 400, 300}});
    std::vector<std::string> seen;
    auto observer =
        sim.createObserver(pid, [&](const AXElement&, const std::string& name) { seen.push_back(name); });
    AXElement app = sim.createApplication(pid);
    // Registered on the application element, the observer still hears of changes to the
    // application's windows.
    observer->addNotification(app, "AXWindowMoved");
    observer->addNotification(app, "AXWindowResized");
    // Registering names is not enough: delivery also needs the observer on the loop, as the
    // removal below shows.
    observer->addToRunLoop();

    AXElement window = firstWindow();
    window.setAttributeValue("AXPosition", Point{5, 5});
    window.setAttributeValue("AXSize", Size{500, 300});
    window.setAttributeValue("AXSize", Size{500, 300}); // no change, no notification
    EXPECT_TRUE(seen.empty());
    loop.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"AXWindowMoved", "AXWindowResized"}));

    observer->removeFromRunLoop();
    window.setAttributeValue("AXPosition", Point{6, 6});
    loop.runPending();
    EXPECT_EQ(seen.size(), 2u) << "nothing arrives while the observer is off the loop";
}

TEST_F(SimDesktopTest, WritesCostTimeAndTerminalsTakeWholeCells) {
    WindowNumber number = sim.addWindow(pid, {.frame = {0, 0, 800, 600},
                                              .cell = Size{8, 16},
                                              .cellBase = {0, 8},
                                              .positionWriteCost = 0.004,
                                              .sizeWriteCost = 0.01});
    AXElement window = firstWindow();
    // Sizes are rounded down to whole cells on top of the base. Width: 811 holds 101 cells of 8,
    // giving 808. Height: 700 less the base of 8 is 692, which holds 43 cells of 16, giving 688 +
    // 8 = 696.
    window.setAttributeValue("AXSize", Size{811, 700});
    window.setAttributeValue("AXPosition", Point{3, 4});
    // One size write at 0.01 plus one position write at 0.004; the earlier read added nothing.
    EXPECT_DOUBLE_EQ(loop.now(), 0.014);
    EXPECT_EQ(sim.window(number).setup.frame, (Rect{3, 4, 808, 696}));
}

TEST_F(SimDesktopTest, AnApplicationThatDoesNotAnswerCostsItsMessagingTimeOut) {
    sim.setAnswering(pid, false);
    AXElement app = sim.createApplication(pid);
    AXValue value;
    EXPECT_EQ(app.copyAttributeValue("AXWindows", value), AXError::cannotComplete);
    // Without a timeout of its own, the element waits the default six seconds. The shorter one set
    // next applies to the following call, which adds only 0.5.
    EXPECT_DOUBLE_EQ(loop.now(), 6.0);
    app.setMessagingTimeout(0.5);
    EXPECT_EQ(app.copyAttributeValue("AXWindows", value), AXError::cannotComplete);
    EXPECT_DOUBLE_EQ(loop.now(), 6.5);
}

TEST_F(SimDesktopTest, TheWindowListShowsOnScreenWindowsOfTheShownSpaces) {
    sim.addDisplay({.currentSpace = 1});
    WindowNumber shown = sim.addWindow(pid, {.spaces = {1}});
    WindowNumber elsewhere = sim.addWindow(pid, {.spaces = {2}});
    WindowNumber minimized = sim.addWindow(pid, {.minimized = true, .spaces = {1}});
    auto numbers = [&](std::uint32_t options) {
        std::vector<WindowNumber> list;
        // Kept in a named variable because the loop below refers into it; a temporary inside the
        // range expression could be destroyed before the first pass.
        auto infos = sim.copyWindowInfo(options);
        for (const auto& info : infos.value()) {
            list.push_back(*info.number);
        }
        return list;
    };
    // The full list runs from the newest window to the oldest and includes minimised windows and
    // those on other spaces.
    EXPECT_EQ(numbers(WindowListOption::all), (std::vector<WindowNumber>{minimized, elsewhere, shown}));
    EXPECT_EQ(numbers(WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements),
              std::vector<WindowNumber>{shown});
    AXValue value;
    sim.createApplication(pid).copyAttributeValue("AXWindows", value);
    // The two are the shown and the minimised window; the one on space 2 is missing, so
    // accessibility reads cannot find windows of spaces that are not shown.
    EXPECT_EQ(std::get<std::vector<AXElement>>(value).size(), 2u) << "minimised windows stay listed";
}

TEST_F(SimDesktopTest, ElementsOfTheSameWindowAreEqualAndOutliveTheDesktopSafely) {
    sim.addWindow(pid, {});
    AXElement a = firstWindow();
    AXElement b = firstWindow();
    // The two elements come from separate reads, so equality must go by the window they stand for,
    // and equal elements need equal hashes to work as keys.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, sim.createApplication(pid));
    // Declared outside the block so that the element outlives the desktop and loop it came from;
    // using it afterwards must give an error code.
    AXElement kept;
    {
        ManualLoop otherLoop;
        SimDesktop other(otherLoop);
        Pid app = other.addApplication({});
        other.addWindow(app, {});
        AXValue value;
        other.createApplication(app).copyAttributeValue("AXWindows", value);
        kept = std::get<std::vector<AXElement>>(value).at(0);
    }
    AXValue value;
    EXPECT_EQ(kept.copyAttributeValue("AXTitle", value), AXError::invalidUIElement);
}

TEST_F(SimDesktopTest, ClicksElsewhereBeepsAndActivationAreReportedAndCounted) {
    std::vector<std::string> requests;
    sim.onRequest = [&](const std::string& text) { requests.push_back(text); };
    sim.onActivate = [&] { requests.push_back("(brought forward)"); };
    int clicks = 0;
    Token monitor = sim.addGlobalMouseDownMonitor([&] { ++clicks; });
    sim.userMouseDown();
    EXPECT_EQ(clicks, 0) << "monitors run on the loop, not inside the click";
    loop.runPending();
    EXPECT_EQ(clicks, 1);
    monitor.cancel();
    sim.userMouseDown();
    loop.runPending();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sim.mouseDownMonitorCount(), 0u);

    // A terminal is put in front first, so the empty answer further down can only result from the
    // activation.
    sim.setFrontmost(pid);
    sim.beep();
    sim.activateThisApplication();
    sim.openURL("x-test:pane");
    EXPECT_EQ(sim.beepCount(), 1u);
    EXPECT_FALSE(sim.frontmostApplication()) << "this application is in front of every terminal";
    // The loop has not run since the beep, so these requests, unlike mouse clicks, are reported
    // inside the call. The text for the activation comes before its callback.
    EXPECT_EQ(requests, (std::vector<std::string>{"Beep", "Activated this application", "(brought forward)",
                                                  "Opened x-test:pane"}));
}

TEST_F(SimDesktopTest, TerminalsOpenANewShellsWindowWhenLaunchedOrAskedAndCascadeThem) {
    auto launch = [&](SimInstalledApp app) {
        // Copied before the application is moved from, since the URL is needed again to open it.
        const std::string url = app.url;
        sim.installApplication(std::move(app));
        sim.openApplication(url, [](bool) {});
        // Opening takes loop time. After this second the new application is running and, being the
        // latest, stands last in the list.
        loop.advance(1);
        return sim.runningApplications().back().pid;
    };
    const Rect first{100, 100, 800, 600}; // the default new window
    const Pid kitty = launch({.bundleID = "net.kovidgoyal.kitty", .url = "/Applications/kitty.app"});
    ASSERT_EQ(sim.windowsOf(kitty).size(), 1u) << "launched, it opens a window of its own";
    EXPECT_EQ(sim.window(sim.windowsOf(kitty)[0]).setup.title, "zsh — ~");
    EXPECT_EQ(sim.window(sim.windowsOf(kitty)[0]).setup.frame, first);

    const Pid listed = launch({.bundleID = "org.alacritty",
                               .url = "/Applications/Alacritty.app",
                               .windows = {{.title = "restored"}, {.title = "also restored"}}});
    EXPECT_EQ(sim.windowsOf(listed).size(), 2u) << "the windows it lists, and no more";
    const Pid none = launch({.bundleID = "com.github.wez.wezterm",
                             .url = "/Applications/WezTerm.app",
                             .opensWindowAtLaunch = false});
    EXPECT_TRUE(sim.windowsOf(none).empty());

    // Asked for more (command-N), each new window a step further down and to
    // the right of the one already there; a window elsewhere is no obstacle.
    sim.addWindow(kitty, {.title = "elsewhere", .frame = {500, 500, 400, 300}});
    for (int i = 0; i < 2; ++i) {
        sim.postKeyEvent(kitty, {45, true, 0x100000});
        loop.advance(1);
    }
    const auto windows = sim.windowsOf(kitty);
    ASSERT_EQ(windows.size(), 4u);
    // Index 0 is the launch window and 1 the one placed elsewhere. Each step is 22 points both
    // ways: 100 becomes 122, then 144.
    EXPECT_EQ(sim.window(windows[2]).setup.frame, Rect(122, 122, 800, 600));
    EXPECT_EQ(sim.window(windows[3]).setup.frame, Rect(144, 144, 800, 600));
    EXPECT_EQ(sim.window(windows[3]).setup.title, "zsh — ~");
    // With the first window closed its corner is unoccupied, so the next window goes there and not
    // on to 166, although the windows at 122 and 144 remain.
    sim.userClose(windows[0]);
    sim.postKeyEvent(kitty, {45, true, 0x100000});
    loop.advance(1);
    EXPECT_EQ(sim.window(sim.windowsOf(kitty).back()).setup.frame, first) << "the place is free again";
}

TEST(SimDesktopOnAnyLoop, RunsWithoutMovingTheClockAndCanStopLoggingCalls) {
    ManualLoop loop(0);
    double elapsed = 0;
    // Seen as a plain MainLoop, the loop offers no clock to move, so the second argument receives
    // the cost of each call.
    SimDesktop sim(static_cast<MainLoop&>(loop), [&](double seconds) { elapsed += seconds; });
    sim.recordsCalls = false;
    const Pid pid = sim.addApplication({.bundleID = "com.apple.Terminal"});
    // 0.5 has an exact binary form, which lets the sum be compared with EXPECT_EQ below.
    const WindowNumber window = sim.addWindow(pid, {.positionWriteCost = 0.5});
    AXValue value;
    sim.createApplication(pid).copyAttributeValue("AXWindows", value);
    const AXElement element = std::get<std::vector<AXElement>>(value).at(0);
    element.setAttributeValue("AXPosition", Point{5, 5});
    EXPECT_EQ(sim.window(window).setup.frame.origin, (Point{5, 5}));
    EXPECT_TRUE(sim.calls().empty());
    EXPECT_EQ(elapsed, 0.5) << "the cost goes to the hook";
    EXPECT_EQ(loop.now(), 0) << "not to the loop's clock";
}

} // namespace
} // namespace corvane
