#pragma once

#include "app/support/MainLoop.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace corvane {

// A main loop for tests: its clock starts at a fixed value and moves only
// through advance() and elapse(). Work falls due in time order; work due at the
// same moment runs in the order it was scheduled. Work posted from other
// threads waits in a locked inbox; the loop takes it in, as posts made at that
// moment, whenever work is scheduled or advance() (or runPending()) runs.
class ManualLoop final : public MainLoop {
public:
    explicit ManualLoop(double start = 1000.0);
    ~ManualLoop() override;
    ManualLoop(const ManualLoop&) = delete;
    ManualLoop& operator=(const ManualLoop&) = delete;

    double now() const override;
    Token after(double seconds, Action action) override;
    Token every(double interval, double tolerance, Action action) override;
    void post(Action action) override;
    void postAfter(double seconds, Action action) override;
    void postFromAnyThread(Action action) override;

    // Moves the clock forward by `seconds`, running everything that falls due
    // on the way with the clock set to its due time.
    void advance(double seconds);

    // Runs what is due now, including work that this work posts.
    void runPending() { advance(0); }

    // For work done on other threads: runs what is due now, then waits (in
    // real time, at most `realSeconds`) for posts from other threads and runs
    // them, until `done` holds. The clock does not move. Returns done().
    bool runUntil(const std::function<bool()>& done, double realSeconds = 60);

    // Time spent inside a call (a slow write): the clock moves, nothing runs.
    void elapse(double seconds);

    // A live timer, for assertions on intervals and tolerances.
    struct Timer {
        double due = 0;
        double interval = 0; // 0 for one-shot work
        double tolerance = 0;
        bool repeating = false;
    };
    std::vector<Timer> timers() const;
    std::size_t repeatingTimerCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    Token schedule(double due, double interval, double tolerance, bool repeating, Action action);
    void takeInInbox();
};

} // namespace corvane
