/*
 * Checks how the observable trust value follows the simulated system's trust flag through a
 * repeating poll, a distributed notification and direct refreshes. The tests flip the flag with
 * setTrusted, which does not by itself reach the permission object, then move a hand-driven clock
 * and look at the value, the grant callback and the timer. Time passes only when a test advances
 * the loop, so the expected moments can be stated exactly.
 */
#include "app/windows/AccessibilityPermission.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

class AccessibilityPermissionTest : public ::testing::Test {
protected:
    ManualLoop loop{0};
    SimDesktop sim{loop};

    // Members are destroyed in reverse order, so the observer token goes first, before the vector
    // its callback writes to and before the permission it observes.
    struct Watched {
        std::unique_ptr<AccessibilityPermission> permission;
        std::vector<bool> seen;
        int granted = 0;
        Token token;
    };

    // Both callbacks capture the address of the Watched object, which therefore has to stay at one
    // place on the heap; returning the unique_ptr moves the ownership, not the object. Observing
    // does not report the value present at that moment, so seen holds later changes only.
    std::unique_ptr<Watched> make() {
        auto watched = std::make_unique<Watched>();
        watched->permission = std::make_unique<AccessibilityPermission>(sim.platform());
        auto* raw = watched.get();
        watched->permission->onGranted = [raw] { ++raw->granted; };
        watched->token =
            watched->permission->isTrusted.observe([raw](const bool& value) { raw->seen.push_back(value); });
        return watched;
    }

    // With no timer at all the count check fails and a default Timer comes back, so the test
    // carries on instead of calling front() on an empty vector.
    ManualLoop::Timer onlyTimer() {
        auto timers = loop.timers();
        EXPECT_EQ(timers.size(), 1u);
        return timers.empty() ? ManualLoop::Timer{} : timers.front();
    }
};

TEST_F(AccessibilityPermissionTest, StartsWithTheTrustCheckAndPollsOnlyOnceMonitoring) {
    sim.setTrusted(true);
    auto w = make();
    EXPECT_TRUE(w->permission->isTrusted.get());
    EXPECT_TRUE(loop.timers().empty());
    sim.setTrusted(false);
    // Ten seconds exceeds both poll intervals, 0.5 and 5, so a running poll would have picked up
    // the change.
    loop.advance(10);
    EXPECT_TRUE(w->permission->isTrusted.get()) << "nothing polls before monitoring starts";
}

TEST_F(AccessibilityPermissionTest, GrantNoticedByThePollSwitchesToTheSlowInterval) {
    auto w = make();
    w->permission->startMonitoring();
    EXPECT_DOUBLE_EQ(onlyTimer().interval, 0.5);
    EXPECT_DOUBLE_EQ(onlyTimer().tolerance, 0.1);

    // 0.2 and 0.29 add up to 0.49, just short of the first poll, so the grant must still be
    // unnoticed.
    loop.advance(0.2);
    sim.setTrusted(true);
    loop.advance(0.29);
    EXPECT_FALSE(w->permission->isTrusted.get());
    loop.advance(0.01); // the poll at 0.5
    EXPECT_TRUE(w->permission->isTrusted.get());
    EXPECT_EQ(w->granted, 1);
    EXPECT_EQ(w->seen, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(onlyTimer().interval, 5.0);
    EXPECT_DOUBLE_EQ(onlyTimer().tolerance, 1.0);

    // A minute covers about twelve slow polls; each finds the same trust, and neither the callback
    // nor the observer may run again.
    loop.advance(60);
    EXPECT_EQ(w->granted, 1);
    EXPECT_EQ(w->seen.size(), 1u);
}

TEST_F(AccessibilityPermissionTest, NotificationRefreshesAQuarterSecondLater) {
    auto w = make();
    w->permission->startMonitoring();
    loop.advance(0.1);
    sim.setTrusted(true);
    sim.postDistributed("com.apple.accessibility.api");
    // Posted at 0.1, the notification leads to a refresh at 0.35. The first poll is due only at
    // 0.5, so the change cannot have come from there.
    loop.advance(0.249);
    EXPECT_FALSE(w->permission->isTrusted.get());
    loop.advance(0.001);
    EXPECT_TRUE(w->permission->isTrusted.get());
    EXPECT_DOUBLE_EQ(loop.now(), 0.35);
    EXPECT_EQ(w->granted, 1);
}

TEST_F(AccessibilityPermissionTest, RefreshWithoutAChangeDoesNothing) {
    auto w = make();
    w->permission->startMonitoring();
    double due = onlyTimer().due;
    w->permission->refresh();
    w->permission->refresh();
    EXPECT_DOUBLE_EQ(onlyTimer().due, due) << "the timer was not replaced";
    EXPECT_TRUE(w->seen.empty());
    EXPECT_EQ(w->granted, 0);
}

TEST_F(AccessibilityPermissionTest, StartingTwiceKeepsOneTimerAndOneSubscription) {
    auto w = make();
    w->permission->startMonitoring();
    w->permission->startMonitoring();
    EXPECT_EQ(loop.repeatingTimerCount(), 1u);
    EXPECT_EQ(sim.distributedSubscriptionCount("com.apple.accessibility.api"), 1u);
}

TEST_F(AccessibilityPermissionTest, RevokingAndGrantingAgainRunsTheCallbackAgain) {
    sim.setTrusted(true);
    auto w = make();
    w->permission->startMonitoring();
    EXPECT_DOUBLE_EQ(onlyTimer().interval, 5.0);
    sim.setTrusted(false);
    // The slow poll at 5 sees the loss of trust and the fast one takes over, so the new grant is
    // noticed at 5.5.
    loop.advance(5);
    EXPECT_FALSE(w->permission->isTrusted.get());
    EXPECT_DOUBLE_EQ(onlyTimer().interval, 0.5);
    sim.setTrusted(true);
    loop.advance(0.5);
    // Being trusted from the start is not a grant: the callback counts the change from false to
    // true, and the observer never saw the initial true.
    EXPECT_EQ(w->granted, 1);
    EXPECT_EQ(w->seen, (std::vector<bool>{false, true}));
}

TEST_F(AccessibilityPermissionTest, PromptsOnceWhileUntrustedAndOpensTheSettingsEveryTime) {
    struct Case {
        bool trusted;
        std::size_t prompts;
    };
    for (Case c : {Case{false, 1}, Case{true, 0}}) {
        // A fresh desktop for each case keeps its prompt count and opened URLs apart from the
        // other's.
        SimDesktop desk(loop);
        desk.setTrusted(c.trusted);
        AccessibilityPermission permission(desk.platform());
        permission.openAccessibilitySettings();
        permission.openAccessibilitySettings();
        EXPECT_EQ(desk.promptCount(), c.prompts) << "trusted " << c.trusted;
        EXPECT_EQ(desk.openedURLs(),
                  std::vector<std::string>(
                      2, "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    }
}

TEST_F(AccessibilityPermissionTest, NothingRunsAfterThePermissionIsGone) {
    auto w = make();
    w->permission->startMonitoring();
    sim.setTrusted(true);
    sim.postDistributed("com.apple.accessibility.api");
    loop.runPending(); // the delayed refresh is now queued
    w->permission.reset();
    // This passes the time of both the delayed refresh and the next poll, either of which would
    // have reported the grant had it survived the reset.
    loop.advance(10);
    EXPECT_EQ(w->granted, 0);
    EXPECT_EQ(sim.distributedSubscriptionCount("com.apple.accessibility.api"), 0u);
    EXPECT_EQ(loop.repeatingTimerCount(), 0u);
}

} // namespace
} // namespace corvane
