// Corvane: the menu-bar application on the simulated desktop.
//
//   Corvane [--scene FILE] [--dump-scene FILE]
//
// The desktop is seeded from the scene file, else from the built-in scene;
// a scene that cannot be used ends the program with status 2 and a message
// naming the file and the field. SIGTERM and SIGINT end it as Quit does.
// With --dump-scene, the simulated desktop as it stands is written to that
// file, as a scene, on SIGUSR1 and when the program ends: what a person or a
// test did to the other applications' windows can be looked at, or used as
// the next run's scene.
//
// Without a display it says so in one line, with how to reach one, and ends
// with status 69. One Corvane runs per user and data folder: a later start
// hands over to the running one, which comes forward, and ends with status
// 0 after saying so; when the running one does not answer, the later one
// ends with status 75.
#include "app/shell/AppDelegate.hpp"
#include "app/shell/DisplayCheck.hpp"
#include "app/shell/InstanceGuard.hpp"
#include "app/shell/qt/QtAppShell.hpp"
#include "app/shell/qt/QtPresenterWindows.hpp"
#include "app/support/qt/QSettingsUserDefaults.hpp"
#include "app/support/qt/QtAlerts.hpp"
#include "app/support/qt/QtMainLoop.hpp"
#include "app/support/qt/QtTermination.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "app/windows/sim/SimScene.hpp"
#include "app/windows/sim/qt/HotKeyFilter.hpp"
#include "app/windows/sim/qt/SimDesktopWindow.hpp"
#include "core/base/DataFolder.hpp"
#include "core/base/Files.hpp"
#include "core/base/FreedMemory.hpp"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int usageStatus = 64;
constexpr int badSceneStatus = 2;
constexpr int noDisplayStatus = 69;
constexpr int notAnsweredStatus = 75;
// How long a later start waits for the running one to answer: it answers
// from its event loop, which may still be starting.
constexpr std::chrono::seconds handOverPatience{10};

// Should Qt still fail to open its platform (a Wayland server gone, say),
// the program ends with the no-display status and the way to reach a
// display, not with an abort.
QtMessageHandler qtMessages = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtMessages) qtMessages(type, context, message);
    if (type == QtFatalMsg && message.contains("platform plugin")) {
        std::fprintf(stderr, "%s\n", corvane::DisplayCheck::advice().c_str());
        std::_Exit(noDisplayStatus);
    }
}

int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
    const char byte = static_cast<char>(signal);
    (void)!::write(signalPipe[0], &byte, 1);
}

// Signals are handled on the event loop: a termination signal quits through
// the ordinary path, SIGUSR1 calls `dump` when given.
void handleSignals(QApplication& app, std::function<void()> dump) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [dump] {
        char byte;
        if (::read(signalPipe[1], &byte, 1) != 1) return;
        if (byte == SIGUSR1) {
            if (dump) dump();
        } else {
            corvane::terminateApplication();
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    if (dump) ::sigaction(SIGUSR1, &action, nullptr);
}

// A later start of the program, handed over here, calls `comeForward`.
void answerLaterStarts(QApplication& app, corvane::InstanceGuard& guard, std::function<void()> comeForward) {
    if (guard.listeningDescriptor() < 0) return;
    auto* notifier = new QSocketNotifier(guard.listeningDescriptor(), QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&guard, comeForward] {
        if (guard.answer() == 0) return;
        std::fprintf(stderr, "Corvane: started again; coming forward\n");
        comeForward();
    });
}

struct Arguments {
    std::optional<std::string> scene;
    std::optional<std::string> dump;
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc && !arguments.scene) {
            arguments.scene = argv[++i];
        } else if (std::strcmp(argv[i], "--dump-scene") == 0 && i + 1 < argc && !arguments.dump) {
            arguments.dump = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

// Writes the desktop as a scene, whole or not at all.
void dumpScene(corvane::SimDesktop& desktop, const std::filesystem::path& file) {
    try {
        corvane::writeFileAtomically(file, corvane::SimScene::capture(desktop).json());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Corvane: cannot write the scene: %s\n", e.what());
    }
}

// Whether this process runs: no other of this user runs on these
// documents. A status when it is to end.
std::optional<int> guardDocuments(const corvane::InstanceGuard& guard) {
    using Role = corvane::InstanceGuard::Role;
    const std::string message = guard.message();
    if (guard.role() == Role::handedOver) {
        std::printf("%s\n", message.c_str());
        return 0;
    }
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    if (guard.role() == Role::notAnswered) return notAnsweredStatus;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts: a long transcript left gives its memory back.
    corvane::FreedMemory::configure();
    if (const auto problem = corvane::DisplayCheck::problem(std::vector<std::string>(argv, argv + argc),
                                                            corvane::DisplayCheck::processEnvironment,
                                                            corvane::DisplayCheck::connectToX)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return noDisplayStatus;
    }
    qtMessages = qInstallMessageHandler(onQtMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessages);
    QApplication::setApplicationName("Corvane");
    QApplication::setQuitOnLastWindowClosed(false);

    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: Corvane [--scene FILE] [--dump-scene FILE]\n");
        return usageStatus;
    }
    corvane::SimScene scene;
    try {
        scene = arguments->scene ? corvane::SimScene::load(*arguments->scene) : corvane::SimScene::defaultScene();
    } catch (const corvane::SimSceneError& e) {
        std::fprintf(stderr, "Corvane: %s\n", e.what());
        return badSceneStatus;
    }
    std::filesystem::path documents;
    try {
        documents = corvane::corvaneDataFolder();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Corvane: %s\n", e.what());
        return 1;
    }
    // Before any document is read.
    auto guard = corvane::InstanceGuard::claim(documents, handOverPatience);
    if (const auto status = guardDocuments(guard)) return *status;

    corvane::QtMainLoop loop;
    corvane::SimDesktop desktop(loop);
    desktop.recordsCalls = false;
    scene.applyTo(desktop);

    // Keys pressed in any window reach the simulated hot-key registry first.
    corvane::HotKeyFilter hotKeyFilter(desktop.hotKeys());
    app.installEventFilter(&hotKeyFilter);
    corvane::SimDesktopWindow desktopWindow(desktop);
    corvane::QtAppShell shell(desktopWindow.statusButton(), loop);
    corvane::QtPresenterWindows presenterWindows([&shell](QWidget& window) { shell.addMainMenu(window); });
    // The picker shows over the drawing of the simulated display it belongs to.
    presenterWindows.setFloatingPlacement(
        [&desktopWindow](const corvane::Rect& frame) { return desktopWindow.placeOverDrawing(frame); });

    corvane::QSettingsUserDefaults defaults;
    corvane::QtAlerts alerts;
    corvane::AppDelegate delegate(
        corvane::AppContext{desktop.platform(), documents, presenterWindows, defaults, alerts, {}});

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
    std::function<void()> dump;
    if (arguments->dump) dump = [&desktop, file = *arguments->dump] { dumpScene(desktop, file); };
    handleSignals(app, dump);
    answerLaterStarts(app, guard, [&desktopWindow, &delegate] {
        // The stand-in's window first: it is what a start shows.
        desktopWindow.setWindowState(desktopWindow.windowState() & ~Qt::WindowMinimized);
        desktopWindow.raise();
        desktopWindow.activateWindow();
        delegate.applicationStartedAgain();
    });
    desktopWindow.show();
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &app, [&delegate, &shell] { delegate.applicationDidFinishLaunching(shell); });
    const int status = app.exec();
    if (dump) dump();
    return status;
}
