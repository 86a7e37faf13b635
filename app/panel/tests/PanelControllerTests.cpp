/*
 * Checks where the panel is placed, how it is sized and what opens and closes it, with fakes in
 * place of the desktop, the status item and the window. The geometry tests call plain functions
 * with numbers, and the others drive a real controller over a model. Fades end only when a test
 * calls finishFade(), and queued work runs only when a test runs the loop. Checks placed before
 * and after those calls therefore see different stages, and their order is part of each test.
 */
#include "app/panel/PanelController.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/PanelGeometry.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"
#include "app/windows/platform/HotKeys.hpp"
#include "core/model/Hotkey.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

using testing::FakeFloatingPanel;
using testing::FakePanelPlatform;
using testing::ModelWorld;

// The y axis points up and a frame is given by its bottom left corner. The centred case has its
// button's middle at 712, so x is 712 - 180 = 532, and y is 875 - 6 - 400 = 469. The x is then
// kept 8 from both sides: at most 1440 - 8 - 360 = 1072 on the right. When both limits cannot
// hold, the right one wins, giving 300 - 8 - 360 = -68; an empty screen rectangle goes through the
// same sum.
TEST(PanelGeometry, ThePanelHangsUnderTheButtonInsideTheScreenMargins) {
    const Rect screen(0, 0, 1440, 875);
    const Size size{360, 400};
    struct Case {
        const char* name;
        Rect button;
        Rect visible;
        Rect frame;
    };
    const std::vector<Case> cases{
        {"centred", Rect(700, 875, 24, 25), screen, Rect(532, 469, 360, 400)},
        {"near the right end", Rect(1400, 875, 24, 25), screen, Rect(1072, 469, 360, 400)},
        {"near the left end", Rect(10, 875, 24, 25), screen, Rect(8, 469, 360, 400)},
        {"on a second screen", Rect(1500, 1055, 24, 25), Rect(1440, 0, 1920, 1055), Rect(1448, 649, 360, 400)},
        {"a screen narrower than the panel", Rect(100, 575, 24, 25), Rect(0, 0, 300, 575), Rect(-68, 169, 360, 400)},
        {"no screen", Rect(100, 875, 24, 25), Rect(), Rect(-368, 469, 360, 400)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelGeometry::placement(c.button, c.visible, size), c.frame) << c.name;
}

TEST(PanelGeometry, TheSectionsBudgetAndTheResizeThreshold) {
    // Without a screen, or on a tall one, the budget is its upper limit of 450. A height of 500
    // gives 310, which is 190 less; the same deduction from 150 would be -40, and 0 is returned.
    EXPECT_EQ(PanelGeometry::sectionsBudget(std::nullopt), 450);
    EXPECT_EQ(PanelGeometry::sectionsBudget(Rect(0, 0, 1440, 1000)), 450);
    EXPECT_EQ(PanelGeometry::sectionsBudget(Rect(0, 0, 1440, 500)), 310);
    EXPECT_EQ(PanelGeometry::sectionsBudget(Rect(0, 0, 1440, 150)), 0) << "never negative";

    // The top edge is at 468.4 + 400.6 = 869. A wanted height is rounded up first and then
    // compared: 400.2 becomes 401, only 0.4 away, so there is no new frame, while 399.9 becomes
    // 400, 0.6 away, and gives y = 869 - 400 = 469. Ignoring such small differences keeps
    // fractional heights from resizing the panel again and again.
    const Rect current(100, 468.4, 360, 400.6);
    EXPECT_FALSE(PanelGeometry::resized(current, 869, 400.2)) << "401 is within half a point of 400.6";
    EXPECT_FALSE(PanelGeometry::resized(current, 869, 401));
    EXPECT_EQ(PanelGeometry::resized(current, 869, 399.9), Rect(100, 469, 360, 400)) << "rounded up, top kept";
    EXPECT_EQ(PanelGeometry::resized(current, 869, 250), Rect(100, 619, 360, 250));
}

// The members are initialised in the order they are declared, and the order matters: the
// controller needs the model and the platform, and the panel is read from the platform only after
// the controller is constructed. The model is not started here; a test that needs it running does
// so itself.
class PanelControllerTest : public ::testing::Test {
protected:
    ModelWorld world;
    std::unique_ptr<AppModel> model = world.makeModel();
    FakePanelPlatform platform;
    PanelController controller{*model, platform};
    FakeFloatingPanel& panel = *platform.panel;
    PanelState& state = controller.state();

    // Ends the fade-in but does not run the loop, so the work queued by opening is still waiting
    // when this returns.
    void openFully() {
        controller.statusItemClicked();
        panel.finishFade();
    }
};

TEST_F(PanelControllerTest, TheStatusItemOpensWithAFadeUnderTheButtonAndClosesWithAFade) {
    world.addTerminal({{"zsh"}});
    platform.pressed();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.frame(), Rect(832, 469, 360, 400)) << "6 pt under the button, centred";
    ASSERT_TRUE(panel.fade);
    EXPECT_EQ(panel.fade->to, 1);
    EXPECT_EQ(panel.fade->duration, 0.12);
    EXPECT_EQ(panel.alpha(), 0) << "from transparent";
    EXPECT_TRUE(platform.statusItem->highlighted);
    // The key handler and the mouse monitor exist only while the panel is open. Both must be gone
    // as soon as closing starts, not when the fade ends, or a panel on its way out would still
    // take keys and clicks.
    EXPECT_TRUE(platform.keyHandler);
    EXPECT_EQ(world.desktop.mouseDownMonitorCount(), 1u);
    // Opening does not wait for the window list. It is still empty here and is filled by work
    // queued on the loop, so the panel can show at once.
    EXPECT_TRUE(model->windows().get().empty());
    world.loop.runPending();
    EXPECT_EQ(model->windows().get().size(), 1u) << "the window list is refreshed after opening";
    EXPECT_TRUE(world.loop.runUntil([&] { return model->sessionHistory().revision().get() == 1; }))
        << "and the history statistics";
    panel.finishFade();

    platform.pressed();
    EXPECT_FALSE(platform.statusItem->highlighted);
    EXPECT_FALSE(platform.keyHandler);
    EXPECT_EQ(world.desktop.mouseDownMonitorCount(), 0u);
    ASSERT_TRUE(panel.fade);
    EXPECT_EQ(panel.fade->duration, 0.1);
    EXPECT_TRUE(panel.isVisible()) << "visible until the fade ends";
    panel.finishFade();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelControllerTest, OpeningAndClosingResetTheirPartOfTheState) {
    const Uuid id = Uuid::random();
    state.setExpanded(PanelState::Disclosure::projects, true);
    state.hotkeyMessage.set("Taken by another app");
    state.focused.set(PanelState::Item::quit());
    state.keyboardActive.set(true);
    state.toggleSelection("a");
    // Showing a hidden panel clears what the last use left behind and collapses all groups except
    // the available one. The editor passed in has to survive that reset.
    controller.show(PanelState::Editor::editProject(id));
    EXPECT_EQ(state.editor.get(), PanelState::Editor::editProject(id));
    EXPECT_EQ(state.expanded.get(), std::set<PanelState::Disclosure>{PanelState::Disclosure::available});
    EXPECT_FALSE(state.hotkeyMessage.get());
    EXPECT_FALSE(state.focused.get());
    EXPECT_FALSE(state.keyboardActive.get());
    EXPECT_TRUE(state.selection.get().empty());
    panel.finishFade();

    // Open already: editor set, state cleared, neither moved nor faded.
    state.focused.set(PanelState::Item::quit());
    state.setExpanded(PanelState::Disclosure::projects, true);
    // Key status is taken away and the count of frames noted, so that the next call can be seen to
    // make the panel key again without placing it anew.
    panel.key = false;
    const int framesSet = panel.framesSet;
    controller.show(PanelState::Editor::newProject());
    EXPECT_EQ(state.editor.get(), PanelState::Editor::newProject());
    EXPECT_FALSE(state.focused.get());
    EXPECT_TRUE(state.expanded.get().contains(PanelState::Disclosure::projects)) << "only a hidden panel resets groups";
    EXPECT_TRUE(panel.key);
    EXPECT_EQ(panel.framesSet, framesSet);
    EXPECT_FALSE(panel.fade);

    state.focused.set(PanelState::Item::quit());
    state.keyboardActive.set(true);
    state.inlineEdit.set(PanelState::InlineEdit::window(3));
    state.toggleSelection("a");
    // Closing drops the editor, the rename and the selection. Focus and the keyboard flag stay as
    // they are during the fade-out and are cleared by the next opening.
    controller.close();
    EXPECT_FALSE(state.editor.get());
    EXPECT_FALSE(state.inlineEdit.get());
    EXPECT_TRUE(state.selection.get().empty());
    EXPECT_EQ(state.focused.get(), PanelState::Item::quit()) << "the focus is left as it was";
    EXPECT_TRUE(state.keyboardActive.get());
}

TEST_F(PanelControllerTest, ClosingDuringTheFadeInAndOpeningDuringTheFadeOut) {
    controller.show();
    // The alpha is set by hand to stand for a fade-in that has got part of the way. Closing must
    // replace that fade with one to 0 and not wait for it.
    panel.setAlpha(0.4); // part-way in
    controller.close();
    ASSERT_TRUE(panel.fade);
    EXPECT_EQ(panel.fade->to, 0);
    panel.finishFade();
    EXPECT_FALSE(panel.isVisible());

    openFully();
    controller.close();
    // A click on the status item while the fade-out runs closes it again.
    controller.statusItemClicked();
    panel.finishFade();
    EXPECT_FALSE(panel.isVisible());

    // Opened by another path while fading out: the fade turns back.
    openFully();
    controller.close();
    // Unlike a click, show() during a fade-out means open. The highlight and the key handler,
    // which closing had removed, have to come back along with the fade to 1.
    controller.show(PanelState::Editor::saveLayout());
    ASSERT_TRUE(panel.fade);
    EXPECT_EQ(panel.fade->to, 1);
    panel.finishFade();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(platform.statusItem->highlighted);
    EXPECT_TRUE(platform.keyHandler);
    EXPECT_EQ(state.editor.get(), PanelState::Editor::saveLayout());
}

TEST_F(PanelControllerTest, AClickInAnotherApplicationCloses) {
    openFully();
    world.desktop.userMouseDown();
    EXPECT_FALSE(panel.fade) << "monitors run on the loop";
    world.loop.runPending();
    ASSERT_TRUE(panel.fade);
    EXPECT_EQ(panel.fade->to, 0);
}

// Each case sets which window is key and whether the colour panel is up, then reports the loss of
// key status. The colour panel keeps the panel open even when the key window is some other one.
TEST_F(PanelControllerTest, LosingKeyStatusClosesUnlessTheKeyWindowBelongsToThePanel) {
    struct Case {
        const char* name;
        KeyWindowKind key;
        bool colorPanel;
        bool staysOpen;
    };
    const std::vector<Case> cases{
        {"another window", KeyWindowKind::other, false, false},
        {"no key window", KeyWindowKind::none, false, false},
        {"a child of the panel", KeyWindowKind::panelOrChild, false, true},
        {"a popover", KeyWindowKind::popover, false, true},
        {"the colour panel open", KeyWindowKind::other, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFully();
        platform.key = c.key;
        platform.colorPanelVisible = c.colorPanel;
        panel.key = false;
        controller.windowDidResignKey();
        // The decision is queued because key status may still be moving between windows. The last
        // part of the test relies on this: the panel is key again before the loop runs, so it
        // stays open.
        EXPECT_FALSE(panel.fade) << "decided on the next turn";
        world.loop.runPending();
        EXPECT_EQ(!panel.fade, c.staysOpen);
        // Every case ends with the panel hidden, including those that kept it open, because the
        // click in openFully() would close a panel that is shown or fading out.
        controller.close();
        panel.finishFade();
    }
    openFully();
    platform.key = KeyWindowKind::other;
    controller.windowDidResignKey();
    panel.key = true; // key again before the check
    world.loop.runPending();
    EXPECT_FALSE(panel.fade);
}

// All the layers are open at once, and each Escape removes one: first the rename, then the editor,
// then the selection, and only with nothing left does the panel close. Escape is used by the panel
// even while a name is being edited.
TEST_F(PanelControllerTest, EscapeEndsARenameThenASelectionThenAnEditorThenThePanel) {
    openFully();
    state.editor.set(PanelState::Editor::newProject());
    state.toggleSelection("a");
    state.inlineEdit.set(PanelState::InlineEdit::window(3));
    panel.editingText = true;
    EXPECT_TRUE(platform.type(testing::escapeKey()));
    EXPECT_FALSE(state.inlineEdit.get());
    EXPECT_EQ(panel.textEditingEnded, 1);
    EXPECT_FALSE(state.selection.get().empty());

    EXPECT_TRUE(platform.type(testing::escapeKey()));
    EXPECT_FALSE(state.editor.get()) << "with an editor open the selection stays";
    EXPECT_FALSE(state.selection.get().empty());
    EXPECT_TRUE(platform.type(testing::escapeKey()));
    EXPECT_TRUE(state.selection.get().empty());
    EXPECT_FALSE(panel.fade);
    EXPECT_TRUE(platform.type(testing::escapeKey()));
    ASSERT_TRUE(panel.fade);
    EXPECT_EQ(panel.fade->to, 0);
}

TEST_F(PanelControllerTest, CommandKeysAndKeysWhileThePanelIsNotKey) {
    openFully();
    EXPECT_FALSE(platform.type(testing::key(0, 0, "a")));
    EXPECT_TRUE(platform.type(testing::commandKey(12, "q")));
    // Quitting is put on the loop, so that work already waiting there is done first.
    EXPECT_EQ(platform.terminations, 0) << "on the next turn";
    world.loop.runPending();
    EXPECT_EQ(platform.terminations, 1);
    // The handler still receives keys while another window is key. It has to pass them on, or
    // Escape pressed in that window would close the panel.
    panel.key = false;
    EXPECT_FALSE(platform.type(testing::escapeKey())) << "another window of the application is key";
    EXPECT_FALSE(panel.fade);
    panel.key = true;
    EXPECT_TRUE(platform.type(testing::commandKey(13, "w")));
    EXPECT_TRUE(panel.fade);
}

TEST_F(PanelControllerTest, ResizingKeepsTheTopEdgeAndAnimatesUnlessHiddenOrReducingMotion) {
    // The fake starts with its top edge at 400, so a height of 300 puts the bottom at 100. The
    // panel is not shown yet, so the frame is set without an animation.
    controller.resize(Size{360, 300});
    EXPECT_EQ(panel.frame(), Rect(0, 100, 360, 300)) << "hidden: at once, top edge of the frame kept";
    EXPECT_TRUE(panel.animatedFrames.empty());

    openFully();
    const Rect placed = panel.frame();
    // The panel is 300 high from the first call, and 299.2 rounds up to 300, so nothing moves.
    controller.resize(Size{360, 299.2});
    EXPECT_EQ(panel.frame(), placed) << "the same height once rounded up";
    controller.resize(Size{360, 420});
    EXPECT_EQ(panel.frame(), Rect(placed.minX(), placed.maxY() - 420, 360, 420));
    EXPECT_EQ(panel.animatedFrames, std::vector<double>{0.25});
    // With reduced motion the frame still changes and the top edge still holds, but no second
    // animation is recorded.
    world.desktop.setReduceMotion(true);
    controller.resize(Size{360, 200});
    EXPECT_EQ(panel.animatedFrames.size(), 1u);
    EXPECT_EQ(panel.frame().maxY(), placed.maxY());

    EXPECT_EQ(controller.maxSectionsHeight(), 450);
    // The limit is worked out from the status item's screen at each call, so it follows when the
    // panel's screen changes, and goes back to 450 when there is none.
    platform.statusItem->visible = Rect(0, 0, 1440, 500);
    EXPECT_EQ(controller.maxSectionsHeight(), 310);
    platform.statusItem->visible.reset();
    EXPECT_EQ(controller.maxSectionsHeight(), 450);
}

// A hot key reaches the application through the loop: one pressed right
// before Quit is still acted on, then the application quits.
TEST_F(PanelControllerTest, QuitComesAfterAHotKeyPressedBeforeIt) {
    world.addTerminal({{"one", {100, 100, 600, 400}}, {"two", {150, 150, 600, 400}}});
    model->start();
    world.loop.advance(1);
    openFully();
    std::optional<std::size_t> stepsAtQuit;
    // The number of undo steps is noted at the moment of quitting; read afterwards, it could not
    // show which came first. The optional stays empty if quitting never happens, and the check
    // then fails.
    platform.onTerminate = [&] { stepsAtQuit = model->history().get().undoStack().size(); };

    constexpr std::uint32_t controlOption = HotKeys::controlKey | HotKeys::optionKey;
    // The hot key and the quit are both only queued by these two lines. The single run of the loop
    // after them must take them in the order they were pressed, so one arrangement is already on
    // the undo stack when the application ends.
    ASSERT_TRUE(world.desktop.hotKeys().pressKey(Hotkey::KeyCode::l, controlOption));
    EXPECT_TRUE(platform.type(testing::commandKey(12, "q")));
    world.loop.runPending();
    EXPECT_EQ(platform.terminations, 1);
    EXPECT_EQ(stepsAtQuit, 1u) << "the arrangement was made before quitting";
}

} // namespace
} // namespace corvane
