/*
 * Checks how WindowMover places windows on a simulated desktop, by looking at the frames that
 * result and at the log of accessibility calls. Windows are first discovered to get the records
 * and elements a move needs, then the log is cleared, and then the move is applied. The tests
 * cover which moves are skipped, the order of the writes to a window, and the switching of the
 * application's enhanced-interface flag around them.
 */
#include "app/windows/WindowDiscovery.hpp"
#include "app/windows/WindowMover.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

class WindowMoverTest : public ::testing::Test {
protected:
    ManualLoop loop{0};
    SimDesktop sim{loop};
    // Terminal starts with the flag on, so moving one of its windows involves switching it off and
    // back on.
    Pid terminal = sim.addApplication({.bundleID = "com.apple.Terminal", .enhancedUserInterface = true});

    // Goes through a full discovery, which reads from the desktop and so adds to the call log.
    // Call it before clearCalls(), and while the application still answers. A window that is not
    // found fails the test and yields an empty record.
    TerminalWindow window(WindowNumber number) {
        for (auto& found : WindowDiscovery::discover(sim.platform(), {"terminal", "iterm2", "kitty"}, {})) {
            if (found.windowID == number) {
                return found;
            }
        }
        ADD_FAILURE() << "window " << number << " not discovered";
        return {};
    }

    // The writes of the enhanced-interface flag, as "pid=value".
    std::vector<std::string> enhancedWrites() const {
        std::vector<std::string> writes;
        for (const auto& call : sim.calls()) {
            if (call.kind == SimCall::Kind::set && call.name == "AXEnhancedUserInterface") {
                writes.push_back(std::to_string(call.pid) + "=" +
                                 (std::get<bool>(call.value) ? "on" : "off"));
            }
        }
        return writes;
    }
};

// A frame within 1 point of its target in every component counts as placed. Minimised and
// full-screen windows are left alone even though their targets are far from their frames. As no
// window needs moving, the flag is not even read.
TEST_F(WindowMoverTest, NothingToDoMeansNoCallAtAll) {
    Rect frame{100, 100, 800, 600};
    WindowNumber placed = sim.addWindow(terminal, {.frame = frame});
    WindowNumber minimized = sim.addWindow(terminal, {.frame = frame, .minimized = true});
    WindowNumber fullScreen = sim.addWindow(terminal, {.frame = frame, .fullScreen = true});
    std::vector<WindowMover::Move> moves{
        {window(placed), {101, 99, 801, 599}}, // exactly 1 point off in every component
        {window(minimized), {0, 0, 400, 300}},
        {window(fullScreen), {0, 0, 400, 300}},
    };
    sim.clearCalls();
    WindowMover::apply(sim.platform(), moves);
    WindowMover::apply(sim.platform(), {});
    EXPECT_TRUE(sim.calls().empty());
}

TEST_F(WindowMoverTest, MovesWritingSizePositionSizeWithTheEnhancedInterfaceOff) {
    // The three applications cover the flag being on, being off, and not being given at all.
    Pid other = sim.addApplication({.bundleID = "com.googlecode.iterm2", .enhancedUserInterface = false});
    Pid unsupported = sim.addApplication({.bundleID = "net.kovidgoyal.kitty"});
    WindowNumber a = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    WindowNumber b = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    WindowNumber c = sim.addWindow(other, {.frame = {0, 0, 800, 600}});
    WindowNumber d = sim.addWindow(unsupported, {.frame = {0, 0, 800, 600}});
    std::vector<WindowMover::Move> moves{
        {window(a), {1.5, 0, 800, 600}}, // 1.5 points off in one component
        {window(b), {900, 0, 700, 600}},
        {window(c), {0, 700, 800, 500}},
        {window(d), {10, 10, 400, 300}},
    };
    sim.clearCalls();
    WindowMover::apply(sim.platform(), moves);

    // Each window gets all three writes, even b's neighbour a, whose size is already right and
    // whose position differs by just 1.5 points.
    const std::vector<std::string> sizePositionSize{"AXSize", "AXPosition", "AXSize"};
    for (WindowNumber number : {a, b, c, d}) {
        EXPECT_EQ(sim.writesTo(number), sizePositionSize) << number;
    }
    EXPECT_EQ(sim.window(a).setup.frame, (Rect{1.5, 0, 800, 600}));
    EXPECT_EQ(sim.window(c).setup.frame, (Rect{0, 700, 800, 500}));
    // Switched off once and back on once, only where it was on.
    auto t = std::to_string(terminal);
    // Terminal has two windows in the list, yet there is one pair of writes: the flag is switched
    // per application, not per window.
    EXPECT_EQ(enhancedWrites(), (std::vector<std::string>{t + "=off", t + "=on"}));
    EXPECT_EQ(sim.app(terminal).setup.enhancedUserInterface, true);
    EXPECT_EQ(sim.app(other).setup.enhancedUserInterface, false);

    // Every window write happens while the flag is off.
    std::size_t off = 0, on = 0, firstWrite = 0, lastWrite = 0;
    for (std::size_t i = 0; i < sim.calls().size(); ++i) {
        const auto& call = sim.calls()[i];
        if (call.kind != SimCall::Kind::set) {
            continue;
        }
        if (call.name == "AXEnhancedUserInterface") {
            (std::get<bool>(call.value) ? on : off) = i;
        } else {
            firstWrite = firstWrite ? firstWrite : i;
            lastWrite = i;
        }
    }
    EXPECT_LT(off, firstWrite);
    EXPECT_GT(on, lastWrite);
}

TEST_F(WindowMoverTest, AnApplicationThatDoesNotAnswerIsNotSwitched) {
    WindowNumber a = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    // Built while Terminal still answers, because window() has to discover it.
    auto move = WindowMover::Move{window(a), {50, 50, 800, 600}};
    sim.setAnswering(terminal, false);
    sim.clearCalls();
    double before = loop.now();
    // Returns the applications that were switched and so need switching back. The read of the flag
    // times out after 0.5, so Terminal is not among them.
    auto switched = WindowMover::disableEnhancedUserInterface(sim.platform(), {terminal});
    EXPECT_TRUE(switched.empty());
    EXPECT_DOUBLE_EQ(loop.now() - before, 0.5);
    WindowMover::apply(sim.platform(), {move});
    EXPECT_TRUE(enhancedWrites().empty());
    EXPECT_EQ(sim.writesTo(a).size(), 3u) << "the writes are still sent and fail quietly";
}

TEST_F(WindowMoverTest, SetFrameLetsATerminalTakeItsSizeAfterMoving) {
    // A terminal that cannot grow past the screen edge at its old place.
    WindowNumber a = sim.addWindow(terminal, {.frame = {1000, 0, 800, 600}});
    auto& setup = sim.windowSetup(a);
    // Captures setup by reference, so the limit follows the window's current place. At x = 1000 a
    // request for 1200 is cut to 1920 - 1000 = 920. After the move to x = 0 the limit is 1920 and
    // the second size write gets the full 1200. With the first size write alone, the window would
    // stay 920 wide.
    setup.sizeRule = [&setup](Size requested) {
        return Size{std::min(requested.width, 1920 - setup.frame.origin.x), requested.height};
    };
    WindowMover::setFrame(window(a).element, {0, 0, 1200, 600});
    EXPECT_EQ(sim.window(a).setup.frame, (Rect{0, 0, 1200, 600}));
}

} // namespace
} // namespace corvane
