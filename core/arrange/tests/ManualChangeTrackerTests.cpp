/*
 * Drives the tracker with explicit times instead of a clock, so each edge can be hit exactly. A
 * counted change opens or extends a burst; settling after the quiet interval, or flushing at once,
 * closes it and hands back the arrangement from before it, while the snapshot passed in becomes
 * the new baseline. Resetting the baseline is the other way to get a step, but only while no burst
 * is pending. Suppression decides which times count for both paths.
 */
#include "core/arrange/ManualChangeTracker.hpp"
#include "core/arrange/tests/ArrangementTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using testing::snapshot;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const Uuid projectA = *Uuid::fromString("11111111-2222-3333-4444-555555555555");

// The two snapshots differ only in the origin of window 1, by far more than the two points that
// are tolerated, so going from one to the other gives a step.
const ArrangementSnapshot before = snapshot({{1, Rect(0, 0, 400, 300)}, {2, Rect(400, 0, 400, 300)}});
const ArrangementSnapshot moved = snapshot({{1, Rect(100, 50, 400, 300)}, {2, Rect(400, 0, 400, 300)}});

TEST(ManualChangeTracker, FreshTrackerCountsAnyTime) {
    ManualChangeTracker t(0.6, before);
    EXPECT_FALSE(t.isInBurst());
    EXPECT_FALSE(t.settleDeadline());
    EXPECT_EQ(t.quietInterval(), 0.6);
    // Without a call to suppress there is no lower limit, so even a hugely negative time opens a
    // burst.
    t.noteChange(-1e12);
    EXPECT_TRUE(t.isInBurst());
    EXPECT_EQ(t.settleDeadline(), -1e12 + 0.6);
}

TEST(ManualChangeTracker, BurstSettlesAtTheQuietIntervalEdge) {
    ManualChangeTracker t(0.6, before);
    t.noteChange(1.0);
    t.noteChange(1.3);
    // The deadline follows the latest change, 1.3 + 0.6, and not the first one, which would give
    // 1.6.
    EXPECT_EQ(t.settleDeadline(), 1.9);

    // Settling too early must leave everything alone: the burst stays open and the snapshot passed
    // in is not taken as the baseline.
    EXPECT_FALSE(t.settle(1.8, moved));
    EXPECT_TRUE(t.isInBurst());
    EXPECT_EQ(t.baseline(), before);

    // The deadline itself is already late enough. The step is the old baseline, the state to go
    // back to, and not the snapshot passed in.
    const auto step = t.settle(1.9, moved);
    ASSERT_TRUE(step);
    EXPECT_EQ(*step, before);
    EXPECT_FALSE(t.isInBurst());
    EXPECT_FALSE(t.settleDeadline());
    EXPECT_EQ(t.baseline(), moved);
    // Nothing pending: settling again gives nothing.
    EXPECT_FALSE(t.settle(5, moved));
}

TEST(ManualChangeTracker, SuppressionEdge) {
    ManualChangeTracker t(0.6, before);
    t.suppress(10);
    // The largest double below 10 is still suppressed, while 10 itself counts.
    t.noteChange(std::nextafter(10.0, 0.0));
    EXPECT_FALSE(t.isInBurst());
    t.noteChange(10);
    EXPECT_EQ(t.settleDeadline(), 10.6);
    // An ignored change during the burst leaves the deadline where it was.
    t.suppress(inf);
    t.noteChange(10.3);
    EXPECT_EQ(t.settleDeadline(), 10.6);
    EXPECT_TRUE(t.isInBurst());
    // A later value replaces an earlier one, and the reverse.
    t.suppress(-inf);
    // With the limit lowered again, the same time that was ignored above now extends the burst.
    t.noteChange(10.3);
    EXPECT_EQ(t.settleDeadline(), 10.3 + 0.6);
}

TEST(ManualChangeTracker, NaNTimesAreNotCounted) {
    ManualChangeTracker t(0.6, before);
    t.noteChange(nan);
    EXPECT_FALSE(t.isInBurst());
    // The window was minimised, which gives a step at an ordinary time (see ResetBaselineSteps);
    // NaN is treated as a time that does not count.
    EXPECT_FALSE(t.resetBaseline(snapshot({{1, Rect(0, 0, 400, 300), true}}), nan));
}

TEST(ManualChangeTracker, DraggedBackWithinTwoPointsGivesNoStep) {
    ManualChangeTracker t(0.6, before);
    t.noteChange(1);
    // Window 1 ends 1.5 and -2 points from where it began, so an offset of exactly two points is
    // still tolerated. The burst ends all the same, and the slightly shifted snapshot becomes the
    // baseline.
    const auto back = snapshot({{1, Rect(1.5, -2, 400, 300)}, {2, Rect(400, 0, 400, 300)}});
    EXPECT_FALSE(t.settle(2, back));
    EXPECT_FALSE(t.isInBurst());
    EXPECT_EQ(t.baseline(), back);
}

TEST(ManualChangeTracker, ClosedWindowsLeaveTheStep) {
    ManualChangeTracker t(0.6, before);
    t.noteChange(1);
    const auto oneLeft = snapshot({{2, Rect(0, 0, 100, 100)}});
    const auto step = t.flush(oneLeft);
    ASSERT_TRUE(step);
    // Window 1 is gone and cannot be put back, so the step holds only the old state of window 2.
    EXPECT_EQ(*step, before.restricted({2}));

    ManualChangeTracker all(0.6, before);
    all.noteChange(1);
    const auto others = snapshot({{9, Rect(0, 0, 100, 100)}});
    // None of the windows from the start of the burst is left, so there is nothing to restore, yet
    // the baseline still moves on.
    EXPECT_FALSE(all.flush(others));
    EXPECT_EQ(all.baseline(), others);
}

TEST(ManualChangeTracker, StepKeepsTheBurstsActiveProject) {
    auto withProject = before;
    withProject.activeProject = projectA;
    ManualChangeTracker t(0.6, withProject);
    t.noteChange(1);
    const auto step = t.flush(moved);
    ASSERT_TRUE(step);
    // The project comes from the baseline the burst started with; the snapshot given to flush was
    // not assigned projectA.
    EXPECT_EQ(step->activeProject, projectA);
}

TEST(ManualChangeTracker, FlushWithoutBurstReplacesTheBaseline) {
    ManualChangeTracker t(0.6, before);
    // The windows differ, but without a counted change the difference is not taken for a manual
    // one.
    EXPECT_FALSE(t.flush(moved));
    EXPECT_EQ(t.baseline(), moved);
}

TEST(ManualChangeTracker, SuppressKeepsAPendingBurst) {
    ManualChangeTracker t(0.6, before);
    t.noteChange(1);
    // Suppression only affects changes noted later. The burst from time 1 is still due at 1.6, so
    // settling at 2 gives its step.
    t.suppress(inf);
    EXPECT_TRUE(t.isInBurst());
    EXPECT_EQ(t.settle(2, moved), before);
}

TEST(ManualChangeTracker, ResetBaselineSteps) {
    const auto minimized = snapshot({{1, Rect(0, 0, 400, 300), true}, {2, Rect(400, 0, 400, 300)}});
    struct Case {
        const char* name;
        ArrangementSnapshot baseline;
        double suppressedUntil;
        ArrangementSnapshot next;
        // Without a time the baseline is replaced and no step is given.
        std::optional<double> time;
        std::optional<ArrangementSnapshot> step;
    };
    auto nextWithProject = minimized;
    nextWithProject.activeProject = projectA;
    auto stepWithProject = before;
    // Here the step pairs the old windows with the new project, unlike a burst, which keeps the
    // project it started with.
    stepWithProject.activeProject = projectA;
    auto onlyProject = before;
    onlyProject.activeProject = projectA;
    const auto closedAndMinimized = snapshot({{1, Rect(0, 0, 400, 300), true}});

    // A step needs a window present on both sides whose state changed. Windows that only appear or
    // disappear, or a change of project alone, give none.
    const Case cases[] = {
        {"minimised by hand", before, -inf, minimized, 5.0, before},
        {"no time", before, -inf, minimized, std::nullopt, std::nullopt},
        {"time before suppression", before, 6, minimized, 5.0, std::nullopt},
        {"time at suppression", before, 5, minimized, 5.0, before},
        {"empty baseline", ArrangementSnapshot::empty(), -inf, minimized, 5.0, std::nullopt},
        {"project change alone", before, -inf, onlyProject, 5.0, std::nullopt},
        {"step takes the new project", before, -inf, nextWithProject, 5.0, stepWithProject},
        {"window appeared", before, -inf,
         snapshot({{1, Rect(0, 0, 400, 300)}, {2, Rect(400, 0, 400, 300)}, {3, Rect(5, 5, 5, 5)}}), 5.0,
         std::nullopt},
        {"window disappeared", before, -inf, snapshot({{1, Rect(0, 0, 400, 300)}}), 5.0, std::nullopt},
        {"closed one, minimised the other", before, -inf, closedAndMinimized, 5.0, before.restricted({1})},
        {"everything gone", before, -inf, ArrangementSnapshot::empty(), 5.0, std::nullopt},
    };
    for (const auto& c : cases) {
        ManualChangeTracker t(0.6, c.baseline);
        t.suppress(c.suppressedUntil);
        EXPECT_EQ(t.resetBaseline(c.next, c.time), c.step) << c.name;
        // The baseline is replaced in every case, with or without a step.
        EXPECT_EQ(t.baseline(), c.next) << c.name;
        EXPECT_FALSE(t.isInBurst()) << c.name;
    }
}

TEST(ManualChangeTracker, WindowsSeenDuringABurstJoinIt) {
    ManualChangeTracker t(0.6, before);
    t.noteChange(1);
    // Window 3 appears and window 1 is minimised while the burst is pending.
    const auto seen =
        snapshot({{1, Rect(0, 0, 400, 300), true}, {2, Rect(400, 0, 400, 300)}, {3, Rect(10, 10, 200, 100)}});
    // Outside a burst this minimising would give its own step. Now it is left to the pending
    // burst, so that one flush undoes everything together.
    EXPECT_FALSE(t.resetBaseline(seen, 1.1));
    EXPECT_TRUE(t.isInBurst());
    EXPECT_EQ(t.baseline(), seen);
    // Window 3 was not in the previous baseline but is now: a later sighting
    // does not move where it was first seen.
    const auto later =
        snapshot({{1, Rect(0, 0, 400, 300), true}, {2, Rect(400, 0, 400, 300)}, {3, Rect(50, 50, 200, 100)}});
    EXPECT_FALSE(t.resetBaseline(later, 1.2));

    const auto now = snapshot(
        {{1, Rect(0, 0, 400, 300), true}, {2, Rect(700, 0, 400, 300)}, {3, Rect(300, 300, 200, 100)}});
    const auto step = t.flush(now);
    ASSERT_TRUE(step);
    auto expected = before;
    // Window 3 goes back to 10, 10, where it was first seen, not to 50, 50. Windows 1 and 2 return
    // to their state before the burst, so window 1 is no longer minimised.
    expected.windows[3] = WindowState{Rect(10, 10, 200, 100), false};
    EXPECT_EQ(step->windows, expected.windows);
    // The burst keeps the stacking order it started with.
    EXPECT_EQ(step->order, before.order);
}

} // namespace
} // namespace corvane
