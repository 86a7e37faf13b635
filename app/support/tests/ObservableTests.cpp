/*
 * Checks when an observable value calls its observers: set and update notify on a real change,
 * while assign and modify notify regardless. Each test subscribes with observe, keeps the token
 * for as long as it wants calls, changes the value and counts what arrived. Notification happens
 * inside the changing call, so no loop is needed.
 */
#include "app/support/Observable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvane {
namespace {

TEST(Observable, NotifiesOnlyWhenTheValueChanges) {
    Observable<bool> trusted(false);
    std::vector<bool> seen;
    Token token = trusted.observe([&](const bool& value) { seen.push_back(value); });
    EXPECT_FALSE(trusted.set(false));
    EXPECT_TRUE(trusted.set(true));
    EXPECT_FALSE(trusted.set(true));
    EXPECT_TRUE(trusted.set(false));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(Observable, AssignAndModifyNotifyEvenWithoutAChange) {
    Observable<std::vector<int>> list({1});
    int calls = 0;
    Token token = list.observe([&](const std::vector<int>&) { ++calls; });
    list.assign({1});
    list.modify([](std::vector<int>& v) { v.push_back(2); });
    list.modify([](std::vector<int>&) {});
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(list.get(), (std::vector<int>{1, 2}));
}

TEST(Observable, UpdateNotifiesOnlyWhenTheChangeChangesSomething) {
    Observable<std::vector<int>> list({1});
    int calls = 0;
    Token token = list.observe([&](const std::vector<int>&) { ++calls; });
    EXPECT_FALSE(list.update([](std::vector<int>&) {}));
    // The value is written but ends equal to the old one, so it counts as no change.
    EXPECT_FALSE(list.update([](std::vector<int>& v) { v = {1}; }));
    EXPECT_TRUE(list.update([](std::vector<int>& v) { v.push_back(2); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list.get(), (std::vector<int>{1, 2}));
}

TEST(Observable, AnObserverCancelledDuringANotificationIsNotCalledAgain) {
    Observable<int> value(0);
    // Declared before the first observer so that its closure can refer to a subscription made
    // later.
    std::optional<Token> second;
    int firstCalls = 0;
    int secondCalls = 0;
    Token first = value.observe([&](const int&) {
        ++firstCalls;
        // Observers run in subscription order, so this cancels the second one before its turn in
        // the same notification.
        second.reset();
    });
    second.emplace(value.observe([&](const int&) { ++secondCalls; }));
    value.set(1);
    value.set(2);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
}

TEST(Observable, CancellingTheTokenStopsNotifications) {
    Observable<int> value(0);
    int calls = 0;
    Token token = value.observe([&](const int&) { ++calls; });
    value.set(1);
    token.cancel();
    value.set(2);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace corvane
