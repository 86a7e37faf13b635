#pragma once

// Waiting operations and asynchronous results of the application, all in one
// form: a coroutine of type Task<T> that runs on the main loop.
//
//     Task<void> Reopener::reopen() {
//         for (int turn = 0; turn < 30; ++turn) {
//             if (found()) co_return;
//             co_await sleep(loop_, 0.08);                    // a later turn of the loop
//         }
//         auto rows = co_await store_.sessions(1000);         // another task's result
//         auto size = co_await runOn(queue_, loop_, measure); // work on a worker thread
//                                                             // (see the pitfall below)
//         auto answer = co_await completion<bool>(ask);       // a completion callback
//     }
//     tasks_.start(loop_, reopen());                          // returns at once
//
// - A Task does nothing until it is started or awaited. TaskScope::start
//   returns at once; the task's first step runs on a later turn of the loop,
//   never inside the starting call. Awaiting a Task from another Task runs it
//   to its end and gives its value (or rethrows its exception).
// - Every step runs on the loop's thread: after sleep() on a later turn
//   (MainLoop::after), after runOn() once the worker thread has finished
//   (MainLoop::postFromAnyThread).
// - Lifetime rule: a started task belongs to the TaskScope that started it.
//   Destroying the scope (or cancelAll) ends every unfinished task at the
//   point where it waits: it never runs another step, its locals are
//   destroyed, its pending sleep is cancelled and a worker's late result is
//   dropped. So an object that starts tasks on itself keeps a TaskScope as
//   its LAST member, and anything a task awaits (a store, a queue) must
//   outlive the scope. Destroying the scope from inside one of its own tasks
//   is allowed: that task ends at its next wait.
// - An exception that escapes a started task is rethrown from the loop turn
//   that ran the step (a test sees it; the application stops).
// - Tasks are for the loop's thread only; only runOn's work leaves it.
// - Compiler pitfall (g++ 12): inside a co_await expression, a temporary
//   lambda with captures, or a temporary aggregate, whose members are objects
//   (strings, containers) is copied bit by bit, and its memory is freed twice.
//   Name such a value first and pass it by name:
//       auto work = [text = std::move(text)] { return count(text); };
//       co_await runOn(queue_, loop_, std::move(work));
//   Plain temporaries (a std::string argument, a lambda capturing only
//   pointers and numbers) are fine.

#include "app/support/MainLoop.hpp"
#include "app/support/SerialQueue.hpp"
#include "app/support/Token.hpp"

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

template <class T = void> class Task;
class TaskScope;

namespace task_detail {

// One started task, shared by its scope and by every wake-up still pending, so
// a wake-up that comes after the scope let go finds it ended and does nothing.
class Run : public std::enable_shared_from_this<Run> {
public:
    Run(std::coroutine_handle<> root, TaskScope* scope) : root_(root), scope_(scope) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Continues one of the run's coroutines where it waits, then ends the run
    // when its outermost coroutine has finished or its scope let go meanwhile.
    void resume(std::coroutine_handle<> handle);
    // Called at the end of the outermost coroutine.
    void finish(std::exception_ptr failure) {
        finished_ = true;
        failure_ = std::move(failure);
    }
    // Called by the scope: the run never continues.
    void drop();

private:
    std::coroutine_handle<> root_;
    TaskScope* scope_;
    bool running_ = false;
    bool finished_ = false;
    bool dropped_ = false;
    std::exception_ptr failure_;
};

struct PromiseBase {
    std::shared_ptr<Run> run;              // the run this coroutine is part of
    std::coroutine_handle<> continuation;  // the coroutine awaiting this one, if any
    std::exception_ptr failure;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
            PromiseBase& promise = handle.promise();
            if (promise.continuation) {
                return promise.continuation;
            }
            if (promise.run) {
                promise.run->finish(promise.failure);
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { failure = std::current_exception(); }
};

template <class T> struct Promise : PromiseBase {
    std::optional<T> value;

    template <class U = T> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    T take() {
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*value);
    }
};

template <> struct Promise<void> : PromiseBase {
    void return_void() noexcept {}
    void take() {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
};

// The run of the task that is about to wait.
template <class P> std::shared_ptr<Run> runOf(std::coroutine_handle<P> handle) {
    return static_cast<PromiseBase&>(handle.promise()).run;
}

} // namespace task_detail

// A coroutine that runs on the main loop; see the top of this file.
template <class T> class [[nodiscard]] Task {
public:
    struct promise_type : task_detail::Promise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Awaited once, from another Task: runs this one to its end.
    class Awaiter {
    public:
        explicit Awaiter(std::coroutine_handle<promise_type> child) : child_(child) {}
        bool await_ready() const noexcept { return false; }
        template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child_.promise().continuation = parent;
            child_.promise().run = task_detail::runOf(parent);
            return child_;
        }
        T await_resume() { return child_.promise().take(); }

    private:
        std::coroutine_handle<promise_type> child_;
    };
    Awaiter operator co_await() && noexcept { return Awaiter(handle_); }

private:
    friend class TaskScope;
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }
    void reset() {
        if (auto handle = std::exchange(handle_, {})) {
            handle.destroy();
        }
    }

    std::coroutine_handle<promise_type> handle_;
};

// Owns the tasks it started; destroying it ends the unfinished ones (see the
// lifetime rule at the top of this file). Loop thread only.
class TaskScope {
public:
    TaskScope() = default;
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts the task; its first step runs on a later turn of the loop.
    void start(MainLoop& loop, Task<void> task);

    // Starts the task and hands its result to `then` on the loop when it has
    // finished; for callers that are not coroutines themselves.
    template <class T, class Then> void start(MainLoop& loop, Task<T> task, Then then) {
        start(loop, deliver(std::move(task), std::move(then)));
    }

    // Unfinished tasks.
    std::size_t count() const { return runs_.size(); }

    // Ends every unfinished task now.
    void cancelAll();

private:
    friend class task_detail::Run;
    std::vector<std::shared_ptr<task_detail::Run>> runs_;

    void forget(const task_detail::Run* run);

    template <class T, class Then> static Task<void> deliver(Task<T> task, Then then) {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            then();
        } else {
            then(co_await std::move(task));
        }
    }
};

// co_await sleep(loop, seconds): continues on a later turn of the loop, once
// `seconds` have passed (on the next turn when not positive).
class [[nodiscard]] Sleep {
public:
    Sleep(MainLoop& loop, double seconds) : loop_(loop), seconds_(seconds) {}

    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> handle) {
        timer_ = loop_.after(seconds_, [run = task_detail::runOf(handle), handle] { run->resume(handle); });
    }
    void await_resume() noexcept {}

private:
    MainLoop& loop_;
    double seconds_;
    Token timer_; // cancelled when the waiting task ends early
};

inline Sleep sleep(MainLoop& loop, double seconds) {
    return Sleep(loop, seconds);
}

// co_await runOn(queue, loop, work): runs work() on the queue's thread, then
// continues on the loop with its result (or rethrows what it threw). The work
// must not touch the loop's state; it runs even when the waiting task has
// ended meanwhile, and its result is then dropped.
template <class Work> class [[nodiscard]] RunOn {
public:
    using Result = std::invoke_result_t<Work&>;

    RunOn(SerialQueue& queue, MainLoop& loop, Work work) : queue_(queue), loop_(loop), work_(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> handle) {
        queue_.submit([work = std::move(work_), outcome = outcome_, run = task_detail::runOf(handle), handle,
                       loop = &loop_]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            loop->postFromAnyThread([run = std::move(run), handle] { run->resume(handle); });
        });
    }
    Result await_resume() {
        if (outcome_->failure) {
            std::rethrow_exception(outcome_->failure);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*outcome_->value);
        }
    }

private:
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
        std::exception_ptr failure;
    };

    SerialQueue& queue_;
    MainLoop& loop_;
    Work work_;
    // Shared with the worker: written there, read here after the loop's post.
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
};

template <class Work> RunOn<Work> runOn(SerialQueue& queue, MainLoop& loop, Work work) {
    return RunOn<Work>(queue, loop, std::move(work));
}

// co_await completion<T>(start): for an operation that answers through a
// completion callback on the loop. Calls start(done) and continues with the
// value handed to done: at once when start calls done itself, else on the
// turn of the loop that calls it. Only the first call counts; a call after
// the waiting task has ended does nothing.
template <class T, class Start> class [[nodiscard]] Completion {
public:
    explicit Completion(Start start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    template <class P> bool await_suspend(std::coroutine_handle<P> handle) {
        start_([state = state_, run = task_detail::runOf(handle), handle](T value) {
            if (state->value) {
                return;
            }
            state->value.emplace(std::move(value));
            if (state->waiting) {
                state->waiting = false;
                run->resume(handle);
            }
        });
        state_->waiting = !state_->value;
        return state_->waiting;
    }
    T await_resume() { return std::move(*state_->value); }

private:
    struct State {
        std::optional<T> value;
        bool waiting = false;
    };

    Start start_;
    // Shared with the callback, which may outlive the waiting task.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <class T, class Start> Completion<T, Start> completion(Start start) {
    return Completion<T, Start>(std::move(start));
}

} // namespace corvane
