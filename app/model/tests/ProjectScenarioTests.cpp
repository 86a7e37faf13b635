/*
 * Runs the whole model through long user stories on a simulated desktop: saving a layout, building
 * projects, closing windows, switching, undoing and restarting. The first test keeps one desktop
 * and replaces only the model, so window numbers stay valid across the restart. The others also
 * rebuild the desktop from a dump of itself, as a new run of the program would. Simulated time
 * moves only when the loop is advanced, so each step is followed by enough of it for the model to
 * finish.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"
#include "app/windows/sim/SimScene.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

// A saved layout, a project of three windows by that layout, one of them
// closed, a switch to another project and back, and a restart on the same
// documents.
TEST(ProjectScenario, LayoutProjectClosedWindowSwitchesAndRestart) {
    ProjectWorld world;
    // Three equal columns of the 1440 point display, 1440 / 3 = 480 each, below the menu bar of
    // 900 - 875 = 25 points.
    const Rect left{0, 25, 480, 875}, middle{480, 25, 480, 875}, right{960, 25, 480, 875};
    const auto ids = world.openTerminal({{"vim — ~/src/api", left},
                                         {"make — ~/src/api", middle},
                                         {"logs", right},
                                         {"mail", {200, 200, 600, 400}, true},
                                         {"music", {300, 300, 600, 400}, true}});
    world.start();
    AppModel& model = *world.model;
    // Reopening closed members has tests of its own.
    model.updateSettings([](AppSettings& s) { s.reopenClosedWindows = false; });

    ASSERT_TRUE(model.saveCurrentLayout("Three columns"));
    const SavedLayout layout = model.library().get().layouts.at(0);
    // Five windows are open, but mail and music are minimised and get no slot.
    ASSERT_EQ(layout.slots.size(), 3u);

    // The order of creation decides the hotkeys used below: Work is on the first digit, Home on
    // the second.
    const auto work = model.createProject("Work", ProjectColor::blue(), ids[0]);
    ASSERT_TRUE(model.addWindow(ids[1], work->id));
    ASSERT_TRUE(model.addWindow(ids[2], work->id));
    model.assignLayout(ProjectLayout::saved(layout.id), work->id);
    const auto home = model.createProject("Home", ProjectColor::green(), ids[3]);
    ASSERT_TRUE(model.addWindow(ids[4], home->id));

    // The third window closes: remembered, and its member has no window.
    world.close(ids[2]);
    ASSERT_EQ(model.recentlyClosed().get().entries.size(), 1u);
    EXPECT_EQ(model.recentlyClosed().get().entries[0].title, "logs");
    const Project& stored = *model.projectLibrary().get().project(work->id);
    // A closed window leaves its member in place without a window, so the project still counts
    // three and the order is kept.
    const auto members = model.members(stored);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_TRUE(members[0].window && members[1].window);
    EXPECT_FALSE(members[2].window);
    ASSERT_EQ(model.closedMembers(stored).size(), 1u);
    EXPECT_EQ(model.closedMembers(stored)[0].title, "logs");

    // Moved away by hand, then to Home and back to Work: each switch one
    // step; Work's windows where the layout says, stacked in member order.
    world.drag(ids[0], {600, 300, 500, 400});
    world.drag(ids[1], {100, 100, 500, 400});
    // Counted after the drags, so that steps recorded for them do not blur the count for the
    // switches.
    const auto steps = world.undoSteps();
    ASSERT_TRUE(world.press(Hotkey::KeyCode::digits[1]));
    // Mail started out minimised, so switching to its project has to bring it back up.
    EXPECT_FALSE(world.desktop.window(ids[3]).setup.minimized);
    EXPECT_EQ(world.undoSteps(), steps + 1);
    ASSERT_TRUE(world.press(Hotkey::KeyCode::digits[0]));
    EXPECT_EQ(world.undoSteps(), steps + 2);
    EXPECT_EQ(world.frame(ids[0]), left);
    EXPECT_EQ(world.frame(ids[1]), middle);
    const auto& order = world.desktop.frontToBack();
    // Only the first two places are compared; Home's windows may lie anywhere behind them.
    EXPECT_EQ(std::vector<WindowNumber>(order.begin(), order.begin() + 2), (std::vector<WindowNumber>{ids[0], ids[1]}));
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, work->id);
    // A beep would mean that the model had turned one of the key presses down.
    EXPECT_EQ(world.desktop.beepCount(), 0u);

    // Undo goes back to Home's arrangement in one step.
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z));
    // Undoing the switch restores both halves of it: the frame the window was dragged to before,
    // and Home as the active project.
    EXPECT_EQ(world.frame(ids[0]), Rect(600, 300, 500, 400));
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, home->id);
    // Redo makes Work active again, which the check after the restart relies on.
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z, testing::ArrangingWorld::controlOption | HotKeys::shiftKey));
    EXPECT_EQ(world.frame(ids[0]), left);

    // A restart on the same folder sees everything again.
    const LayoutLibrary library = model.library().get();
    // Taken as copies, because the model that holds the originals is destroyed before they are
    // compared.
    const ProjectLibrary projects = model.projectLibrary().get();
    const RecentlyClosedWindows closed = model.recentlyClosed().get();
    const ArrangementHistory history = model.history().get();
    // The old model has to be gone before the next one starts, so that two of them do not work on
    // the same documents. The reference named model dangles from here on; use the new one.
    world.model.reset();
    AppModel& again = world.start();
    EXPECT_EQ(again.library().get(), library);
    EXPECT_EQ(again.projectLibrary().get(), projects);
    EXPECT_EQ(again.projectLibrary().get().activeProjectID, work->id);
    EXPECT_EQ(again.recentlyClosed().get(), closed);
    EXPECT_EQ(again.history().get(), history);
    const auto rebound = again.members(*again.projectLibrary().get().project(work->id));
    ASSERT_EQ(rebound.size(), 3u);
    ASSERT_TRUE(rebound[0].window && rebound[1].window);
    // The desktop outlived the model, so the members must be bound to the very same window numbers
    // as before.
    EXPECT_EQ(rebound[0].window->windowID, ids[0]);
    EXPECT_EQ(rebound[1].window->windowID, ids[1]);
    EXPECT_FALSE(rebound[2].window);
    // The hotkeys must work again too, now registered by the new model.
    EXPECT_TRUE(world.press(Hotkey::KeyCode::digits[0]));
    EXPECT_EQ(world.desktop.beepCount(), 0u);
}

// The running application's desktop: seeded from a scene, read back as one
// when the program ends, and that dump seeds the next run.
class SceneRestart : public ::testing::Test {
protected:
    // Supplies the loop, the documents folder and the settings, which last across restarts. Its
    // own desktop is not used here.
    testing::ModelWorld world;
    std::unique_ptr<SimDesktop> desktop;
    // Declared after the desktop so that it is destroyed first, as the model works on that
    // desktop's platform.
    std::unique_ptr<AppModel> model;

    void startOn(const SimScene& scene) {
        // The model goes before its desktop is replaced, and the scene is applied before the new
        // model is made, so the model starts with the windows already there.
        model.reset();
        desktop = std::make_unique<SimDesktop>(world.loop);
        scene.applyTo(*desktop);
        model = std::make_unique<AppModel>(world.context(*desktop));
        model->start();
        world.loop.advance(1);
    }
    // Quits, then starts again on the desktop as it was left.
    void restart() {
        model.reset();
        // The dump is taken once the model has quit and before startOn replaces the desktop. Going
        // through JSON text also checks that a scene survives being written and read.
        startOn(SimScene::parse(SimScene::capture(*desktop).json(), "dump.json"));
    }
    // Windows of the first running application with this bundle identifier. An application that is
    // absent or has quit gives an empty list, not an error.
    std::vector<WindowNumber> windowsOf(const std::string& bundleID) const {
        for (const auto& app : desktop->runningApplications())
            if (app.bundleID == bundleID && !app.isTerminated) return desktop->windowsOf(app.pid);
        return {};
    }
    // The project must exist, since the lookup's result is dereferenced unchecked.
    std::vector<AppModel::MemberWindow> members(Uuid project) const {
        return model->members(*model->projectLibrary().get().project(project));
    }
};

TEST_F(SceneRestart, AReopenedMemberKeepsItsBindingAcrossARestart) {
    startOn(SimScene::parse(R"({
        "displays": [ { "name": "Main", "frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875] } ],
        "applications": [ { "app": "terminal", "windows": [
            { "title": "zsh — ~/src/api", "frame": [40, 60, 700, 500] },
            { "title": "make test", "frame": [760, 60, 600, 500] } ] } ] })",
                            "scene.json"));
    const auto ids = windowsOf("com.apple.Terminal");
    const auto api = model->createProject("Api", ProjectColor::blue(), ids.at(0));
    ASSERT_TRUE(model->addWindow(ids.at(1), api->id));
    desktop->userClose(ids[1]);
    world.loop.advance(1);

    // The switch reopens "make test" as a new shell; the member follows its
    // window's title.
    model->activateProject(api->id);
    // Reopening takes simulated time: the wait after asking for a new window, and three seconds
    // for the rest to settle.
    world.loop.advance(AppModel::pressedWait + 3);
    auto now = members(api->id);
    ASSERT_EQ(now.size(), 2u);
    ASSERT_TRUE(now[1].window);
    EXPECT_EQ(now[1].window->title, "zsh — ~");
    // The member was stored as "make test". If it kept that title, it would no longer describe the
    // window it is bound to.
    EXPECT_EQ(now[1].member.title, "zsh — ~");

    restart();
    // The restart built a new desktop, so windows are compared by title here and not by their
    // earlier numbers.
    now = members(api->id);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_TRUE(now[0].window);
    ASSERT_TRUE(now[1].window) << "the reopened window is still the member's";
    EXPECT_EQ(now[1].window->title, "zsh — ~");
    EXPECT_TRUE(model->closedMembers(*model->projectLibrary().get().project(api->id)).empty());
}

TEST_F(SceneRestart, SwitchingLaunchesTerminalsThatAreNotRunningAndTakesTheWindowsTheyOpen) {
    startOn(SimScene::parse(R"({
        "displays": [ { "name": "Main", "frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875] } ],
        "applications": [ { "app": "terminal", "windows": [ { "title": "zsh — ~/src/api", "frame": [40, 60, 700, 500] } ] },
                          { "app": "kitty", "running": false },
                          { "app": "alacritty", "running": false } ] })",
                            "scene.json"));
    // The project starts without a window, and its members are written in directly, as if their
    // windows had been closed long ago.
    const auto tools = model->createProject("Tools", ProjectColor::green(), std::nullopt);
    model->updateProject(tools->id, [](Project& p) {
        p.members = {{.id = Uuid::random(), .bundleID = "net.kovidgoyal.kitty", .title = "vim — notes.md"},
                     {.id = Uuid::random(), .bundleID = "org.alacritty", .title = "htop"}};
    });

    model->activateProject(tools->id);
    // Allows for two launches one after the other, each with its full waits, and two seconds to
    // settle.
    world.loop.advance(2 * (AppModel::launchedWait + AppModel::pressedWait) + 2);
    EXPECT_EQ(desktop->launchedURLs().size(), 2u);
    // A launched terminal opens a window by itself. Asking for another would leave a spare one,
    // which the counts of one below would also show.
    EXPECT_TRUE(desktop->postedKeyEvents().empty()) << "no New Window was asked for";
    const auto kitty = windowsOf("net.kovidgoyal.kitty"), alacritty = windowsOf("org.alacritty");
    ASSERT_EQ(kitty.size(), 1u);
    ASSERT_EQ(alacritty.size(), 1u);
    const auto now = members(tools->id);
    ASSERT_TRUE(now.at(0).window && now.at(1).window);
    EXPECT_EQ(now[0].window->windowID, kitty[0]);
    EXPECT_EQ(now[1].window->windowID, alacritty[0]);
    // The first member's right edge may touch the second's left edge but not pass it, so they
    // stand in member order without overlapping.
    EXPECT_LE(desktop->window(kitty[0]).setup.frame.maxX(), desktop->window(alacritty[0]).setup.frame.minX())
        << "laid out side by side";
}

} // namespace
} // namespace corvane
