/*
 * Presses keys on a simulated desktop and checks which combinations the model registers, which it
 * reports as conflicts, and what the actions then do. Combinations held by another application and
 * saved layouts are set up before world.start(), since registration happens there. A change of
 * settings takes effect at once, without a restart. The last two tests follow an action to the
 * picker, the onboarding or the panel it opens.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ArrangingWorld.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane {
namespace {

using testing::ArrangingWorld;
using Mods = Hotkey::Modifiers;

TEST(AppModelHotkeys, EveryActionIsRegisteredAtStartAndATakenOneIsAConflictAndLogged) {
    ArrangingWorld world;
    world.desktop.hotKeys().setTaken(Hotkey::KeyCode::l, ArrangingWorld::controlOption);
    // Has to exist before start(), because the message about the refused hotkey is logged while
    // the model registers.
    Log::Capture log;
    AppModel& model = world.start();
    EXPECT_EQ(world.desktop.hotKeys().registered().size(), 16u);
    EXPECT_EQ(model.hotkeyConflicts().get(), (std::set<std::string>{"preset.autoGrid"}));
    EXPECT_TRUE(log.contains("Hotkeys not registered: [\"preset.autoGrid\"]"));
    EXPECT_FALSE(world.press(Hotkey::KeyCode::l)) << "the other application has it";

    // Freed first, so the press that fails below does so because the action is off, not because
    // another application holds the key.
    world.desktop.hotKeys().setTaken(Hotkey::KeyCode::l, ArrangingWorld::controlOption, false);
    model.updateSettings([](AppSettings& s) { s.setHotkey(std::nullopt, LayoutPreset::autoGrid); });
    EXPECT_TRUE(model.hotkeyConflicts().get().empty()) << "switched off is no conflict";
    // The refused combination was not among the 16, so switching its action off leaves the number
    // as it was.
    EXPECT_EQ(world.desktop.hotKeys().registered().size(), 16u);
    EXPECT_FALSE(world.press(Hotkey::KeyCode::l));
}

TEST(AppModelHotkeys, ALayoutLosesItsCombinationToAnActionThatGetsIt) {
    ArrangingWorld world;
    const Pid terminal = world.addTerminal({{"api", {40, 60, 600, 400}}});
    // Differs from the ⌃⌥S of the save-layout action, so the saved layout gets it without a
    // conflict at first.
    const Hotkey combination{Hotkey::KeyCode::s, Mods{Mods::command, Mods::option}};
    LayoutLibrary library;
    SavedLayout saved{.id = Uuid::random(), .name = "Desk", .hotkey = combination};
    // The slot covers the left half of the screen, so this layout and the rows preset put the
    // window in different places.
    saved.slots.push_back({Uuid::random(), "com.apple.Terminal", "api", std::nullopt, "1", {0, 0, 0.5, 1}});
    library.layouts.push_back(saved);
    JSONFile<LayoutLibrary>(world.documents() / "layouts.json").save(library);
    AppModel& model = world.start();
    EXPECT_TRUE(model.hotkeyConflicts().get().empty());

    model.updateSettings([&](AppSettings& s) { s.setHotkey(combination, LayoutPreset::rows); });
    EXPECT_EQ(model.hotkeyConflicts().get(), (std::set<std::string>{"layout." + saved.id.uuidString()}));
    ASSERT_TRUE(world.press(combination.keyCode, HotKeys::cmdKey | HotKeys::optionKey));
    const Rect rows = world.frame(world.desktop.windowsOf(terminal)[0]);
    // The numbers fit an area of 1440 by 875 at (0, 25) with a gap of 8 on every side: 1440 - 16 =
    // 1424 and 875 - 16 = 859. The saved layout would have given about half that width.
    EXPECT_EQ(rows, (Rect{8, 33, 1424, 859})) << "the action's hotkey works: rows of one window";
}

TEST(AppModelHotkeys, TheAddWindowHotkeyShowsThePickerForTheFocusedTerminalWindowElseBeeps) {
    ArrangingWorld world;
    const Pid terminal = world.addTerminal({{"api"}});
    const WindowNumber window = world.desktop.windowsOf(terminal)[0];
    world.start();
    const std::uint16_t p = Hotkey::KeyCode::p;

    ASSERT_TRUE(world.press(p));
    ASSERT_TRUE(world.windows.picker);
    EXPECT_EQ(world.windows.picker->shownFor, std::vector<WindowNumber>{window});

    // Without a frontmost application there is no focused terminal window to show the picker for.
    world.desktop.setFrontmost(std::nullopt);
    world.press(p);
    EXPECT_EQ(world.desktop.beepCount(), 1u);

    // Still nothing is frontmost, yet onboarding opens and the beep count stays at 1: missing
    // trust is dealt with ahead of a missing window.
    world.desktop.setTrusted(false);
    world.model->refreshWindows();
    world.press(p);
    ASSERT_TRUE(world.windows.onboarding);
    EXPECT_TRUE(world.windows.onboarding->visible);
    EXPECT_EQ(world.desktop.beepCount(), 1u);
}

TEST(AppModelHotkeys, TheSaveLayoutHotkeyOpensThePanelOnItsEditorOnceThereIsAPanel) {
    ArrangingWorld world;
    world.addTerminal({{"api"}});
    AppModel& model = world.start();
    EXPECT_TRUE(world.press(Hotkey::KeyCode::s)) << "registered; no panel yet, nothing happens";

    testing::FakePanelPlatform platform;
    PanelController panel(model, platform);
    model.presenter().setPanel(&panel);
    ASSERT_TRUE(world.press(Hotkey::KeyCode::s));
    ASSERT_NE(platform.panel, nullptr);
    EXPECT_TRUE(platform.panel->isVisible());
    EXPECT_EQ(panel.state().editor.get(), PanelState::Editor::saveLayout());
    EXPECT_TRUE(model.library().get().layouts.empty()) << "the editor asks for the name first";
    // The panel is a local declared after the world, so it is destroyed first. Clearing the
    // pointer keeps the presenter from holding on to a panel that is gone.
    model.presenter().setPanel(nullptr);
}

} // namespace
} // namespace corvane
