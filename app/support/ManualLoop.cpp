/*
 * Runs timers and posts against a simulated clock, a plain number that moves only when told to.
 * Work from the loop's own thread goes straight to a TimerQueue, while other threads only append
 * to a mutex-guarded inbox, which is emptied into the queue before new work is added and before a
 * due entry is taken. advance() steps the clock from one due time to the next; runUntil() waits in
 * real time for posts from other threads.
 */
#include "app/support/ManualLoop.hpp"

#include "app/support/TimerQueue.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace corvane {

struct ManualLoop::State {
    double now = 0;
    std::shared_ptr<TimerQueue> queue = std::make_shared<TimerQueue>();

    // Posts from other threads; the only state they touch.
    std::mutex inboxMutex;
    std::condition_variable inboxFilled;
    std::vector<Action> inbox;

    // Swaps the whole inbox out, so its actions are queued or destroyed after the lock is
    // released, and one that posts again does not lock the mutex twice.
    std::vector<Action> takeInbox() {
        std::lock_guard lock(inboxMutex);
        return std::exchange(inbox, {});
    }
};

ManualLoop::ManualLoop(double start) : state_(std::make_shared<State>()) {
    state_->now = start;
}

ManualLoop::~ManualLoop() {
    // Queued actions may own tokens of this loop; release them with the loop
    // state still alive.
    state_->queue.reset();
    auto inbox = state_->takeInbox();
    inbox.clear();
}

double ManualLoop::now() const {
    return state_->now;
}

void ManualLoop::takeInInbox() {
    // Work from other threads that came first is queued first, as on a real loop.
    for (auto& action : state_->takeInbox()) state_->queue->put(std::move(action), state_->now);
}

Token ManualLoop::schedule(double due, double interval, double tolerance, bool repeating, Action action) {
    takeInInbox();
    return state_->queue->add(std::move(action), due, interval, tolerance, repeating);
}

Token ManualLoop::after(double seconds, Action action) {
    return schedule(state_->now + TimerQueue::delay(seconds), 0, 0, false, std::move(action));
}

Token ManualLoop::every(double interval, double tolerance, Action action) {
    double step = TimerQueue::interval(interval);
    // The first run comes one full step from now: at time 5 with a step of 10, it is due at 15.
    return schedule(state_->now + step, step, TimerQueue::delay(tolerance), true, std::move(action));
}

void ManualLoop::post(Action action) {
    postAfter(0, std::move(action));
}

void ManualLoop::postAfter(double seconds, Action action) {
    takeInInbox();
    state_->queue->put(std::move(action), state_->now + TimerQueue::delay(seconds));
}

void ManualLoop::postFromAnyThread(Action action) {
    {
        std::lock_guard lock(state_->inboxMutex);
        state_->inbox.push_back(std::move(action));
    }
    state_->inboxFilled.notify_all();
}

void ManualLoop::advance(double seconds) {
    auto state = state_;
    // Fixed before anything runs, so an action that moves the clock does not extend the range.
    const double target = state->now + TimerQueue::delay(seconds);
    const auto clock = [&state] { return state->now; };
    for (;;) {
        // Repeated each round, so posts that arrive while an action runs can still run in this
        // call.
        takeInInbox();
        auto entry = state->queue->takeDue(target);
        if (!entry) break;
        // An overdue entry must not turn the clock back: after elapse(10) from 0, a timer due at 3
        // runs at 10.
        state->now = std::max(state->now, entry->due);
        state->queue->run(entry, clock);
    }
    state->now = std::max(state->now, target);
}

bool ManualLoop::runUntil(const std::function<bool()>& done, double realSeconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(TimerQueue::delay(realSeconds)));
    for (;;) {
        runPending();
        if (done()) {
            return true;
        }
        std::unique_lock lock(state_->inboxMutex);
        // The predicate is checked under the lock before sleeping, so a post that arrived after
        // runPending() is not missed. A change to what done() reads, made without a post, wakes
        // nobody and is noticed at the deadline.
        if (!state_->inboxFilled.wait_until(lock, deadline, [&] { return !state_->inbox.empty(); })) {
            return done();
        }
    }
}

void ManualLoop::elapse(double seconds) {
    // Runs nothing; timers that fall due wait for the loop to be run.
    state_->now += TimerQueue::delay(seconds);
}

// Lists queued one-time posts as well as timers, but not posts still in the inbox.
std::vector<ManualLoop::Timer> ManualLoop::timers() const {
    std::vector<Timer> result;
    for (const auto& entry : state_->queue->entries()) {
        result.push_back(Timer{entry->due, entry->interval, entry->tolerance, entry->repeating});
    }
    return result;
}

std::size_t ManualLoop::repeatingTimerCount() const {
    const auto entries = state_->queue->entries();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry->repeating; }));
}

} // namespace corvane
