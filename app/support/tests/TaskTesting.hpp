#pragma once

// Runs a task to its end on a manual loop, for tests of code whose results
// come back through tasks (work on worker threads included). The loop's clock
// does not move; a task that sleeps needs the test to advance it.

#include "app/support/ManualLoop.hpp"
#include "app/support/Task.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace corvane::testing {

template <class T> T runToEnd(ManualLoop& loop, Task<T> task, double realSeconds = 60) {
    TaskScope scope;
    if constexpr (std::is_void_v<T>) {
        bool done = false;
        scope.start(loop, std::move(task), [&] { done = true; });
        EXPECT_TRUE(loop.runUntil([&] { return done; }, realSeconds)) << "the task did not finish";
    } else {
        std::optional<T> result;
        scope.start(loop, std::move(task), [&](T value) { result.emplace(std::move(value)); });
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, realSeconds)) << "the task did not finish";
        if (!result) throw std::runtime_error("the task did not finish");
        return std::move(*result);
    }
}

} // namespace corvane::testing
