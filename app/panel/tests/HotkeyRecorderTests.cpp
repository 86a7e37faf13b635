/*
 * Drives the hotkey editor of a saved layout with simulated key presses and checks what each press
 * leaves behind. A press goes from the fake platform to the panel, which refuses it with a message
 * and a beep, or closes the editor with the hotkey set, cleared or unchanged. Opening the editor
 * suspends the global hotkeys through the editor session, and closing it resumes them. The fixture
 * prepares one conflict of each kind before the panel opens.
 */
#include "app/panel/PanelController.hpp"

#include "app/layouts/PanelEditor.hpp"
#include "app/model/HotkeyCenter.hpp"
#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakePanelPlatform;
using testing::ProjectWorld;
using Editor = PanelState::Editor;

constexpr std::uint8_t ctrlOpt = KeyPress::control | KeyPress::option;
constexpr std::uint16_t aKey = 0, jKey = 38, kKey = 40, lKey = 37, f5 = 96, escape = 53, deleteKey = 51;

// Saved layouts "Desk" (recorded for) and "Side" (⌃⌥K), ⌃⌥F5 taken by
// another application, the panel open on Desk's hotkey editor, and the
// editor session that suspends the global hotkeys while it is open.
class HotkeyRecorder : public ::testing::Test {
protected:
    // The order counts: the world is started before the panel is built on its model, and the
    // editor session needs the panel's state and actions. The session exists before show opens the
    // editor, so it is there when the hotkeys have to be suspended.
    HotkeyRecorder() {
        world.openTerminal({{"api"}});
        world.start();
        panel = std::make_unique<PanelController>(model(), platform);
        editors = std::make_unique<PanelEditorSession>(panel->state(), model(), panel->actions());
        EXPECT_TRUE(model().saveCurrentLayout("Desk"));
        EXPECT_TRUE(model().saveCurrentLayout("Side"));
        desk = model().library().get().layouts[0].id;
        const Uuid side = model().library().get().layouts[1].id;
        // No value means the hotkey was accepted. Without it the "another layout's" row would have
        // nothing to collide with.
        EXPECT_EQ(model().setLayoutHotkey(side, Hotkey{kKey, Hotkey::Modifiers(ctrlOpt)}), std::nullopt);
        world.desktop.hotKeys().setTaken(f5, ProjectWorld::controlOption);
        panel->show(Editor::layoutHotkey(desk));
    }

    AppModel& model() { return *world.model; }
    std::optional<Hotkey> deskHotkey() { return model().layout(desk)->hotkey; }

    // Members are destroyed in reverse order, so the session goes before the panel, and the panel
    // before the platform and world it refers to.
    ProjectWorld world;
    FakePanelPlatform platform;
    std::unique_ptr<PanelController> panel;
    std::unique_ptr<PanelEditorSession> editors;
    Uuid desk;
};

TEST_F(HotkeyRecorder, KeysAreRecordedRefusedOrEndTheEditor) {
    struct Case {
        const char* name;
        std::uint16_t code;
        std::uint8_t modifiers;
        std::optional<std::string> message; // none: the editor closed
        std::optional<Hotkey> hotkey;       // Desk's afterwards
    };
    const std::optional<Hotkey> none;
    const Hotkey commandEscape{escape, Hotkey::Modifiers::command};
    // The rows share one desktop and run in order. Refusals come first, while Desk has no hotkey;
    // ⌘Escape then sets one, ⌃⌥J replaces it and Delete clears it. Moving Delete ahead of those
    // would leave it nothing to clear.
    const Case cases[] = {
        {"A alone", aKey, 0, "Include \u2303, \u2325 or \u2318", none},
        {"\u21E7A", aKey, KeyPress::shift, "Include \u2303, \u2325 or \u2318", none},
        {"an action's", lKey, ctrlOpt, "Already used for Auto Grid", none},
        {"another layout's", kKey, ctrlOpt, "Already used for Side", none},
        {"taken by another app", f5, ctrlOpt, "Taken by another app", none},
        {"Escape", escape, 0, std::nullopt, none},
        {"\u2318Escape", escape, KeyPress::command, std::nullopt, commandEscape},
        {"\u2303\u2325J", jKey, ctrlOpt, std::nullopt, Hotkey{jKey, Hotkey::Modifiers(ctrlOpt)}},
        {"Delete", deleteKey, 0, std::nullopt, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopens the editor after a row that closed it; after a refusal it is still open on the
        // same layout.
        panel->state().editor.set(Editor::layoutHotkey(desk));
        ASSERT_TRUE(model().hotkeyCenter().isSuspended()) << "suspended while the editor is open";
        // Read anew for each row, because the desktop's count keeps growing across the table.
        const auto beeps = world.desktop.beepCount();
        EXPECT_TRUE(platform.type(testing::key(c.code, c.modifiers, "")));
        EXPECT_EQ(deskHotkey(), c.hotkey);
        if (c.message) {
            EXPECT_EQ(panel->state().hotkeyMessage.get(), c.message);
            EXPECT_EQ(world.desktop.beepCount(), beeps + 1);
            EXPECT_EQ(panel->state().editor.get(), Editor::layoutHotkey(desk));
            EXPECT_TRUE(model().hotkeyCenter().isSuspended()) << "suspended again for the next press";
        } else {
            EXPECT_EQ(panel->state().editor.get(), std::nullopt);
            EXPECT_EQ(world.desktop.beepCount(), beeps);
            EXPECT_FALSE(model().hotkeyCenter().isSuspended());
        }
    }
    EXPECT_EQ(panel->state().hotkeyMessage.get(), std::nullopt) << "an accepted hotkey clears the message";
}

} // namespace
} // namespace corvane
