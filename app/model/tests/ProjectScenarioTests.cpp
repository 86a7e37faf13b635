#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

// A saved layout, a project of three windows by that layout, one of them
// closed, a switch to another project and back, and a restart on the same
// documents.
TEST(ProjectScenario, LayoutProjectClosedWindowSwitchesAndRestart) {
    ProjectWorld world;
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
    ASSERT_EQ(layout.slots.size(), 3u);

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
    const auto steps = world.undoSteps();
    ASSERT_TRUE(world.press(Hotkey::KeyCode::digits[1]));
    EXPECT_FALSE(world.desktop.window(ids[3]).setup.minimized);
    EXPECT_EQ(world.undoSteps(), steps + 1);
    ASSERT_TRUE(world.press(Hotkey::KeyCode::digits[0]));
    EXPECT_EQ(world.undoSteps(), steps + 2);
    EXPECT_EQ(world.frame(ids[0]), left);
    EXPECT_EQ(world.frame(ids[1]), middle);
    const auto& order = world.desktop.frontToBack();
    EXPECT_EQ(std::vector<WindowNumber>(order.begin(), order.begin() + 2), (std::vector<WindowNumber>{ids[0], ids[1]}));
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, work->id);
    EXPECT_EQ(world.desktop.beepCount(), 0u);

    // Undo goes back to Home's arrangement in one step.
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z));
    EXPECT_EQ(world.frame(ids[0]), Rect(600, 300, 500, 400));
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, home->id);
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z, testing::ArrangingWorld::controlOption | HotKeys::shiftKey));
    EXPECT_EQ(world.frame(ids[0]), left);

    // A restart on the same folder sees everything again.
    const LayoutLibrary library = model.library().get();
    const ProjectLibrary projects = model.projectLibrary().get();
    const RecentlyClosedWindows closed = model.recentlyClosed().get();
    const ArrangementHistory history = model.history().get();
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
    EXPECT_EQ(rebound[0].window->windowID, ids[0]);
    EXPECT_EQ(rebound[1].window->windowID, ids[1]);
    EXPECT_FALSE(rebound[2].window);
    EXPECT_TRUE(world.press(Hotkey::KeyCode::digits[0]));
    EXPECT_EQ(world.desktop.beepCount(), 0u);
}

} // namespace
} // namespace corvane
