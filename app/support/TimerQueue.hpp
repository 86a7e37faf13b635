#pragma once

// The work waiting on a main loop, shared by every loop implementation:
// ordered by due time, work due at the same moment in the order it was
// added. A token cancels its work, also from inside that work or any other;
// a repeating timer goes back in after each run for its next turn after the
// clock, skipping the turns it missed instead of catching up. The loop owns
// the queue through a shared pointer, so tokens outliving the loop cancel
// nothing and release their work.

#include "app/support/MainLoop.hpp"
#include "app/support/Token.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

class TimerQueue : public std::enable_shared_from_this<TimerQueue> {
public:
    struct Entry {
        MainLoop::Action action;
        double due = 0;
        double interval = 0; // 0 for one-shot work
        double tolerance = 0;
        bool repeating = false;
        bool cancelled = false;
        bool running = false;
        std::uint64_t sequence = 0;
    };

    TimerQueue() = default;
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    // Releases queued work (which may own tokens of this queue) safely.
    ~TimerQueue();

    // A delay asked for: not finite or not positive is 0.
    static double delay(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }
    // A repeating timer's interval: it still lets time pass when asked for none.
    static double interval(double seconds) { return std::max(delay(seconds), 0.0001); }

    // Queues the work; the token cancels it (dropping the token does too).
    Token add(MainLoop::Action action, double due, double interval = 0, double tolerance = 0,
              bool repeating = false);
    // Queues one-shot work that nothing cancels (a post).
    void put(MainLoop::Action action, double due);

    // The first work due by `now` among what was added before `before` (see
    // sequence()); it leaves the queue. None when there is no such work.
    std::shared_ptr<Entry> takeDue(double now, std::uint64_t before = std::numeric_limits<std::uint64_t>::max());

    // Runs work taken with takeDue(); a repeating timer goes back in for its
    // first turn after `clock()` as read once the work has returned.
    void run(const std::shared_ptr<Entry>& entry, const std::function<double()>& clock);

    // What the next add() gets as its place in the order.
    std::uint64_t sequence() const { return nextSequence_; }
    bool empty() const { return queue_.empty(); }
    // The earliest due time plus tolerance: when the loop must run next.
    double earliestDeadline() const;
    // Every queued entry, in order.
    std::vector<std::shared_ptr<const Entry>> entries() const;

private:
    using Key = std::pair<double, std::uint64_t>;

    void insert(const std::shared_ptr<Entry>& entry);
    void cancel(const std::shared_ptr<Entry>& entry);

    std::uint64_t nextSequence_ = 0;
    std::map<Key, std::shared_ptr<Entry>> queue_;
};

} // namespace corvane
