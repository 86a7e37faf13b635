/*
 * Exercises arranging windows by preset or saved layout, through hotkeys and direct calls,
 * together with the undo and redo steps this leaves behind. Expected frames are computed with the
 * layout engine from the frames the windows had just before the command, since the assignment
 * depends on them. Each world owns its desktop, manual clock and documents, so nothing carries
 * over between tests. The tests also cover the cases where no step may be recorded: nothing to
 * arrange, no trust, and a move too soon after an arrangement.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ArrangingWorld.hpp"
#include "core/arrange/LayoutEngine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace corvane {
namespace {

using testing::ArrangingWorld;

// The main display's visible area in Accessibility coordinates.
const Rect mainArea{0, 25, 1440, 875};
const Rect start1{40, 60, 600, 400};
const Rect start2{700, 100, 600, 500};
const Rect start3{300, 400, 500, 300};

// What the layout engine makes of these windows: each to the frame its
// assignment gives it.
std::map<WindowNumber, Rect> engineFrames(LayoutPreset preset, const std::vector<WindowNumber>& windows,
                                          const std::vector<Rect>& current, const Rect& area) {
    // One frame is requested per window, so the size of the window list decides the shape of the
    // layout.
    const auto frames = LayoutEngine::frames(preset, static_cast<std::int64_t>(windows.size()), area,
                                             LayoutOptions::default_());
    std::map<WindowNumber, Rect> result;
    // The pairs hold positions, not window numbers: the first indexes the current frames, the
    // second the new ones. The current frames must therefore be given in the same order as the
    // windows.
    for (const auto& [w, f] : LayoutEngine::assign(current, frames))
        result[windows[static_cast<std::size_t>(w)]] = frames[static_cast<std::size_t>(f)];
    return result;
}

TEST(AppModelArranging, APresetHotkeyArrangesAndUndoRedoDragsAndARestartKeepTheSteps) {
    ArrangingWorld world;
    const Pid terminal = world.addTerminal({{"api", start1}, {"build", start2}, {"logs", start3}});
    const std::vector<WindowNumber> ids = world.desktop.windowsOf(terminal);
    world.start();
    const auto before = world.frames(ids);
    // Worked out before the key press, while the starting frames are still the real ones.
    const auto arranged = engineFrames(LayoutPreset::autoGrid, ids, {start1, start2, start3}, mainArea);

    ASSERT_TRUE(world.press(Hotkey::KeyCode::l)); // ⌃⌥L: the auto grid
    EXPECT_EQ(world.frames(ids), arranged);
    EXPECT_EQ(world.undoSteps(), 1u);
    // The undo point holds the place from before the arrangement, which is what undo has to bring
    // back.
    EXPECT_EQ(world.model->history().get().undoStack().back().windows.at(ids[0]).frame, start1);

    const Rect dragged{900, 500, 400, 300};
    world.drag(ids[1], dragged);
    EXPECT_EQ(world.undoSteps(), 2u) << "the drag is a step of its own";

    ASSERT_TRUE(world.press(Hotkey::KeyCode::z)); // ⌃⌥Z: undo the drag
    EXPECT_EQ(world.frames(ids), arranged);
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z)); // and the arrangement
    EXPECT_EQ(world.frames(ids), before);
    // Adding shift to the undo shortcut turns it into redo. One redo brings back the arrangement
    // but not the drag, leaving one step on either side.
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z, ArrangingWorld::controlOption | HotKeys::shiftKey)); // redo
    EXPECT_EQ(world.frames(ids), arranged);
    EXPECT_EQ(world.undoSteps(), 1u);
    EXPECT_EQ(world.redoSteps(), 1u);
    EXPECT_EQ(world.desktop.beepCount(), 0u);

    // A restart keeps the history: the redo step is still there.
    const ArrangementHistory kept = world.model->history().get();
    // The old model is destroyed before another is started on the same world. The desktop and
    // documents live on, so the window numbers in the stored history still fit, and the copy taken
    // above remains for comparison.
    world.model.reset();
    world.start();
    EXPECT_EQ(world.model->history().get(), kept);
    // True means redo and false means undo. The redo replays the drag, and the two undos after it
    // take back first the drag and then the arrangement.
    world.model->restore(true);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(ids[1]), dragged);
    world.model->restore(false);
    world.model->restore(false);
    world.loop.advance(1);
    EXPECT_EQ(world.frames(ids), before);
}

TEST(AppModelArranging, NothingToArrangeBeepsAndRecordsNothing) {
    ArrangingWorld world;
    world.start();
    ASSERT_TRUE(world.press(Hotkey::KeyCode::l)); // no terminal window at all
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    // The trailing true opens the window minimised, so a terminal window exists but none can be
    // arranged.
    world.addTerminal({{"minimised", start1, true}});
    world.model->apply(LayoutPreset::columns);
    EXPECT_EQ(world.desktop.beepCount(), 2u) << "a minimised window is not arranged";
    EXPECT_EQ(world.undoSteps(), 0u);
    // With no step recorded there must be no file either; a beep alone leaves no trace on disk.
    EXPECT_TRUE(world.documentFiles().empty()) << "no history written";

    const Uuid slot = Uuid::random();
    // The slot names an application with no window here, so nothing matches and a saved layout
    // fails just as an empty preset does.
    world.model->apply(
        SavedLayout{.id = Uuid::random(),
                    .name = "Desk",
                    .slots = {{slot, "com.example.none", "x", std::nullopt, "1", {0, 0, 1, 1}}}});
    EXPECT_EQ(world.desktop.beepCount(), 3u);
    EXPECT_EQ(world.undoSteps(), 0u);
}

TEST(AppModelArranging, UntrustedOpensOnboardingAndMovesNothingAndASuccessClosesIt) {
    ArrangingWorld world;
    const Pid terminal = world.addTerminal({{"api", start1}});
    world.start();
    // Withdrawn after the start, so the arranging command itself has to notice and open
    // onboarding.
    world.desktop.setTrusted(false);
    world.model->apply(LayoutPreset::columns);
    world.loop.advance(1);
    ASSERT_TRUE(world.windows.onboarding);
    EXPECT_TRUE(world.windows.onboarding->visible);
    EXPECT_EQ(world.frame(world.desktop.windowsOf(terminal)[0]), start1);
    EXPECT_EQ(world.undoSteps(), 0u);

    world.desktop.setTrusted(true);
    world.model->apply(LayoutPreset::columns);
    world.loop.advance(1);
    // The onboarding window object is still there but hidden, so visibility is checked rather than
    // existence.
    EXPECT_FALSE(world.windows.onboarding->visible) << "arranging worked: onboarding is closed";
    EXPECT_EQ(world.undoSteps(), 1u);
}

TEST(AppModelArranging, OnlyTheWorkingDisplayMovesUnlessGatheredAndEveryWindowIsInTheUndoPoint) {
    ArrangingWorld world;
    world.desktop.addDisplay(SimDisplaySetup{.name = "Side",
                                             .displayNumber = 2,
                                             .frame = {1440, 0, 1000, 900},
                                             .visibleFrame = {1440, 0, 1000, 900}});
    const Rect onSide{1600, 100, 500, 400};
    const Pid terminal = world.addTerminal({{"api", start1}, {"side", onSide}, {"full", {0, 0, 1440, 900}}});
    const std::vector<WindowNumber> ids = world.desktop.windowsOf(terminal);
    world.desktop.windowSetup(ids[2]).fullScreen = true;
    world.desktop.setPointer({2000, 450}); // over the side display; the focused window decides
    world.start();

    world.model->apply(LayoutPreset::columns);
    world.loop.advance(1);
    // One window is expected to fill the layout alone. Counting the side window as well would have
    // given this one a narrower column.
    EXPECT_EQ(world.frame(ids[0]),
              engineFrames(LayoutPreset::columns, {ids[0]}, {start1}, mainArea).at(ids[0]));
    EXPECT_EQ(world.frame(ids[1]), onSide);
    EXPECT_EQ(world.frame(ids[2]), (Rect{0, 0, 1440, 900})) << "full screen never moves";
    const ArrangementSnapshot& point = world.model->history().get().undoStack().back();
    // The side window did not move, yet it is recorded, so the undo point covers more than the
    // windows that were arranged.
    EXPECT_TRUE(point.windows.contains(ids[1]));
    EXPECT_FALSE(point.windows.contains(ids[2])) << "full-screen windows are in no undo point";

    world.model->updateSettings([](AppSettings& s) { s.gatherFromAllDisplays = true; });
    world.model->apply(LayoutPreset::rows);
    world.loop.advance(1);
    // The first window has already moved once, so its frame before this command is read from the
    // newest undo point. The side window has not moved and still has its starting frame.
    const auto rows = engineFrames(
        LayoutPreset::rows, {ids[0], ids[1]},
        {world.model->history().get().undoStack().back().windows.at(ids[0]).frame, onSide}, mainArea);
    EXPECT_EQ(world.frames({ids[0], ids[1]}), rows) << "gathered onto the working display";
}

TEST(AppModelArranging, WithoutAnimationFramesAreWrittenAtOnceAndTrackingResumesAfterFourTenths) {
    // Either condition alone must switch animation off: the setting itself, or the system's reduce
    // motion while the setting is on.
    struct Case {
        const char* what;
        bool animation;
        bool reduceMotion;
    };
    for (const Case& c : {Case{"animation off", false, false}, Case{"reduce motion", true, true}}) {
        ArrangingWorld world;
        const Pid terminal = world.addTerminal({{"api", start1}, {"build", start2}});
        const std::vector<WindowNumber> ids = world.desktop.windowsOf(terminal);
        world.desktop.setReduceMotion(c.reduceMotion);
        world.start();
        world.model->updateSettings([&](AppSettings& s) { s.animation.enabled = c.animation; });
        // An empty duration means that frames are written directly instead of being animated.
        EXPECT_EQ(world.model->animationDuration(), std::nullopt) << c.what;

        world.model->apply(LayoutPreset::columns);
        // Checked without advancing the loop, which shows the frames were written during the call.
        EXPECT_EQ(world.frames(ids), engineFrames(LayoutPreset::columns, ids, {start1, start2}, mainArea))
            << c.what;
        world.loop.advance(0.3);
        // This move comes 0.3 s after the arrangement, inside the 0.4 s in which moves are put
        // down to the model itself. The full second that follows shows it is not recorded late
        // either.
        world.desktop.userSetFrame(ids[0], {10, 30, 300, 300});
        world.loop.advance(1);
        EXPECT_EQ(world.undoSteps(), 1u) << c.what << ": a move within 0.4 s is not the user's";
        // By now 1.3 s have passed, so the same kind of move counts as the user's. A different x
        // makes it a real change of frame.
        world.desktop.userSetFrame(ids[0], {20, 30, 300, 300});
        world.loop.advance(1);
        EXPECT_EQ(world.undoSteps(), 2u) << c.what;
    }
}

TEST(AppModelArranging, MainStackPutsTheFocusedWindowInTheMainPane) {
    ArrangingWorld world;
    // The focused window is far from where the main pane goes.
    const Pid terminal =
        world.addTerminal({{"focused", {1000, 600, 300, 200}}, {"other", {40, 60, 600, 700}}});
    const std::vector<WindowNumber> ids = world.desktop.windowsOf(terminal);
    world.start();
    world.model->apply(LayoutPreset::mainStack);
    world.loop.advance(1);
    // The first frame is the main pane. The other window already stands at the left, so matching
    // by position would have favoured it; the focused one must win regardless.
    const auto frames = LayoutEngine::frames(LayoutPreset::mainStack, 2, mainArea, LayoutOptions::default_());
    EXPECT_EQ(world.frame(ids[0]), frames[0]);
    EXPECT_EQ(world.frame(ids[1]), frames[1]);
}

TEST(AppModelArranging, ASavedLayoutHotkeyPutsMatchingWindowsBackOnTheCurrentDisplayWhenTheirsIsGone) {
    ArrangingWorld world;
    const Pid terminal = world.addTerminal({{"api", start1}, {"build", start2}});
    const std::vector<WindowNumber> ids = world.desktop.windowsOf(terminal);
    LayoutLibrary library;
    SavedLayout saved{.id = Uuid::random(),
                      .name = "Desk",
                      .hotkey = Hotkey{Hotkey::KeyCode::v, Hotkey::Modifiers::command}};
    // The slot's display is not connected, so its relative frame has to be applied to another one.
    saved.slots.push_back(
        {Uuid::random(), "com.apple.Terminal", "build", std::nullopt, "gone-display", {0.5, 0, 0.5, 1}});
    library.layouts.push_back(saved);
    // The library is written before the model starts, so that its layout and hotkey are there from
    // the beginning.
    JSONFile<LayoutLibrary>(world.documents() / "layouts.json").save(library);
    world.start();

    ASSERT_TRUE(world.press(Hotkey::KeyCode::v, HotKeys::cmdKey));
    // The slot covers the right half: 0.5 of 1440 gives x 720 and width 720, and the full height
    // of 875 starts below the top 25.
    EXPECT_EQ(world.frame(ids[1]), (Rect{720, 25, 720, 875}));
    EXPECT_EQ(world.frame(ids[0]), start1) << "a window no slot claims stays";
    EXPECT_EQ(world.undoSteps(), 1u);
}

} // namespace
} // namespace corvane
