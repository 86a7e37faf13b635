/*
 * Plays window animations on a simulated desktop and checks the accessibility writes, the
 * resulting frames, the completion calls and the log lines. A test adds windows, turns them into
 * moves by discovering them, starts an animation and then drives the display link tick by tick
 * until it ends. Write costs set on a window act out slow applications, so frame budgets and time
 * limits can be tested with chosen numbers. The animator keeps state between animations: starting
 * one first finishes the one still running, and the cell grids learned in one serve the next.
 */
#include "app/windows/WindowAnimator.hpp"
#include "app/windows/WindowDiscovery.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Move = WindowMover::Move;

class WindowAnimatorTest : public ::testing::Test {
protected:
    // The order of these members matters, because each is built from earlier ones: sim needs the
    // loop, terminal and animator need sim.
    ManualLoop loop{0};
    SimDesktop sim{loop};
    // Enhanced user interface starts switched on, so that the tests can see it go off during an
    // animation and come back afterwards.
    Pid terminal = sim.addApplication({.bundleID = "com.apple.Terminal", .enhancedUserInterface = true});
    WindowAnimator animator{sim.platform()};
    Log::Capture log;

    // Without a display there is no animation at all: the windows would jump to their targets, as
    // a later test shows.
    void SetUp() override { sim.addDisplay({}); }

    // Discovers the windows anew on each call, so a window has to be added before it is asked for.
    // A missing one marks the test as failed and gives an empty window, and the test runs on.
    TerminalWindow window(WindowNumber number) {
        for (auto& found : WindowDiscovery::discover(sim.platform(), {"terminal", "iterm2"}, {})) {
            if (found.windowID == number) {
                return found;
            }
        }
        ADD_FAILURE() << "window " << number << " not discovered";
        return {};
    }

    Move move(WindowNumber number, Rect target) { return Move{window(number), target}; }

    // Runs the loop up to the display link's next tick and through it.
    void tickOnce() {
        // The display link shows up as the loop's repeating timer. The function returns right
        // after advancing, because the tick may have ended the animation and changed the timers
        // being walked.
        for (const auto& timer : loop.timers()) {
            if (timer.repeating) {
                // A slow frame can leave the timer overdue; the lower bound of 0 keeps the loop
                // from being asked to go back in time.
                loop.advance(std::max(0.0, timer.due - loop.now()));
                return;
            }
        }
        ADD_FAILURE() << "no display link";
    }

    // The bound of 1000 ticks turns an animation that doesn't end into a failure instead of a
    // hang. At 60 ticks a second that is over 16 s, while the longest animation here is set to 2
    // s.
    void runToEnd() {
        for (int i = 0; i < 1000 && animator.isAnimating(); ++i) {
            tickOnce();
        }
        ASSERT_FALSE(animator.isAnimating());
    }

    // The calls a tick made.
    std::vector<SimCall> callsOfNextTick() {
        // Notes how many calls there were and returns those added since, which leaves the full
        // record in place for other checks.
        std::size_t before = sim.calls().size();
        tickOnce();
        return {sim.calls().begin() + static_cast<std::ptrdiff_t>(before), sim.calls().end()};
    }

    // Filtering by category keeps log lines from elsewhere, such as discovery, out of the counts.
    std::vector<std::string> messages(Log::Level level) const {
        std::vector<std::string> list;
        for (const auto& entry : log.entries()) {
            if (entry.level == level && entry.category == "animation") {
                list.push_back(entry.message);
            }
        }
        return list;
    }
};

TEST_F(WindowAnimatorTest, WithoutAPositiveDurationTheWindowsMoveAtOnce) {
    // No duration, zero and a negative one must all behave alike.
    for (std::optional<double> duration :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-1.0)}) {
        WindowNumber number = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
        sim.clearCalls();
        bool completed = false;
        animator.animate({move(number, {100, 50, 600, 400})}, duration, [&] { completed = true; });
        // The loop hasn't been advanced since the call, so the completion must have run inside
        // animate.
        EXPECT_TRUE(completed);
        EXPECT_FALSE(animator.isAnimating());
        EXPECT_EQ(sim.writesTo(number), (std::vector<std::string>{"AXSize", "AXPosition", "AXSize"}));
        EXPECT_EQ(sim.window(number).setup.frame, (Rect{100, 50, 600, 400}));
    }
    EXPECT_EQ(sim.displayLinksCreated(), 0u);
}

// The first window differs from its target by exactly 1 point in each of the four values, which
// still counts as being in place. The other two are left alone because they are minimized or full
// screen.
TEST_F(WindowAnimatorTest, NothingToMoveCompletesAtOnceWithoutWriting) {
    WindowNumber placed = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    WindowNumber minimized = sim.addWindow(terminal, {.minimized = true});
    WindowNumber fullScreen = sim.addWindow(terminal, {.fullScreen = true});
    std::vector<Move> moves{move(placed, {1, 1, 799, 601}), move(minimized, {0, 0, 300, 300}),
                            move(fullScreen, {0, 0, 300, 300})};
    // The moves are built before this line, so that calls made by discovery don't count and
    // whatever is recorded later comes from the animator.
    sim.clearCalls();
    int completed = 0;
    animator.animate(moves, 0.25, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(sim.calls().empty());
    EXPECT_EQ(sim.displayLinksCreated(), 0u);
}

TEST_F(WindowAnimatorTest, AnimatesOnTheDisplayLinkToTheTargetsAndCompletesOnce) {
    WindowNumber a = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    WindowNumber b = sim.addWindow(terminal, {.frame = {900, 0, 800, 600}});
    // Third in the wave by its target, whose top of 50 is above 100, or not, its place makes no
    // difference here: it only has to close while the animation runs.
    WindowNumber vanishing = sim.addWindow(terminal, {.frame = {0, 700, 400, 300}});
    int completed = 0;
    animator.animate(
        {move(a, {100, 100, 600, 500}), move(b, {1000, 100, 900, 700}), move(vanishing, {50, 50, 400, 300})},
        0.25, [&] { ++completed; });
    EXPECT_TRUE(animator.isAnimating());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(sim.activeDisplayLinks(), 1u);
    EXPECT_EQ(sim.lastFrameRateRange(), (FrameRateRange{30, 60, 60}));
    EXPECT_EQ(sim.app(terminal).setup.enhancedUserInterface, false) << "off while animating";

    tickOnce();
    tickOnce();
    sim.userClose(vanishing); // its writes fail quietly from now on
    runToEnd();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(sim.activeDisplayLinks(), 0u);
    EXPECT_EQ(sim.window(a).setup.frame, (Rect{100, 100, 600, 500}));
    EXPECT_EQ(sim.window(b).setup.frame, (Rect{1000, 100, 900, 700}));
    EXPECT_EQ(sim.app(terminal).setup.enhancedUserInterface, true) << "restored";
    EXPECT_EQ(messages(Log::Level::info).size(), 2u) << "one line per application and a summary";

    // Lets time go by after the end, to show that the completion isn't called a second time.
    loop.advance(1);
    EXPECT_EQ(completed, 1);
}

// No tick runs between the two calls, so the one frame in the log line must have been written by
// animate itself, and the 0 ms follow from the loop standing still.
TEST_F(WindowAnimatorTest, TheFirstFrameIsWrittenInsideAnimate) {
    WindowNumber a = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    int completed = 0;
    animator.animate({move(a, {500, 0, 800, 600})}, 0.25, [&] { ++completed; });
    animator.finishImmediately();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_EQ(sim.window(a).setup.frame, (Rect{500, 0, 800, 600}));
    auto info = messages(Log::Level::info);
    // Calling back() on an empty list would be undefined, so the test stops here in that case.
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), "Animation: 1 windows, 1 frames in 0 ms");

    animator.finishImmediately(); // nothing runs: nothing happens
    EXPECT_EQ(completed, 1);
}

TEST_F(WindowAnimatorTest, ANewAnimationFinishesTheRunningOneFirst) {
    WindowNumber a = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    WindowNumber b = sim.addWindow(terminal, {.frame = {0, 700, 800, 300}});
    std::vector<std::string> order;
    // The completion itself looks at the desktop: at that moment the first window must be at its
    // target and the second one not yet written to.
    animator.animate({move(a, {600, 0, 800, 600})}, 0.25, [&] {
        order.push_back("first completed");
        EXPECT_EQ(sim.window(a).setup.frame, (Rect{600, 0, 800, 600}));
        EXPECT_TRUE(sim.writesTo(b).empty()) << "before the new animation's first frame";
    });
    tickOnce();
    animator.animate({move(b, {0, 400, 800, 300})}, 0.25, [&] { order.push_back("second completed"); });
    // Checked before any further tick, so the first completion must have run within the second
    // animate call.
    EXPECT_EQ(order, std::vector<std::string>{"first completed"});
    runToEnd();
    EXPECT_EQ(order, (std::vector<std::string>{"first completed", "second completed"}));
}

TEST_F(WindowAnimatorTest, AnAnimationStartedByAFinishedOnesCompletionIsFinishedToo) {
    WindowNumber a = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}});
    WindowNumber b = sim.addWindow(terminal, {.frame = {0, 700, 800, 300}});
    WindowNumber c = sim.addWindow(terminal, {.frame = {900, 0, 400, 300}});
    std::vector<std::string> order;
    // This completion starts another animation while animate is still finishing the old one. That
    // nested one has to be finished too before the last one begins, or two would run at once.
    animator.animate({move(a, {600, 0, 800, 600})}, 0.25, [&] {
        order.push_back("first");
        animator.animate({move(b, {0, 400, 800, 300})}, 0.25, [&] { order.push_back("nested"); });
    });
    tickOnce();
    animator.animate({move(c, {900, 400, 400, 300})}, 0.25, [&] { order.push_back("last"); });
    EXPECT_EQ(order, (std::vector<std::string>{"first", "nested"}));
    EXPECT_EQ(sim.window(b).setup.frame, (Rect{0, 400, 800, 300}));
    runToEnd();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "nested", "last"}));
    EXPECT_EQ(sim.window(c).setup.frame, (Rect{900, 400, 400, 300}));
    // A nested animation that took the switched-off state for the original one would leave the
    // setting off at the end.
    EXPECT_EQ(sim.app(terminal).setup.enhancedUserInterface, true) << "restored";
}

TEST_F(WindowAnimatorTest, WindowsStartInAWaveFromTheTopLeft) {
    // Eight windows one above the other: the sixth and later start together.
    std::vector<WindowNumber> numbers;
    std::vector<Move> moves;
    for (int i = 0; i < 8; ++i) {
        // The windows lie 10 points apart from top to bottom and travel only sideways, so their
        // order in the wave is plain and their sizes don't change.
        numbers.push_back(sim.addWindow(terminal, {.frame = {0, 10.0 * i, 300, 200}}));
        moves.push_back(move(numbers.back(), {1000, 10.0 * i, 300, 200}));
    }
    animator.animate(moves, 0.25, nullptr);
    // The tick at which a window first appears in a call, or -1 before that. A window delayed by
    // 0.03 s is still waiting at tick 1 (0.017 s) and starts at tick 2 (0.033 s); one delayed by
    // 0.075 s starts at tick 5 (0.083 s).
    std::vector<int> firstTick(8, -1);
    for (int tick = 1; tick <= 8; ++tick) {
        for (const auto& call : callsOfNextTick()) {
            for (int i = 0; i < 8; ++i) {
                if (call.window == numbers[i] && firstTick[i] < 0) {
                    firstTick[i] = tick;
                }
            }
        }
    }
    // Delays 0, 0.015, 0.03, 0.045, 0.06 and 0.075 for the rest; ticks every 1/60 s.
    EXPECT_EQ(firstTick, (std::vector<int>{1, 1, 2, 3, 4, 5, 5, 5}));
    // Same delay and same distance must give the same position, though one is sixth and the other
    // eighth.
    EXPECT_EQ(sim.window(numbers[5]).setup.frame.origin.x, sim.window(numbers[7]).setup.frame.origin.x);
}

TEST_F(WindowAnimatorTest, EqualTopsStartLeftToRightAndEqualCornersKeepTheGivenOrder) {
    // The names refer to the targets: both windows start at x 0, and left even starts lower down.
    // That left goes first shows that the wave is ordered by the target frames.
    WindowNumber right = sim.addWindow(terminal, {.frame = {0, 0, 300, 200}});
    WindowNumber left = sim.addWindow(terminal, {.frame = {0, 300, 300, 200}});
    WindowNumber firstGiven = sim.addWindow(terminal, {.frame = {0, 600, 300, 200}});
    WindowNumber secondGiven = sim.addWindow(terminal, {.frame = {0, 900, 300, 200}});
    // Same top edge: the one further left starts first, so after one tick it
    // has gone a larger share of its way.
    animator.animate({move(right, {1500, 0, 300, 200}), move(left, {500, 0, 300, 200})}, 0.25, nullptr);
    // At this tick, 1/60 s in, left has been moving for about 0.0167 s, but right, delayed by
    // 0.015 s, for only about 0.0017 s.
    tickOnce();
    // Each position is divided by its own distance, 500 or 1500, since the longer way would
    // otherwise look like a head start.
    EXPECT_GT(sim.window(left).setup.frame.origin.x / 500,
              10 * sim.window(right).setup.frame.origin.x / 1500);
    animator.finishImmediately();

    // Same top and left edge: the given order stands.
    animator.animate({move(firstGiven, {1000, 0, 300, 200}), move(secondGiven, {1000, 0, 300, 200})}, 0.25,
                     nullptr);
    tickOnce();
    // Both travel the same 1000 points, so here the positions can be compared directly.
    EXPECT_GT(sim.window(firstGiven).setup.frame.origin.x, sim.window(secondGiven).setup.frame.origin.x);
    animator.finishImmediately();
}

TEST_F(WindowAnimatorTest, SizeWritesStayWithinTheFrameBudget) {
    std::vector<Move> moves;
    for (int i = 0; i < 3; ++i) {
        // Resizing all three in one frame would cost 0.024 s, more than the 0.0167 s between
        // ticks, so the animator has to choose.
        WindowNumber number =
            sim.addWindow(terminal, {.frame = {0, 400.0 * i, 400, 300}, .sizeWriteCost = 0.008});
        moves.push_back(move(number, {1000, 400.0 * i, 800, 300}));
    }
    animator.animate(moves, 0.25, nullptr);
    std::vector<std::size_t> sizeWrites;
    // Stops short of the 0.25 s duration, so that only ticks in the middle of the animation are
    // counted.
    while (loop.now() + 1.0 / 60 < 0.2) {
        std::size_t count = 0;
        for (const auto& call : callsOfNextTick()) {
            count += call.kind == SimCall::Kind::set && call.name == "AXSize";
        }
        sizeWrites.push_back(count);
    }
    // Makes sure that the loop below has enough ticks to check.
    ASSERT_GE(sizeWrites.size(), 10u);
    // A write is expected to take 0.002 s until one is measured; measured at
    // 0.008 s, one window a frame is resized, always the one lagging most.
    for (std::size_t i = 0; i < sizeWrites.size(); ++i) {
        // The lower bound matters as well: staying within the budget must not mean that resizing
        // stops altogether.
        EXPECT_GE(sizeWrites[i], 1u) << "tick " << i + 1;
        EXPECT_LE(sizeWrites[i], i < 3 ? 2u : 1u) << "tick " << i + 1;
    }
    runToEnd();
}

TEST_F(WindowAnimatorTest, AWindowWithSlowPositionWritesJumpsToItsTarget) {
    // Exact binary fractions keep the measured times exact.
    sim.displayLinkInterval = 1.0 / 64;
    // Set to half a tick interval; the cases then lie exactly on this limit and 1/1024 s above it.
    animator.policy.slowPosition = 1.0 / 128;
    struct Case {
        const char* name;
        double cost;
        bool jumps;
    };
    // The limit itself is still allowed; only a cost above it makes the window jump.
    for (Case c :
         {Case{"at the limit", 1.0 / 128, false}, Case{"over the limit", 1.0 / 128 + 1.0 / 1024, true}}) {
        WindowNumber number =
            sim.addWindow(terminal, {.frame = {0, 0, 300, 200}, .positionWriteCost = c.cost});
        sim.clearCalls();
        animator.animate({move(number, {1000, 0, 300, 200})}, 0.25, nullptr);
        tickOnce();
        auto writes = sim.writesTo(number);
        if (c.jumps) {
            // The first position write is the animated one whose time is measured. The other three
            // are the jump, with the same size, position, size order as a move without animation.
            EXPECT_EQ(writes, (std::vector<std::string>{"AXPosition", "AXSize", "AXPosition", "AXSize"}))
                << c.name;
            EXPECT_EQ(sim.window(number).setup.frame, (Rect{1000, 0, 300, 200})) << c.name;
            EXPECT_FALSE(animator.isAnimating()) << c.name;
        } else {
            // The size doesn't change, so an animated frame consists of a single position write;
            // the next tick brings the total to 2.
            EXPECT_EQ(writes, std::vector<std::string>{"AXPosition"}) << c.name;
            tickOnce();
            EXPECT_EQ(sim.writesTo(number).size(), 2u) << c.name << ": still animating";
            runToEnd();
        }
    }
}

// Keeps the default policy and tick interval, unlike the test above, so it pins down that 0.013 s
// for a position write is already too slow.
TEST_F(WindowAnimatorTest, TheDefaultLimitLetsA13MillisecondWindowJump) {
    WindowNumber number = sim.addWindow(terminal, {.frame = {0, 0, 300, 200}, .positionWriteCost = 0.013});
    animator.animate({move(number, {1000, 0, 300, 200})}, 0.25, nullptr);
    tickOnce();
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_EQ(sim.window(number).setup.frame, (Rect{1000, 0, 300, 200}));
}

TEST_F(WindowAnimatorTest, ThreeSlowFramesInARowFinishTheAnimation) {
    sim.displayLinkInterval = 1.0 / 64;
    WindowNumber number = sim.addWindow(terminal, {.frame = {0, 0, 400, 300}});
    bool completed = false;
    // With 2 s to go, the animation can't reach its regular end within the six ticks below; only
    // giving up can complete it.
    animator.animate({move(number, {0, 0, 1400, 300})}, 2.0, [&] { completed = true; });
    // Each frame resizes the window; the write cost sets the frame time.
    for (double cost : {0.0625, 0.0625, 0.03125, 0.0625, 0.0625}) {
        // Two slow frames, a faster one of 0.03125 s, then two slow ones: the count goes 1, 2, 0,
        // 1, 2 and doesn't reach three.
        sim.windowSetup(number).sizeWriteCost = cost;
        tickOnce();
        EXPECT_TRUE(animator.isAnimating()) << "a fast frame resets the count";
    }
    EXPECT_TRUE(messages(Log::Level::notice).empty());
    // The cost is still 0.0625 s from the last round, so this is the third slow frame in a row.
    tickOnce();
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_TRUE(completed);
    EXPECT_EQ(sim.window(number).setup.frame, (Rect{0, 0, 1400, 300}));
    EXPECT_EQ(messages(Log::Level::notice),
              std::vector<std::string>{"Animation over budget (62 ms/frame), finishing instantly"});
}

TEST_F(WindowAnimatorTest, CellGridsLearnedInOneAnimationSnapTheNext) {
    // Widths come in steps of 8 points, while the 0 leaves the height free.
    WindowNumber number = sim.addWindow(terminal, {.frame = {0, 0, 800, 600}, .cell = Size{8, 0}});
    // Slowly, so the sizes it takes are one cell apart.
    animator.animate({move(number, {0, 0, 880, 600})}, 1.0, nullptr);
    runToEnd();
    ASSERT_TRUE(animator.grids().count(number));
    EXPECT_TRUE(animator.grids().at(number).width.isKnown());
    EXPECT_EQ(animator.grids().at(number).width.increment(), 8);
    // The height stayed at 600 throughout, so there was nothing to learn a step from.
    EXPECT_FALSE(animator.grids().at(number).height.isKnown());

    sim.clearCalls();
    animator.animate({move(number, {0, 0, 808, 600})}, 0.25, nullptr);
    runToEnd();
    std::vector<double> widths;
    // Gathers the widths that were asked for, not those the window took, because the rounding
    // happens in the window.
    for (const auto& call : sim.calls()) {
        if (call.kind == SimCall::Kind::set && call.name == "AXSize") {
            widths.push_back(std::get<Size>(call.value).width);
        }
    }
    // Whole cells plus 3 points, so the terminal rounds down onto the cell.
    EXPECT_NE(std::find(widths.begin(), widths.end(), 811.0), widths.end());
    // For example 811 leaves 3 when divided by 8 and is taken as 808. The exact target of 808 is
    // the one width allowed without the extra points.
    for (double width : widths) {
        EXPECT_TRUE(std::fmod(width, 8) == 3 || width == 808) << width;
    }
    auto info = messages(Log::Level::info);
    ASSERT_GE(info.size(), 2u);
    // The summary comes last, so the line of the single application is the one before it.
    const std::string& line = info[info.size() - 2];
    EXPECT_NE(line.find(", 0 re-pins, cells [8\u00D7free]"), std::string::npos) << line;
}

TEST_F(WindowAnimatorTest, AWindowThatTakesAnotherSizeStaysAgainstItsAnchoredEdge) {
    struct Case {
        const char* name;
        Rect to;
        bool rightAnchored;
    };
    // The learning step below leaves the window at x 100 and 960 wide, with its right edge at
    // 1060. The first target ends at 252 + 808 = 1060 too, so that edge must hold; the second
    // keeps the left edge at 100.
    for (Case c : {Case{"right edge stays", {252, 0, 808, 600}, true},
                   Case{"left edge stays", {100, 0, 808, 600}, false}}) {
        // First its cell of 8 points is learned.
        WindowNumber number = sim.addWindow(terminal, {.frame = {100, 0, 896, 600}, .cell = Size{8, 0}});
        animator.animate({move(number, {100, 0, 960, 600})}, 1.0, nullptr);
        runToEnd();
        ASSERT_EQ(animator.grids().at(number).width.increment(), 8);

        // Then it always ends up one cell narrower than asked.
        sim.windowSetup(number).sizeRule = [](Size requested) {
            return Size{std::floor(requested.width / 8) * 8 - 8, requested.height};
        };
        animator.animate({move(number, c.to)}, 0.25, nullptr);
        while (animator.isAnimating()) {
            tickOnce();
            // Only ticks that leave the animation running are checked; the frame after the last
            // one isn't held to the edge.
            if (animator.isAnimating()) {
                const Rect& frame = sim.window(number).setup.frame;
                if (c.rightAnchored) {
                    EXPECT_EQ(frame.maxX(), 1060) << c.name;
                } else {
                    EXPECT_EQ(frame.minX(), 100) << c.name;
                }
            }
        }
        auto info = messages(Log::Level::info);
        ASSERT_GE(info.size(), 2u);
        const std::string& line = info[info.size() - 2];
        bool noRepins = line.find(", 0 re-pins,") != std::string::npos;
        // A window 800 wide instead of 808 has to move from x 252 to 260 to keep its right edge at
        // 1060, which counts as a re-pin. With the left edge fixed, a narrower window needs no
        // correction.
        EXPECT_EQ(noRepins, !c.rightAnchored) << c.name << ": " << line;
    }
}

TEST_F(WindowAnimatorTest, GridsAreKeptForAtMost64Windows) {
    // Animates the given number of new windows to the end and returns their numbers, so each call
    // adds that many windows to the grids.
    auto animateNew = [&](int count) {
        std::vector<Move> moves;
        std::vector<WindowNumber> numbers;
        for (int i = 0; i < count; ++i) {
            numbers.push_back(sim.addWindow(terminal, {.frame = {0, 0, 300, 200}}));
            moves.push_back(move(numbers.back(), {100, 0, 300, 200}));
        }
        animator.animate(moves, 0.1, nullptr);
        runToEnd();
        return numbers;
    };
    animateNew(60);
    animateNew(4);
    // 60 and 4 make exactly 64, which still fits.
    EXPECT_EQ(animator.grids().size(), 64u);
    auto latest = animateNew(1);
    // The 65th window doesn't push out a single old entry: the earlier grids are dropped together
    // and only the newest remains.
    ASSERT_EQ(animator.grids().size(), 1u);
    EXPECT_EQ(animator.grids().begin()->first, latest[0]);
}

TEST_F(WindowAnimatorTest, WithoutAScreenOrADisplayLinkTheWindowsJumpToTheirTargets) {
    for (bool noScreen : {true, false}) {
        // Uses a desktop of its own, because the fixture's has already been given a display.
        ManualLoop caseLoop(0);
        SimDesktop desk(caseLoop);
        if (!noScreen) {
            desk.addDisplay({});
            // In this round there is a screen, but creating the display link fails; the outcome
            // must be the same as without a screen.
            desk.displayLinkFails = true;
        }
        Pid pid = desk.addApplication({.bundleID = "com.apple.Terminal"});
        WindowNumber number = desk.addWindow(pid, {.frame = {0, 0, 800, 600}});
        auto found = WindowDiscovery::discover(desk.platform(), {"terminal"}, {});
        WindowAnimator caseAnimator(desk.platform());
        bool completed = false;
        caseAnimator.animate({Move{found.at(0), {10, 10, 500, 400}}}, 0.25, [&] { completed = true; });
        EXPECT_TRUE(completed) << noScreen;
        EXPECT_FALSE(caseAnimator.isAnimating());
        EXPECT_EQ(desk.window(number).setup.frame, (Rect{10, 10, 500, 400}));
        // The same three writes as for a move without a duration, with no animated frame before
        // them.
        EXPECT_EQ(desk.writesTo(number), (std::vector<std::string>{"AXSize", "AXPosition", "AXSize"}));
    }
}

TEST_F(WindowAnimatorTest, StatisticsPerApplication) {
    Pid iterm = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    // Grows by 70 and 80 points, ten columns of 7 and five rows of 16, so that both steps can be
    // learned.
    WindowNumber learned = sim.addWindow(terminal, {.frame = {0, 0, 700, 640}, .cell = Size{7, 16}});
    animator.animate({move(learned, {0, 0, 770, 720})}, 1.0, nullptr);
    runToEnd();
    ASSERT_TRUE(animator.grids().at(learned).width.isKnown());
    ASSERT_TRUE(animator.grids().at(learned).height.isKnown());

    WindowNumber fresh = sim.addWindow(terminal, {.frame = {0, 800, 300, 200}, .positionWriteCost = 0.001});
    WindowNumber other = sim.addWindow(iterm, {.frame = {900, 0, 300, 200}});
    // Set only now, after the learning run. Both Terminal windows then cost 0.001 s per position
    // write, which gives the average of 1.00 ms in the log line.
    sim.windowSetup(learned).positionWriteCost = 0.001;
    // Remembers where the lines of the learning run end, so that only those of the second
    // animation are examined.
    std::size_t before = messages(Log::Level::info).size();
    // The windows only change place, which is why the statistics show no resizes. The cells are
    // listed per window: the learned grid first, then the fresh window with both directions free.
    animator.animate({move(learned, {200, 0, 770, 720}), move(fresh, {200, 800, 300, 200}),
                      move(other, {1200, 0, 300, 200})},
                     0.25, nullptr);
    runToEnd();
    auto info = messages(Log::Level::info);
    ASSERT_EQ(info.size(), before + 3);
    const std::string& terminalLine = info[before];
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(terminalLine.rfind("Terminal: 2 win, ", 0), 0u) << terminalLine;
    EXPECT_NE(terminalLine.find(
                  " moves @ 1.00 ms, 0 resizes @ 0.00 ms, 0 re-pins, cells [7\u00D716,free\u00D7free]"),
              std::string::npos)
        << terminalLine;
    // Upper-case letters sort before lower-case ones, so "Terminal" comes before "iTerm2".
    EXPECT_EQ(info[before + 1].rfind("iTerm2: 1 win, ", 0), 0u) << "plain ascending order of names";
    EXPECT_EQ(info[before + 2].rfind("Animation: 3 windows, ", 0), 0u) << info[before + 2];
}

} // namespace
} // namespace corvane
