/*
 * Pins down how the manual loop orders and times its work, by scheduling closures and then moving
 * its clock by hand. Each test builds its own loop, schedules work that records what ran, and
 * drives it with advance, runPending or runUntil. Tokens stay in locals because destroying one
 * cancels its work. The last two tests post from a second thread, which reaches the loop through
 * postFromAnyThread.
 */
#include "app/support/ManualLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(ManualLoop, RunsWorkInDueOrderWithTheClockAtEachDueTime) {
    ManualLoop loop(100);
    std::vector<std::pair<std::string, double>> ran;
    auto record = [&](std::string name) {
        return [&ran, &loop, name] { ran.emplace_back(name, loop.now()); };
    };
    Token late = loop.after(0.3, record("late"));
    Token early = loop.after(0.1, record("early"));
    Token tie = loop.after(0.1, record("tie"));
    loop.post(record("posted"));
    // No token is kept here, unlike for the after calls, and the work still runs.
    loop.postAfter(0.15, record("posted later"));
    EXPECT_TRUE(ran.empty()) << "nothing runs inside the call that scheduled it";

    loop.advance(0.2);
    // Both 0.1 entries share a due time and run in the order they were scheduled; "late" is due at
    // 100.3, beyond the 100.2 reached so far.
    std::vector<std::pair<std::string, double>> expected{
        {"posted", 100}, {"early", 100.1}, {"tie", 100.1}, {"posted later", 100.15}};
    EXPECT_EQ(ran, expected);
    // The clock ends at the full distance asked for, not at the last due time of 100.15.
    EXPECT_DOUBLE_EQ(loop.now(), 100.2);

    loop.advance(1);
    ASSERT_EQ(ran.size(), 5u);
    EXPECT_EQ(ran.back().first, "late");
    EXPECT_DOUBLE_EQ(loop.now(), 101.2);
}

TEST(ManualLoop, RepeatingTimerFiresEveryIntervalUntilCancelled) {
    ManualLoop loop(0);
    std::vector<double> fired;
    Token timer = loop.every(0.5, 0.1, [&] { fired.push_back(loop.now()); });
    ASSERT_EQ(loop.timers().size(), 1u);
    EXPECT_DOUBLE_EQ(loop.timers()[0].interval, 0.5);
    EXPECT_DOUBLE_EQ(loop.timers()[0].tolerance, 0.1);

    loop.advance(1.6);
    // Multiples of 0.5 are exact in binary, so the times can be compared with plain equality.
    EXPECT_EQ(fired, (std::vector<double>{0.5, 1.0, 1.5}));
    timer.cancel();
    loop.advance(5);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_TRUE(loop.timers().empty());
}

TEST(ManualLoop, DestroyingTheTokenCancelsOneShotWork) {
    ManualLoop loop;
    bool ran = false;
    {
        Token token = loop.after(0.1, [&] { ran = true; });
    }
    loop.advance(1);
    EXPECT_FALSE(ran);
}

TEST(ManualLoop, ATimerMayCancelItselfAndScheduleWorkFromItsOwnAction) {
    ManualLoop loop(0);
    int ticks = 0;
    std::optional<Token> timer;
    Token follow;
    bool followed = false;
    timer.emplace(loop.every(0.1, 0, [&] {
        ++ticks;
        // The loop has to keep the action alive past this point, since the next line still uses
        // its captures.
        timer.reset(); // destroys the running timer's token
        // The token goes to a variable outside the action; a local one would cancel the new work
        // on return.
        follow = loop.after(0, [&] { followed = true; });
    }));
    loop.advance(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(followed);
}

TEST(ManualLoop, TimeSpentInsideACallSkipsMissedTurnsOfARepeatingTimer) {
    ManualLoop loop(0);
    std::vector<double> fired;
    Token timer = loop.every(0.1, 0, [&] {
        fired.push_back(loop.now());
        if (fired.size() == 1) {
            loop.elapse(0.25); // a slow turn
        }
    });
    loop.advance(0.5);
    // 0.1 ran until 0.35; the turns due at 0.2 and 0.3 are skipped, not caught up.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(fired[0], 0.1);
    // The next turn stays on the 0.1 grid: 0.4, not 0.35 + 0.1 = 0.45.
    EXPECT_NEAR(fired[1], 0.4, 1e-9);
    EXPECT_NEAR(fired[2], 0.5, 1e-9);
}

TEST(ManualLoop, TokensOutliveTheLoopSafely) {
    Token token;
    {
        ManualLoop loop;
        token = loop.every(1, 0, [] {});
    }
    token.cancel();
    SUCCEED();
}

TEST(ManualLoop, NonPositiveOrInvalidDelaysRunOnTheNextTurn) {
    ManualLoop loop(0);
    int ran = 0;
    Token a = loop.after(-1, [&] { ++ran; });
    // NaN compares false with everything, so a simple test for a negative delay would let it
    // through.
    Token b = loop.after(std::nan(""), [&] { ++ran; });
    Token c = loop.every(0, 0, [&] { ++ran; });
    loop.runPending();
    EXPECT_EQ(ran, 2);
    // The zero interval is replaced by a positive one, so the timer is not due in this turn and
    // ran stays at 2.
    EXPECT_GT(loop.timers().front().interval, 0);
}

TEST(ManualLoop, PostsFromOtherThreadsWaitForTheLoopAndKeepTheirOrder) {
    ManualLoop loop(0);
    std::vector<int> ran;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) {
            loop.postFromAnyThread([&ran, i] { ran.push_back(i); });
        }
    });
    // Joining first puts all three posts in the inbox and makes reading ran free of a race.
    other.join();
    EXPECT_TRUE(ran.empty()) << "work from another thread runs only on the loop's turn";

    loop.post([&] { ran.push_back(-1); });
    loop.runPending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, -1})) << "the inbox is taken in before later work";
    EXPECT_DOUBLE_EQ(loop.now(), 0);
}

TEST(ManualLoop, RunUntilWaitsForWorkFromOtherThreads) {
    ManualLoop loop(0);
    bool done = false;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.postFromAnyThread([&] { done = true; });
    });
    EXPECT_TRUE(loop.runUntil([&] { return done; }));
    // The thread uses loop and done by reference, so it must end before they do.
    other.join();
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.01)) << "gives up at the real-time limit";
}

} // namespace
} // namespace corvane
