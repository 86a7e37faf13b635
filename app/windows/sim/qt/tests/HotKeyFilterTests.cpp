/*
 * Checks the order in which a key press is offered: to the hot-key registry first, then to
 * shortcuts, then to the window. The single test sends Qt key events to an active window with the
 * filter installed on the application, and reads three counters (hot key, shortcut, widget) that
 * show who got each press. The counters run on through the test, so each step builds on the one
 * before.
 */
#include "app/windows/sim/qt/HotKeyFilter.hpp"

#include "app/support/ManualLoop.hpp"
#include "app/windows/sim/SimHotKeys.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane {
namespace {

class KeyCountingWidget final : public QWidget {
public:
    int presses = 0;

protected:
    // Key presses other than the modifier keys themselves.
    void keyPressEvent(QKeyEvent* event) override {
        // QTest::keyClick also sends presses for the modifier keys; counting those would hide
        // whether the letter itself arrived.
        const int key = event->key();
        if (key != Qt::Key_Meta && key != Qt::Key_Alt && key != Qt::Key_Control && key != Qt::Key_Shift)
            ++presses;
        event->accept();
    }
};

TEST(HotKeyFilter, ARegisteredCombinationIsTakenBeforeTheWindowAndItsShortcuts) {
    ManualLoop loop{0};
    SimHotKeys keys{loop};
    int hotKeyPresses = 0;
    (void)keys.installHotKeyHandler([&](const HotKeyEvent&) {
        ++hotKeyPresses;
        return HotKeys::noErr;
    });
    HotKeyFilter filter(keys);
    qApp->installEventFilter(&filter);

    KeyCountingWidget window;
    int shortcuts = 0;
    QAction action(&window);
    action.setShortcut(QKeySequence(Qt::META | Qt::ALT | Qt::Key_L));
    action.setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(&action, &QAction::triggered, [&] { ++shortcuts; });
    window.addAction(&action);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Meta is control and Alt option: ⌃⌥L, key code 37.
    QTest::keyClick(&window, Qt::Key_L, Qt::MetaModifier | Qt::AltModifier);
    loop.runPending();
    EXPECT_EQ(shortcuts, 1) << "nothing registered: the application has the key";
    EXPECT_EQ(hotKeyPresses, 0);

    ASSERT_EQ(keys.registerHotKey(37, HotKeys::controlKey | HotKeys::optionKey, {1, 1}).status,
              HotKeys::noErr);
    QTest::keyClick(&window, Qt::Key_L, Qt::MetaModifier | Qt::AltModifier);
    loop.runPending();
    EXPECT_EQ(hotKeyPresses, 1);
    EXPECT_EQ(shortcuts, 1) << "the hot key came first";

    QTest::keyClick(&window, Qt::Key_K, Qt::MetaModifier | Qt::AltModifier);
    loop.runPending();
    // Both presses of L stopped earlier, at the shortcut and at the hot key, so K makes the count
    // 1.
    EXPECT_EQ(window.presses, 1) << "another combination reaches the window";

    // The last argument marks the event as an auto-repeat; sent as a bare press, it comes without
    // a shortcut check.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_L, Qt::MetaModifier | Qt::AltModifier, QString(), true);
    QApplication::sendEvent(&window, &repeat);
    loop.runPending();
    EXPECT_EQ(hotKeyPresses, 1) << "a held key presses the hot key once";
    EXPECT_EQ(window.presses, 1) << "and is swallowed";
    qApp->removeEventFilter(&filter);
}

} // namespace
} // namespace corvane
