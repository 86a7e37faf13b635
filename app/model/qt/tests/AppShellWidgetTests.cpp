// The application's Qt layer, offscreen: the real application objects on the
// simulated desktop, the status item's button, the panel window and the
// "Simulated desktop" window. Grabs go to the build folder for a person to
// look at (screenshots/).
#include "app/model/AppDelegate.hpp"
#include "app/model/qt/BrandPainter.hpp"
#include "app/model/qt/QtAppShell.hpp"
#include "app/model/qt/QtPresenterWindows.hpp"
#include "app/panel/qt/PanelParts.hpp"
#include "app/panel/qt/PanelView.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/panel/qt/StatusItemButton.hpp"
#include "app/support/qt/QtMainLoop.hpp"
#include "app/support/tests/AnsweringAlerts.hpp"
#include "app/windows/platform/HotKeys.hpp"
#include "app/windows/sim/ScreenMap.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "app/windows/sim/SimScene.hpp"
#include "app/windows/sim/qt/SimDesktopWindow.hpp"
#include "core/base/tests/TempDir.hpp"
#include "core/model/Hotkey.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {
namespace {

constexpr int waitMs = 10000;

QString screenshot(const char* name) {
    const QString folder = QString(CORVANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

// Corvane as main() builds it, on the default scene.
struct Application {
    testing::TempDir folder;
    QtMainLoop loop;
    SimDesktop desktop{loop};
    SimDesktopWindow desktopWindow{desktop};
    QtAppShell shell{desktopWindow.statusButton(), loop};
    QtPresenterWindows presenterWindows{[this](QWidget& window) { shell.addMainMenu(window); }};
    InMemoryUserDefaults defaults;
    testing::AnsweringAlerts alerts;
    std::unique_ptr<AppDelegate> delegate;

    Application() {
        desktop.recordsCalls = false;
        SimScene::defaultScene().applyTo(desktop);
        SessionHistory::Configuration history;
        history.historyFolder = (folder.path() / "History").string();
        history.zshrcPath = [path = (folder.path() / ".zshrc").string()] { return path; };
        history.loginShell = [] { return std::optional<std::string>("/bin/zsh"); };
        delegate = std::make_unique<AppDelegate>(
            AppContext{desktop.platform(), folder.path(), presenterWindows, defaults, alerts, history});
        desktopWindow.show();
        delegate->applicationDidFinishLaunching(shell);
    }
    PanelWindow& panel() { return *shell.qtPanelPlatform().panelWindow(); }
};

TEST(AppShellWidgets, TheStatusButtonOpensThePanelUnderItAndEscapeClosesIt) {
    Application app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.desktopWindow));
    EXPECT_EQ(app.delegate->model().windows().get().size(), 6u);
    StatusItemButton& button = app.desktopWindow.statusButton();

    QTest::mousePress(&button, Qt::LeftButton);
    PanelWindow& panel = app.panel();
    EXPECT_TRUE(panel.isVisible()) << "on the press, not the release";
    EXPECT_TRUE(button.isChecked()) << "highlighted while open";
    QTRY_COMPARE_WITH_TIMEOUT(panel.windowOpacity(), 1.0, waitMs);
    const QRect buttonRect(button.mapToGlobal(QPoint(0, 0)), button.size());
    EXPECT_EQ(panel.geometry().top(), buttonRect.bottom() + 1 + 6) << "6 pt under the button";
    EXPECT_EQ(panel.width(), 360);
    ASSERT_TRUE(panel.grab().save(screenshot("panel-open.png")));
    // The whole screen: the panel over the simulated desktop, under its button.
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot("screen-with-panel.png")));
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(panel.isVisible());

    panel.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(panel.isActiveWindow(), waitMs);
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(button.isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);

    QTest::mousePress(&button, Qt::RightButton);
    EXPECT_TRUE(panel.isVisible()) << "the right button acts as the left";
    QTest::mousePress(&button, Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);

    ASSERT_TRUE(app.desktopWindow.grab().save(screenshot("simulated-desktop.png")));
    app.delegate->applicationWillTerminate();
}

// The settings window, shown: a titled window with the main menu.
QWidget* showSettings(Application& app) {
    AppModel& model = app.delegate->model();
    model.presenter().showSettings(model);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Corvane Settings") return w;
    return nullptr;
}

QAction* quitAction(QWidget& window) {
    for (QAction* action : window.actions())
        if (action->text() == "Quit Corvane") return action;
    return nullptr;
}

// Runs the event loop until the application quits; 1 when it has not after
// waitMs.
int execUntilQuit() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(waitMs);
    return QCoreApplication::exec();
}

// Runs the way to quit from the event loop: the application quits once.
void expectQuitBy(const std::function<void()>& way) {
    int quits = 0;
    const auto counting = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&quits] { ++quits; });
    QTimer::singleShot(0, way);
    EXPECT_EQ(execUntilQuit(), 0) << "the quit was refused";
    EXPECT_EQ(quits, 1);
    QObject::disconnect(counting);
}

// Closing a titled window only hides it; that must not stop Quit, whether
// it comes from a window's menu or from the panel.
TEST(AppShellWidgets, QuitEndsTheEventLoopWhileATitledWindowIsOpen) {
    Application app;
    QWidget* settings = showSettings(app);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QAction* quit = quitAction(*settings);
    ASSERT_NE(quit, nullptr);

    expectQuitBy([quit] { quit->trigger(); });
    expectQuitBy([&app] { app.shell.panelPlatform().terminate(); });
    app.delegate->applicationWillTerminate();
}

// A hot key comes through the loop; the menu's Quit right after it must not
// end the application before it is acted on.
TEST(AppShellWidgets, AHotKeyPressedRightBeforeQuitIsStillActedOn) {
    Application app;
    AppModel& model = app.delegate->model();
    QWidget* settings = showSettings(app);
    ASSERT_NE(settings, nullptr);
    QAction* quit = quitAction(*settings);
    ASSERT_NE(quit, nullptr);

    std::optional<std::size_t> stepsAtQuit;
    const auto counting = QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                                           [&] { stepsAtQuit = model.history().get().undoStack().size(); });
    // From a turn of the loop, so that the hot key's work waits for the next.
    app.loop.post([&] {
        const std::uint32_t controlOption = HotKeys::controlKey | HotKeys::optionKey;
        EXPECT_TRUE(app.desktop.hotKeys().pressKey(Hotkey::KeyCode::l, controlOption));
        quit->trigger();
    });
    EXPECT_EQ(execUntilQuit(), 0);
    EXPECT_EQ(stepsAtQuit, 1u) << "the arrangement was made before quitting";
    QObject::disconnect(counting);
    app.delegate->applicationWillTerminate();
}

// The simulated desktop is the one window always on screen.
TEST(AppShellWidgets, CtrlQInTheSimulatedDesktopQuits) {
    Application app;
    app.desktopWindow.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(app.desktopWindow.isActiveWindow(), waitMs);
    expectQuitBy([&app] { QTest::keyClick(&app.desktopWindow, Qt::Key_Q, Qt::ControlModifier); });
    app.delegate->applicationWillTerminate();
}

// Checking for updates from the panel brings Corvane forward: its window the
// user was in last comes back in front of the other applications.
TEST(AppShellWidgets, CheckForUpdatesBringsTheApplicationsLastWindowForward) {
    Application app;
    QWidget* settings = showSettings(app);
    ASSERT_NE(settings, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(settings->isActiveWindow(), waitMs);
    app.desktopWindow.activateWindow(); // a click into another application
    QTRY_VERIFY_WITH_TIMEOUT(app.desktopWindow.isActiveWindow(), waitMs);

    QTest::mousePress(&app.desktopWindow.statusButton(), Qt::LeftButton);
    PanelWindow& panel = app.panel();
    panel.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(panel.isActiveWindow(), waitMs);
    PanelView* view = nullptr;
    for (QWidget* child : panel.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<PanelView*>(child)) view = found;
    ASSERT_NE(view, nullptr);
    QMenu& more = view->footer().moreMenu();
    ASSERT_EQ(more.actions().size(), 4);
    ASSERT_TRUE(more.actions()[2]->isEnabled());
    const std::size_t activations = app.desktop.activationCount();
    more.actions()[2]->trigger();
    QCoreApplication::processEvents();
    // Brought forward by the activation itself, not only by the panel going
    // away (which takes its fade; a machine too slow to see it sees nothing).
    if (panel.isVisible()) {
        EXPECT_TRUE(settings->isActiveWindow());
    }

    EXPECT_EQ(app.desktop.activationCount(), activations + 1);
    EXPECT_EQ(app.desktop.updateFramework().checks().size(), 1u);
    QTRY_VERIFY_WITH_TIMEOUT(settings->isActiveWindow(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);
    ASSERT_TRUE(
        QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot("check-for-updates-forward.png")));
    app.delegate->applicationWillTerminate();
}

TEST(AppShellWidgets, TheDesktopDrawingMovesResizesAndClosesWindowsAsTheUserWould) {
    Application app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.desktopWindow));
    QWidget& drawing = app.desktopWindow.drawing();
    const WindowNumber front = app.desktop.frontToBack().front();
    const Rect before = app.desktop.window(front).setup.frame;
    const ScreenMap map = app.desktopWindow.screenMap();
    const Rect drawn = map.drawingRectOfAX(before);
    const auto at = [](double x, double y) { return QPoint(int(x), int(y)); };
    int clicksElsewhere = 0;
    Token monitor = app.desktop.addGlobalMouseDownMonitor([&] { ++clicksElsewhere; });

    // The title bar moves the window, on the manual path the model observes.
    const QPoint title = at(drawn.minX() + 60, drawn.minY() + 8);
    QTest::mousePress(&drawing, Qt::LeftButton, {}, title);
    QTest::mouseMove(&drawing, title + QPoint(30, 20));
    QTest::mouseRelease(&drawing, Qt::LeftButton, {}, title + QPoint(30, 20));
    const Rect moved = app.desktop.window(front).setup.frame;
    EXPECT_NEAR(moved.minX() - before.minX(), map.desktopLength(30), 1e-9);
    EXPECT_NEAR(moved.minY() - before.minY(), map.desktopLength(20), 1e-9) << "down the drawing is down the desktop";
    EXPECT_EQ(moved.size, before.size);
    QTRY_COMPARE_WITH_TIMEOUT(app.delegate->model().windows().get().front().frame, moved, waitMs);
    const Point pointer = map.screenPoint({double(title.x()), double(title.y())});
    EXPECT_EQ(app.desktop.mouseLocation(), pointer) << "the press moved the pointer";
    QTRY_COMPARE_WITH_TIMEOUT(clicksElsewhere, 1, waitMs);

    // The bottom-right corner resizes it.
    const Rect movedDrawn = map.drawingRectOfAX(moved);
    const QPoint corner = at(movedDrawn.maxX() - 3, movedDrawn.maxY() - 3);
    QTest::mousePress(&drawing, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&drawing, corner + QPoint(40, 10));
    QTest::mouseRelease(&drawing, Qt::LeftButton, {}, corner + QPoint(40, 10));
    const Rect resized = app.desktop.window(front).setup.frame;
    EXPECT_EQ(resized.origin, moved.origin);
    EXPECT_NEAR(resized.width() - moved.width(), map.desktopLength(40), 1e-9);

    // The close box closes it.
    QTest::mouseClick(&drawing, Qt::LeftButton, {}, at(movedDrawn.minX() + 8, movedDrawn.minY() + 8));
    EXPECT_FALSE(app.desktop.exists(front));
    QTRY_COMPARE_WITH_TIMEOUT(app.delegate->model().windows().get().size(), 5u, waitMs);
    app.delegate->applicationWillTerminate();
}

TEST(AppShellWidgets, TheGlyphPaintsInOneColourWithinItsSquare) {
    const QPixmap image = BrandPainter::menuBarImage(Qt::black, 4);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
    const QImage pixels = image.toImage();
    int inked = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) inked += qAlpha(pixels.pixel(x, y)) > 0;
    EXPECT_GT(inked, pixels.width() * pixels.height() / 8);
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0) << "the corner stays clear";
    ASSERT_TRUE(BrandPainter::menuBarImage(Qt::black, 8).save(screenshot("glyph.png")));
}

} // namespace
} // namespace corvane
