/*
 * Runs openNewWindow of the model against a simulated desktop and checks which window it answers
 * with, how long that takes and what is logged. A test first registers applications, running or
 * only installed, then calls start(), then open(), which starts the operation and advances the
 * loop. Times are read from that same loop, so they can be compared with the model's wait limits
 * to a fraction of a second. The log capture lives as long as the fixture, so the text a test
 * looks for may come from any step before the check.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "core/base/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace corvane {
namespace {

using testing::ModelWorld;

const std::string warp = "dev.warp.Warp-Stable";
const std::string warpPreview = "dev.warp.Warp-Preview";

// An application given this menu can be asked for a window through its menu. Tests that leave it
// out reach the keystroke path instead.
SimMenu newWindowMenu() {
    return SimMenu::bar({SimMenu::barItem("Warp", {}),
                         SimMenu::barItem("File", {SimMenu::item("New Window", "N", 0).opening()})});
}

class NewWindows : public ::testing::Test {
protected:
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    Log::Capture log;

    // An Outcome without a window means the operation finished and found none. That differs from
    // open() returning nothing, which means it was still running, so tests check the outer
    // optional first.
    struct Outcome {
        std::optional<TerminalWindow> window;
        double at = 0; // when the answer came, from the request
    };

    // Called by the tests rather than from SetUp, so that applications can be put on the desktop
    // before the model exists. The second that passes keeps start-up work out of the times
    // measured by open().
    void start() {
        model = world.makeModel();
        model->start();
        world.loop.advance(1);
    }
    // Opens a new window and runs the loop for `seconds`; none when the
    // operation has not finished by then.
    std::optional<Outcome> open(const std::string& bundleID, double seconds = 10,
                                const std::function<void()>& meanwhile = {}) {
        TaskScope scope;
        std::optional<Outcome> outcome;
        const double from = world.loop.now();
        // The time is taken inside the callback. Read after advance(), it would be the full
        // `seconds` whenever the answer came earlier.
        scope.start(world.loop, model->openNewWindow(bundleID), [&](std::optional<TerminalWindow> window) {
            outcome = Outcome{std::move(window), world.loop.now() - from};
        });
        // The request has to be under way before `meanwhile` acts, otherwise a window opened there
        // could count as one that was there already.
        world.loop.runPending();
        if (meanwhile) meanwhile();
        world.loop.advance(seconds);
        return outcome;
    }
    // The setup must carry a bundle identifier, which is dereferenced here without a check. The
    // launch delay of 0.5 s is the figure the timed tests add to launchedWait.
    void install(SimAppSetup setup, std::vector<SimWindowSetup> windows = {},
                 bool opensWindowAtLaunch = true) {
        const std::string url = "/Applications/" + *setup.bundleID + ".app";
        // Initialisers run in the order written, so the identifier is copied out before the setup
        // is moved from.
        world.desktop.installApplication(SimInstalledApp{.bundleID = *setup.bundleID,
                                                         .url = url,
                                                         .setup = std::move(setup),
                                                         .windows = std::move(windows),
                                                         .opensWindowAtLaunch = opensWindowAtLaunch,
                                                         .launchDelay = 0.5});
    }
    // Installed, and launching it opens no window.
    void installOpeningNone(SimAppSetup setup) { install(std::move(setup), {}, false); }
    // Covers both ways of asking for a window: a posted key event, or an action performed on a
    // menu.
    bool anythingPressed() const {
        const auto& calls = world.desktop.calls();
        return !world.desktop.postedKeyEvents().empty() ||
               std::any_of(calls.begin(), calls.end(), [](const SimCall& call) {
                   return call.kind == SimCall::Kind::perform && call.target == SimCall::Target::menu;
               });
    }
};

TEST_F(NewWindows, AMenuPressIsAnsweredAtTheFirstPollAfterTheWindowAppears) {
    const Pid pid = world.desktop.addApplication({.bundleID = warp,
                                                  .menuBar = newWindowMenu(),
                                                  .newWindow = {.title = "fresh"},
                                                  .newWindowDelay = 0.3});
    // A window from before the request, so that an answer which merely took any window of the
    // application would fail.
    const WindowNumber old = world.desktop.addWindow(pid, {.title = "old"});
    start();
    const auto outcome = open(warp);
    ASSERT_TRUE(outcome && outcome->window);
    EXPECT_NE(outcome->window->windowID, old);
    EXPECT_EQ(outcome->window->title, "fresh");
    // The window appears 0.3 s after the press. The poll at 3 x 0.08 = 0.24 s is too early, and
    // the one at 4 x 0.08 = 0.32 s is the first to see it.
    EXPECT_NEAR(outcome->at, 0.32, 0.001) << "polls at 0, 0.08, ... 0.32";
    EXPECT_FALSE(log.contains("No new"));
}

TEST_F(NewWindows, AWindowTheUserOpensMeanwhileCountsButOtherBundleIdentifiersDoNot) {
    // With the keystroke opening nothing, the window opened by hand is the only one that can
    // answer the request.
    const Pid pid = world.desktop.addApplication({.bundleID = warp, .keystrokeOpensWindow = false});
    const Pid preview = world.desktop.addApplication({.bundleID = warpPreview});
    start();
    WindowNumber byHand = 0;
    const auto outcome = open(warp, 10, [&] {
        // The other application's window comes first and stands alone for 0.5 s, about six polls,
        // so a looser match on the shared start of the identifiers would return it.
        world.desktop.openWindow(preview, {.title = "preview"});
        world.loop.advance(0.5);
        byHand = world.desktop.openWindow(pid, {.title = "by hand"});
    });
    ASSERT_TRUE(outcome && outcome->window);
    EXPECT_EQ(outcome->window->windowID, byHand);
}

TEST_F(NewWindows, ALaunchedApplicationThatOpensNoWindowIsAskedOnceMore) {
    installOpeningNone({.bundleID = warp, .menuBar = newWindowMenu(), .newWindow = {.title = "pressed"}});
    start();
    const auto outcome = open(warp);
    ASSERT_TRUE(outcome && outcome->window);
    EXPECT_EQ(outcome->window->title, "pressed");
    // Launching takes 0.5 s here, a pressed window 0.1 s.
    EXPECT_GT(outcome->at, 0.5 + AppModel::launchedWait);
    // After the launch and the full launchedWait, the pressed window needs 0.1 s and is seen at
    // most one poll later, which fits in the margin of 0.3 s.
    EXPECT_LT(outcome->at, 0.5 + AppModel::launchedWait + 0.3);
    EXPECT_FALSE(log.contains("No new"));
}

TEST_F(NewWindows, ALaunchedApplicationsOwnWindowIsTakenWithoutAPress) {
    // One opens the windows it lists, the other one a new shell's window.
    install({.bundleID = warp, .menuBar = newWindowMenu()}, {{.title = "launched"}});
    install({.bundleID = warpPreview, .menuBar = newWindowMenu()});
    start();
    for (const auto& [bundleID, title] : {std::pair{warp, "launched"}, std::pair{warpPreview, "zsh — ~"}}) {
        const auto outcome = open(bundleID);
        ASSERT_TRUE(outcome && outcome->window) << bundleID;
        EXPECT_EQ(outcome->window->title, title);
        // The second request is made only after launchedWait has run out, so an earlier answer
        // must come from the launch itself.
        EXPECT_LT(outcome->at, AppModel::launchedWait) << bundleID << ": no second request";
    }
    EXPECT_FALSE(anythingPressed()) << "the launches alone gave the windows";
}

TEST_F(NewWindows, WaitsEndAtTheirLimitsWithTheReasonLogged) {
    // Running, but no menu item and command-N opens nothing.
    world.desktop.addApplication({.bundleID = warp, .keystrokeOpensWindow = false});
    start();
    auto outcome = open(warp);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->window);
    EXPECT_NEAR(outcome->at, AppModel::pressedWait, 0.1);
    // The word in brackets tells how the window was asked for. Without a menu item that is the
    // keystroke.
    EXPECT_TRUE(log.contains("No new dev.warp.Warp-Stable window appeared (keystroke)"));

    // Not installed: cannot be asked.
    outcome = open("org.alacritty");
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->window);
    EXPECT_TRUE(log.contains("Couldn't ask org.alacritty for a new window"));
}

TEST_F(NewWindows, ALaunchWhoseSecondPressFailsLogsLaunched) {
    installOpeningNone({.bundleID = "org.alacritty", .keystrokeOpensWindow = false});
    start();
    world.desktop.keyEventsFail = true; // no menu item and no key events: the press fails
    const auto outcome = open("org.alacritty");
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->window);
    // A press that fails is not waited for, so pressedWait is not added and the logged reason
    // stays that of the launch.
    EXPECT_NEAR(outcome->at, 0.5 + AppModel::launchedWait, 0.1);
    EXPECT_TRUE(log.contains("No new org.alacritty window appeared (launched)"));
}

TEST_F(NewWindows, ASecondPressAfterALaunchThatGivesNothingFailsSilently) {
    installOpeningNone({.bundleID = warp, .keystrokeOpensWindow = false});
    start();
    const auto outcome = open(warp);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->window);
    // Here the press itself succeeds, so its own wait follows the one for the launch. Both must
    // fit in the 10 s that open() runs by default.
    EXPECT_GT(outcome->at, AppModel::launchedWait + AppModel::pressedWait);
    EXPECT_FALSE(log.contains("No new"));
}

} // namespace
} // namespace corvane
