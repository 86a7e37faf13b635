#include "app/support/qt/QtMainLoop.hpp"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace corvane {

namespace {

// A repeating timer asked for a non-positive interval still lets time pass.
constexpr double minimumInterval = 0.0001;

double sanitized(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct QtMainLoop::State {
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

    QTimer driver;
    std::uint64_t nextSequence = 0;
    std::map<Key, std::shared_ptr<Entry>> queue;

    State() {
        driver.setSingleShot(true);
        driver.setTimerType(Qt::PreciseTimer);
    }

    void insert(const std::shared_ptr<Entry>& entry) {
        entry->sequence = nextSequence++;
        queue.emplace(Key{entry->due, entry->sequence}, entry);
    }

    void cancel(const std::shared_ptr<Entry>& entry) {
        if (entry->cancelled) return;
        entry->cancelled = true;
        queue.erase(Key{entry->due, entry->sequence});
        // A running action is released once it has returned.
        if (!entry->running) entry->action = nullptr;
    }

    static Token schedule(const std::shared_ptr<State>& state, double delay, double interval, double tolerance,
                          bool repeating, Action action, bool cancellable) {
        auto entry = std::make_shared<Entry>();
        entry->action = std::move(action);
        entry->due = monotonicSeconds() + delay;
        entry->interval = interval;
        entry->tolerance = tolerance;
        entry->repeating = repeating;
        state->insert(entry);
        state->arm();
        if (!cancellable) return Token();
        std::weak_ptr<State> weakState = state;
        return Token([weakState, entry] {
            if (auto state = weakState.lock()) {
                state->cancel(entry);
                state->arm();
            } else if (!entry->running) {
                entry->action = nullptr;
            }
        });
    }

    // Arms the driver for the earliest moment some work must run, rounded up
    // to whole milliseconds so that work is never started early.
    void arm() {
        if (queue.empty()) {
            driver.stop();
            return;
        }
        double deadline = INFINITY;
        for (const auto& [key, entry] : queue) {
            if (key.first >= deadline) break; // later entries cannot be earlier
            deadline = std::min(deadline, entry->due + entry->tolerance);
        }
        const double ms = std::ceil((deadline - monotonicSeconds()) * 1000.0);
        driver.start(static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(INT_MAX))));
    }

    void runDue() {
        const std::uint64_t limit = nextSequence;
        while (true) {
            const double now = monotonicSeconds();
            auto it = queue.begin();
            while (it != queue.end() && it->first.first <= now && it->first.second >= limit) ++it;
            if (it == queue.end() || it->first.first > now) break;
            auto entry = it->second;
            queue.erase(it);
            // Armed before the action runs, so that a nested event loop
            // inside it still runs the rest.
            arm();
            entry->running = true;
            struct Finish {
                State& state;
                const std::shared_ptr<Entry>& entry;
                ~Finish() {
                    entry->running = false;
                    if (entry->repeating && !entry->cancelled) {
                        // Missed turns are skipped, not caught up.
                        const double now = monotonicSeconds();
                        double next = entry->due + entry->interval;
                        while (next <= now) next += entry->interval;
                        entry->due = next;
                        state.insert(entry);
                    } else {
                        entry->cancelled = true;
                        entry->action = nullptr;
                    }
                }
            } finish{*this, entry};
            entry->action();
        }
        arm();
    }
};

QtMainLoop::QtMainLoop() : state_(std::make_shared<State>()) {
    State* state = state_.get();
    QObject::connect(&state_->driver, &QTimer::timeout, [state] { state->runDue(); });
}

QtMainLoop::~QtMainLoop() {
    state_->driver.stop();
    // Queued actions may own tokens of this loop; release them with the
    // state still alive.
    auto queue = std::move(state_->queue);
    queue.clear();
}

double QtMainLoop::now() const {
    return monotonicSeconds();
}

Token QtMainLoop::after(double seconds, Action action) {
    return State::schedule(state_, sanitized(seconds), 0, 0, false, std::move(action), true);
}

Token QtMainLoop::every(double interval, double tolerance, Action action) {
    const double step = std::max(sanitized(interval), minimumInterval);
    return State::schedule(state_, step, step, sanitized(tolerance), true, std::move(action), true);
}

void QtMainLoop::post(Action action) {
    postAfter(0, std::move(action));
}

void QtMainLoop::postAfter(double seconds, Action action) {
    (void)State::schedule(state_, sanitized(seconds), 0, 0, false, std::move(action), false);
}

void QtMainLoop::postFromAnyThread(Action action) {
    // Queued to the driver's thread; Qt drops the call if the loop is gone.
    QMetaObject::invokeMethod(
        &state_->driver, [action = std::move(action)] { action(); }, Qt::QueuedConnection);
}

} // namespace corvane
