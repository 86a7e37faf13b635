#pragma once

#include "app/support/MainLoop.hpp"

#include <memory>

namespace corvane {

// The application's main loop on Qt's event loop. All work scheduled here
// waits in one queue ordered by due time (ties in the order scheduled, as on
// ManualLoop) and runs from a single driving timer, so equal-due work keeps
// its order and nothing runs inside the call that scheduled it. Each turn of
// the driver runs only the work that was due when the turn began; what that
// work schedules waits for a later turn, so the GUI is never starved.
//
// Create it on the thread of the running QApplication, after the
// application object; everything but postFromAnyThread belongs to that
// thread.
class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    // Seconds of the monotonic clock (the system uptime).
    double now() const override;
    Token after(double seconds, Action action) override;
    // The driver may run the action up to `tolerance` late, which lets
    // nearby work share one wake-up.
    Token every(double interval, double tolerance, Action action) override;
    void post(Action action) override;
    void postAfter(double seconds, Action action) override;

    // Thread-safe: the action runs on a later turn of this loop's thread. The
    // loop must outlive every thread that may still call it.
    void postFromAnyThread(Action action) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace corvane
