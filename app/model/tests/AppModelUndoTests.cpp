/*
 * Checks how AppModel turns moves, presets and hand-made changes into undo steps, and how undo
 * puts windows back. A test fills the desktop through startWith, acts as the user or calls the
 * model, then advances the loop past the waits that group events. A step holds the arrangement
 * before a change, so checks compare it with the starting frames. restore(false) undoes and
 * restore(true) redoes.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ArrangingWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

using testing::ArrangingWorld;

// Starting frames of the first two windows; a complete undo must bring back exactly these.
const Rect a0{40, 60, 600, 400};
const Rect b0{700, 100, 600, 500};

class AppModelUndo : public ::testing::Test {
protected:
    ArrangingWorld world;
    // Window numbers on the desktop, indexed in the order of the setups given to startWith.
    std::vector<WindowNumber> ids;

    // Must come first in a test: the windows have to exist before the world starts, so that their
    // frames are the arrangement a first step records.
    void startWith(const std::vector<testing::TerminalSetup>& windows) {
        ids = world.desktop.windowsOf(world.addTerminal(windows));
        world.start();
    }
    // The newest step. It needs at least one, so tests assert the number of steps before calling
    // it.
    const ArrangementSnapshot& top() const { return world.model->history().get().undoStack().back(); }
};

TEST_F(AppModelUndo, ABurstWithAPauseIsOneStepRecordedSixTenthsAfterTheLastMove) {
    startWith({{"api", a0}, {"build", b0}});
    world.desktop.userSetFrame(ids[0], {50, 60, 600, 400});
    world.loop.advance(0.3);
    world.desktop.userSetFrame(ids[0], {80, 90, 600, 400});
    // The last move came at 0.3 seconds, so the step is due at 0.9: not yet there at 0.89,
    // recorded at 0.91.
    world.loop.advance(0.59);
    EXPECT_EQ(world.undoSteps(), 0u);
    world.loop.advance(0.02);
    ASSERT_EQ(world.undoSteps(), 1u);
    EXPECT_EQ(top().windows.at(ids[0]).frame, a0) << "the arrangement before the first drag";
    EXPECT_TRUE(std::filesystem::exists(world.documents() / "history.json"));
}

TEST_F(AppModelUndo, APresetDuringAPendingBurstRecordsTheBurstFirst) {
    startWith({{"api", a0}, {"build", b0}});
    const Rect moved{50, 60, 600, 400};
    world.desktop.userSetFrame(ids[0], moved);
    world.loop.advance(0.1);
    world.model->apply(LayoutPreset::columns);
    // Long enough for a late step to appear if the burst were recorded a second time.
    world.loop.advance(1);
    const auto& stack = world.model->history().get().undoStack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].windows.at(ids[0]).frame, a0);
    EXPECT_EQ(stack[1].windows.at(ids[0]).frame, moved);
}

TEST_F(AppModelUndo, UndoRightAfterADragRecordsTheBurstAndTakesItBack) {
    startWith({{"api", a0}, {"build", b0}});
    world.desktop.userSetFrame(ids[1], {10, 500, 300, 300});
    // Delivers the move but lets no time pass, so the burst is still waiting when undo is called.
    world.loop.runPending();
    world.model->restore(false);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(ids[1]), b0);
    // The burst was recorded and taken back at once, which leaves it only as a redo step.
    EXPECT_EQ(world.undoSteps(), 0u);
    EXPECT_EQ(world.redoSteps(), 1u);
}

TEST_F(AppModelUndo, NothingToUndoOrRedoBeepsAndUntrustedOpensOnboarding) {
    startWith({{"api", a0}});
    world.model->restore(false);
    world.model->restore(true);
    EXPECT_EQ(world.desktop.beepCount(), 2u);
    EXPECT_EQ(world.undoSteps(), 0u);
    EXPECT_TRUE(world.documentFiles().empty());

    world.model->apply(LayoutPreset::rows);
    world.loop.advance(1);
    // Copied after the preset, to show that undo without trust changes neither stack.
    const ArrangementHistory before = world.model->history().get();
    world.desktop.setTrusted(false);
    world.model->restore(false);
    world.loop.advance(1);
    ASSERT_TRUE(world.windows.onboarding);
    EXPECT_TRUE(world.windows.onboarding->visible);
    EXPECT_EQ(world.model->history().get(), before);
}

TEST_F(AppModelUndo, AWindowMinimisedByHandIsAStepAndListEventsAreDebounced) {
    startWith({{"api", a0}, {"build", b0}});
    world.desktop.userMinimize(ids[0], true);
    world.desktop.userSetTitle(ids[1], "vim");
    world.loop.advance(0.2);
    EXPECT_EQ(world.undoSteps(), 0u);
    // Now 0.3 seconds, past the quarter-second wait for list events and well before the 0.6 used
    // for moves.
    world.loop.advance(0.1);
    ASSERT_EQ(world.undoSteps(), 1u);
    EXPECT_FALSE(top().windows.at(ids[0]).isMinimized);
    world.model->restore(false);
    world.loop.advance(1);
    EXPECT_FALSE(world.desktop.window(ids[0]).setup.minimized);
    EXPECT_EQ(world.frame(ids[0]), a0);
}

TEST_F(AppModelUndo, RestoringASnapshotBringsBackMinimisedStateOpenedWindowsProjectAndOrderAndCanBeUndone) {
    const Rect c0{200, 300, 500, 300};
    startWith({{"a", a0}, {"b", b0}, {"c", c0, true}, {"opened", {900, 500, 300, 200}}});
    const WindowNumber a = ids[0], b = ids[1], c = ids[2], opened = ids[3];
    const Uuid project = Uuid::random();

    // Each window covers one change: a moves, b is minimised, c comes out of the Dock and moves,
    // and the last is listed only as opened.
    ArrangementSnapshot target;
    const Rect a1{10, 40, 700, 400};
    const Rect c1{720, 40, 700, 400};
    target.windows[a] = {a1, false};
    target.windows[b] = {b0, true};
    target.windows[c] = {c1, false};
    target.activeProject = project;
    target.order = {c, a};
    target.restoresOrder = true;
    target.opened = {opened};
    world.model->restoreArrangement(target);
    world.loop.advance(1);

    EXPECT_EQ(world.frame(a), a1);
    EXPECT_TRUE(world.desktop.window(b).setup.minimized);
    EXPECT_FALSE(world.desktop.window(c).setup.minimized);
    EXPECT_EQ(world.frame(c), c1);
    EXPECT_TRUE(world.desktop.window(opened).setup.minimized) << "a window the change opened is minimised";
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, project);
    EXPECT_EQ(JSONFile<ProjectLibrary>(world.documents() / "projects.json").load()->activeProjectID, project);
    const auto& order = world.desktop.frontToBack();
    // The list runs from front to back, so the smaller position is nearer the front.
    EXPECT_LT(std::find(order.begin(), order.end(), c), std::find(order.begin(), order.end(), a))
        << "stacked as recorded";
    ASSERT_EQ(world.undoSteps(), 1u) << "the arrangement left is an undo point";

    world.model->restore(false);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(a), a0);
    EXPECT_FALSE(world.desktop.window(b).setup.minimized);
    EXPECT_TRUE(world.desktop.window(c).setup.minimized);
    EXPECT_FALSE(world.desktop.window(opened).setup.minimized);
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, std::nullopt);
}

TEST_F(AppModelUndo, AClosedWindowIsSkippedAndOneOnAnotherSpaceIsAliveButNotMoved) {
    startWith({{"api", a0}, {"build", b0}, {"gone", {300, 300, 400, 300}}});
    world.model->apply(LayoutPreset::columns);
    world.loop.advance(1);
    const Rect bArranged = world.frame(ids[1]);

    world.desktop.userClose(ids[2]);
    // The window belongs to space 1 while the display shows space 2, so it exists but is out of
    // reach.
    world.desktop.windowSetup(ids[1]).spaces = {1};
    world.desktop.setCurrentSpace(0, 2);
    world.loop.advance(1);
    EXPECT_TRUE(world.model->liveWindowIDs().contains(ids[1]));
    EXPECT_FALSE(world.model->liveWindowIDs().contains(ids[2]));

    world.model->restore(false);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(ids[0]), a0);
    EXPECT_EQ(world.frame(ids[1]), bArranged) << "alive on another space, not moved";
    // Skipped windows do not make the undo fail: there was a step to restore, so nothing beeps.
    EXPECT_EQ(world.desktop.beepCount(), 0u);
}

} // namespace
} // namespace corvane
