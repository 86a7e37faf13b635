#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {

// One worker thread that runs jobs one at a time, in the order they were
// submitted: whatever only this thread touches (a database connection) needs
// no lock of its own. Results go back to the main loop through
// MainLoop::postFromAnyThread; tasks wait for them with runOn (Task.hpp).
class SerialQueue {
public:
    using Job = std::function<void()>;

    SerialQueue();
    // Runs every job already submitted, then ends the thread, so nothing
    // handed to the queue is lost. Whatever the jobs use must outlive it.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Callable from any thread. A job must not throw.
    void submit(Job job);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the rest exists

    void work();
};

} // namespace corvane
