/*
 * Checks on a simulated desktop how a terminal is asked for a new window. The tests go from the
 * inside out: the search for a fitting menu item, then the press of that item with a keystroke as
 * fallback, then the whole request, which either presses in a running instance or launches the
 * application. The first two run tables of cases whose names appear in the failure messages.
 * Launches and new windows take loop time, so the tests advance a ManualLoop by hand and can tell
 * what happens inside a call from what follows later.
 */
#include "app/windows/AX.hpp"
#include "app/windows/TerminalLauncher.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Method = TerminalLauncher::Method;
// As a shortcut's modifiers this asks for shift on top of command; the cases below use 0 for
// command alone, which does match.
constexpr std::int64_t shift = 1;

class TerminalLauncherTest : public ::testing::Test {
protected:
    // Must stay above sim: members are initialized in the order of declaration, and sim is built
    // from the loop.
    ManualLoop loop{0};
    SimDesktop sim{loop};

    // Gives the title of the item the search picks, or nullopt if it picks none. Each call adds an
    // application of its own, so the menu bars of earlier cases play no part.
    std::optional<std::string> found(std::optional<SimMenu> menuBar) {
        Pid pid = sim.addApplication({.bundleID = "com.apple.Terminal", .menuBar = std::move(menuBar)});
        auto item = TerminalLauncher::newWindowMenuItem(sim.createApplication(pid));
        if (!item) {
            return std::nullopt;
        }
        // The placeholder keeps an item without a title apart from "nothing found", which is
        // nullopt.
        return AX::string(*item, "AXTitle").value_or("(untitled)");
    }
};

TEST_F(TerminalLauncherTest, MenuSearch) {
    using M = SimMenu;
    // Put together by hand so that the System menu holds the only matching item. File offers just
    // "Close", so a search that looked into System would return "New Window" instead of nullopt.
    M systemWithShortcut;
    systemWithShortcut.children.push_back(M::barItem("System", {M::item("New Window", "N", 0)}));
    systemWithShortcut.children.push_back(M::barItem("File", {M::item("Close")}));
    M modifiersText = M::item("Fresh", "N");
    // Text where a number belongs: the item must then be treated like one whose modifiers can't be
    // read, so the key N is enough.
    modifiersText.cmdModifiers = AXValue{std::string("0")};

    struct Case {
        const char* name;
        std::optional<SimMenu> menuBar;
        std::optional<std::string> expected;
    };
    // A matching shortcut outranks a matching title, whatever their order. In the first case the
    // search meets "New Window" under Shell before "Open Tab" under File, yet "Open Tab" is
    // expected because of its N with modifiers 0.
    const std::vector<Case> cases{
        {"the shortcut beats a title further left",
         M::bar({M::barItem("Shell", {M::item("New Window")}),
                 M::barItem("File", {M::item("Open Tab", "N", 0)})}),
         "Open Tab"},
        {"shift-command-N is no shortcut match, but its title counts",
         M::bar({M::barItem("File", {M::item("New Window", "N", shift)})}), "New Window"},
        {"shift-command-N with another title", M::bar({M::barItem("File", {M::item("Tab", "N", shift)})}),
         std::nullopt},
        {"a title going on after a space", M::bar({M::barItem("File", {M::item("New Window Here")})}),
         "New Window Here"},
        {"a title going on without a space", M::bar({M::barItem("File", {M::item("New Windows")})}),
         std::nullopt},
        {"titles in any case", M::bar({M::barItem("File", {M::item("NEW OS WINDOW")})}), "NEW OS WINDOW"},
        {"the first title candidate stays",
         M::bar({M::barItem("Shell", {M::item("New Terminal Window")}),
                 M::barItem("File", {M::item("New Window")})}),
         "New Terminal Window"},
        {"a lower-case key", M::bar({M::barItem("File", {M::item("Fresh", "n", 0)})}), "Fresh"},
        {"modifiers unreadable", M::bar({M::barItem("File", {M::item("Fresh", "N")})}), "Fresh"},
        {"modifiers not an integer", M::bar({M::barItem("File", {modifiersText})}), "Fresh"},
        {"a disabled item is never taken",
         M::bar({M::barItem("File", {M::item("New Window", "N", 0).disabled()})}), std::nullopt},
        {"a disabled item's submenu is searched",
         M::bar({M::barItem("File",
                            {M::item("New Window", "N", 0)
                                 .disabled()
                                 .withSubmenu({M::item("Basic"), M::item("Default Profile", "N", 0)})})}),
         "Default Profile"},
        {"a title in a submenu",
         M::bar({M::barItem("Shell", {M::item("Profiles").withSubmenu({M::item("New Window Here")})})}),
         "New Window Here"},
        {"one level of submenus only",
         M::bar({M::barItem("File", {M::item("More").withSubmenu(
                                        {M::item("Deeper").withSubmenu({M::item("Fresh", "N", 0)})})})}),
         std::nullopt},
        {"the system menu is never searched", systemWithShortcut, std::nullopt},
        {"no menu bar", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(c.menuBar), c.expected) << c.name;
    }
}

// The expected method doubles as the switch for the later checks: it decides whether key events
// must have been posted and whether a window must have opened.
TEST_F(TerminalLauncherTest, PressUsesTheMenuItemElseTheKeystroke) {
    struct Case {
        const char* name;
        std::optional<SimMenu> menuBar;
        bool keyEventsFail;
        std::optional<Method> expected;
    };
    const std::vector<Case> cases{
        {"menu item",
         SimMenu::bar({SimMenu::barItem("File", {SimMenu::item("New Window", "N", 0).opening()})}), false,
         Method::menuItem},
        {"the press fails", SimMenu::bar({SimMenu::barItem("File", {[] {
                                                               // A lambda, because pressFails is a field that has
                                                               // to be set on the finished item. The item is still
                                                               // found; only pressing it fails, which must lead on
                                                               // to the keystroke.
                                                               auto item =
                                                                   SimMenu::item("New Window", "N", 0);
                                                               item.pressFails = true;
                                                               return item;
                                                           }()})}),
         false, Method::keystroke},
        {"no menu bar", std::nullopt, false, Method::keystroke},
        {"no key events", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new loop and desktop for each case, so that key events and windows of one case aren't
        // counted in the next.
        ManualLoop caseLoop(0);
        SimDesktop desk(caseLoop);
        desk.keyEventsFail = c.keyEventsFail;
        Pid pid = desk.addApplication({.bundleID = "com.apple.Terminal", .menuBar = c.menuBar});
        EXPECT_EQ(TerminalLauncher::press(desk.platform(), pid), c.expected) << c.name;
        if (c.expected == Method::keystroke) {
            // Stops the test here if the count is wrong, since the next two lines index into the
            // list.
            ASSERT_EQ(desk.postedKeyEvents().size(), 2u) << c.name;
            EXPECT_EQ(desk.postedKeyEvents()[0], (std::pair<Pid, KeyEvent>{pid, {45, true, 0x100000}}));
            EXPECT_EQ(desk.postedKeyEvents()[1], (std::pair<Pid, KeyEvent>{pid, {45, false, 0x100000}}));
        } else {
            // A successful menu press must not post keys as well, or a second window could open.
            EXPECT_TRUE(desk.postedKeyEvents().empty()) << c.name;
        }
        caseLoop.advance(1);
        // Exactly one window for either method, and none when no method worked.
        EXPECT_EQ(desk.windowsOf(pid).size(), c.expected ? 1u : 0u) << c.name << ": a window appeared";
    }
}

// The steps build on each other: the instance launched by the first request is the one the second
// request finds alive.
TEST_F(TerminalLauncherTest, RequestPressesTheFirstLiveInstanceElseLaunches) {
    sim.installApplication({.bundleID = "com.apple.Terminal", .url = "/Applications/Terminal.app"});
    Pid dead = sim.addApplication({.bundleID = "com.apple.Terminal"});
    // An instance that has quit must not be taken for a running one, so the first request has to
    // launch.
    sim.quitApplication(dead, true);

    // Collects each answer, so comparing with a list of one also proves that the callback ran only
    // once.
    std::vector<std::optional<Method>> results;
    auto record = [&](std::optional<Method> method) { results.push_back(method); };

    TerminalLauncher::requestNewWindow(sim.platform(), "com.apple.Terminal", record);
    EXPECT_TRUE(results.empty()) << "the launch is under way";
    EXPECT_EQ(sim.launchedURLs(), std::vector<std::string>{"/Applications/Terminal.app"});
    loop.advance(0.5);
    ASSERT_EQ(results, std::vector<std::optional<Method>>{Method::launched});

    Pid live = sim.runningApplications().back().pid;
    results.clear();
    TerminalLauncher::requestNewWindow(sim.platform(), "com.apple.Terminal", record);
    // The application was installed without a menu bar, hence the keystroke. The loop isn't
    // advanced between request and check.
    EXPECT_EQ(results, std::vector<std::optional<Method>>{Method::keystroke}) << "answered at once";
    EXPECT_EQ(sim.postedKeyEvents().at(0).first, live);

    results.clear();
    TerminalLauncher::requestNewWindow(sim.platform(), "com.example.Missing", record);
    EXPECT_EQ(results, std::vector<std::optional<Method>>{std::nullopt});

    // The launch begins but fails after 0.2 s, so the answer must be nullopt and not launched; the
    // loop is advanced by 1 s to get past that delay.
    sim.installApplication({.bundleID = "org.alacritty",
                            .url = "/Applications/Alacritty.app",
                            .launchDelay = 0.2,
                            .launchFails = true});
    results.clear();
    TerminalLauncher::requestNewWindow(sim.platform(), "org.alacritty", record);
    loop.advance(1);
    EXPECT_EQ(results, std::vector<std::optional<Method>>{std::nullopt});
}

} // namespace
} // namespace corvane
