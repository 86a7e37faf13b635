/*
 * Checks the JSON description of a simulated desktop in both directions. Parsing or loading turns
 * text into a SimScene or throws a SimSceneError naming the source and the field; applyTo then
 * fills a SimDesktop with its displays, applications and windows, and capture reads such a desktop
 * back into a scene. The tests look at the result through the desktop itself and through window
 * discovery, so they also cover what the rest of the program would see. Launches, quits and key
 * events need the loop to advance before their results can be checked.
 */
#include "app/windows/sim/SimScene.hpp"

#include "app/windows/TerminalLauncher.hpp"
#include "app/windows/WindowDiscovery.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "core/base/Files.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace corvane {
namespace {

TEST(SimScene, TheDefaultSceneBuildsTwoDisplaysThreeTerminalsAndSixWindows) {
    const SimScene scene = SimScene::defaultScene();
    ManualLoop loop;
    SimDesktop desktop(loop);
    scene.applyTo(desktop);

    const auto screens = desktop.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].localizedName, "Main");
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1440, 875));
    EXPECT_EQ(screens[1].frame, Rect(1440, 0, 1920, 1080));
    EXPECT_TRUE(desktop.isProcessTrusted());
    EXPECT_FALSE(desktop.accessibilityDisplayShouldReduceMotion());
    EXPECT_EQ(desktop.mouseLocation(), (Point{720, 450}));

    // All known terminal identifiers are passed, so the six windows found are everything the scene
    // opened, the minimised one included.
    const auto windows = WindowDiscovery::discover(desktop.platform(), TerminalApp::allIDs(), {});
    ASSERT_EQ(windows.size(), 6u);
    std::vector<std::string> apps;
    for (const auto& w : windows) apps.push_back(w.app.id);
    EXPECT_EQ(apps, (std::vector<std::string>{"terminal", "terminal", "iterm2", "iterm2", "ghostty", "ghostty"}));
    EXPECT_EQ(windows[0].title, "zsh — ~/src/api");
    EXPECT_EQ(windows[0].frame, Rect(40, 60, 900, 600));
    EXPECT_TRUE(windows[0].isFocused) << "the first window listed is the frontmost application's main window";
    EXPECT_TRUE(windows[1].isMinimized);
    // Discovery and the desktop's own stacking order have to agree on which window is in front.
    EXPECT_EQ(desktop.frontToBack().front(), windows[0].windowID);
}

// Sets the keys a scene may leave out and follows each to its effect on the desktop. The
// applications differ on purpose: one lists a window, one runs without any, one relies on the
// launch default and one turns that default off.
TEST(SimScene, OptionalKeysTakeEffect) {
    const SimScene scene = SimScene::parse(R"({
        "displays": [ { "name": "Only", "frame": [0, 0, 800, 600], "visibleFrame": [0, 0, 800, 580] } ],
        "applications": [ { "app": "kitty", "running": false, "icon": "icons/kitty.png",
                            "windows": [ { "title": "later", "frame": [10, 10, 300, 200] } ] },
                          { "app": "wezterm", "windows": [], "newWindowTitle": "fish — ~" },
                          { "app": "ghostty", "running": false },
                          { "app": "alacritty", "running": false, "opensWindowAtLaunch": false } ],
        "trusted": false, "reduceMotion": true,
        "takenHotkeys": [ { "keyCode": 37, "modifiers": 3 } ] })",
                                           "scene.json");
    ASSERT_EQ(scene.takenHotkeys.size(), 1u);
    EXPECT_EQ(scene.takenHotkeys[0].keyCode, 37);
    // The number in the file is kept as written here; only when the scene is applied does 3 become
    // the control and option modifiers, as the refused registration below confirms.
    EXPECT_EQ(scene.takenHotkeys[0].modifiers, 3);
    EXPECT_EQ(scene.applications[0].icon, "icons/kitty.png");

    ManualLoop loop;
    SimDesktop desktop(loop);
    scene.applyTo(desktop);
    EXPECT_FALSE(desktop.isProcessTrusted());
    EXPECT_TRUE(desktop.accessibilityDisplayShouldReduceMotion());
    // The scene gives no pointer, so half of 800 by 600 is used.
    EXPECT_EQ(desktop.mouseLocation(), (Point{400, 300})) << "the middle of the primary display";
    EXPECT_EQ(desktop.hotKeys().registerHotKey(37, HotKeys::controlKey | HotKeys::optionKey, {}).status,
              HotKeys::eventHotKeyExistsErr)
        << "a taken hotkey is refused";
    // Only wezterm leaves out the running key, which then counts as true; the other three are
    // installed but have to be opened.
    ASSERT_EQ(desktop.runningApplications().size(), 1u) << "kitty is installed, not running";
    const Pid wezterm = desktop.runningApplications()[0].pid;
    EXPECT_EQ(desktop.runningApplications()[0].bundleID, "com.github.wez.wezterm");
    EXPECT_TRUE(desktop.urlForApplication("com.github.wez.wezterm")) << "a running application is installed too";
    int launched = 0;
    for (const char* bundleID : {"net.kovidgoyal.kitty", "com.mitchellh.ghostty", "org.alacritty"}) {
        ASSERT_TRUE(desktop.urlForApplication(bundleID));
        // Opening finishes later, on the loop. The callback adds one for each success, so the
        // total of 3 proves that none of the launches failed.
        desktop.openApplication(*desktop.urlForApplication(bundleID), [&](bool ok) { launched += ok; });
    }
    // Asks the running wezterm for a new window. It listed none, so the window found for it below
    // comes from this request and carries the scene's newWindowTitle.
    ASSERT_TRUE(TerminalLauncher::press(desktop.platform(), wezterm));
    // Gives the three launches and the requested window time to complete; discovery before this
    // would miss them.
    loop.advance(5);
    EXPECT_EQ(launched, 3);
    // The last window listed is ghostty's. The visible area is 800 by 580 and starts at (0, 20)
    // counted from the top, so one step of 22 leads to (22, 42), and what is left of the area is
    // 778 by 558.
    const auto windows =
        WindowDiscovery::discover(desktop.platform(), {"kitty", "ghostty", "alacritty", "wezterm"}, {});
    // Pairs of application and title show the order too: wezterm, which was running already, comes
    // first although its identifier is passed last.
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& w : windows)
        seen.emplace_back(w.app.id, w.title);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"wezterm", "fish — ~"}, {"kitty", "later"}, {"ghostty", "zsh — ~"}}))
        << "kitty opens what it lists, ghostty a new shell's window, alacritty nothing";
    // One cascade step in from the top-left of the visible area (20 below
    // the display's top), within that area.
    EXPECT_EQ(windows.back().frame, Rect(22, 42, 778, 558));
}

// Wraps extra keys in a scene whose single display is valid, so a refusal has to come from those
// keys. The text is inserted right after the list of displays and must therefore start with a
// comma, or be empty.
std::string withDisplay(const std::string& rest) {
    return R"({ "displays": [ { "name": "Main", "frame": [0, 0, 800, 600], "visibleFrame": [0, 0, 800, 600] } ])" +
           rest + "}";
}

// Gives the first application count windows and the second one more. A count of 200 makes 201 in
// all, so the refusal falls on the second application's only window, which proves that the limit
// holds for the whole scene and not for each application.
std::string manyWindows(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + R"({ "title": "w", "frame": [0, 0, 10, 10] })";
    return R"(, "applications": [ { "app": "terminal", "windows": [)" + list + "] }, " +
           R"({ "app": "iterm2", "windows": [ { "title": "w", "frame": [0, 0, 10, 10] } ] } ])";
}

TEST(SimScene, BadScenesAreRefusedNamingTheFileAndTheField) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Paths in the messages count from zero, so windows[1] is the second window. Several values
    // sit just past their limit: 1001 characters where 1000 are allowed, a coordinate of 100001
    // where 100000 is the end, and one window more than 200. Others have the wrong type or leave
    // out a required key.
    const std::vector<Case> cases{
        {"[", "scene.json: not valid JSON"},
        {"[]", "scene.json: expected an object"},
        {"{}", "scene.json: displays: missing"},
        {R"({ "displays": [] })", "scene.json: displays: a scene needs at least one display"},
        {R"({ "displays": {} })", "scene.json: displays: expected a list"},
        {withDisplay(R"(, "colour": 1)"), "scene.json: colour: unknown key"},
        {R"({ "displays": [ { "name": "M", "frame": [0, 0, 800, 600] } ] })",
         "scene.json: displays[0].visibleFrame: missing"},
        {R"({ "displays": [ { "frame": [0, 0, 800, 600], "visibleFrame": [0, 0, 800, 600] } ] })",
         "scene.json: displays[0].name: missing"},
        {R"({ "displays": [ { "name": "M", "visibleFrame": [0, 0, 800, 600] } ] })",
         "scene.json: displays[0].frame: missing"},
        {R"({ "displays": [ { "name": 3, "frame": [0, 0, 8, 6], "visibleFrame": [0, 0, 8, 6] } ] })",
         "scene.json: displays[0].name: expected text"},
        {R"({ "displays": [ { "name": "M", "frame": [0, 0, 800], "visibleFrame": [0, 0, 8, 6] } ] })",
         "scene.json: displays[0].frame: expected four numbers"},
        {R"({ "displays": [ { "name": "M", "frame": [0, 0, "8", 6], "visibleFrame": [0, 0, 8, 6] } ] })",
         "scene.json: displays[0].frame: expected four numbers"},
        {R"({ "displays": [ { "name": "M", "frame": [0, 0, 0, 6], "visibleFrame": [0, 0, 8, 6] } ] })",
         "scene.json: displays[0].frame: width and height must be above 0"},
        {R"({ "displays": [ { "name": "M", "frame": [0, 0, 100001, 6], "visibleFrame": [0, 0, 8, 6] } ] })",
         "scene.json: displays[0].frame: numbers must lie between -100000 and 100000"},
        {withDisplay(R"(, "applications": [ { "app": "xterm" } ])"),
         "scene.json: applications[0].app: unknown terminal application \"xterm\""},
        {withDisplay(R"(, "applications": [ { "windows": [] } ])"),
         "scene.json: applications[0].app: missing"},
        {withDisplay(
             R"(, "applications": [ { "app": "terminal", "windows": [ { "frame": [1, 2, 3, 4] } ] } ])"),
         "scene.json: applications[0].windows[0].title: missing"},
        {withDisplay(R"(, "applications": [ { "app": "terminal", "windows": [ { "title": "a" } ] } ])"),
         "scene.json: applications[0].windows[0].frame: missing"},
        {withDisplay(R"(, "takenHotkeys": [ { "keyCode": 37 } ])"),
         "scene.json: takenHotkeys[0].modifiers: missing"},
        {withDisplay(R"(, "applications": [ { "app": "terminal", "running": "yes" } ])"),
         "scene.json: applications[0].running: expected true or false"},
        {withDisplay(
             R"(, "applications": [ { "app": "terminal", "windows": [ { "title": "a", "frame": [1, 2, 3, 4] },
                                                                             { "title": "b", "frame": [1, 2] } ] } ])"),
         "scene.json: applications[0].windows[1].frame: expected four numbers"},
        {withDisplay(R"(, "applications": [ { "app": "terminal", "windows": [ { "title": ")" +
                     std::string(1001, 'x') + R"(", "frame": [1, 2, 3, 4] } ] } ])"),
         "scene.json: applications[0].windows[0].title: at most 1000 characters"},
        {withDisplay(manyWindows(200)),
         "scene.json: applications[1].windows[0]: a scene holds at most 200 windows"},
        {withDisplay(R"(, "applications": [ { "app": "kitty", "opensWindowAtLaunch": "no" } ])"),
         "scene.json: applications[0].opensWindowAtLaunch: expected true or false"},
        {withDisplay(R"(, "applications": [ { "app": "kitty", "running": false, "opensWindowAtLaunch": false,
                                              "windows": [ { "title": "a", "frame": [1, 2, 3, 4] } ] } ])"),
         "scene.json: applications[0].opensWindowAtLaunch: false, yet"},
        {withDisplay(R"(, "applications": [ { "app": "kitty", "newWindowTitle": null } ])"),
         "scene.json: applications[0].newWindowTitle: expected text"},
        {withDisplay(R"(, "trusted": 1)"), "scene.json: trusted: expected true or false"},
        {withDisplay(R"(, "pointer": [1, 2, 3])"), "scene.json: pointer: expected two numbers"},
        {withDisplay(R"(, "takenHotkeys": [ { "keyCode": 70000, "modifiers": 3 } ])"),
         "scene.json: takenHotkeys[0].keyCode: expected a whole number from 0 to 65535"},
        {withDisplay(R"(, "takenHotkeys": [ { "keyCode": 37, "modifiers": 2.5 } ])"),
         "scene.json: takenHotkeys[0].modifiers: expected a whole number from 0 to 255"},
    };
    for (const auto& c : cases) {
        try {
            (void)SimScene::parse(c.text, "scene.json");
            // Reached only if parse did not throw. The text is cut to 200 characters because some
            // cases run to thousands.
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 200);
        } catch (const SimSceneError& e) {
            // Compares just the beginning, as long as the expected text, because a message may go
            // on with details, as it does after "false, yet". A message that is too short still
            // fails, since substr then returns less.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }

    // Seventeen displays, each valid by itself, are too many for one scene. The text is built in a
    // loop, with a comma before every entry but the first.
    std::string displays;
    for (int i = 0; i < 17; ++i)
        displays += std::string(i ? "," : "") + R"({ "name": "D", "frame": [0, 0, 8, 6], "visibleFrame": [0, 0, 8, 6] })";
    EXPECT_THROW((void)SimScene::parse(R"({ "displays": [)" + displays + "] }", "s"), SimSceneError);
    // The required fields alone make a scene.
    const std::string required = R"(, "applications": [ { "app": "terminal",
                                                           "windows": [ { "title": "a", "frame": [1, 2, 3, 4] } ] } ],
                                     "takenHotkeys": [ { "keyCode": 37, "modifiers": 3 } ])";
    // None of the optional keys is present, so this fails if one of them becomes mandatory.
    const SimScene scene = SimScene::parse(withDisplay(required), "s");
    EXPECT_EQ(scene.applications.at(0).windows.size(), 1u);
    EXPECT_EQ(scene.takenHotkeys.size(), 1u);
}

TEST(SimScene, AFileThatCannotBeReadIsAnErrorNamingIt) {
    testing::TempDir dir;
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so the loader has to recognise it without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // The link leads to a device that never reaches an end; a loader that read until end of file
    // would not return. The link itself must not pass for an ordinary file.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
    // The temporary stream is closed at the end of this statement, so the file exists with its two
    // bytes before it is resized.
    std::ofstream(dir / "huge.json") << "{}";
    // One byte over the limit, set by changing the size without writing the content out.
    std::filesystem::resize_file(dir / "huge.json", maxDocumentBytes + 1);
    struct Case {
        std::filesystem::path file;
        std::string message;
    };
    const std::vector<Case> cases{
        {"/nonexistent/scene.json", "No such file or directory"},
        // Each returns at once: nothing waits for a writer or reads on.
        {dir / "fifo.json", "not a regular file"},
        {dir / "zero.json", "not a regular file"},
        {dir / "huge.json", "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        try {
            (void)SimScene::load(c.file);
            ADD_FAILURE() << c.file;
        } catch (const SimSceneError& e) {
            // Here the whole message is compared, so the path and the reason must match with
            // nothing added.
            EXPECT_EQ(std::string(e.what()), c.file.string() + ": " + c.message);
        }
    }
}

TEST(SimScene, ACapturedSceneReadsBackAsTheSceneItWasBuiltFrom) {
    // Mixes running and stopped applications, listed and absent windows, and optional keys both
    // given and left out, since each of these has to survive the round trip. The fractions 900.5
    // and 20.25 are exact in binary, so comparing for equality is sound.
    SimScene scene = SimScene::parse(R"({
        "displays": [ { "name": "Main", "frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875] },
                      { "name": "Side", "frame": [1440, 0, 1920, 1080], "visibleFrame": [1440, 0, 1920, 1080] } ],
        "applications": [ { "app": "terminal", "icon": "icons/t.png", "windows": [
                              { "title": "zsh — ~/src/api", "frame": [40, 60, 900.5, 600] },
                              { "title": "make test", "frame": [960, 60, 460, 800], "minimized": true } ] },
                          { "app": "kitty", "running": false, "windows": [ { "title": "later", "frame": [1, 2, 3, 4] } ] },
                          { "app": "wezterm", "newWindowTitle": "", "opensWindowAtLaunch": false },
                          { "app": "alacritty", "running": false, "newWindowTitle": "fish — ~/src" } ],
        "trusted": false, "reduceMotion": true, "pointer": [10, 20.25],
        "takenHotkeys": [ { "keyCode": 6, "modifiers": 12 }, { "keyCode": 37, "modifiers": 3 } ] })",
                                     "scene.json");
    ManualLoop loop;
    SimDesktop desktop(loop);
    scene.applyTo(desktop);

    const SimScene captured = SimScene::capture(desktop);
    // Kitty never ran, so its window was never opened; capture must still return it, along with
    // icons, launch settings and taken hotkeys, for the scenes to be equal.
    EXPECT_EQ(captured, scene);
    // The second comparison goes through text as well, so whatever json writes has to be accepted
    // by parse and give the same values.
    EXPECT_EQ(SimScene::parse(captured.json(), "dump.json"), scene);
}

// Changes an applied scene as a user would and expects the capture to hold the present state, not
// the one it was built from.
TEST(SimScene, ACapturedSceneShowsWhatHappenedToTheDesktop) {
    ManualLoop loop;
    SimDesktop desktop(loop);
    SimScene::defaultScene().applyTo(desktop);
    // Running applications are listed in the order of the scene, hence terminal at 0 and ghostty
    // at 2.
    const auto terminal = desktop.runningApplications().at(0).pid;
    const auto ghostty = desktop.runningApplications().at(2).pid;
    const auto windows = desktop.windowsOf(terminal);
    desktop.userSetFrame(windows.at(0), Rect(10, 20, 300, 200));
    // The second window starts out minimised; it is restored first and then focused, which brings
    // it to the front.
    desktop.userMinimize(windows.at(1), false);
    desktop.userFocus(windows.at(1));
    desktop.quitApplication(ghostty);
    desktop.setTrusted(false);
    // Lets the quit complete before the desktop is captured.
    loop.advance(1);

    const SimScene scene = SimScene::parse(SimScene::capture(desktop).json(), "dump.json");
    // An application that has quit stays in the scene with running set to false, so the count is
    // still three.
    ASSERT_EQ(scene.applications.size(), 3u);
    const auto& t = scene.applications[0];
    ASSERT_EQ(t.windows.size(), 2u);
    // This window was second in the default scene. Focusing it moved it ahead of the other one,
    // and the capture lists windows by that order, not by the order in which they were created.
    EXPECT_EQ(t.windows[0], (SimScene::Window{"make test", Rect(960, 60, 460, 800), false})) << "front to back";
    EXPECT_EQ(t.windows[1], (SimScene::Window{"zsh — ~/src/api", Rect(10, 20, 300, 200), false}));
    EXPECT_FALSE(scene.applications[2].running) << "ghostty quit";
    EXPECT_FALSE(scene.trusted);
}

} // namespace
} // namespace corvane
