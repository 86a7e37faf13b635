#include "app/support/ManualLoop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace corvane {

namespace {

// A repeating timer asked for a non-positive interval still has to let time
// pass between its turns.
constexpr double minimumInterval = 0.0001;

double sanitized(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

} // namespace

struct ManualLoop::State {
    struct Entry {
        Action action;
        double due = 0;
        double interval = 0;
        double tolerance = 0;
        bool repeating = false;
        bool cancelled = false;
        bool running = false;
        std::uint64_t sequence = 0;
    };
    using Key = std::pair<double, std::uint64_t>;

    double now = 0;
    std::uint64_t nextSequence = 0;
    std::map<Key, std::shared_ptr<Entry>> queue;

    // Posts from other threads; the only state they touch.
    std::mutex inboxMutex;
    std::condition_variable inboxFilled;
    std::vector<Action> inbox;

    std::vector<Action> takeInbox() {
        std::lock_guard lock(inboxMutex);
        return std::exchange(inbox, {});
    }

    void insert(const std::shared_ptr<Entry>& entry) {
        entry->sequence = nextSequence++;
        queue.emplace(Key{entry->due, entry->sequence}, entry);
    }

    void cancel(const std::shared_ptr<Entry>& entry) {
        if (entry->cancelled) {
            return;
        }
        entry->cancelled = true;
        queue.erase(Key{entry->due, entry->sequence});
        // A running action is released by the loop once it has returned.
        if (!entry->running) {
            entry->action = nullptr;
        }
    }
};

ManualLoop::ManualLoop(double start) : state_(std::make_shared<State>()) {
    state_->now = start;
}

ManualLoop::~ManualLoop() {
    // Queued actions may own tokens of this loop; release them with the loop
    // state still alive.
    auto queue = std::move(state_->queue);
    queue.clear();
    auto inbox = state_->takeInbox();
    inbox.clear();
}

double ManualLoop::now() const {
    return state_->now;
}

void ManualLoop::takeInInbox() {
    // Work from other threads that came first is queued first, as on a real loop.
    for (auto& action : state_->takeInbox()) {
        auto entry = std::make_shared<State::Entry>();
        entry->action = std::move(action);
        entry->due = state_->now;
        state_->insert(entry);
    }
}

Token ManualLoop::schedule(double due, double interval, double tolerance, bool repeating, Action action) {
    takeInInbox();
    auto entry = std::make_shared<State::Entry>();
    entry->action = std::move(action);
    entry->due = due;
    entry->interval = interval;
    entry->tolerance = tolerance;
    entry->repeating = repeating;
    state_->insert(entry);
    std::weak_ptr<State> weakState = state_;
    return Token([weakState, entry] {
        if (auto state = weakState.lock()) {
            state->cancel(entry);
        } else if (!entry->running) {
            entry->action = nullptr;
        }
    });
}

Token ManualLoop::after(double seconds, Action action) {
    return schedule(state_->now + sanitized(seconds), 0, 0, false, std::move(action));
}

Token ManualLoop::every(double interval, double tolerance, Action action) {
    double step = std::max(sanitized(interval), minimumInterval);
    return schedule(state_->now + step, step, sanitized(tolerance), true, std::move(action));
}

void ManualLoop::post(Action action) {
    postAfter(0, std::move(action));
}

void ManualLoop::postAfter(double seconds, Action action) {
    takeInInbox();
    auto entry = std::make_shared<State::Entry>();
    entry->action = std::move(action);
    entry->due = state_->now + sanitized(seconds);
    state_->insert(entry);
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
    const double target = state->now + sanitized(seconds);
    for (;;) {
        takeInInbox();
        if (state->queue.empty()) {
            break;
        }
        auto first = state->queue.begin();
        if (first->first.first > target) {
            break;
        }
        auto entry = first->second;
        state->queue.erase(first);
        state->now = std::max(state->now, entry->due);

        entry->running = true;
        struct Finish {
            State& state;
            const std::shared_ptr<State::Entry>& entry;
            ~Finish() {
                entry->running = false;
                if (entry->repeating && !entry->cancelled) {
                    double next = entry->due + entry->interval;
                    while (next <= state.now) {
                        next += entry->interval;
                    }
                    entry->due = next;
                    state.insert(entry);
                } else {
                    entry->cancelled = true;
                    entry->action = nullptr;
                }
            }
        } finish{*state, entry};
        entry->action();
    }
    state->now = std::max(state->now, target);
}

bool ManualLoop::runUntil(const std::function<bool()>& done, double realSeconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(sanitized(realSeconds)));
    for (;;) {
        runPending();
        if (done()) {
            return true;
        }
        std::unique_lock lock(state_->inboxMutex);
        if (!state_->inboxFilled.wait_until(lock, deadline, [&] { return !state_->inbox.empty(); })) {
            return done();
        }
    }
}

void ManualLoop::elapse(double seconds) {
    state_->now += sanitized(seconds);
}

std::vector<ManualLoop::Timer> ManualLoop::timers() const {
    std::vector<Timer> result;
    for (const auto& [key, entry] : state_->queue) {
        result.push_back(Timer{entry->due, entry->interval, entry->tolerance, entry->repeating});
    }
    return result;
}

std::size_t ManualLoop::repeatingTimerCount() const {
    return static_cast<std::size_t>(std::count_if(state_->queue.begin(), state_->queue.end(),
                                                  [](const auto& item) { return item.second->repeating; }));
}

} // namespace corvane
