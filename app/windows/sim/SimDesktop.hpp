#pragma once

// An in-memory desktop that implements the window layer's ports for tests:
// applications with windows and menus, displays with spaces, the window
// server's list, the front-to-back order, trust, launching and key events,
// the pointer, clicks into other applications, beeps and Reduce Motion.
// Like the real system it answers calls at once but delivers every
// notification later, on the main loop, never inside the call that caused
// it. Writes can be given a cost that moves the loop's clock, and every
// Accessibility call is logged so tests can assert order and absence.
//
// The running application drives the same desktop on its own loop, as the
// stand-in for the platform: there nothing moves the clock, and the call log
// is switched off (it would grow with every animation frame).

#include "app/support/ManualLoop.hpp"
#include "app/windows/platform/Platform.hpp"
#include "app/windows/sim/SimHotKeys.hpp"
#include "app/windows/sim/SimKeyboardLayout.hpp"
#include "app/windows/sim/SimUpdateFramework.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// One node of an application's menus: the menu bar, a menu-bar item, a menu,
// a menu item or a submenu. Attributes left absent read as "no value".
struct SimMenu {
    std::optional<AXValue> title{};
    std::optional<AXValue> enabled{};
    std::optional<AXValue> cmdChar{};
    std::optional<AXValue> cmdModifiers{};
    std::vector<SimMenu> children{};
    bool opensWindow = false; // pressing it opens a new window
    bool pressFails = false;

    // A menu item; a modifier value of 0 is the command key alone.
    static SimMenu item(std::string title, std::optional<std::string> cmdChar = std::nullopt,
                        std::optional<std::int64_t> cmdModifiers = std::nullopt);
    // A menu-bar item holding one menu with the given items.
    static SimMenu barItem(std::string title, std::vector<SimMenu> items);
    // A menu bar whose first item is the system menu.
    static SimMenu bar(std::vector<SimMenu> barItems);
    // This item with a submenu holding the given items.
    SimMenu withSubmenu(std::vector<SimMenu> items) &&;
    SimMenu disabled() &&;
    SimMenu opening() &&;
};

// A forced answer to one attribute read, for failures and odd values.
struct SimAnswer {
    AXError error = AXError::success;
    AXValue value{};
};

struct SimWindowSetup {
    std::string title{};
    Rect frame{100, 100, 800, 600}; // Accessibility coordinates
    std::optional<std::string> role = "AXWindow";
    std::optional<std::string> subrole = "AXStandardWindow";
    bool minimized = false;
    bool fullScreen = false;
    std::vector<SpaceID> spaces{}; // empty: on every space
    bool hasCloseButton = true;
    // A terminal-like window takes sizes in whole cells above `cellBase`.
    std::optional<Size> cell{};
    Size cellBase{0, 0};
    Size minimumSize{50, 50};
    // Replaces the cell rule: the size the window takes for a requested one.
    std::function<Size(Size requested)> sizeRule{};
    bool acceptsPosition = true;
    bool acceptsSize = true;
    // Seconds each write takes (the loop's clock moves by that much).
    double positionWriteCost = 0;
    double sizeWriteCost = 0;
    enum class NumberLookup { works, fails, zero } numberLookup = NumberLookup::works;
    std::optional<std::uint64_t> elementHash{};
    std::map<std::string, SimAnswer> answers{}; // forced answers by attribute
};

// The title a terminal gives the window of a new shell, which starts in the
// home folder.
inline constexpr const char* newShellTitle = "zsh — ~";

struct SimAppSetup {
    std::optional<std::string> bundleID{};
    bool answering = true;
    std::optional<bool> enhancedUserInterface{}; // absent: attribute unsupported
    std::optional<SimMenu> menuBar{};
    bool keystrokeOpensWindow = true;
    // A window the application opens of its own accord (asked for one, or
    // launched with none to restore) looks like this and stands at this
    // frame, or cascades down and to the right past its windows already there.
    SimWindowSetup newWindow{.title = newShellTitle};
    double newWindowDelay = 0.1;                // seconds until a requested window appears
    std::map<std::string, SimAnswer> answers{}; // forced answers by attribute
    // The application's icon; absent: the drawing shipped for its terminal
    // application, none for an application outside the table.
    std::optional<IconImage> icon{};
};

struct SimDisplaySetup {
    std::string name = "Display";
    std::optional<std::uint32_t> displayNumber{};
    std::optional<std::string> uuid{};
    Rect frame{0, 0, 1920, 1080};        // screen coordinates
    Rect visibleFrame{0, 0, 1920, 1055}; // screen coordinates
    std::optional<SpaceID> currentSpace = 1;
};

struct SimInstalledApp {
    std::string bundleID{};
    std::string url{};
    SimAppSetup setup{};
    std::vector<SimWindowSetup> windows{}; // windows open after launching
    // With no windows listed, a launch opens one new window (the setup's
    // `newWindow`), as a terminal application does; false: none.
    bool opensWindowAtLaunch = true;
    double launchDelay = 0.5;
    bool launchFails = false;
};

// One logged call of the Accessibility port.
struct SimCall {
    enum class Kind {
        createApplication,
        copy,
        set,
        perform,
        setTimeout,
        windowNumber,
        createObserver,
        addNotification,
        addToRunLoop,
        removeFromRunLoop,
        releaseObserver,
    };
    enum class Target { application, window, closeButton, menu, observer };

    double time = 0;
    Kind kind = Kind::copy;
    Target target = Target::application;
    Pid pid = 0;
    WindowNumber window = 0; // for window and close-button targets
    std::string name{};      // attribute, action or notification
    AXValue value{};         // the value written, the time-out set
};

class SimDesktop final : public Accessibility, public WindowServer, public Workspace, public SystemEvents {
public:
    // How far down and to the right each window an application opens of its
    // own accord stands from one of its windows already at that place.
    static constexpr double cascadeStep = 22;

    // Write costs and unanswered calls move the test loop's clock.
    explicit SimDesktop(ManualLoop& loop);
    // On a loop whose clock nothing moves, `elapse` (when given) stands for
    // the time a slow call takes.
    explicit SimDesktop(MainLoop& loop, std::function<void(double seconds)> elapse = {});
    ~SimDesktop() override;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    Platform platform() {
        return Platform{loop_, *this, *this, *this, *this, hotKeys_, keyboardLayout_, updateFramework_};
    }

    // ---- building the scene (no notifications) ----
    std::size_t addDisplay(SimDisplaySetup setup);
    Pid addApplication(SimAppSetup setup);
    WindowNumber addWindow(Pid pid, SimWindowSetup setup); // frontmost of all windows
    void installApplication(SimInstalledApp app);

    // ---- what happens at run time (notifications queued on the loop) ----
    Pid startApplication(SimAppSetup setup, std::vector<SimWindowSetup> windows = {});
    // The application quits; it may stay listed as terminated.
    void quitApplication(Pid pid, bool stayListed = false);
    WindowNumber openWindow(Pid pid, SimWindowSetup setup);
    void userSetFrame(WindowNumber window, Rect frame);
    void userClose(WindowNumber window);
    void userMinimize(WindowNumber window, bool minimized);
    void userSetTitle(WindowNumber window, std::string title);
    // A notification the observers do not know, for robustness tests.
    void sendNotification(WindowNumber window, std::string name);
    void setFrontmost(std::optional<Pid> pid);
    // A click on a window: it comes to the front, its application becomes
    // frontmost and the window that application's main window.
    void userFocus(WindowNumber window);
    void setMainWindow(Pid pid, std::optional<WindowNumber> window);
    void setAnswering(Pid pid, bool answering);
    void setEnhancedUserInterface(Pid pid, std::optional<bool> value);
    void setMenuBar(Pid pid, std::optional<SimMenu> menuBar);
    void setTrusted(bool trusted) { trusted_ = trusted; }
    void postDistributed(const std::string& name);
    void postWorkspace(WorkspaceNotification notification);
    void setCurrentSpace(std::size_t display, std::optional<SpaceID> space);
    void setMainScreen(std::optional<std::size_t> screen) { mainScreen_ = screen; }
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    void setPointer(Point location) { pointer_ = location; }
    // A click into another application: every mouse-down monitor fires.
    void userMouseDown();

    // ---- failure switches ----
    bool windowListFails = false;
    bool currentSpacesFail = false;
    bool windowSpacesFail = false;
    bool keyEventsFail = false;
    bool displayLinkFails = false;
    std::set<Pid> observerCreationFails;
    // Edits the window server's entries before they are returned.
    std::function<void(std::vector<WindowInfo>&)> editWindowList;
    // How long a call to an application that does not answer waits when its
    // element has no messaging time-out of its own.
    double defaultMessagingTimeout = 6.0;
    // Seconds between display-link ticks.
    double displayLinkInterval = 1.0 / 60.0;
    // Whether Accessibility calls go to calls().
    bool recordsCalls = true;
    // Told, in words, of each request that shows outside the windows: a beep,
    // a link opened, an application launched, this application activated.
    std::function<void(const std::string& request)> onRequest;
    // Told, at once, whenever windows, applications or the stacking order
    // change (for a view of the desktop to redraw).
    std::function<void()> onChange;
    // Told when this application is activated, after the request: the
    // running stand-in brings the application's own most recent window to
    // the front.
    std::function<void()> onActivate;

    // ---- looking at the scene ----
    struct Window {
        WindowNumber number = 0;
        Pid pid = 0;
        SimWindowSetup setup;
        bool destroyed = false;
    };
    struct App {
        Pid pid = 0;
        SimAppSetup setup;
        bool terminated = false;
        bool listed = true;
        std::vector<WindowNumber> windows; // the application's own order
        std::optional<WindowNumber> mainWindow;
    };
    const Window& window(WindowNumber number) const;
    // For changing a window's behaviour (costs, sizing, answers) mid-test.
    SimWindowSetup& windowSetup(WindowNumber number);
    bool exists(WindowNumber number) const;
    const App& app(Pid pid) const;
    std::vector<WindowNumber> windowsOf(Pid pid) const; // live windows, application order
    const std::vector<WindowNumber>& frontToBack() const { return order_; }
    std::optional<Pid> frontmost() const { return frontmost_; }
    // In the order they were installed.
    const std::vector<SimInstalledApp>& installedApplications() const { return installed_; }

    const std::vector<SimCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Names of the attributes written to a window, in order.
    std::vector<std::string> writesTo(WindowNumber window) const;
    std::size_t promptCount() const { return promptCount_; }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    const std::vector<std::string>& openedFiles() const { return openedFiles_; }
    // Every reveal in the file viewer, with the files it selected.
    const std::vector<std::vector<std::string>>& revealedFiles() const { return revealedFiles_; }
    const std::vector<std::string>& launchedURLs() const { return launchedURLs_; }
    const std::vector<std::pair<Pid, KeyEvent>>& postedKeyEvents() const { return postedKeys_; }
    std::size_t activeDisplayLinks() const { return *activeLinks_; }
    std::size_t displayLinksCreated() const { return linksCreated_; }
    std::optional<FrameRateRange> lastFrameRateRange() const { return lastRange_; }
    std::size_t subscriptionCount(WorkspaceNotification notification) const;
    std::size_t distributedSubscriptionCount(const std::string& name) const;
    std::size_t observerCount(Pid pid) const;      // observers alive
    std::size_t observersInRunLoop(Pid pid) const; // of those, added to the loop
    std::size_t spacesQueries() const { return spacesQueries_; }
    std::size_t beepCount() const { return beeps_; }
    std::size_t activationCount() const { return activations_; }
    // How often fileIcon() was asked.
    std::size_t fileIconQueries() const { return fileIconQueries_; }
    std::size_t mouseDownMonitorCount() const { return mouseDownMonitors_.size(); }
    bool reduceMotion() const { return reduceMotion_; }

    // The system's hot-key registry and the keyboard layout (US ANSI).
    SimHotKeys& hotKeys() { return hotKeys_; }
    SimKeyboardLayout& keyboardLayout() { return keyboardLayout_; }
    // The update framework: it checks when asked and never finds an update.
    SimUpdateFramework& updateFramework() { return updateFramework_; }

    // ---- Accessibility ----
    bool isProcessTrusted() override { return trusted_; }
    bool isProcessTrustedWithPrompt() override;
    AXElement createApplication(Pid pid) override;
    std::unique_ptr<AXObserver> createObserver(Pid pid, ObserverCallback callback) override;

    // ---- WindowServer ----
    std::optional<std::vector<WindowInfo>> copyWindowInfo(std::uint32_t options) override;
    std::optional<std::vector<std::optional<SpaceID>>> currentSpaces() override;
    std::optional<std::vector<SpaceID>> spacesForWindows(std::uint32_t selectorMask,
                                                         const std::vector<WindowNumber>& windows) override;

    // ---- Workspace ----
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<std::string> urlForApplication(std::string_view bundleID) override;
    void openApplication(const std::string& url, std::function<void(bool launched)> completion) override;
    void openURL(const std::string& url) override;
    // No terminal is frontmost afterwards: this application is.
    void activateThisApplication() override;
    std::optional<IconImage> applicationIcon(Pid pid) override;
    // An installed application's icon at its URL.
    std::optional<IconImage> fileIcon(const std::string& path) override;
    void openFile(const std::string& path) override;
    void activateFileViewer(const std::vector<std::string>& paths) override;
    bool accessibilityDisplayShouldReduceMotion() override { return reduceMotion_; }
    Token subscribe(WorkspaceNotification notification, std::function<void()> handler) override;
    Token subscribeDistributed(const std::string& name, std::function<void()> handler) override;
    std::vector<ScreenInfo> screens() override;
    std::optional<std::size_t> mainScreen() override;
    std::optional<std::string> displayUUID(std::uint32_t displayNumber) override;
    Token displayLink(std::size_t screen, FrameRateRange range, std::function<void()> tick) override;
    std::optional<KeyEvent> createKeyEvent(std::uint16_t virtualKey, bool keyDown) override;
    void postKeyEvent(Pid pid, const KeyEvent& event) override;

    // ---- SystemEvents ----
    Point mouseLocation() override { return pointer_; }
    Token addGlobalMouseDownMonitor(std::function<void()> handler) override;
    void beep() override;

private:
    class Element;
    class Observer;
    struct ObserverState;
    struct Subscription {
        std::function<void()> handler;
        bool active = true;
    };

    MainLoop& loop_;
    std::function<void(double)> elapse_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Pid nextPid_ = 500;
    WindowNumber nextWindow_ = 100;
    bool trusted_ = false;
    std::size_t promptCount_ = 0;
    std::vector<SimDisplaySetup> displays_;
    std::optional<std::size_t> mainScreen_ = 0;
    std::vector<Pid> appOrder_;
    std::map<Pid, App> apps_;
    std::map<WindowNumber, Window> windows_;
    std::vector<WindowNumber> order_; // front to back
    std::optional<Pid> frontmost_;
    std::vector<SimInstalledApp> installed_;
    std::vector<SimCall> calls_;
    std::vector<std::string> openedURLs_;
    std::vector<std::string> openedFiles_;
    std::vector<std::vector<std::string>> revealedFiles_;
    std::vector<std::string> launchedURLs_;
    std::vector<std::pair<Pid, KeyEvent>> postedKeys_;
    std::shared_ptr<std::size_t> activeLinks_ = std::make_shared<std::size_t>(0);
    std::size_t linksCreated_ = 0;
    std::optional<FrameRateRange> lastRange_;
    std::size_t spacesQueries_ = 0;
    std::map<WorkspaceNotification, std::vector<std::shared_ptr<Subscription>>> subscriptions_;
    std::map<std::string, std::vector<std::shared_ptr<Subscription>>> distributed_;
    std::vector<std::shared_ptr<ObserverState>> observers_;
    std::vector<std::shared_ptr<Subscription>> mouseDownMonitors_;
    bool reduceMotion_ = false;
    Point pointer_{0, 0};
    std::size_t beeps_ = 0;
    std::size_t activations_ = 0;
    std::size_t fileIconQueries_ = 0;
    SimHotKeys hotKeys_{loop_};
    SimKeyboardLayout keyboardLayout_;
    SimUpdateFramework updateFramework_{[this](const std::string& text) { request(text); }};

    App* findApp(Pid pid);
    Window* findWindow(WindowNumber number);
    bool running(Pid pid) const;
    bool onShownSpace(const Window& window) const;
    bool onScreen(const Window& window) const;
    Pid createApp(SimAppSetup setup);
    WindowNumber createWindow(Pid pid, SimWindowSetup setup);
    void destroyWindow(Window& window);
    void notify(Pid pid, WindowNumber window, const std::string& name);
    void later(std::function<void()> action, double delay = 0);
    void fire(std::vector<std::shared_ptr<Subscription>>& list);
    Token subscription(std::vector<std::shared_ptr<Subscription>>& list, std::function<void()> handler);
    void elapse(double seconds);
    void request(const std::string& text);
    void changed();
    void requestNewWindow(Pid pid);
    // The application's new window, cascaded past the given windows of its own.
    SimWindowSetup cascaded(const SimAppSetup& setup, const std::vector<WindowNumber>& windows) const;
    Size sizeFor(const Window& window, Size requested) const;
    void log(SimCall call);

    AXError copy(const Element& element, std::string_view attribute, AXValue& value);
    AXError set(const Element& element, std::string_view attribute, const AXValue& value);
    AXError perform(const Element& element, std::string_view action);
    AXError lookupNumber(const Element& element, WindowNumber& number);
    AXError reachable(const Element& element);
    AXElement elementFor(Pid pid, WindowNumber window) const;
    const SimMenu* menuNode(const App& app, const std::vector<std::size_t>& path) const;
};

} // namespace corvane
