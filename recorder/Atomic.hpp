#pragma once

#include <mutex>
#include <utility>

namespace corvane {

// A value shared between the relay loop and the history writer: every read
// and write takes the lock, so neither ever sees a torn update.
template <typename T>
class Atomic {
public:
    explicit Atomic(T value = T()) : value_(std::move(value)) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T load() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void store(T value) {
        std::lock_guard guard(lock_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex lock_;
    T value_;
};

} // namespace corvane
