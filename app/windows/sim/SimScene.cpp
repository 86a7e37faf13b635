/*
 * Reads a scene from JSON, writes it back, and transfers it to and from a SimDesktop. parse wraps
 * each value in a Field that knows its path, and the small readers below build the scene's structs
 * from Fields; a failed check throws SimSceneError at once, so no partly read scene is returned.
 * applyTo replays the structs on a desktop in a fixed order, and capture collects the same facts
 * from one for json to write. applyTo relies on what parse checks: at least one display and known
 * application ids.
 */
#include "app/windows/sim/SimScene.hpp"

#include "app/windows/sim/SimDesktop.hpp"
#include "core/arrange/Desktop.hpp"
#include "core/arrange/TerminalApp.hpp"
#include "core/base/Files.hpp"
#include "core/base/JsonReader.hpp"
#include "core/base/JsonWriter.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

// to_string writes six decimals, so 100000 starts as "100000.000000", loses its trailing zeros to
// become "100000." and then its point. The point stops the trimming before the zeros of the whole
// part.
std::string formatted(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// One value of the scene with where it sits, for the messages.
class Field {
public:
    // The value is held by reference and the file name as a view, so both must outlive the Field
    // and every child made from it. parse keeps them alive throughout.
    Field(const JsonValue& value, std::string path, std::string_view file)
        : value_(value), path_(std::move(path)), file_(file) {}

    [[noreturn]] void fail(const std::string& problem) const {
        // The top-level Field has an empty path and its message goes straight from the file name
        // to the problem.
        throw SimSceneError(std::string(file_) + ": " + (path_.empty() ? "" : path_ + ": ") + problem);
    }

    // The members of an object, every one of them among the known keys.
    const JsonValue::Object& object(std::initializer_list<std::string_view> known) const {
        // This has to succeed before has, child or required is used, as those dereference the
        // object pointer without testing it.
        const auto* members = value_.ifObject();
        if (!members) fail("expected an object");
        for (const auto& [key, value] : *members) {
            bool isKnown = false;
            for (auto k : known) isKnown = isKnown || k == key;
            if (!isKnown) child(key).fail("unknown key");
        }
        return *members;
    }

    // The path grows with each step: "icon" under "applications[0]" becomes
    // "applications[0].icon", while a top-level key stands alone.
    Field child(std::string_view key) const {
        const auto& members = *value_.ifObject();
        auto it = members.find(key);
        // An absent key refers to this static value because a temporary would leave the returned
        // Field with a dangling reference. It lets required report "missing" with the full path.
        static const JsonValue missing;
        return Field(it == members.end() ? missing : it->second, path_.empty() ? std::string(key) : path_ + "." + std::string(key),
                     file_);
    }
    bool has(std::string_view key) const { return value_.ifObject()->contains(key); }
    Field required(std::string_view key) const {
        if (!has(key)) child(key).fail("missing");
        return child(key);
    }

    std::vector<Field> list(std::size_t limit, const char* what) const {
        const auto* array = value_.ifArray();
        if (!array) fail("expected a list");
        // Checked before the loop, so an overlong list is refused without building a Field for
        // each item.
        if (array->size() > limit) fail("at most " + std::to_string(limit) + " " + what);
        std::vector<Field> items;
        for (std::size_t i = 0; i < array->size(); ++i)
            items.emplace_back((*array)[i], path_ + "[" + std::to_string(i) + "]", file_);
        return items;
    }

    bool boolean() const {
        const auto* b = value_.ifBool();
        if (!b) fail("expected true or false");
        return *b;
    }

    std::string text(std::size_t maxScalars) const {
        const auto* s = value_.ifString();
        if (!s) fail("expected text");
        // The limit counts Unicode scalars, not bytes: a dash such as "—" takes three bytes in
        // UTF-8 but counts as one.
        if (unicodeScalars(*s).size() > maxScalars) fail("at most " + std::to_string(maxScalars) + " characters");
        return *s;
    }

    std::int64_t integer(std::int64_t lowest, std::int64_t highest) const {
        const auto* i = value_.ifInteger();
        const auto* d = value_.ifNumber();
        // A number held as a double is accepted when it has no fraction, so 3.0 passes as 3 and
        // 3.5 fails. Staying below 2^53 keeps the value exact and the cast to 64 bits in range.
        const bool integral = i || (d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 0x1p53);
        // A value that is not integral becomes 0 here so that the cast is not made on it; the
        // flag, not the 0, then causes the failure.
        const std::int64_t n = i ? *i : integral ? static_cast<std::int64_t>(*d) : 0;
        if (!integral || n < lowest || n > highest)
            fail("expected a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
        return n;
    }

    // Numbers of an array of exactly `count`, each finite and no larger than
    // the scene's extent.
    std::vector<double> numbers(std::size_t count, const char* expected) const {
        const auto* array = value_.ifArray();
        if (!array || array->size() != count) fail(expected);
        std::vector<double> numbers;
        for (const auto& item : *array) {
            const auto* i = item.ifInteger();
            const auto* d = item.ifNumber();
            if (!i && !d) fail(expected);
            const double n = i ? static_cast<double>(*i) : *d;
            // The finite test is needed beside the range test, because a NaN compares false with
            // any bound and would slip through.
            if (!std::isfinite(n) || std::fabs(n) > SimScene::maxExtent)
                fail("numbers must lie between -" + formatted(SimScene::maxExtent) + " and " +
                     formatted(SimScene::maxExtent));
            numbers.push_back(n);
        }
        return numbers;
    }

    Rect rect() const {
        const auto n = numbers(4, "expected four numbers");
        // Only the size must be positive. The origin may be negative, so [1500, -120, 900, 560]
        // passes while a width of 0 fails.
        if (!(n[2] > 0 && n[3] > 0)) fail("width and height must be above 0");
        return Rect(n[0], n[1], n[2], n[3]);
    }

    Point point() const {
        const auto n = numbers(2, "expected two numbers");
        return Point{n[0], n[1]};
    }

private:
    const JsonValue& value_;
    std::string path_;
    std::string_view file_;
};

SimScene::Display display(const Field& field) {
    field.object({"name", "frame", "visibleFrame"});
    // Braced initialisers are evaluated left to right, so with several bad keys the name is
    // reported before the frame, and the frame before the visible frame.
    return {field.required("name").text(SimScene::maxTitleLength), field.required("frame").rect(),
            field.required("visibleFrame").rect()};
}

SimScene::Window window(const Field& field) {
    field.object({"title", "frame", "minimized"});
    SimScene::Window window{field.required("title").text(SimScene::maxTitleLength), field.required("frame").rect()};
    // An absent key leaves the struct's default in place, here and for the optional keys of an
    // application.
    if (field.has("minimized")) window.minimized = field.child("minimized").boolean();
    return window;
}

// windowCount belongs to the caller and runs on across applications, so the limit covers the scene
// as a whole.
SimScene::Application application(const Field& field, std::size_t& windowCount) {
    field.object({"app", "icon", "running", "windows", "newWindowTitle", "opensWindowAtLaunch"});
    SimScene::Application app;
    // The Field is kept, not just its text, so that an unknown id is reported at the "app" key.
    const Field id = field.required("app");
    app.app = id.text(SimScene::maxTitleLength);
    if (!TerminalApp::allIDs().contains(app.app)) id.fail("unknown terminal application \"" + app.app + "\"");
    if (field.has("icon")) app.icon = field.child("icon").text(4096);
    if (field.has("running")) app.running = field.child("running").boolean();
    if (field.has("windows")) {
        for (const auto& item : field.child("windows").list(SimScene::maxWindows, "windows")) {
            // The list limit above bounds one application only. With 150 windows in the first
            // application and 51 in the second, the count reaches 201 at
            // applications[1].windows[50], which is refused.
            if (++windowCount > SimScene::maxWindows)
                item.fail("a scene holds at most " + std::to_string(SimScene::maxWindows) + " windows");
            app.windows.push_back(window(item));
        }
    }
    if (field.has("newWindowTitle"))
        app.newWindowTitle = field.child("newWindowTitle").text(SimScene::maxTitleLength);
    // Read after "running" and "windows" because the check below needs both. A running application
    // may combine false with listed windows, since those are already open and not opened by a
    // launch.
    if (field.has("opensWindowAtLaunch")) {
        const Field opens = field.child("opensWindowAtLaunch");
        app.opensWindowAtLaunch = opens.boolean();
        // Its listed windows are what a launch opens.
        if (!app.opensWindowAtLaunch && !app.running && !app.windows.empty())
            opens.fail("false, yet the windows listed are what launching it opens");
    }
    return app;
}

SimScene::TakenHotkey takenHotkey(const Field& field) {
    field.object({"keyCode", "modifiers"});
    // The accepted ranges are those of the target types, so neither cast can cut a value short.
    return {static_cast<std::uint16_t>(field.required("keyCode").integer(0, 0xFFFF)),
            static_cast<std::uint8_t>(field.required("modifiers").integer(0, 0xFF))};
}

// Parsing accepted only known ids.
const TerminalApp& terminalApp(const std::string& id) {
    for (const auto& app : TerminalApp::all())
        if (app.id == id) return app;
    // Reached when a scene was filled in by code with an id that is not in the table.
    throw std::logic_error("unknown terminal application " + id);
}

// Where a terminal puts the first window it opens of its own accord: one
// cascade step in from the top-left of the primary display's visible area,
// 800 × 600 at most and within that area when it has room.
Rect newWindowFrame(const SimScene::Display& primary) {
    // The scene gives the visible area with y up, but window frames run y down from the primary
    // display's top-left. A Desktop holding just this display does the conversion.
    const Desktop desktop{{DisplayInfo{{}, primary.name, primary.frame, primary.visibleFrame}}};
    const Rect area = desktop.axVisibleFrame(desktop.displays.front());
    const double step = SimDesktop::cascadeStep;
    // The step is taken off the room so that the shifted window still ends inside the area. With a
    // step of 20, a width of 1440 gives 800 and a width of 500 gives 480. Room no larger than the
    // step is used whole, as the difference would be zero or negative.
    auto fit = [step](double wanted, double room) {
        return room > step ? std::min(wanted, room - step) : room;
    };
    return Rect(area.minX() + step, area.minY() + step, fit(800, area.width()), fit(600, area.height()));
}

// Counterpart of sceneWindow: a property added to one has to be added to the other, or it is lost
// between applyTo and capture.
SimWindowSetup windowSetup(const SimScene::Window& window) {
    SimWindowSetup setup;
    setup.title = window.title;
    setup.frame = window.frame;
    setup.minimized = window.minimized;
    return setup;
}

SimScene::Window sceneWindow(const SimWindowSetup& setup) {
    return {setup.title, setup.frame, setup.minimized};
}

// The running application of an installed one, if it runs.
std::optional<Pid> runningPid(SimDesktop& desktop, const std::string& bundleID) {
    // Entries marked terminated are passed over, so an application that quit is captured as not
    // running.
    for (const auto& running : desktop.runningApplications())
        if (!running.isTerminated && running.bundleID == bundleID) return running.pid;
    return std::nullopt;
}

SimScene::Application capturedApplication(SimDesktop& desktop, const SimInstalledApp& installed) {
    const auto terminal = TerminalApp::app(installed.bundleID);
    SimScene::Application app;
    // The lookup is dereferenced without a test, so callers must pass an application that
    // TerminalApp knows; capture filters for that.
    app.app = terminal->id;
    // The scene's "icon" is a file, so an icon in another format, such as an SVG drawing, is left
    // out and the key stays absent.
    if (installed.setup.icon && installed.setup.icon->format == IconImage::Format::file)
        app.icon = installed.setup.icon->data;
    app.newWindowTitle = installed.setup.newWindow.title;
    app.opensWindowAtLaunch = installed.opensWindowAtLaunch;
    const auto pid = runningPid(desktop, installed.bundleID);
    app.running = pid.has_value();
    // With no process there are no live windows to read, so the ones stored for the next launch
    // are recorded instead.
    if (!pid) {
        for (const auto& w : installed.windows) app.windows.push_back(sceneWindow(w));
        return app;
    }
    // The list spans the whole desktop; filtering it by pid keeps this application's windows in
    // front-to-back order. exists is asked first, so window is called just for numbers the desktop
    // still holds.
    for (WindowNumber number : desktop.frontToBack())
        if (desktop.exists(number) && desktop.window(number).pid == *pid)
            app.windows.push_back(sceneWindow(desktop.window(number).setup));
    return app;
}

JsonValue rectJSON(const Rect& r) {
    // The order x, y, width, height is the one Field::rect reads back.
    return JsonValue::Array{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

JsonValue applicationJSON(const SimScene::Application& app) {
    JsonValue::Array windows;
    for (const auto& w : app.windows)
        windows.push_back(
            JsonValue::Object{{"title", w.title}, {"frame", rectJSON(w.frame)}, {"minimized", w.minimized}});
    JsonValue::Object object{{"app", app.app},
                             {"running", app.running},
                             {"windows", std::move(windows)},
                             {"newWindowTitle", app.newWindowTitle},
                             {"opensWindowAtLaunch", app.opensWindowAtLaunch}};
    // Written only when set: parse takes an absent key as no icon, but would refuse a null as not
    // being text.
    if (app.icon) object.emplace("icon", *app.icon);
    return object;
}

} // namespace

SimScene SimScene::capture(SimDesktop& desktop) {
    SimScene scene;
    // The order is kept because applyTo treats the first display as the primary one.
    for (const auto& screen : desktop.screens())
        scene.displays.push_back({screen.localizedName, screen.frame, screen.visibleFrame});
    // Other installed applications are skipped, as the scene has no id for them and parse would
    // refuse an unknown one.
    for (const auto& installed : desktop.installedApplications())
        if (TerminalApp::app(installed.bundleID))
            scene.applications.push_back(capturedApplication(desktop, installed));
    scene.trusted = desktop.isProcessTrusted();
    scene.reduceMotion = desktop.accessibilityDisplayShouldReduceMotion();
    // A captured scene holds an explicit pointer, even if the scene applied earlier left it to the
    // default.
    scene.pointer = desktop.mouseLocation();
    // The registry keeps these in a set, so they come out sorted by key code and without
    // duplicates, whatever order the scene listed them in.
    for (const auto& [keyCode, mask] : desktop.hotKeys().taken()) {
        std::uint8_t flags = 0;
        // The registry holds system masks and the scene its own small bits, so each bit is
        // translated and tested by itself. A mask made from 3 matches bits 1 and 2 and gives 3
        // again.
        for (std::uint8_t bit : {1, 2, 4, 8})
            if (mask & HotKeys::modifierMask(bit)) flags |= bit;
        scene.takenHotkeys.push_back({keyCode, flags});
    }
    return scene;
}

std::string SimScene::json() const {
    JsonValue::Array displayList;
    for (const auto& d : displays)
        displayList.push_back(JsonValue::Object{
            {"name", d.name}, {"frame", rectJSON(d.frame)}, {"visibleFrame", rectJSON(d.visibleFrame)}});
    JsonValue::Array applicationList;
    for (const auto& app : applications) applicationList.push_back(applicationJSON(app));
    JsonValue::Array hotkeyList;
    for (const auto& h : takenHotkeys)
        hotkeyList.push_back(JsonValue::Object{{"keyCode", h.keyCode}, {"modifiers", h.modifiers}});
    JsonValue::Object document{{"displays", std::move(displayList)},
                               {"applications", std::move(applicationList)},
                               {"trusted", trusted},
                               {"reduceMotion", reduceMotion},
                               {"takenHotkeys", std::move(hotkeyList)}};
    // Left out when unset, which parse reads back as unset, so the round trip keeps the difference
    // between a default and a chosen position.
    if (pointer) document.emplace("pointer", JsonValue::Array{pointer->x, pointer->y});
    return writeJSON(document) + "\n";
}

SimScene SimScene::parse(std::string_view text, std::string_view file) {
    // Declared outside the try block because the Fields below refer into it until the scene is
    // complete.
    JsonValue document;
    try {
        document = parseJSON(text);
    } catch (const JsonDecodingError& e) {
        // Converted so that callers have one exception type to catch for bad syntax and bad
        // content alike.
        throw SimSceneError(std::string(file) + ": not valid JSON: " + e.what());
    }
    const Field top(document, "", file);
    top.object({"displays", "applications", "trusted", "reduceMotion", "pointer", "takenHotkeys"});
    SimScene scene;
    // The Field that list is called on is a temporary and may be gone before the loop body runs.
    // The items remain valid because they refer to values in the document and carry their own
    // paths.
    for (const auto& item : top.required("displays").list(maxDisplays, "displays"))
        scene.displays.push_back(display(item));
    // newWindowFrame and applyTo take the first display without testing for one, so an empty list
    // has to stop here.
    if (scene.displays.empty()) top.child("displays").fail("a scene needs at least one display");
    // One counter for all applications, passed by reference to each call of application.
    std::size_t windowCount = 0;
    if (top.has("applications"))
        for (const auto& item : top.child("applications").list(maxApplications, "applications"))
            scene.applications.push_back(application(item, windowCount));
    // For the optional keys from here on, absence keeps the defaults declared in SimScene.
    if (top.has("trusted")) scene.trusted = top.child("trusted").boolean();
    if (top.has("reduceMotion")) scene.reduceMotion = top.child("reduceMotion").boolean();
    if (top.has("pointer")) scene.pointer = top.child("pointer").point();
    if (top.has("takenHotkeys"))
        for (const auto& item : top.child("takenHotkeys").list(256, "hotkeys"))
            scene.takenHotkeys.push_back(takenHotkey(item));
    return scene;
}

SimScene SimScene::load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readDocument(file);
    } catch (const std::system_error& e) {
        // The path is put in front by hand because the system's message alone does not name the
        // file.
        throw SimSceneError(file.string() + ": " + e.code().message());
    }
    // Outside the try block, since parse already throws SimSceneError with the file named.
    return parse(text, file.string());
}

std::string_view SimScene::defaultText() {
    // No application here sets "running", so all three start. The negative y values belong to the
    // second display: its top is at 1080 with y up, the primary's at 900, so it begins at -180 in
    // window coordinates, and a window at -120 sits 60 below that edge.
    return R"({
  "displays": [
    { "name": "Main", "frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875] },
    { "name": "Side", "frame": [1440, 0, 1920, 1080], "visibleFrame": [1440, 0, 1920, 1080] }
  ],
  "applications": [
    { "app": "terminal", "windows": [
        { "title": "zsh — ~/src/api", "frame": [40, 60, 900, 600] },
        { "title": "make test", "frame": [960, 60, 460, 800], "minimized": true } ] },
    { "app": "iterm2", "windows": [
        { "title": "vim — ~/notes", "frame": [200, 330, 800, 500] },
        { "title": "ssh build-01", "frame": [1500, -120, 900, 560] } ] },
    { "app": "ghostty", "windows": [
        { "title": "htop", "frame": [1560, 480, 1000, 380] },
        { "title": "~/src/web", "frame": [2420, -150, 900, 980] } ] }
  ],
  "trusted": true,
  "reduceMotion": false,
  "pointer": [720, 450],
  "takenHotkeys": []
}
)";
}

SimScene SimScene::defaultScene() {
    // The built-in text passes the same strict checks as a file, so a mistake made while editing
    // it throws instead of being ignored.
    return parse(defaultText(), "the default scene");
}

void SimScene::applyTo(SimDesktop& desktop) const {
    // Incremented before use, so the displays are numbered from 1 in scene order.
    std::uint32_t number = 0;
    for (const auto& d : displays)
        desktop.addDisplay(SimDisplaySetup{.name = d.name, .displayNumber = ++number, .frame = d.frame,
                                           .visibleFrame = d.visibleFrame});

    // Collected over all applications, because focusing can only be ordered once every window
    // exists. For the default scene the walk starts at "~/src/web", skips the minimised "make
    // test" and ends at the terminal's first window, which is left in front.
    std::vector<std::pair<WindowNumber, bool>> windows; // with whether it is minimised
    for (const auto& app : applications) {
        const TerminalApp& terminal = terminalApp(app.app);
        // The frame for windows an application opens by itself depends on the first display alone,
        // so it is the same for each application.
        SimAppSetup setup{
            .bundleID = terminal.bundleIDs.front(),
            .newWindow = {.title = app.newWindowTitle, .frame = newWindowFrame(displays.front())}};
        if (app.icon) setup.icon = IconImage{IconImage::Format::file, *app.icon};
        // Every application of the scene is installed, a running one too: it
        // can be located, and started again after it quit.
        std::vector<SimWindowSetup> opened;
        // Filled only for an application that is not running. The windows of a running one are
        // added live below and are not stored for a later launch.
        if (!app.running)
            for (const auto& w : app.windows) opened.push_back(windowSetup(w));
        desktop.installApplication(SimInstalledApp{.bundleID = terminal.bundleIDs.front(),
                                                   .url = "/Applications/" + terminal.name + ".app",
                                                   .setup = setup,
                                                   .windows = std::move(opened),
                                                   .opensWindowAtLaunch = app.opensWindowAtLaunch});
        if (!app.running) continue;
        // Uses the same setup as the installed entry, so the running process and a later restart
        // agree on icon and new-window settings.
        const Pid pid = desktop.addApplication(setup);
        for (const auto& w : app.windows) windows.emplace_back(desktop.addWindow(pid, windowSetup(w)), w.minimized);
    }
    // Focused back to front, so the first window listed ends frontmost and
    // each application's first open window is its main window.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!it->second) desktop.userFocus(it->first);

    // modifierMask turns the scene's bits into the system mask that registration requests are
    // compared with; capture reverses this.
    for (const auto& hotkey : takenHotkeys)
        desktop.hotKeys().setTaken(hotkey.keyCode, HotKeys::modifierMask(hotkey.modifiers));
    desktop.setTrusted(trusted);
    desktop.setReduceMotion(reduceMotion);
    const Rect primary = displays.front().frame;
    // The display's origin is added because it need not be zero. A 1440 by 900 display at [0, 0]
    // gives (720, 450).
    desktop.setPointer(pointer.value_or(Point{primary.origin.x + primary.size.width / 2,
                                              primary.origin.y + primary.size.height / 2}));
}

} // namespace corvane
