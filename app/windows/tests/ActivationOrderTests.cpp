/*
 * Checks that windows rank by their latest activation and that a query skips those its predicate
 * rejects.
 */
#include "app/windows/sim/ActivationOrder.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ActivationOrder, TheMostRecentWindowThatCountsComesForward) {
    ActivationOrder<int> order;
    const auto any = [](int) { return true; };
    EXPECT_EQ(order.mostRecent(any), std::nullopt) << "no window yet";
    order.activated(1);
    order.activated(2);
    order.activated(3);
    order.activated(1);
    EXPECT_EQ(order.mostRecent(any), 1) << "activated again, it is the most recent";
    EXPECT_EQ(order.mostRecent([](int w) { return w != 1; }), 3) << "the next one that counts";
    order.forget(3);
    // 42 was never activated, so forgetting it changes nothing; 1 and 2 remain, and rejecting 1
    // leaves 2.
    order.forget(42);
    EXPECT_EQ(order.mostRecent([](int w) { return w != 1; }), 2);
    order.forget(1);
    order.forget(2);
    EXPECT_EQ(order.mostRecent(any), std::nullopt);
}

} // namespace
} // namespace corvane
