/*
 * Checks coroutine tasks run by a TaskScope on a manual loop: when they start, how they sleep,
 * pass on values and failures, and what happens when their scope ends. A test starts a task in a
 * scope, which leaves it for a later turn, and then drives the loop until the task waits or
 * finishes. Destroying the scope ends its unfinished tasks. Work on a SerialQueue runs on another
 * thread and comes back through the loop, so those tests also depend on real time.
 */
#include "app/support/ManualLoop.hpp"
#include "app/support/Task.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

class TaskTest : public ::testing::Test {
public:
    ManualLoop loop{0};
    std::vector<std::string> steps;

    Task<int> twice(int value) {
        steps.push_back("twice");
        co_await sleep(loop, 1);
        co_return value * 2;
    }

    Task<void> waitsThenRecords(double seconds, std::string name) {
        steps.push_back(name + " started");
        co_await sleep(loop, seconds);
        steps.push_back(name + " " + std::to_string(loop.now()));
    }

    Task<int> fails() {
        // Suspends once, so the failure arises on a later turn and not while the caller is still
        // starting the task.
        co_await sleep(loop, 0);
        throw std::runtime_error("broken");
    }
};

TEST_F(TaskTest, StartsOnALaterTurnAndSleepsOnTheLoopClock) {
    TaskScope scope;
    scope.start(loop, waitsThenRecords(0.08, "poll"));
    EXPECT_TRUE(steps.empty()) << "nothing runs inside the starting call";
    EXPECT_EQ(scope.count(), 1u);

    loop.runPending();
    EXPECT_EQ(steps, (std::vector<std::string>{"poll started"}));
    // The clock reaches 0.05, short of the 0.08 the task sleeps for.
    loop.advance(0.05);
    EXPECT_EQ(steps.size(), 1u);
    loop.advance(0.05);
    // The task resumes with the clock at its due time, 0.08, although the advance goes on to 0.1;
    // std::to_string prints six decimals.
    EXPECT_EQ(steps, (std::vector<std::string>{"poll started", "poll 0.080000"}));
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_TRUE(loop.timers().empty());
}

TEST_F(TaskTest, AwaitsOtherTasksForTheirValuesAndFailures) {
    TaskScope scope;
    std::vector<int> results;
    std::string caught;
    // The lambda takes references as parameters and captures nothing: the closure is a temporary
    // gone after this statement, while parameters live on in the coroutine frame.
    scope.start(loop, [](TaskTest& test, std::vector<int>& results, std::string& caught) -> Task<void> {
        results.push_back(co_await test.twice(4));
        // The inner call gives 2 and the outer one doubles it to 4; with the 8 before it, results
        // becomes {8, 4}.
        results.push_back(co_await test.twice(co_await test.twice(1)));
        try {
            co_await test.fails();
        } catch (const std::runtime_error& failure) {
            caught = failure.what();
        }
    }(*this, results, caught));
    int delivered = 0;
    scope.start(loop, twice(21), [&](int value) { delivered = value; });

    // The first task needs three sleeps of one second in a row, so ten seconds is ample for both
    // tasks.
    loop.advance(10);
    EXPECT_EQ(results, (std::vector<int>{8, 4}));
    EXPECT_EQ(caught, "broken");
    EXPECT_EQ(delivered, 42);
    EXPECT_EQ(scope.count(), 0u);
}

TEST_F(TaskTest, AFailureNoTaskCatchesReachesTheLoopTurn) {
    TaskScope scope;
    scope.start(loop, fails(), [](int) {});
    // The exception leaves through the call that drives the loop, and the failed task still leaves
    // its scope.
    EXPECT_THROW(loop.advance(1), std::runtime_error);
    EXPECT_EQ(scope.count(), 0u);
}

TEST_F(TaskTest, EndingTheScopeEndsItsTasksWhereTheyWait) {
    auto scope = std::make_unique<TaskScope>();
    scope->start(loop, waitsThenRecords(1, "a"));
    scope->start(loop, waitsThenRecords(1, "b"));
    // Lets both tasks reach their sleeps, so that the reset below finds them suspended with a
    // timer each.
    loop.runPending();
    ASSERT_EQ(loop.timers().size(), 2u);

    scope.reset();
    EXPECT_TRUE(loop.timers().empty()) << "their sleeps are cancelled";
    loop.advance(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"a started", "b started"}));

    // A task that was started but never got its first turn does not run either.
    scope = std::make_unique<TaskScope>();
    scope->start(loop, waitsThenRecords(1, "c"));
    scope.reset();
    loop.advance(5);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(TaskTest, ATaskMayEndItsOwnScope) {
    auto scope = std::make_unique<TaskScope>();
    scope->start(loop, [](std::unique_ptr<TaskScope>& scope, ManualLoop& loop,
                          std::vector<std::string>& steps) -> Task<void> {
        // The running task is not torn down under its own feet: it goes on to its next suspension
        // and ends there, without leaving a timer.
        scope.reset();
        steps.push_back("still running after the reset");
        co_await sleep(loop, 1);
        steps.push_back("never");
    }(scope, loop, steps));
    loop.advance(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"still running after the reset"}));
    EXPECT_TRUE(loop.timers().empty());
}

TEST_F(TaskTest, WorkOnAQueueResumesOnTheLoopThread) {
    // Declared before the scope, so the scope and its task are destroyed first.
    SerialQueue queue;
    TaskScope scope;
    const auto loopThread = std::this_thread::get_id();
    std::thread::id workThread;
    std::optional<std::string> result;
    std::thread::id resumedOn;
    scope.start(loop, [](SerialQueue& queue, ManualLoop& loop, std::thread::id& workThread) -> Task<std::string> {
        co_return co_await runOn(queue, loop, [&workThread] {
            workThread = std::this_thread::get_id();
            return std::string("computed");
        });
    }(queue, loop, workThread), [&](std::string value) {
        result = value;
        resumedOn = std::this_thread::get_id();
    });

    // Advancing the clock would not help here, as the result arrives from another thread in real
    // time.
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, "computed");
    EXPECT_NE(workThread, loopThread);
    EXPECT_EQ(resumedOn, loopThread);
}

TEST_F(TaskTest, AResultForAnEndedTaskIsDropped) {
    auto queue = std::make_unique<SerialQueue>();
    bool resumed = false;
    {
        TaskScope scope;
        scope.start(loop, [](SerialQueue& queue, ManualLoop& loop, bool& resumed) -> Task<void> {
            co_await runOn(queue, loop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
            resumed = true;
        }(*queue, loop, resumed));
        // The task must have reached runOn before the scope ends, or no work would be submitted at
        // all.
        loop.runPending(); // the work is handed to the queue
    }
    // Destroying the queue waits for the job, so its result is already posted when the loop runs
    // next.
    queue.reset(); // finishes the work, which posts its result
    loop.runPending();
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, ACompletionCallbackContinuesAtOnceOrLaterAndOnlyOnce) {
    TaskScope scope;
    std::function<void(int)> pending;
    std::vector<int> got;
    scope.start(loop, [](std::function<void(int)>& pending, std::vector<int>& got) -> Task<void> {
        // Calls done before the await has had a chance to wait, which must not lose the value or
        // resume the task twice.
        auto atOnce = [](auto done) { done(1); };
        got.push_back(co_await completion<int>(atOnce));
        auto later = [&pending](auto done) { pending = done; };
        got.push_back(co_await completion<int>(later));
    }(pending, got));
    loop.runPending();
    EXPECT_EQ(got, (std::vector<int>{1}));
    ASSERT_TRUE(pending);
    // The task continues inside this call, without a turn of the loop, so got can be checked
    // straight after.
    pending(2);
    pending(3); // ignored
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    EXPECT_EQ(scope.count(), 0u);

    // An answer after the task ended does nothing.
    auto ended = std::make_unique<TaskScope>();
    ended->start(loop, [](std::function<void(int)>& pending, std::vector<int>& got) -> Task<void> {
        auto later = [&pending](auto done) { pending = done; };
        got.push_back(co_await completion<int>(later));
    }(pending, got));
    loop.runPending();
    ended.reset();
    pending(4);
    EXPECT_EQ(got.size(), 2u);
}

TEST(SerialQueueTest, RunsJobsInOrderAndFinishesThemBeforeItEnds) {
    std::vector<int> ran;
    {
        SerialQueue queue;
        for (int i = 0; i < 100; ++i) {
            queue.submit([&ran, i] { ran.push_back(i); });
        }
    }
    // The queue has ended with its block, so ran is complete and no other thread touches it.
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
}

} // namespace
} // namespace corvane
