#include "app/support/qt/QtMainLoop.hpp"

#include "app/support/TimerQueue.hpp"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace corvane {

namespace {

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct QtMainLoop::State {
    QTimer driver;
    std::shared_ptr<TimerQueue> queue = std::make_shared<TimerQueue>();

    State() {
        driver.setSingleShot(true);
        driver.setTimerType(Qt::PreciseTimer);
    }

    // Arms the driver for the earliest moment some work must run, rounded up
    // to whole milliseconds so that work is never started early.
    void arm() {
        if (queue->empty()) {
            driver.stop();
            return;
        }
        const double ms = std::ceil((queue->earliestDeadline() - monotonicSeconds()) * 1000.0);
        driver.start(static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(INT_MAX))));
    }

    void runDue() {
        // Only what was queued when this turn began; what it queues waits.
        const std::uint64_t before = queue->sequence();
        while (auto entry = queue->takeDue(monotonicSeconds(), before)) {
            // Armed before the action runs, so that a nested event loop
            // inside it still runs the rest.
            arm();
            queue->run(entry, monotonicSeconds);
        }
        arm();
    }

    Token schedule(double delay, double interval, double tolerance, bool repeating, Action action) {
        Token token = queue->add(std::move(action), monotonicSeconds() + delay, interval, tolerance, repeating);
        arm();
        return token;
    }
};

QtMainLoop::QtMainLoop() : state_(std::make_shared<State>()) {
    State* state = state_.get();
    QObject::connect(&state_->driver, &QTimer::timeout, [state] { state->runDue(); });
}

QtMainLoop::~QtMainLoop() {
    state_->driver.stop();
    // Queued actions may own tokens of this loop: released with the state
    // still alive.
    state_->queue.reset();
}

double QtMainLoop::now() const {
    return monotonicSeconds();
}

Token QtMainLoop::after(double seconds, Action action) {
    return state_->schedule(TimerQueue::delay(seconds), 0, 0, false, std::move(action));
}

Token QtMainLoop::every(double interval, double tolerance, Action action) {
    const double step = TimerQueue::interval(interval);
    return state_->schedule(step, step, TimerQueue::delay(tolerance), true, std::move(action));
}

void QtMainLoop::post(Action action) {
    postAfter(0, std::move(action));
}

void QtMainLoop::postAfter(double seconds, Action action) {
    state_->queue->put(std::move(action), monotonicSeconds() + TimerQueue::delay(seconds));
    state_->arm();
}

void QtMainLoop::postFromAnyThread(Action action) {
    // Queued to the driver's thread; Qt drops the call if the loop is gone.
    QMetaObject::invokeMethod(
        &state_->driver, [action = std::move(action)] { action(); }, Qt::QueuedConnection);
}

} // namespace corvane
