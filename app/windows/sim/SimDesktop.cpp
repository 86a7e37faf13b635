/*
 * Keeps a desktop of applications, windows, menus and displays in memory and answers
 * accessibility, window list, workspace, display and key event calls from it. Reads, writes and
 * actions on an element handle go to copy, set or perform, which log the call, ask reachable
 * whether the target can answer, and then work on the App and Window records. notify and fire do
 * not run callbacks inline but post them to the loop through later. Handles, tokens and posted
 * work hold a weak reference to alive_, which tells them when the desktop is gone. Closed windows
 * and ended applications keep their records, marked as such, so that old handles can still be
 * looked up and refused.
 */
#include "app/windows/sim/SimDesktop.hpp"

#include "app/windows/sim/SimIcons.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace corvane {

namespace {

constexpr std::uint16_t keyN = 45;
// postKeyEvent compares the flags with this value for equality, so a keystroke that carries a
// further modifier bit opens no window.
constexpr std::uint64_t commandFlag = 0x100000;

// Scrambles a number into a hash. Each shift and each odd multiplication can be undone, so two
// different inputs cannot give the same result; the callers rely on this to keep seeds that differ
// from meeting.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Rounds a length down to the base plus a whole number of cells. With base 4 and cell 7, a request
// of 100 holds floor(96 / 7) = 13 cells and gives 4 + 13 * 7 = 95.
double snapped(double requested, double cell, double base) {
    // The negated comparison also catches a NaN cell, which a test for cell <= 0 would let through
    // to the division.
    if (!(cell > 0)) {
        return requested;
    }
    // The small addition keeps a length that is already on the grid from losing a cell when the
    // division lands just below a whole number, as 12.9999999999 would.
    return base + std::floor((requested - base) / cell + 1e-9) * cell;
}

} // namespace

// ---- menus ----

SimMenu SimMenu::item(std::string title, std::optional<std::string> cmdChar,
                      std::optional<std::int64_t> cmdModifiers) {
    SimMenu menu;
    menu.title = AXValue{std::move(title)};
    menu.enabled = AXValue{true};
    // A field that is not given stays empty, and copy answers noValue for it, as for an item
    // without a shortcut.
    if (cmdChar) {
        menu.cmdChar = AXValue{*cmdChar};
    }
    if (cmdModifiers) {
        menu.cmdModifiers = AXValue{*cmdModifiers};
    }
    return menu;
}

// The items hang below an untitled menu node, not directly below the bar item. Item 2 of the bar's
// child 1 therefore has the path {1, 0, 2}, which is what menuNode walks.
SimMenu SimMenu::barItem(std::string title, std::vector<SimMenu> items) {
    SimMenu menu;
    menu.children.push_back(SimMenu{});
    menu.children.back().children = std::move(items);
    menu.title = AXValue{std::move(title)};
    return menu;
}

SimMenu SimMenu::bar(std::vector<SimMenu> barItems) {
    SimMenu menu;
    // This entry takes child index 0, so the caller's bar items start at index 1.
    menu.children.push_back(barItem("System", {item("About This Computer")}));
    for (auto& item : barItems) {
        menu.children.push_back(std::move(item));
    }
    return menu;
}

// Callable on a temporary, so these calls chain on a fresh item: withSubmenu, then disabled, then
// opening, each returning the menu taken from the one before. A named menu has to be moved in.
// Calling this twice adds a second submenu and does not replace the first.
SimMenu SimMenu::withSubmenu(std::vector<SimMenu> items) && {
    SimMenu submenu;
    submenu.children = std::move(items);
    children.push_back(std::move(submenu));
    return std::move(*this);
}

SimMenu SimMenu::disabled() && {
    enabled = AXValue{false};
    return std::move(*this);
}

// Marks the item so that perform, on a press, asks for a new window of the application that owns
// the menu.
SimMenu SimMenu::opening() && {
    opensWindow = true;
    return std::move(*this);
}

// ---- elements ----

class SimDesktop::Element final : public AXElementRef {
public:
    // A handle holds only the identity of what it names and asks the desktop for the state at each
    // call, so attributes are those of the moment. The pointer may be followed only while alive
    // has not expired, which the methods test first.
    SimDesktop* desk = nullptr;
    std::weak_ptr<bool> alive;
    SimCall::Target target = SimCall::Target::application;
    Pid pid = 0;
    WindowNumber window = 0;
    std::vector<std::size_t> path; // menus: child indices from the menu bar
    std::uint64_t hashValue = 0;
    // Belongs to this handle alone: the children that copy makes start without one and wait the
    // default time. It is mutable because setting it is a const call on the interface.
    mutable std::optional<double> timeout;

    AXError copyAttributeValue(std::string_view attribute, AXValue& value) const override {
        return alive.expired() ? AXError::invalidUIElement : desk->copy(*this, attribute, value);
    }
    AXError setAttributeValue(std::string_view attribute, const AXValue& value) const override {
        return alive.expired() ? AXError::invalidUIElement : desk->set(*this, attribute, value);
    }
    AXError performAction(std::string_view action) const override {
        return alive.expired() ? AXError::invalidUIElement : desk->perform(*this, action);
    }
    void setMessagingTimeout(double seconds) const override {
        timeout = seconds;
        if (!alive.expired()) {
            desk->log(SimCall{0, SimCall::Kind::setTimeout, target, pid, window, {}, AXValue{seconds}});
        }
    }
    AXError windowNumber(WindowNumber& number) const override {
        return alive.expired() ? AXError::invalidUIElement : desk->lookupNumber(*this, number);
    }
    // Handles are made anew for each answer, so equality goes by what they name and not by
    // address. The hash is left out: two windows given the same elementHash share a hash and still
    // compare unequal.
    bool equals(const AXElementRef& other) const override {
        const auto* that = dynamic_cast<const Element*>(&other);
        return that && that->desk == desk && that->target == target && that->pid == pid &&
               that->window == window && that->path == path;
    }
    std::uint64_t hash() const override { return hashValue; }
};

// The part of an observer that outlives it. Notifications already posted hold it by shared
// pointer, so one that comes due after the Observer is destroyed can still read released and do
// nothing.
struct SimDesktop::ObserverState {
    struct Registration {
        // With this set, a registration matches the named notification from any window of the
        // application, and the window number is not looked at.
        bool onApplication = false;
        WindowNumber window = 0;
        std::string name;
    };
    Pid pid = 0;
    ObserverCallback callback;
    bool inRunLoop = false;
    bool released = false;
    std::vector<Registration> registrations;
};

class SimDesktop::Observer final : public AXObserver {
public:
    Observer(SimDesktop* desk, std::shared_ptr<ObserverState> state)
        : desk_(desk), alive_(desk->alive_), state_(state) {}

    // Ends delivery. The flags are set even when the desktop is gone, as they live in the shared
    // state; the log entry and the removal from observers_ need the desktop and are skipped then.
    ~Observer() override {
        state_->released = true;
        state_->inRunLoop = false;
        if (!alive_.expired()) {
            desk_->log(SimCall{
                0, SimCall::Kind::releaseObserver, SimCall::Target::observer, state_->pid, 0, {}, {}});
            std::erase(desk_->observers_, state_);
        }
    }

    AXError addNotification(const AXElement& element, std::string_view notification) override {
        if (alive_.expired()) {
            return AXError::failure;
        }
        // Null when the element is not one of this desktop's kind. The attempt is logged all the
        // same and refused below.
        const auto* target = dynamic_cast<const Element*>(element.ref().get());
        desk_->log(SimCall{0,
                           SimCall::Kind::addNotification,
                           target ? target->target : SimCall::Target::observer,
                           state_->pid,
                           target ? target->window : 0,
                           std::string(notification),
                           {}});
        // An observer serves the one process it was created for, so an element of another process
        // is refused even if that process runs.
        if (!target || target->pid != state_->pid) {
            return AXError::failure;
        }
        ObserverState::Registration registration{target->target == SimCall::Target::application,
                                                 target->window, std::string(notification)};
        for (const auto& existing : state_->registrations) {
            // The same target and name a second time is reported and not stored. The same name on
            // the application and on one of its windows are two registrations, though notify still
            // calls the observer once.
            if (existing.onApplication == registration.onApplication &&
                existing.window == registration.window && existing.name == registration.name) {
                return AXError::notificationAlreadyRegistered;
            }
        }
        state_->registrations.push_back(std::move(registration));
        return AXError::success;
    }

    void addToRunLoop() override {
        if (!alive_.expired()) {
            desk_->log(
                SimCall{0, SimCall::Kind::addToRunLoop, SimCall::Target::observer, state_->pid, 0, {}, {}});
        }
        // Tested when a posted notification comes due, not when it is sent. One sent before this
        // call still arrives if the observer is in the loop by then, and one still waiting at
        // removal is dropped.
        state_->inRunLoop = true;
    }

    void removeFromRunLoop() override {
        if (!alive_.expired()) {
            desk_->log(SimCall{
                0, SimCall::Kind::removeFromRunLoop, SimCall::Target::observer, state_->pid, 0, {}, {}});
        }
        state_->inRunLoop = false;
    }

private:
    SimDesktop* desk_;
    std::weak_ptr<bool> alive_;
    std::shared_ptr<ObserverState> state_;
};

// ---- scene ----

SimDesktop::SimDesktop(ManualLoop& loop)
    : SimDesktop(loop, [&loop](double seconds) { loop.elapse(seconds); }) {}

// The elapse function is how time passes inside a call, for write costs and timeouts. The
// constructor for a ManualLoop passes that loop's own elapse, so waiting goes through the same
// loop that gives log its times.
SimDesktop::SimDesktop(MainLoop& loop, std::function<void(double)> elapse)
    : loop_(loop), elapse_(std::move(elapse)) {
    hotKeys_.onRequest = [this](const std::string& text) { request(text); };
}

SimDesktop::~SimDesktop() {
    // Done before the members are destroyed, so that a handle or token used while they go already
    // finds the desktop expired. It works because the handles, tokens and posted work take weak
    // copies; a strong one kept elsewhere would defeat it.
    alive_.reset();
}

// The returned index is what setCurrentSpace and displayLink take, and it matches the position in
// screens and currentSpaces.
std::size_t SimDesktop::addDisplay(SimDisplaySetup setup) {
    displays_.push_back(std::move(setup));
    return displays_.size() - 1;
}

Pid SimDesktop::createApp(SimAppSetup setup) {
    Pid pid = nextPid_++;
    App app;
    app.pid = pid;
    app.setup = std::move(setup);
    apps_.emplace(pid, std::move(app));
    // Keeps the order of creation, in which runningApplications lists the applications.
    appOrder_.push_back(pid);
    return pid;
}

// Sets the scene quietly: unlike startApplication it posts no launch and does not call onChange.
Pid SimDesktop::addApplication(SimAppSetup setup) {
    return createApp(std::move(setup));
}

WindowNumber SimDesktop::createWindow(Pid pid, SimWindowSetup setup) {
    App* app = findApp(pid);
    // Thrown before a window number is used up, so a failed call leaves the scene as it was.
    if (!app) {
        throw std::invalid_argument("no such application");
    }
    WindowNumber number = nextWindow_++;
    windows_.emplace(number, Window{number, pid, std::move(setup), false});
    app->windows.push_back(number);
    // order_ runs from front to back, so a new window stands in front of the others of every
    // application.
    order_.insert(order_.begin(), number);
    // Just the first window becomes the main one here; openWindow moves the mark to later ones
    // itself.
    if (!app->mainWindow) {
        app->mainWindow = number;
    }
    return number;
}

WindowNumber SimDesktop::addWindow(Pid pid, SimWindowSetup setup) {
    return createWindow(pid, std::move(setup));
}

void SimDesktop::installApplication(SimInstalledApp app) {
    // An application started from this entry then reports the identifier it was installed under,
    // unless its setup names one of its own.
    if (!app.setup.bundleID) {
        app.setup.bundleID = app.bundleID;
    }
    installed_.push_back(std::move(app));
}

Pid SimDesktop::startApplication(SimAppSetup setup, std::vector<SimWindowSetup> windows) {
    Pid pid = createApp(std::move(setup));
    for (auto& window : windows) {
        createWindow(pid, std::move(window));
    }
    // Posted once the windows exist, and handlers run later still, so a subscriber that looks at
    // the application finds its windows. They are created without an AXWindowCreated notification.
    postWorkspace(WorkspaceNotification::didLaunchApplication);
    changed();
    return pid;
}

// With stayListed the ended application remains in runningApplications, marked as terminated;
// otherwise it drops out of that list. A second call for the same process does nothing.
void SimDesktop::quitApplication(Pid pid, bool stayListed) {
    App* app = findApp(pid);
    if (!app || app->terminated) {
        return;
    }
    // The windows are marked here and not through destroyWindow, which would erase from the very
    // list being walked and send a notification for each one.
    for (WindowNumber number : app->windows) {
        Window& window = windows_.at(number);
        window.destroyed = true;
        std::erase(order_, number);
    }
    app->windows.clear();
    app->mainWindow.reset();
    app->terminated = true;
    app->listed = stayListed;
    if (frontmost_ == pid) {
        frontmost_.reset();
    }
    postWorkspace(WorkspaceNotification::didTerminateApplication);
    changed();
}

WindowNumber SimDesktop::openWindow(Pid pid, SimWindowSetup setup) {
    WindowNumber number = createWindow(pid, std::move(setup));
    // createWindow leaves an existing main window in place, so the new one is made main here,
    // before observers hear of it and ask for AXFocusedWindow.
    findApp(pid)->mainWindow = number;
    notify(pid, number, "AXWindowCreated");
    return number;
}

// Places the window as the user would, so no size rule, minimum or refusal applies, unlike a write
// through set. A change of origin and size sends two notifications, the move first; an equal frame
// sends none.
void SimDesktop::userSetFrame(WindowNumber number, Rect frame) {
    Window* window = findWindow(number);
    if (!window || window->destroyed) {
        return;
    }
    Rect old = window->setup.frame;
    window->setup.frame = frame;
    if (old.origin != frame.origin) {
        notify(window->pid, number, "AXWindowMoved");
    }
    if (old.size != frame.size) {
        notify(window->pid, number, "AXWindowResized");
    }
}

// Does nothing for a window that is already closed. The close button relies on this, since its
// presses are carried out later and two may be waiting for one window.
void SimDesktop::userClose(WindowNumber number) {
    if (Window* window = findWindow(number); window && !window->destroyed) {
        destroyWindow(*window);
    }
}

void SimDesktop::userMinimize(WindowNumber number, bool minimized) {
    Window* window = findWindow(number);
    if (!window || window->destroyed || window->setup.minimized == minimized) {
        return;
    }
    window->setup.minimized = minimized;
    notify(window->pid, number, minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
}

void SimDesktop::userSetTitle(WindowNumber number, std::string title) {
    Window* window = findWindow(number);
    if (!window || window->destroyed || window->setup.title == title) {
        return;
    }
    window->setup.title = std::move(title);
    notify(window->pid, number, "AXTitleChanged");
}

// Sends the name as given without changing the window, and does so for a closed window too, whose
// record remains.
void SimDesktop::sendNotification(WindowNumber number, std::string name) {
    if (Window* window = findWindow(number)) {
        notify(window->pid, number, name);
    }
}

// The process is not checked here; frontmostApplication answers with none if it is not running.
// onChange is not called.
void SimDesktop::setFrontmost(std::optional<Pid> pid) {
    frontmost_ = pid;
}

// Brings the window to the front, its application with it, and makes it the main window. Observers
// get no notification of this; onChange alone is called.
void SimDesktop::userFocus(WindowNumber number) {
    Window* window = findWindow(number);
    if (!window || window->destroyed) {
        return;
    }
    std::erase(order_, number);
    order_.insert(order_.begin(), number);
    frontmost_ = window->pid;
    setMainWindow(window->pid, number);
    changed();
}

void SimDesktop::setMainWindow(Pid pid, std::optional<WindowNumber> window) {
    if (App* app = findApp(pid)) {
        app->mainWindow = window;
    }
}

void SimDesktop::setAnswering(Pid pid, bool answering) {
    if (App* app = findApp(pid)) {
        app->setup.answering = answering;
    }
}

// With no value the attribute counts as unsupported for this application, for reading and for
// writing.
void SimDesktop::setEnhancedUserInterface(Pid pid, std::optional<bool> value) {
    if (App* app = findApp(pid)) {
        app->setup.enhancedUserInterface = value;
    }
}

void SimDesktop::setMenuBar(Pid pid, std::optional<SimMenu> menuBar) {
    if (App* app = findApp(pid)) {
        app->setup.menuBar = std::move(menuBar);
    }
}

void SimDesktop::postDistributed(const std::string& name) {
    // Looked up with find so that posting a name nobody subscribed to does not add an empty list
    // for it.
    if (auto found = distributed_.find(name); found != distributed_.end()) {
        fire(found->second);
    }
}

void SimDesktop::postWorkspace(WorkspaceNotification notification) {
    fire(subscriptions_[notification]);
}

void SimDesktop::setCurrentSpace(std::size_t display, std::optional<SpaceID> space) {
    // An index without a display throws. With no space set, the display makes no window count as
    // shown, apart from those that list no spaces and are shown anyway.
    displays_.at(display).currentSpace = space;
}

// ---- looking at the scene ----

const SimDesktop::Window& SimDesktop::window(WindowNumber number) const {
    // Throws for an unknown number but returns the record of a closed window, so ask exists first
    // where that matters.
    return windows_.at(number);
}

// Changes made through this reference tell neither the observers nor onChange.
SimWindowSetup& SimDesktop::windowSetup(WindowNumber number) {
    return windows_.at(number).setup;
}

bool SimDesktop::exists(WindowNumber number) const {
    auto found = windows_.find(number);
    return found != windows_.end() && !found->second.destroyed;
}

const SimDesktop::App& SimDesktop::app(Pid pid) const {
    return apps_.at(pid);
}

std::vector<WindowNumber> SimDesktop::windowsOf(Pid pid) const {
    auto found = apps_.find(pid);
    return found == apps_.end() ? std::vector<WindowNumber>{} : found->second.windows;
}

// Gives the attribute names in the order of the calls. Refused writes are among them, because set
// logs before it checks anything; while recordsCalls is off nothing is added.
std::vector<std::string> SimDesktop::writesTo(WindowNumber window) const {
    std::vector<std::string> names;
    for (const auto& call : calls_) {
        if (call.kind == SimCall::Kind::set && call.target == SimCall::Target::window &&
            call.window == window) {
            names.push_back(call.name);
        }
    }
    return names;
}

std::size_t SimDesktop::subscriptionCount(WorkspaceNotification notification) const {
    auto found = subscriptions_.find(notification);
    return found == subscriptions_.end() ? 0 : found->second.size();
}

std::size_t SimDesktop::distributedSubscriptionCount(const std::string& name) const {
    auto found = distributed_.find(name);
    return found == distributed_.end() ? 0 : found->second.size();
}

// Counts the observers not yet destroyed, whether or not they are in the run loop.
std::size_t SimDesktop::observerCount(Pid pid) const {
    return static_cast<std::size_t>(std::count_if(observers_.begin(), observers_.end(),
                                                  [pid](const auto& state) { return state->pid == pid; }));
}

std::size_t SimDesktop::observersInRunLoop(Pid pid) const {
    return static_cast<std::size_t>(
        std::count_if(observers_.begin(), observers_.end(),
                      [pid](const auto& state) { return state->pid == pid && state->inRunLoop; }));
}

// ---- internals ----

SimDesktop::App* SimDesktop::findApp(Pid pid) {
    auto found = apps_.find(pid);
    return found == apps_.end() ? nullptr : &found->second;
}

SimDesktop::Window* SimDesktop::findWindow(WindowNumber number) {
    auto found = windows_.find(number);
    return found == windows_.end() ? nullptr : &found->second;
}

// An ended application keeps its entry in apps_, so finding it is not enough.
bool SimDesktop::running(Pid pid) const {
    auto found = apps_.find(pid);
    return found != apps_.end() && !found->second.terminated;
}

// A window that lists no spaces counts as being on all of them. With displays on spaces 3 and 7, a
// window on {7, 9} is shown and one on {9} is not.
bool SimDesktop::onShownSpace(const Window& window) const {
    if (window.setup.spaces.empty()) {
        return true;
    }
    for (const auto& display : displays_) {
        if (display.currentSpace && std::find(window.setup.spaces.begin(), window.setup.spaces.end(),
                                              *display.currentSpace) != window.setup.spaces.end()) {
            return true;
        }
    }
    return false;
}

bool SimDesktop::onScreen(const Window& window) const {
    return !window.setup.minimized && onShownSpace(window);
}

void SimDesktop::destroyWindow(Window& window) {
    window.destroyed = true;
    std::erase(order_, window.number);
    if (App* app = findApp(window.pid)) {
        std::erase(app->windows, window.number);
        if (app->mainWindow == window.number) {
            app->mainWindow.reset();
        }
    }
    // Sent last, so that whoever hears of it finds the window gone from the order and from its
    // application. The record stays in windows_, which lets elementFor give the notification the
    // same hash as before.
    notify(window.pid, window.number, "AXUIElementDestroyed");
}

// Posts an action that may use the desktop when it runs. The loop can outlive the desktop, so the
// action is dropped if alive_ has gone by then; a completion waiting for a launch is dropped in
// the same way.
void SimDesktop::later(std::function<void()> action, double delay) {
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [alive, action = std::move(action)] {
        if (!alive.expired()) {
            action();
        }
    };
    loop_.postAfter(delay, std::move(guarded));
}

void SimDesktop::fire(std::vector<std::shared_ptr<Subscription>>& list) {
    for (const auto& subscription : list) {
        // Held weakly so that a queued call does not keep a subscription going. The token clears
        // active when it is cancelled, which stops a call that was queued before the cancellation.
        std::weak_ptr<Subscription> weak = subscription;
        later([weak] {
            if (auto live = weak.lock(); live && live->active) {
                auto handler = live->handler;
                handler();
            }
        });
    }
}

void SimDesktop::changed() {
    if (onChange) onChange();
}

// onChange runs at once, observers later. Registrations are matched now, at the time of the event,
// while the run loop is checked at delivery. An observer is called once even if both an
// application and a window registration match.
void SimDesktop::notify(Pid pid, WindowNumber number, const std::string& name) {
    changed();
    // Observers registered on the application also receive the window's element here, not the
    // application's.
    AXElement element = elementFor(pid, number);
    for (const auto& state : observers_) {
        if (state->pid != pid) {
            continue;
        }
        bool matches =
            std::any_of(state->registrations.begin(), state->registrations.end(), [&](const auto& r) {
                return r.name == name && (r.onApplication || r.window == number);
            });
        if (!matches) {
            continue;
        }
        later([state, element, name] {
            if (!state->released && state->inRunLoop) {
                state->callback(element, name);
            }
        });
    }
}

void SimDesktop::requestNewWindow(Pid pid) {
    const App* app = findApp(pid);
    if (!app) {
        return;
    }
    later(
        [this, pid] {
            // Asked again after the delay, since the application may have quit in the meantime.
            // The place is worked out here too, so two requests made close together do not put
            // both windows on the same spot.
            if (running(pid)) {
                const App& app = *findApp(pid);
                openWindow(pid, cascaded(app.setup, app.windows));
            }
        },
        app->setup.newWindowDelay);
}

SimWindowSetup SimDesktop::cascaded(const SimAppSetup& setup,
                                    const std::vector<WindowNumber>& windows) const {
    SimWindowSetup window = setup.newWindow;
    auto taken = [&] {
        return std::any_of(windows.begin(), windows.end(), [&](WindowNumber number) {
            // Only an origin that is exactly equal counts as taken. With windows on the starting
            // place and one step on, the new one stands two steps on; once the first is moved
            // away, the next window takes the starting place again.
            return windows_.at(number).setup.frame.origin == window.frame.origin;
        });
    };
    // Each step passes at least one window, so this ends.
    while (taken()) {
        window.frame.origin.x += cascadeStep;
        window.frame.origin.y += cascadeStep;
    }
    return window;
}

// A size rule replaces the grid and the minimum altogether. Otherwise the minimum comes last and
// may leave the grid: with cells of 7, base 0 and minimum 50, a request of 48 snaps to 42 and then
// becomes 50.
Size SimDesktop::sizeFor(const Window& window, Size requested) const {
    const auto& setup = window.setup;
    if (setup.sizeRule) {
        return setup.sizeRule(requested);
    }
    Size size = requested;
    if (setup.cell) {
        size.width = snapped(requested.width, setup.cell->width, setup.cellBase.width);
        size.height = snapped(requested.height, setup.cell->height, setup.cellBase.height);
    }
    size.width = std::max(size.width, setup.minimumSize.width);
    size.height = std::max(size.height, setup.minimumSize.height);
    return size;
}

void SimDesktop::elapse(double seconds) {
    // Without an elapse function, write costs and timeouts take no time.
    if (elapse_) elapse_(seconds);
}

void SimDesktop::request(const std::string& text) {
    if (onRequest) onRequest(text);
}

void SimDesktop::log(SimCall call) {
    if (!recordsCalls) return;
    // Callers pass 0 as the time, and it is filled in here, so an entry carries the moment the
    // call came in, before any waiting it causes.
    call.time = loop_.now();
    calls_.push_back(std::move(call));
}

AXElement SimDesktop::elementFor(Pid pid, WindowNumber number) const {
    auto element = std::make_shared<Element>();
    // The handle can write to the desktop, so this const query has to drop const to build one.
    element->desk = const_cast<SimDesktop*>(this);
    element->alive = alive_;
    element->target = SimCall::Target::window;
    element->pid = pid;
    element->window = number;
    auto found = windows_.find(number);
    if (found != windows_.end() && found->second.setup.elementHash) {
        // A chosen hash lets two windows collide on purpose; equals still tells them apart.
        element->hashValue = *found->second.setup.elementHash;
    } else {
        // The prefix differs from the one for applications, so window 5 and process 5 start from
        // different seeds, and mix keeps them different.
        element->hashValue = mix(0x5157000000000000ULL + number);
    }
    return AXElement(element);
}

// Follows child indices down from the menu bar; an empty path gives the bar itself. A path names a
// position and not an item, so after setMenuBar an old handle may name another item, or none,
// which gives null.
const SimMenu* SimDesktop::menuNode(const App& app, const std::vector<std::size_t>& path) const {
    if (!app.setup.menuBar) {
        return nullptr;
    }
    const SimMenu* node = &*app.setup.menuBar;
    for (std::size_t index : path) {
        if (index >= node->children.size()) {
            return nullptr;
        }
        node = &node->children[index];
    }
    return node;
}

// The gate before each read, write and action. The order decides the error: an ended application
// is invalid at once, one that does not answer costs the whole timeout, and only then is the
// target looked up. A closed window of a silent application thus gives cannotComplete and not
// invalidUIElement.
AXError SimDesktop::reachable(const Element& element) {
    App* app = findApp(element.pid);
    if (!app || app->terminated) {
        return AXError::invalidUIElement;
    }
    if (!app->setup.answering) {
        elapse(element.timeout.value_or(defaultMessagingTimeout));
        return AXError::cannotComplete;
    }
    switch (element.target) {
    case SimCall::Target::window:
    case SimCall::Target::closeButton: {
        Window* window = findWindow(element.window);
        // A close button exists only as long as its window does, and only while the window's setup
        // says it has one.
        if (!window || window->destroyed ||
            (element.target == SimCall::Target::closeButton && !window->setup.hasCloseButton)) {
            return AXError::invalidUIElement;
        }
        break;
    }
    case SimCall::Target::menu:
        if (!menuNode(*app, element.path)) {
            return AXError::invalidUIElement;
        }
        break;
    default:
        break;
    }
    return AXError::success;
}

AXElement SimDesktop::createApplication(Pid pid) {
    log(SimCall{0, SimCall::Kind::createApplication, SimCall::Target::application, pid, 0, {}, {}});
    auto element = std::make_shared<Element>();
    element->desk = this;
    element->alive = alive_;
    element->target = SimCall::Target::application;
    element->pid = pid;
    // The cast keeps the process number in the low 32 bits, so it cannot disturb the prefix above
    // them. The process itself is not checked here; reachable refuses the handle when it is used.
    element->hashValue = mix(0xA990000000000000ULL + static_cast<std::uint32_t>(pid));
    return AXElement(element);
}

// Answers an attribute from the forced answers or the scene. The call is logged before any check,
// so refused reads are recorded too, and value is written only when the result is success.
AXError SimDesktop::copy(const Element& element, std::string_view attribute, AXValue& value) {
    log(SimCall{
        0, SimCall::Kind::copy, element.target, element.pid, element.window, std::string(attribute), {}});
    if (AXError error = reachable(element); error != AXError::success) {
        return error;
    }
    // reachable has just found this application and the target, so the lookups from here on cannot
    // fail.
    App& app = *findApp(element.pid);
    auto child = [&](SimCall::Target target, std::vector<std::size_t> path, WindowNumber number) {
        auto made = std::make_shared<Element>();
        made->desk = this;
        made->alive = alive_;
        made->target = target;
        made->pid = element.pid;
        made->window = number;
        std::uint64_t seed =
            0xC0DE000000000000ULL + static_cast<std::uint64_t>(target) * 0x100000000ULL + number;
        for (std::size_t index : path) {
            // Mixing at each step makes the order of the indices count; a plain sum would treat
            // {0, 1} and {1, 0} alike.
            seed = mix(seed + index + 1);
        }
        made->path = std::move(path);
        made->hashValue = mix(seed);
        return AXElement(made);
    };
    auto answer = [&](AXValue result) {
        value = std::move(result);
        return AXError::success;
    };

    switch (element.target) {
    case SimCall::Target::application:
        // A forced answer goes before the scene's own, also for attributes that are not known
        // below. If it carries an error, that error is returned and value is left alone.
        if (auto forced = app.setup.answers.find(std::string(attribute)); forced != app.setup.answers.end()) {
            if (forced->second.error == AXError::success) {
                value = forced->second.value;
            }
            return forced->second.error;
        }
        if (attribute == "AXWindows") {
            std::vector<AXElement> list;
            for (WindowNumber number : app.windows) {
                const Window& window = windows_.at(number);
                // Windows on spaces that no display shows are left out, while minimized ones stay
                // in. copyWindowInfo differs: it can list both.
                if (!window.destroyed && onShownSpace(window)) {
                    list.push_back(elementFor(app.pid, number));
                }
            }
            return answer(std::move(list));
        }
        if (attribute == "AXFocusedWindow") {
            // The main window is answered even when it is minimized or on another space, where
            // AXWindows may not list it.
            if (app.mainWindow && exists(*app.mainWindow)) {
                return answer(elementFor(app.pid, *app.mainWindow));
            }
            return AXError::noValue;
        }
        if (attribute == "AXMenuBar") {
            return app.setup.menuBar ? answer(child(SimCall::Target::menu, {}, 0)) : AXError::noValue;
        }
        if (attribute == "AXEnhancedUserInterface") {
            return app.setup.enhancedUserInterface ? answer(*app.setup.enhancedUserInterface)
                                                   : AXError::attributeUnsupported;
        }
        if (attribute == "AXFrontmost") {
            return answer(frontmost_ == app.pid);
        }
        if (attribute == "AXRole") {
            return answer(std::string("AXApplication"));
        }
        return AXError::attributeUnsupported;

    case SimCall::Target::window: {
        const Window& window = windows_.at(element.window);
        const auto& setup = window.setup;
        if (auto forced = setup.answers.find(std::string(attribute)); forced != setup.answers.end()) {
            if (forced->second.error == AXError::success) {
                value = forced->second.value;
            }
            return forced->second.error;
        }
        if (attribute == "AXRole") {
            return setup.role ? answer(*setup.role) : AXError::noValue;
        }
        if (attribute == "AXSubrole") {
            return setup.subrole ? answer(*setup.subrole) : AXError::noValue;
        }
        if (attribute == "AXTitle") {
            return answer(setup.title);
        }
        if (attribute == "AXPosition") {
            return answer(setup.frame.origin);
        }
        if (attribute == "AXSize") {
            return answer(setup.frame.size);
        }
        if (attribute == "AXMinimized") {
            return answer(setup.minimized);
        }
        if (attribute == "AXFullScreen") {
            return answer(setup.fullScreen);
        }
        if (attribute == "AXMain") {
            return answer(app.mainWindow == window.number);
        }
        if (attribute == "AXCloseButton") {
            return setup.hasCloseButton ? answer(child(SimCall::Target::closeButton, {}, window.number))
                                        : AXError::noValue;
        }
        return AXError::attributeUnsupported;
    }

    case SimCall::Target::closeButton:
        if (attribute == "AXRole") {
            return answer(std::string("AXButton"));
        }
        if (attribute == "AXSubrole") {
            return answer(std::string("AXCloseButton"));
        }
        return AXError::attributeUnsupported;

    case SimCall::Target::menu: {
        const SimMenu& node = *menuNode(app, element.path);
        // An empty field means the item lacks a value it could have, hence noValue; a name not
        // known here is attributeUnsupported.
        auto optional = [&](const std::optional<AXValue>& field) {
            return field ? answer(*field) : AXError::noValue;
        };
        if (attribute == "AXChildren") {
            std::vector<AXElement> list;
            for (std::size_t index = 0; index < node.children.size(); ++index) {
                auto path = element.path;
                // A child's path is its parent's with one more index: the third child of {1, 0}
                // gets {1, 0, 2}.
                path.push_back(index);
                list.push_back(child(SimCall::Target::menu, std::move(path), 0));
            }
            return answer(std::move(list));
        }
        if (attribute == "AXTitle") {
            return optional(node.title);
        }
        if (attribute == "AXEnabled") {
            return optional(node.enabled);
        }
        if (attribute == "AXMenuItemCmdChar") {
            return optional(node.cmdChar);
        }
        if (attribute == "AXMenuItemCmdModifiers") {
            return optional(node.cmdModifiers);
        }
        return AXError::attributeUnsupported;
    }

    case SimCall::Target::observer:
        break;
    }
    return AXError::failure;
}

// Writes an attribute. The log holds the value that was asked for, which may not be the one the
// window ends up with. A value of the wrong type gives failure, as get_if then returns null.
AXError SimDesktop::set(const Element& element, std::string_view attribute, const AXValue& value) {
    log(SimCall{0, SimCall::Kind::set, element.target, element.pid, element.window, std::string(attribute),
                value});
    if (AXError error = reachable(element); error != AXError::success) {
        return error;
    }
    App& app = *findApp(element.pid);

    if (element.target == SimCall::Target::application) {
        const bool* flag = std::get_if<bool>(&value);
        if (attribute == "AXEnhancedUserInterface") {
            // A write cannot add the attribute to an application that lacks it;
            // setEnhancedUserInterface does that.
            if (!app.setup.enhancedUserInterface) {
                return AXError::attributeUnsupported;
            }
            if (!flag) {
                return AXError::failure;
            }
            app.setup.enhancedUserInterface = *flag;
            return AXError::success;
        }
        if (attribute == "AXFrontmost") {
            if (!flag) {
                return AXError::failure;
            }
            // Writing false is accepted and changes nothing, as there is no other application
            // named to take its place.
            if (*flag) {
                frontmost_ = app.pid;
            }
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }

    if (element.target != SimCall::Target::window) {
        return AXError::attributeUnsupported;
    }
    Window& window = windows_.at(element.window);
    auto& setup = window.setup;
    if (attribute == "AXPosition") {
        // The cost is paid before the value is looked at, so a refused write takes as long as an
        // accepted one.
        elapse(setup.positionWriteCost);
        const Point* point = std::get_if<Point>(&value);
        if (!point || !setup.acceptsPosition) {
            return AXError::failure;
        }
        // Writing the position the window already has succeeds without a notification.
        if (setup.frame.origin != *point) {
            setup.frame.origin = *point;
            notify(window.pid, window.number, "AXWindowMoved");
        }
        return AXError::success;
    }
    if (attribute == "AXSize") {
        elapse(setup.sizeWriteCost);
        const Size* size = std::get_if<Size>(&value);
        if (!size || !setup.acceptsSize) {
            return AXError::failure;
        }
        // The window may take another size than the one asked for and still report success, so the
        // caller has to read AXSize back. With base 4 and cells of 7, asking a 95 wide window for
        // 98 gives 95 again and no notification.
        Size actual = sizeFor(window, *size);
        if (setup.frame.size != actual) {
            setup.frame.size = actual;
            notify(window.pid, window.number, "AXWindowResized");
        }
        return AXError::success;
    }
    if (attribute == "AXMinimized") {
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) {
            return AXError::failure;
        }
        // Goes the same way as the user's own action, which sends the notification and does
        // nothing if the state is already so.
        userMinimize(window.number, *flag);
        return AXError::success;
    }
    if (attribute == "AXMain") {
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) {
            return AXError::failure;
        }
        if (*flag) {
            app.mainWindow = window.number;
        }
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

AXError SimDesktop::perform(const Element& element, std::string_view action) {
    log(SimCall{
        0, SimCall::Kind::perform, element.target, element.pid, element.window, std::string(action), {}});
    if (AXError error = reachable(element); error != AXError::success) {
        return error;
    }
    if (element.target == SimCall::Target::window && action == "AXRaise") {
        // Changes the stacking order alone; the frontmost application and the main window stay as
        // they are, unlike in userFocus.
        std::erase(order_, element.window);
        order_.insert(order_.begin(), element.window);
        changed();
        return AXError::success;
    }
    if (element.target == SimCall::Target::closeButton && action == "AXPress") {
        WindowNumber number = element.window;
        // The press is answered before the window closes. The number is captured and not the
        // element, which may be gone when the action runs.
        later([this, number] { userClose(number); });
        return AXError::success;
    }
    if (element.target == SimCall::Target::menu && action == "AXPress") {
        const SimMenu& node = *menuNode(*findApp(element.pid), element.path);
        // An item with no enabled value, or one that is not a boolean, can be pressed; only a
        // plain false refuses.
        const bool* enabled = node.enabled ? std::get_if<bool>(&*node.enabled) : nullptr;
        if (node.pressFails || (enabled && !*enabled)) {
            return AXError::cannotComplete;
        }
        if (node.opensWindow) {
            requestNewWindow(element.pid);
        }
        return AXError::success;
    }
    return AXError::actionUnsupported;
}

// Does not pass through reachable, so an application that does not answer causes no wait here, and
// a closed window still gives its number.
AXError SimDesktop::lookupNumber(const Element& element, WindowNumber& number) {
    log(SimCall{0, SimCall::Kind::windowNumber, element.target, element.pid, element.window, {}, {}});
    if (element.target != SimCall::Target::window) {
        return AXError::failure;
    }
    const Window* window = findWindow(element.window);
    if (!window) {
        return AXError::invalidUIElement;
    }
    switch (window->setup.numberLookup) {
    case SimWindowSetup::NumberLookup::works:
        number = window->number;
        return AXError::success;
    case SimWindowSetup::NumberLookup::zero:
        // Success with number 0 is one of the outcomes a setup can choose, so success alone does
        // not tell the caller that the number names a window.
        number = 0;
        return AXError::success;
    case SimWindowSetup::NumberLookup::fails:
        break;
    }
    return AXError::failure;
}

// ---- Accessibility ----

bool SimDesktop::isProcessTrustedWithPrompt() {
    ++promptCount_;
    return trusted_;
}

std::unique_ptr<AXObserver> SimDesktop::createObserver(Pid pid, ObserverCallback callback) {
    log(SimCall{0, SimCall::Kind::createObserver, SimCall::Target::observer, pid, 0, {}, {}});
    // Null stands for a failed creation, either set up for this process or because it is not
    // running. The request is in the log in both cases.
    if (observerCreationFails.count(pid) || !running(pid)) {
        return nullptr;
    }
    auto state = std::make_shared<ObserverState>();
    state->pid = pid;
    state->callback = std::move(callback);
    // The new state is not in the run loop yet, so nothing reaches the callback until
    // addToRunLoop. The entry stays until the Observer is destroyed.
    observers_.push_back(state);
    return std::make_unique<Observer>(this, state);
}

// ---- WindowServer ----

std::optional<std::vector<WindowInfo>> SimDesktop::copyWindowInfo(std::uint32_t options) {
    if (windowListFails) {
        return std::nullopt;
    }
    std::vector<WindowInfo> list;
    // The list comes out front to back, as order_ is kept.
    for (WindowNumber number : order_) {
        const Window& window = windows_.at(number);
        if (window.destroyed || !running(window.pid)) {
            continue;
        }
        bool visible = onScreen(window);
        // Without this option minimized windows and those on other spaces are listed as well, with
        // isOnscreen false.
        if ((options & WindowListOption::onScreenOnly) && !visible) {
            continue;
        }
        WindowInfo info;
        info.ownerPID = window.pid;
        info.number = number;
        info.bounds = window.setup.frame;
        info.name = window.setup.title;
        info.layer = 0;
        info.isOnscreen = visible;
        info.alpha = 1.0;
        list.push_back(std::move(info));
    }
    // Runs after the filtering, so what it adds or changes reaches the caller unchecked by the
    // rules above.
    if (editWindowList) {
        editWindowList(list);
    }
    return list;
}

// Gives one entry per display, in their order. An empty entry means that display's space is not
// known, while an empty result means the whole query failed.
std::optional<std::vector<std::optional<SpaceID>>> SimDesktop::currentSpaces() {
    if (currentSpacesFail) {
        return std::nullopt;
    }
    std::vector<std::optional<SpaceID>> spaces;
    for (const auto& display : displays_) {
        spaces.push_back(display.currentSpace);
    }
    return spaces;
}

std::optional<std::vector<SpaceID>> SimDesktop::spacesForWindows(std::uint32_t,
                                                                 const std::vector<WindowNumber>& windows) {
    // Counted before the failure check, so failed queries are included.
    ++spacesQueries_;
    if (windowSpacesFail) {
        return std::nullopt;
    }
    std::vector<SpaceID> spaces;
    for (WindowNumber number : windows) {
        if (const Window* window = findWindow(number); window && !window->destroyed) {
            // The spaces are strung together without a mark of whose they are, and repeats are
            // kept: windows on {3} and {3, 4} give 3, 3, 4. A window that lists no spaces adds
            // nothing, just like a closed or unknown one.
            spaces.insert(spaces.end(), window->setup.spaces.begin(), window->setup.spaces.end());
        }
    }
    return spaces;
}

// ---- Workspace ----

std::vector<RunningApplication> SimDesktop::runningApplications() {
    std::vector<RunningApplication> list;
    for (Pid pid : appOrder_) {
        const App& app = apps_.at(pid);
        if (app.listed) {
            list.push_back(RunningApplication{pid, app.setup.bundleID, app.terminated});
        }
    }
    return list;
}

std::optional<RunningApplication> SimDesktop::frontmostApplication() {
    // frontmost_ may name a process that was set without a check, so it is tested for running
    // here.
    if (!frontmost_ || !running(*frontmost_)) {
        return std::nullopt;
    }
    const App& app = apps_.at(*frontmost_);
    return RunningApplication{app.pid, app.setup.bundleID, false};
}

std::optional<std::string> SimDesktop::urlForApplication(std::string_view bundleID) {
    for (const auto& installed : installed_) {
        if (installed.bundleID == bundleID) {
            return installed.url;
        }
    }
    return std::nullopt;
}

void SimDesktop::openURL(const std::string& url) {
    openedURLs_.push_back(url);
    request("Opened " + url);
}

namespace {

// An icon in the setup goes before one looked up by identifier; with neither an icon nor an
// identifier there is none.
std::optional<IconImage> iconOf(const SimAppSetup& setup) {
    if (setup.icon) return setup.icon;
    if (!setup.bundleID) return std::nullopt;
    return SimIcons::forBundleID(*setup.bundleID);
}

} // namespace

std::optional<IconImage> SimDesktop::applicationIcon(Pid pid) {
    if (!running(pid)) return std::nullopt;
    return iconOf(apps_.at(pid).setup);
}

std::optional<IconImage> SimDesktop::fileIcon(const std::string& path) {
    ++fileIconQueries_;
    for (const auto& installed : installed_)
        if (installed.url == path) return iconOf(installed.setup);
    return std::nullopt;
}

void SimDesktop::openFile(const std::string& path) {
    openedFiles_.push_back(path);
    request("Opened file " + path);
}

void SimDesktop::activateFileViewer(const std::vector<std::string>& paths) {
    // The paths of one call stay together as one entry; the text reported for a and b is "Revealed
    // a, b".
    revealedFiles_.push_back(paths);
    std::string shown;
    for (const auto& path : paths)
        shown += (shown.empty() ? "" : ", ") + path;
    request("Revealed " + shown);
}

void SimDesktop::activateThisApplication() {
    ++activations_;
    // This application is not among the simulated ones, so with it in front no simulated
    // application is frontmost.
    frontmost_.reset();
    request("Activated this application");
    if (onActivate) onActivate();
}

// The completion is posted and not called from here, so the caller has returned before it hears
// the outcome.
void SimDesktop::openApplication(const std::string& url, std::function<void(bool launched)> completion) {
    launchedURLs_.push_back(url);
    request("Launched " + url);
    auto found = std::find_if(installed_.begin(), installed_.end(),
                              [&](const SimInstalledApp& installed) { return installed.url == url; });
    if (found == installed_.end() || found->launchFails) {
        // An address that is not installed fails without delay, while an entry set up to fail does
        // so after its own launch delay.
        double delay = found == installed_.end() ? 0 : found->launchDelay;
        later([completion] { completion(false); }, delay);
        return;
    }
    // Copied because the launch happens later, and installing another application before then may
    // move the elements of installed_.
    SimInstalledApp app = *found;
    // With no window open yet, the first one stands where the cascade starts.
    if (app.windows.empty() && app.opensWindowAtLaunch) app.windows.push_back(app.setup.newWindow);
    later(
        [this, app, completion] {
            // The application and its windows exist before the completion runs. Launch subscribers
            // come after it, since startApplication only posts their calls.
            startApplication(app.setup, app.windows);
            completion(true);
        },
        app.launchDelay);
}

Token SimDesktop::subscription(std::vector<std::shared_ptr<Subscription>>& list,
                               std::function<void()> handler) {
    auto subscription = std::make_shared<Subscription>(Subscription{std::move(handler), true});
    list.push_back(subscription);
    std::weak_ptr<bool> alive = alive_;
    // The list lives in a map node or a member, so it stays where it is.
    return Token([alive, list = &list, subscription] {
        // Cleared even when the desktop is gone, and before the removal, so that a call fire has
        // already queued does not reach the handler. The list belongs to the desktop and may be
        // touched only while alive holds.
        subscription->active = false;
        if (!alive.expired()) {
            std::erase(*list, subscription);
        }
    });
}

Token SimDesktop::subscribe(WorkspaceNotification notification, std::function<void()> handler) {
    return subscription(subscriptions_[notification], std::move(handler));
}

Token SimDesktop::subscribeDistributed(const std::string& name, std::function<void()> handler) {
    return subscription(distributed_[name], std::move(handler));
}

std::vector<ScreenInfo> SimDesktop::screens() {
    std::vector<ScreenInfo> list;
    for (const auto& display : displays_) {
        list.push_back(ScreenInfo{display.displayNumber, display.name, display.frame, display.visibleFrame});
    }
    return list;
}

std::optional<std::size_t> SimDesktop::mainScreen() {
    // An index beyond the displays gives none, so callers can use the result to index screens
    // directly.
    if (mainScreen_ && *mainScreen_ < displays_.size()) {
        return mainScreen_;
    }
    return std::nullopt;
}

std::optional<std::string> SimDesktop::displayUUID(std::uint32_t displayNumber) {
    for (const auto& display : displays_) {
        if (display.displayNumber == displayNumber) {
            return display.uuid;
        }
    }
    return std::nullopt;
}

Token SimDesktop::displayLink(std::size_t screen, FrameRateRange range, std::function<void()> tick) {
    // The range is noted even when no link is made. It does not affect the ticks, which come at
    // displayLinkInterval.
    lastRange_ = range;
    if (displayLinkFails || screen >= displays_.size()) {
        return Token();
    }
    ++linksCreated_;
    ++*activeLinks_;
    auto link = std::make_shared<Token>(loop_.every(displayLinkInterval, 0, std::move(tick)));
    // The token shares the counter and does not reach it through the desktop, so it can be
    // released after the desktop is gone and the count still goes down.
    return Token([link, active = activeLinks_] {
        link->cancel();
        --*active;
    });
}

std::optional<KeyEvent> SimDesktop::createKeyEvent(std::uint16_t virtualKey, bool keyDown) {
    if (keyEventsFail) {
        return std::nullopt;
    }
    // The flags start at 0; a caller that wants a modifier sets it on the event before posting.
    return KeyEvent{virtualKey, keyDown, 0};
}

void SimDesktop::postKeyEvent(Pid pid, const KeyEvent& event) {
    // Recorded for any process, including one that is unknown or has ended.
    postedKeys_.emplace_back(pid, event);
    const App* app = findApp(pid);
    // Only the key going down counts, so the pair of down and up that makes a keystroke opens one
    // window and not two. An application that does not answer ignores the keystroke.
    if (app && !app->terminated && app->setup.answering && app->setup.keystrokeOpensWindow && event.keyDown &&
        event.virtualKey == keyN && event.flags == commandFlag) {
        requestNewWindow(pid);
    }
}

// ---- system events ----

void SimDesktop::userMouseDown() {
    // The monitors are called from the loop later, not during this call.
    fire(mouseDownMonitors_);
}

Token SimDesktop::addGlobalMouseDownMonitor(std::function<void()> handler) {
    return subscription(mouseDownMonitors_, std::move(handler));
}

void SimDesktop::beep() {
    ++beeps_;
    request("Beep");
}

} // namespace corvane
