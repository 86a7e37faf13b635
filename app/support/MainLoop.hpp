#pragma once

#include "app/support/Token.hpp"

#include <functional>

namespace corvane {

// The application's one main loop. Every callback of the window layer runs on
// it, one at a time, and never inside the call that caused it. The application
// runs it on its GUI event loop; tests use ManualLoop, whose clock moves only
// when the test says so.
//
// Every member except postFromAnyThread is called on the loop's own thread
// only. The loop outlives everything that posts to it, from any thread.
class MainLoop {
public:
    using Action = std::function<void()>;

    virtual ~MainLoop() = default;

    // Monotonic seconds (the system uptime; also the display link's media time).
    virtual double now() const = 0;

    // Runs the action once, `seconds` from now (at once on the next turn when
    // not positive).
    virtual Token after(double seconds, Action action) = 0;

    // Runs the action every `interval` seconds; the loop may run it up to
    // `tolerance` seconds late to save wake-ups. Missed turns are not caught up.
    virtual Token every(double interval, double tolerance, Action action) = 0;

    // Runs the action on a later turn of the loop; it cannot be cancelled, so
    // the action must check that what it works on still exists.
    virtual void post(Action action) = 0;
    virtual void postAfter(double seconds, Action action) = 0;

    // The one entry that other threads may call: runs the action on a later
    // turn of the loop's own thread, after the posts that came before it from
    // the same thread. Like post, it cannot be cancelled.
    virtual void postFromAnyThread(Action action) = 0;
};

} // namespace corvane
