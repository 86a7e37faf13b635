/*
 * Keeps waiting work in a map keyed by due time and sequence number, so walking the map gives the
 * running order. A loop takes one entry out with takeDue() and passes it to run(), which puts a
 * repeating entry back under a new key. Tokens share the entries, and the cancelled and running
 * flags decide who releases the action.
 */
#include "app/support/TimerQueue.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

TimerQueue::~TimerQueue() {
    // Work's own tokens may cancel into this queue while it is released.
    auto queue = std::move(queue_);
    queue.clear();
}

void TimerQueue::insert(const std::shared_ptr<Entry>& entry) {
    entry->sequence = nextSequence_++;
    queue_.emplace(Key{entry->due, entry->sequence}, entry);
}

void TimerQueue::cancel(const std::shared_ptr<Entry>& entry) {
    if (entry->cancelled) return;
    entry->cancelled = true;
    // Erases nothing while the entry runs, because takeDue() already removed it; the cancelled
    // flag then stops run() from queueing it again.
    queue_.erase(Key{entry->due, entry->sequence});
    // A running action is released by run() once it has returned.
    if (!entry->running) entry->action = nullptr;
}

Token TimerQueue::add(MainLoop::Action action, double due, double interval, double tolerance, bool repeating) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    entry->due = due;
    entry->interval = interval;
    entry->tolerance = tolerance;
    entry->repeating = repeating;
    insert(entry);
    std::weak_ptr<TimerQueue> weakQueue = weak_from_this();
    return Token([weakQueue, entry] {
        if (auto queue = weakQueue.lock()) {
            queue->cancel(entry);
        } else if (!entry->running) {
            entry->action = nullptr;
        }
    });
}

void TimerQueue::put(MainLoop::Action action, double due) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    entry->due = due;
    insert(entry);
}

std::shared_ptr<TimerQueue::Entry> TimerQueue::takeDue(double now, std::uint64_t before) {
    for (auto it = queue_.begin(); it != queue_.end() && it->first.first <= now; ++it) {
        // Skips instead of stopping, since a later due time can carry a smaller sequence: with
        // before 5 and now 2, key (1, 7) is passed over and (2, 3) taken.
        if (it->first.second >= before) continue;
        auto entry = it->second;
        queue_.erase(it);
        return entry;
    }
    return nullptr;
}

void TimerQueue::run(const std::shared_ptr<Entry>& entry, const std::function<double()>& clock) {
    entry->running = true;
    struct Finish {
        TimerQueue& queue;
        const std::shared_ptr<Entry>& entry;
        const std::function<double()>& clock;
        ~Finish() {
            entry->running = false;
            if (entry->repeating && !entry->cancelled) {
                const double now = clock();
                // Due 10, interval 5 and a clock at 22 step through 15 and 20 to 25, so the timer
                // keeps its phase.
                double next = entry->due + entry->interval;
                while (next <= now) next += entry->interval;
                entry->due = next;
                queue.insert(entry);
            } else {
                entry->cancelled = true;
                entry->action = nullptr;
            }
        }
    } finish{*this, entry, clock};
    entry->action();
}

double TimerQueue::earliestDeadline() const {
    double deadline = INFINITY;
    for (const auto& [key, entry] : queue_) {
        if (key.first >= deadline) break; // later entries cannot be earlier
        // A later entry can lower the result: due 1 with tolerance 5 gives 6, then due 2 without
        // tolerance gives 2.
        deadline = std::min(deadline, entry->due + entry->tolerance);
    }
    return deadline;
}

std::vector<std::shared_ptr<const TimerQueue::Entry>> TimerQueue::entries() const {
    std::vector<std::shared_ptr<const Entry>> list;
    for (const auto& [key, entry] : queue_) list.push_back(entry);
    return list;
}

} // namespace corvane
