// A saved layout's hotkey typed into the open panel on Qt: the keys come
// through the application-wide key monitor, the global hotkeys wait while
// the hotkey editor is open, a refusal keeps it open with its message.
#include "app/model/HotkeyCenter.hpp"
#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/shell/qt/QtPanelPlatform.hpp"
#include "app/windows/sim/qt/StatusItemButton.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Editor = PanelState::Editor;
constexpr std::uint16_t lKey = 37, jKey = 38;

TEST(HotkeyRecording, KeysTypedIntoTheOpenPanelReachTheRecorderWhileGlobalHotkeysWait) {
    testing::ProjectWorld world;
    world.openTerminal({{"api"}});
    AppModel& model = world.start();
    ASSERT_TRUE(model.saveCurrentLayout("Desk"));
    const Uuid desk = model.library().get().layouts[0].id;
    StatusItemButton button;
    QtPanelPlatform platform(button);
    PanelController controller(model, platform);
    const auto autoGrid = [&world] {
        return world.desktop.hotKeys().pressKey(lKey, testing::ProjectWorld::controlOption);
    };
    ASSERT_TRUE(autoGrid());

    controller.show(Editor::layoutHotkey(desk));
    PanelWindow& window = *platform.panelWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(autoGrid()) << "the combination is left to the recorder";

    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(controller.state().hotkeyMessage.get(), "Include \u2303, \u2325 or \u2318");
    EXPECT_EQ(controller.state().editor.get(), Editor::layoutHotkey(desk));
    EXPECT_TRUE(model.hotkeyCenter().isSuspended());

    QTest::keyClick(&window, Qt::Key_J, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(model.layout(desk)->hotkey,
              (Hotkey{jKey, {Hotkey::Modifiers::control, Hotkey::Modifiers::option}}));
    EXPECT_EQ(controller.state().editor.get(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(autoGrid()) << "the global hotkeys are back once the editor has closed";
    controller.close();
}

} // namespace
} // namespace corvane
