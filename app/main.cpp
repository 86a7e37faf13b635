// Corvane: the menu-bar application on the simulated desktop.
//
//   Corvane [--scene FILE]
//
// The desktop is seeded from the scene file, else from the built-in scene;
// a scene that cannot be used ends the program with status 2 and a message
// naming the file and the field. SIGTERM and SIGINT end it as Quit does.
#include "app/model/AppDelegate.hpp"
#include "app/model/qt/QtAppShell.hpp"
#include "app/model/qt/QtPresenterWindows.hpp"
#include "app/support/qt/QSettingsUserDefaults.hpp"
#include "app/support/qt/QtAlerts.hpp"
#include "app/support/qt/QtMainLoop.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "app/windows/sim/SimScene.hpp"
#include "app/windows/sim/qt/HotKeyFilter.hpp"
#include "app/windows/sim/qt/SimDesktopWindow.hpp"
#include "core/base/DataFolder.hpp"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int usageStatus = 64;
constexpr int badSceneStatus = 2;

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[0], &byte, 1);
}

// A termination signal quits through the ordinary path, from the event loop.
void quitOnSignals(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        (void)!::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

struct Arguments {
    std::optional<std::string> scene;
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc && !arguments.scene) {
            arguments.scene = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    QApplication::setQuitOnLastWindowClosed(false);

    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: Corvane [--scene FILE]\n");
        return usageStatus;
    }
    corvane::SimScene scene;
    try {
        scene = arguments->scene ? corvane::SimScene::load(*arguments->scene) : corvane::SimScene::defaultScene();
    } catch (const corvane::SimSceneError& e) {
        std::fprintf(stderr, "Corvane: %s\n", e.what());
        return badSceneStatus;
    }

    corvane::QtMainLoop loop;
    corvane::SimDesktop desktop(loop);
    desktop.recordsCalls = false;
    scene.applyTo(desktop);

    // Keys pressed in any window reach the simulated hot-key registry first.
    corvane::HotKeyFilter hotKeyFilter(desktop.hotKeys());
    app.installEventFilter(&hotKeyFilter);
    corvane::SimDesktopWindow desktopWindow(desktop);
    corvane::QtAppShell shell(desktopWindow.statusButton());
    corvane::QtPresenterWindows presenterWindows([&shell](QWidget& window) { shell.addMainMenu(window); });

    std::filesystem::path documents;
    try {
        documents = corvane::corvaneDataFolder();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Corvane: %s\n", e.what());
        return 1;
    }
    corvane::QSettingsUserDefaults defaults;
    corvane::QtAlerts alerts;
    corvane::AppDelegate delegate(
        corvane::AppContext{desktop.platform(), documents, presenterWindows, defaults, alerts, {}});

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
    quitOnSignals(app);
    desktopWindow.show();
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &app, [&delegate, &shell] { delegate.applicationDidFinishLaunching(shell); });
    return app.exec();
}
