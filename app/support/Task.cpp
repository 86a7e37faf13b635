#include "app/support/Task.hpp"

#include <algorithm>

namespace corvane {

namespace task_detail {

void Run::resume(std::coroutine_handle<> handle) {
    if (finished_ || dropped_ || !root_) {
        return;
    }
    // The scope may let go of this run while it runs.
    const auto keep = shared_from_this();
    running_ = true;
    handle.resume();
    running_ = false;
    if (!finished_ && !dropped_) {
        return;
    }
    if (auto root = std::exchange(root_, {})) {
        root.destroy();
    }
    if (auto* scope = std::exchange(scope_, nullptr)) {
        scope->forget(this);
    }
    if (auto failure = std::exchange(failure_, nullptr)) {
        std::rethrow_exception(failure);
    }
}

void Run::drop() {
    dropped_ = true;
    scope_ = nullptr;
    // A run that is running right now is ended by resume() once it waits.
    if (!running_) {
        if (auto root = std::exchange(root_, {})) {
            root.destroy();
        }
    }
}

} // namespace task_detail

TaskScope::~TaskScope() {
    cancelAll();
}

void TaskScope::start(MainLoop& loop, Task<void> task) {
    auto handle = task.release();
    auto run = std::make_shared<task_detail::Run>(handle, this);
    handle.promise().run = run;
    runs_.push_back(run);
    loop.post([run, handle] { run->resume(handle); });
}

void TaskScope::cancelAll() {
    // Ending a task runs its locals' destructors, which may start new tasks.
    while (!runs_.empty()) {
        auto runs = std::exchange(runs_, {});
        for (const auto& run : runs) {
            run->drop();
        }
    }
}

void TaskScope::forget(const task_detail::Run* run) {
    std::erase_if(runs_, [run](const auto& item) { return item.get() == run; });
}

} // namespace corvane
