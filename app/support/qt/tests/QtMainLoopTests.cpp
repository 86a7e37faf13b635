/*
 * Runs the loop against real time on Qt's event loop and checks order, cancellation, fairness,
 * missed ticks, thread hand-over and destruction. Scheduled work runs only while a test waits,
 * because the waiting helpers are what turn the event loop. The tests therefore schedule first,
 * then wait for a flag or count, and compare afterwards.
 */
#include "app/support/qt/QtMainLoop.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// Generous: a loaded CI machine may be slow to turn the loop.
constexpr int waitMs = 10000;

TEST(QtMainLoop, RunsWorkInDueOrderAndNeverInsideTheCall) {
    QtMainLoop loop;
    std::vector<std::string> ran;
    // Scheduled out of due order on purpose. The two 0.02 entries must keep the order of their
    // calls, as must the two that are due at once.
    Token late = loop.after(0.06, [&] { ran.push_back("late"); });
    Token early = loop.after(0.02, [&] { ran.push_back("early"); });
    loop.postAfter(0.02, [&] { ran.push_back("posted later"); });
    loop.post([&] { ran.push_back("posted"); });
    Token now = loop.after(0, [&] { ran.push_back("at once"); });
    EXPECT_TRUE(ran.empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, waitMs));
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "at once", "early", "posted later", "late"}));
}

TEST(QtMainLoop, WorkMayCancelOtherWorkAndItsOwnTimerFromInside) {
    QtMainLoop loop;
    int ticks = 0;
    bool victimRan = false;
    bool followed = false;
    std::optional<Token> timer;
    // Due at 30 ms, after the timer's first tick at 10 ms has had its chance to cancel it.
    Token victim = loop.after(0.03, [&] { victimRan = true; });
    Token follow;
    timer.emplace(loop.every(0.01, 0, [&] {
        ++ticks;
        victim.cancel();
        // The action goes on running after its own token is gone, and must still be able to
        // schedule the follow-up.
        timer.reset(); // destroys the token of the running timer
        follow = loop.after(0, [&] { followed = true; });
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return followed; }, waitMs));
    // Long enough for the victim's 30 ms and several 10 ms intervals to pass, so a failed
    // cancellation would show.
    QTest::qWait(60);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(victimRan);
}

TEST(QtMainLoop, WorkPostedByWorkWaitsForALaterTurnSoQtEventsStillRun) {
    QtMainLoop loop;
    int spins = 0;
    std::function<void()> spin = [&] {
        ++spins;
        loop.post(spin); // reposts itself for ever
    };
    loop.post(spin);
    bool qtTimerRan = false;
    // A plain Qt timer outside the loop's queue: it gets its turn only if the endless reposting
    // gives control back to Qt.
    QTimer::singleShot(0, [&] { qtTimerRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return qtTimerRan && spins > 3; }, waitMs));

    bool inner = false;
    // Starts as true so that the final check passes only if the outer action really recorded
    // false.
    bool innerRanInside = true;
    loop.post([&] {
        loop.post([&] { inner = true; });
        innerRanInside = inner;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return inner; }, waitMs));
    EXPECT_FALSE(innerRanInside);
    // A copy still queued refers to this variable, so it would now post the empty function and the
    // chain would end.
    spin = [] {};
}

TEST(QtMainLoop, ARepeatingTimerSkipsTurnsItMissedInsteadOfCatchingUp) {
    QtMainLoop loop;
    const double interval = 0.02;
    std::vector<double> runs;
    Token timer = loop.every(interval, 0, [&] {
        runs.push_back(loop.now());
        // Only the first run blocks, for 300 ms or 15 intervals.
        if (runs.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() >= 3; }, waitMs));
    // The sleep may last longer than asked, so this is the earliest moment the block can have
    // ended.
    const double blockEnded = runs[0] + 0.3;
    const double last = runs[2];
    // Catching up would run the ~15 missed turns back to back right after
    // the block; skipping allows at most one run per interval after it.
    const double allowed = std::floor((last - blockEnded) / interval) + 1;
    // A third run 25 ms after the block gives floor(1.25) + 1 = 2 and passes; one only 1 ms after
    // it gives 1 and fails.
    EXPECT_LE(2.0, allowed) << "runs after the block came closer than one interval apart";
}

TEST(QtMainLoop, PostFromAnyThreadRunsOnTheLoopsThread) {
    QtMainLoop loop;
    bool ranOnMain = false;
    bool ran = false;
    std::thread worker([&] {
        loop.postFromAnyThread([&] {
            ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ran = true;
        });
    });
    // Joined before waiting, so the loop outlives the thread that posts to it; the action itself
    // still waits for the loop to turn.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, waitMs));
    EXPECT_TRUE(ranOnMain);
}

TEST(QtMainLoop, DestroyingTheLoopReleasesQueuedWorkThatOwnsItsTokens) {
    auto loop = std::make_unique<QtMainLoop>();
    auto held = std::make_shared<Token>();
    *held = loop->after(10, [] {});
    loop->post([held] {}); // queued work owning a token of the same loop
    // The queued action is now the token's only owner, so the token is destroyed while the loop is
    // being torn down.
    held.reset();
    Token outlives = loop->after(10, [] {});
    loop.reset();
    outlives.cancel(); // a token cancelled after its loop is gone does nothing
}

} // namespace
} // namespace corvane
