/*
 * Runs WindowDiscovery::discover against a simulated desktop and checks which windows it lists, in
 * what order, and with what fields. Each test shapes the desktop through sim, then calls
 * discover() with a set of enabled terminals and, where it matters, the records of an earlier
 * pass. Those records are what discovery falls back on when an application or a window cannot be
 * read, so several tests make one good pass first and then spoil the desktop. Time is that of the
 * manual loop, which lets a time-out be measured exactly.
 */
#include "app/windows/WindowDiscovery.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// These are the short ids that a result carries in app.id, not bundle IDs: "terminal" is what
// enables com.apple.Terminal.
const std::set<std::string> allEnabled{"terminal", "iterm2",    "ghostty", "warp",
                                       "kitty",    "alacritty", "wezterm"};

class WindowDiscoveryTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, and sim needs loop while terminal needs
    // sim, so these three must keep their order. As terminal is added here, it comes before every
    // application a test adds.
    ManualLoop loop{0};
    SimDesktop sim{loop};
    Pid terminal = sim.addApplication({.bundleID = "com.apple.Terminal"});

    // With the default empty previous list there is nothing to fall back on, so a window that
    // cannot be measured is left out instead of being kept.
    std::vector<TerminalWindow> discover(const std::set<std::string>& enabled = allEnabled,
                                         const std::vector<TerminalWindow>& previous = {}) {
        return WindowDiscovery::discover(sim.platform(), enabled, previous);
    }

    // Keeps the order of the result, so comparing with a literal list checks the order as well as
    // the membership.
    static std::vector<WindowNumber> numbers(const std::vector<TerminalWindow>& windows) {
        std::vector<WindowNumber> list;
        for (const auto& window : windows) {
            list.push_back(window.windowID);
        }
        return list;
    }
};

TEST_F(WindowDiscoveryTest, ListsEnabledTerminalsInSystemOrderWithTheirState) {
    Pid editor = sim.addApplication({.bundleID = "com.example.Editor"});
    Pid iterm = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    Pid warp = sim.addApplication({.bundleID = "dev.warp.Warp-Stable"});
    Pid gone = sim.addApplication({.bundleID = "org.alacritty"});
    sim.addWindow(editor, {.title = "notes"});
    // The iTerm window is added before those of Terminal, yet it is expected last. The order
    // follows the applications, not the moment at which a window was added.
    WindowNumber i1 = sim.addWindow(iterm, {.title = "vim", .frame = {0, 25, 700, 500}, .fullScreen = true});
    WindowNumber t1 = sim.addWindow(terminal, {.title = "zsh", .frame = {10, 40, 800, 600}});
    WindowNumber t2 = sim.addWindow(terminal, {.title = "", .minimized = true});
    sim.addWindow(warp, {.title = "warp"});
    sim.addWindow(gone, {});
    // Alacritty is enabled in the call below, so the absence of its window comes from the
    // application having quit. Warp is left out for the other reason: it runs but is not enabled.
    sim.quitApplication(gone, true);

    auto windows = discover({"terminal", "iterm2", "alacritty"});
    ASSERT_EQ(numbers(windows), (std::vector<WindowNumber>{t1, t2, i1}));
    const TerminalWindow& zsh = windows[0];
    EXPECT_EQ(zsh.pid, terminal);
    EXPECT_EQ(zsh.app.id, "terminal");
    EXPECT_EQ(zsh.bundleID, "com.apple.Terminal");
    EXPECT_EQ(zsh.title, "zsh");
    EXPECT_EQ(zsh.frame, (Rect{10, 40, 800, 600}));
    EXPECT_FALSE(zsh.isMinimized);
    EXPECT_TRUE(windows[1].isMinimized);
    EXPECT_TRUE(windows[2].isFullscreen);
    EXPECT_EQ(windows[2].bundleID, "com.googlecode.iterm2");
    EXPECT_EQ(zsh.label(), "Terminal \u2014 zsh");
    // An empty title drops the dash too, leaving just the application's name.
    EXPECT_EQ(windows[1].label(), "Terminal");
}

TEST_F(WindowDiscoveryTest, NothingEnabledReadsNothing) {
    sim.addWindow(terminal, {});
    sim.setFrontmost(terminal);
    // The setup may record calls of its own. Clearing here means that whatever is in the log
    // afterwards was made by discover().
    sim.clearCalls();
    EXPECT_TRUE(discover({}).empty());
    EXPECT_TRUE(sim.calls().empty());
}

TEST_F(WindowDiscoveryTest, AHungApplicationKeepsExactlyItsPreviousWindows) {
    Pid iterm = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    WindowNumber a = sim.addWindow(terminal, {.title = "one", .frame = {0, 0, 400, 300}});
    WindowNumber b = sim.addWindow(terminal, {.title = "two", .minimized = true});
    sim.addWindow(iterm, {});
    auto previous = discover();
    ASSERT_EQ(previous.size(), 3u);

    // These changes are made before the application stops answering. If any field were read again
    // instead of copied from the previous record, the new frame or title would show up below.
    sim.userSetFrame(a, {50, 50, 500, 300});
    sim.userSetTitle(b, "changed");
    sim.setAnswering(terminal, false);
    // The loop's clock moves by 0.5 during the pass, the cost of a single time-out. A further read
    // of the hung application, for instance one per window, would make the difference larger.
    double before = loop.now();
    auto windows = discover(allEnabled, previous);
    EXPECT_DOUBLE_EQ(loop.now() - before, 0.5) << "one read, bounded by the time-out";
    ASSERT_EQ(numbers(windows), (std::vector<WindowNumber>{a, b, previous[2].windowID}));
    EXPECT_EQ(windows[0].frame, (Rect{0, 0, 400, 300}));
    EXPECT_EQ(windows[1].title, "two");
    EXPECT_TRUE(windows[1].isMinimized);

    // Answering again, with no windows at all: they are gone.
    sim.setAnswering(terminal, true);
    sim.userClose(a);
    sim.userClose(b);
    // The list passed as previous still holds a and b. An application that answers with no windows
    // is believed, and its old records are used just when it does not answer.
    EXPECT_EQ(numbers(discover(allEnabled, windows)), std::vector<WindowNumber>{previous[2].windowID});
}

TEST_F(WindowDiscoveryTest, RoleAndSubroleRules) {
    struct Case {
        const char* name;
        // An empty optional means that the window has no such attribute, which is a different case
        // from a read that fails.
        std::optional<std::string> role;
        std::optional<std::string> subrole;
        bool minimized;
        // When set, this replaces the answer to the AXSubrole read, so the "x" given as subrole in
        // those cases is a mere placeholder.
        std::optional<SimAnswer> subroleAnswer;
        bool kept;
    };
    // The role must be AXWindow, whatever the subrole says. After that a standard subrole is kept,
    // a dialog is kept just while minimised, and a floating window is dropped in either state. A
    // subrole that is missing, unreadable or not a string does not count against the window.
    const std::vector<Case> cases{
        {"standard window", "AXWindow", "AXStandardWindow", false, std::nullopt, true},
        {"minimised dialog", "AXWindow", "AXDialog", true, std::nullopt, true},
        {"dialog", "AXWindow", "AXDialog", false, std::nullopt, false},
        {"floating window", "AXWindow", "AXFloatingWindow", false, std::nullopt, false},
        {"minimised floating window", "AXWindow", "AXFloatingWindow", true, std::nullopt, false},
        {"no subrole", "AXWindow", std::nullopt, false, std::nullopt, true},
        {"subrole not a string", "AXWindow", "x", false,
         SimAnswer{AXError::success, AXValue{std::int64_t{3}}}, true},
        {"subrole read fails", "AXWindow", "x", false, SimAnswer{AXError::cannotComplete, {}}, true},
        {"sheet with a frame", "AXSheet", "AXStandardWindow", false, std::nullopt, false},
        {"no role", std::nullopt, "AXStandardWindow", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SimWindowSetup setup{.role = c.role, .subrole = c.subrole, .minimized = c.minimized};
        if (c.subroleAnswer) {
            setup.answers["AXSubrole"] = *c.subroleAnswer;
        }
        WindowNumber number = sim.addWindow(terminal, setup);
        auto found = numbers(discover());
        // Counts this window's number instead of comparing the whole list, so a window listed
        // twice fails as well.
        EXPECT_EQ(std::count(found.begin(), found.end(), number), c.kept ? 1 : 0) << c.name;
        // All cases share one desktop, so the window is closed and the pending work run before the
        // next one is added.
        sim.userClose(number);
        loop.runPending();
    }
}

TEST_F(WindowDiscoveryTest, AWindowWithoutUsableGeometryKeepsItsPreviousRecord) {
    Pid iterm = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    WindowNumber number = sim.addWindow(terminal, {.title = "before", .frame = {0, 0, 400, 300}});
    auto previous = discover();

    struct Case {
        const char* name;
        Rect frame;
        std::optional<SimAnswer> position;
        std::vector<TerminalWindow> previous;
        bool kept;
    };
    // The copy has the same window number but another pid. It shows that a previous record must
    // match in both before it is reused.
    std::vector<TerminalWindow> otherProcess = previous;
    otherProcess[0].pid = iterm;
    const std::vector<Case> cases{
        {"1 point wide", {0, 0, 1, 300}, std::nullopt, previous, true},
        {"1 point high", {0, 0, 300, 1}, std::nullopt, previous, true},
        {"position unreadable", {0, 0, 500, 300}, SimAnswer{AXError::noValue, {}}, previous, true},
        {"position of another kind",
         {0, 0, 500, 300},
         SimAnswer{AXError::success, AXValue{Size{1, 2}}},
         previous,
         true},
        {"no previous record", {0, 0, 1, 300}, std::nullopt, {}, false},
        {"previous record of another process", {0, 0, 1, 300}, std::nullopt, otherProcess, false},
        {"just over 1 point", {0, 0, 1.5, 1.5}, std::nullopt, previous, true},
    };
    // The title is changed to "after" in each round, so the title found tells where the record
    // came from: "before" is the previous record, "after" a fresh read. A side of exactly 1 point
    // is unusable, while 1.5 by 1.5 is read afresh.
    for (const auto& c : cases) {
        sim.userSetFrame(number, c.frame);
        sim.userSetTitle(number, "after");
        auto& answers = sim.windowSetup(number).answers;
        // The same window serves all cases, so an answer set by an earlier one would otherwise
        // still be in force.
        answers.clear();
        if (c.position) {
            answers["AXPosition"] = *c.position;
        }
        auto windows = discover(allEnabled, c.previous);
        if (!c.kept) {
            EXPECT_TRUE(windows.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(windows.size(), 1u) << c.name;
        bool fresh = std::string(c.name) == "just over 1 point";
        EXPECT_EQ(windows[0].title, fresh ? "after" : "before") << c.name;
        EXPECT_EQ(windows[0].frame, fresh ? c.frame : Rect(0, 0, 400, 300)) << c.name;
    }
}

TEST_F(WindowDiscoveryTest, TheWindowNumberFallsBackToTheElementHash) {
    using Lookup = SimWindowSetup::NumberLookup;
    for (Lookup lookup : {Lookup::works, Lookup::fails, Lookup::zero}) {
        // The hash is 64 bits wide and a window number takes its low 32: 0xABCD00001234FFFF gives
        // 0x1234FFFF. A lookup that succeeds but returns zero is treated like one that fails.
        WindowNumber number =
            sim.addWindow(terminal, {.numberLookup = lookup, .elementHash = 0xABCD00001234FFFFull});
        auto windows = discover();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].windowID, lookup == Lookup::works ? number : 0x1234FFFFu);
        sim.userClose(number);
    }
}

TEST_F(WindowDiscoveryTest, OnlyTheFocusedWindowOfTheFrontmostApplicationIsFocused) {
    Pid iterm = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    Pid editor = sim.addApplication({.bundleID = "com.example.Editor"});
    WindowNumber t1 = sim.addWindow(terminal, {});
    WindowNumber t2 = sim.addWindow(terminal, {});
    sim.addWindow(iterm, {});
    sim.addWindow(editor, {});
    sim.setMainWindow(terminal, t2);

    // Runs a new discovery on each call, so it sees the frontmost application and main window as
    // they are at that moment.
    auto focused = [&] {
        std::vector<WindowNumber> list;
        for (const auto& window : discover()) {
            if (window.isFocused) {
                list.push_back(window.windowID);
            }
        }
        return list;
    };
    sim.setFrontmost(terminal);
    EXPECT_EQ(focused(), std::vector<WindowNumber>{t2});
    sim.setMainWindow(terminal, t1);
    EXPECT_EQ(focused(), std::vector<WindowNumber>{t1});
    // Terminal still has t1 as its main window, but it is no longer in front. The editor is in
    // front but is not a listed terminal, so no window is marked.
    sim.setFrontmost(editor);
    EXPECT_TRUE(focused().empty());
    sim.setFrontmost(std::nullopt);
    EXPECT_TRUE(focused().empty());
}

} // namespace
} // namespace corvane
