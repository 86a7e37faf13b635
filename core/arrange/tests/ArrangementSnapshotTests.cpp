/*
 * Checks the snapshot type that undo and redo build on: equality, restriction to a set of windows,
 * tolerant matching and the computation of which windows to raise. Equality is strict and covers
 * each field, while matching asks whether a recorded state is already in place and so forgives
 * small offsets and windows found on one side only. Matching looks at frames, the active project,
 * opened windows and, when restoresOrder is set, the stacking order. The last tests replay the
 * raises on a plain list to show that they lead to the recorded stacking.
 */
#include "core/arrange/ArrangementSnapshot.hpp"
#include "core/arrange/tests/ArrangementTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::snapshot;
using Ids = std::vector<std::uint32_t>;

const Uuid projectA = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
const Uuid projectB = *Uuid::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");

// A default snapshot has no windows, no project and no order, and does not ask for the order to be
// restored.
TEST(ArrangementSnapshot, EmptySnapshot) {
    const auto e = ArrangementSnapshot::empty();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_FALSE(e.activeProject);
    EXPECT_TRUE(e.order.empty());
    EXPECT_FALSE(e.restoresOrder);
    EXPECT_TRUE(e.opened.empty());
    EXPECT_FALSE(snapshot({{1, Rect(0, 0, 10, 10)}}).isEmpty());
}

// Each block starts again from a copy of the same snapshot and changes one field, so a field left
// out of the comparison fails its own check.
TEST(ArrangementSnapshot, EqualityIsExact) {
    const auto a = snapshot({{1, Rect(0, 0, 100, 100)}, {2, Rect(100, 0, 100, 100)}});
    auto b = a;
    EXPECT_EQ(a, b);
    // A shift of 1.5 points would still match, but equality allows no tolerance.
    b.windows[1].frame.origin.x = 1.5;
    EXPECT_NE(a, b);
    b = a;
    b.order = {2, 1};
    EXPECT_NE(a, b);
    b = a;
    b.opened = {2};
    EXPECT_NE(a, b);
    b = a;
    b.activeProject = projectA;
    EXPECT_NE(a, b);
    b = a;
    b.restoresOrder = true;
    EXPECT_NE(a, b);
    // A frame with a negative size is the same rectangle as its standardised form.
    b = a;
    // Starting at (100, 100) and going back 100 points each way covers the same area as the
    // original frame from (0, 0).
    b.windows[1].frame = Rect(100, 100, -100, -100);
    EXPECT_EQ(a, b);
}

TEST(ArrangementSnapshot, Restricted) {
    auto s = snapshot({{1, Rect(0, 0, 10, 10)}, {2, Rect(10, 0, 10, 10)}, {3, Rect(20, 0, 10, 10)}});
    s.activeProject = projectA;
    s.restoresOrder = true;
    s.opened = {2, 3};
    s.order = {3, 1, 2};

    // Window 99 was never recorded, and asking for it adds nothing. Window 2 disappears from the
    // windows, the order and the opened set together, so none of them names a window the snapshot
    // no longer holds.
    const auto r = s.restricted({1, 3, 99});
    EXPECT_EQ(r.windows.size(), 2u);
    EXPECT_TRUE(r.windows.contains(1) && r.windows.contains(3));
    EXPECT_EQ(r.order, (Ids{3, 1}));
    EXPECT_EQ(r.opened, (std::set<std::uint32_t>{3}));
    EXPECT_EQ(r.activeProject, projectA);
    EXPECT_TRUE(r.restoresOrder);

    const auto none = s.restricted({});
    // Emptiness depends on the windows alone: the project and restoresOrder are both still set
    // here.
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.order.empty());
    EXPECT_TRUE(none.opened.empty());
    EXPECT_EQ(none.activeProject, projectA);
    EXPECT_TRUE(none.restoresOrder);
}

// Each of the four frame values may be off by up to and including 2 points, judged one by one and
// not added up. A minimised window has no visible place, so two minimised states match wherever
// their frames are, while a difference in the minimised flag is never a match.
TEST(ArrangementSnapshot, MatchesFrames) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        WindowState recorded;
        WindowState current;
        bool matches;
    };
    // The NaN case needs care because comparisons with NaN are false: a test that rejects
    // differences greater than 2 would let it through, whereas one that requires at most 2 refuses
    // it.
    const Case cases[] = {
        {"identical", {Rect(0, 0, 100, 100)}, {Rect(0, 0, 100, 100)}, true},
        {"2.0 apart in x", {Rect(0, 0, 100, 100)}, {Rect(2, 0, 100, 100)}, true},
        {"2.0 apart in every value", {Rect(10, 10, 100, 100)}, {Rect(8, 12, 102, 98)}, true},
        {"2.5 apart in x", {Rect(0, 0, 100, 100)}, {Rect(2.5, 0, 100, 100)}, false},
        {"2.5 apart in height", {Rect(0, 0, 100, 100)}, {Rect(0, 0, 100, 102.5)}, false},
        {"both minimised, far apart", {Rect(0, 0, 100, 100), true}, {Rect(900, 700, 30, 30), true}, true},
        {"minimised on the recorded side only", {Rect(0, 0, 100, 100), true}, {Rect(0, 0, 100, 100)}, false},
        {"minimised on the current side only", {Rect(0, 0, 100, 100)}, {Rect(0, 0, 100, 100), true}, false},
        {"negative size, same edges", {Rect(100, 100, -100, -100)}, {Rect(0, 0, 100, 100)}, true},
        {"NaN frame", {Rect(nan, 0, 100, 100)}, {Rect(0, 0, 100, 100)}, false},
    };
    for (const auto& c : cases) {
        ArrangementSnapshot recorded, current;
        // Both sides use the same window number. With different numbers there would be no shared
        // window, and every case would match without its frames being compared.
        recorded.windows[7] = c.recorded;
        current.windows[7] = c.current;
        EXPECT_EQ(recorded.matches(current), c.matches) << c.name;
    }
}

// Just window 1 is shared, and it is 1 point off in each direction. Windows 2 and 3 have no
// counterpart and are left out, and an empty snapshot shares nothing that could disagree.
TEST(ArrangementSnapshot, MatchesIgnoresWindowsOnOneSideOnly) {
    const auto recorded = snapshot({{1, Rect(0, 0, 100, 100)}, {2, Rect(500, 0, 100, 100)}});
    const auto current = snapshot({{1, Rect(1, 1, 100, 100)}, {3, Rect(900, 900, 10, 10)}});
    EXPECT_TRUE(recorded.matches(current));
    EXPECT_TRUE(ArrangementSnapshot::empty().matches(current));
}

// A recorded project must be the current one exactly. Having no current project counts as a
// difference, just as another project does.
TEST(ArrangementSnapshot, MatchesActiveProject) {
    auto recorded = snapshot({{1, Rect(0, 0, 100, 100)}});
    auto current = recorded;
    recorded.activeProject = projectA;
    EXPECT_FALSE(recorded.matches(current));
    current.activeProject = projectB;
    EXPECT_FALSE(recorded.matches(current));
    current.activeProject = projectA;
    EXPECT_TRUE(recorded.matches(current));
}

TEST(ArrangementSnapshot, MatchesOpenedWindows) {
    auto recorded = snapshot({{1, Rect(0, 0, 100, 100)}});
    recorded.opened = {5};
    // The window the next change opened is open: that change is still in place.
    EXPECT_FALSE(recorded.matches(snapshot({{1, Rect(0, 0, 100, 100)}, {5, Rect(0, 0, 50, 50)}})));
    // Minimised counts as not open, the same as the window being gone in the next check.
    EXPECT_TRUE(recorded.matches(snapshot({{1, Rect(0, 0, 100, 100)}, {5, Rect(0, 0, 50, 50), true}})));
    EXPECT_TRUE(recorded.matches(snapshot({{1, Rect(0, 0, 100, 100)}})));
}

// The order matters once restoresOrder is set, and then it is judged on shared windows alone.
// Window 9 in between changes nothing, and with a single shared window or none there is no order
// to differ.
TEST(ArrangementSnapshot, MatchesStackingOrder) {
    struct Case {
        bool restoresOrder;
        Ids recorded;
        Ids current;
        bool matches;
    };
    const Case cases[] = {
        {false, {1, 2, 3}, {2, 1, 3}, true},   {true, {1, 2, 3}, {2, 1, 3}, false},
        {true, {1, 2, 3}, {1, 9, 2, 3}, true}, {true, {1, 2, 3}, {1, 2, 3}, true},
        {true, {1, 2, 3}, {3}, true},          {true, {}, {2, 1}, true},
    };
    for (const auto& c : cases) {
        ArrangementSnapshot recorded, current;
        recorded.order = c.recorded;
        recorded.restoresOrder = c.restoresOrder;
        current.order = c.current;
        EXPECT_EQ(recorded.matches(current), c.matches)
            << ::testing::PrintToString(c.recorded) << " vs " << ::testing::PrintToString(c.current);
    }
}

// Compares the relative order of the numbers both lists contain. For 4, 1, 5, 2 against 1, 6, 2
// both reduce to 1, 2 and agree; 4, 2, 5, 1 reduces to 2, 1 and does not. Swapping the arguments
// must not change the answer, so each case runs both ways.
TEST(ArrangementSnapshot, SameOrder) {
    struct Case {
        Ids a;
        Ids b;
        bool same;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},    {{1, 2, 3}, {2, 1, 3}, false},    {{1, 2, 3}, {1, 9, 2, 3}, true},
        {{4, 1, 5, 2}, {1, 6, 2}, true}, {{4, 2, 5, 1}, {1, 6, 2}, false}, {{}, {1, 2}, true},
        {{7, 8}, {1, 2}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArrangementSnapshot::sameOrder(c.a, c.b), c.same) << ::testing::PrintToString(c.a);
        EXPECT_EQ(ArrangementSnapshot::sameOrder(c.b, c.a), c.same) << ::testing::PrintToString(c.a);
    }
}

// The result is in raising order, rearmost first, because each raised window ends up in front of
// those before it. Windows at the back that already agree with the recorded order stay put. For a
// recorded 1, 2, 3, 4 and a current 2, 1, 3, 4 the tail 3, 4 is right, so raising 2 and then 1 is
// enough. In the fully reversed case no tail agrees, so all four are raised.
TEST(ArrangementSnapshot, WindowsToRaise) {
    struct Case {
        Ids recorded;
        Ids current;
        Ids raise;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {2, 1, 3, 4}, {2, 1}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, {}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}, {4, 3, 2, 1}},
        {{1, 2, 3, 4}, {1, 3, 2, 4}, {3, 2, 1}},
        // Windows only one side holds play no part.
        {{1, 2, 3}, {9, 3, 2, 1}, {3, 2, 1}},
        {{1, 8, 2}, {2, 1}, {2, 1}},
        {{1, 2}, {}, {}},
        {{}, {1, 2}, {}},
        // A hand-edited order that repeats a number must not read past the end.
        {{1, 1, 2}, {2, 1}, {2, 1, 1}},
    };
    for (const auto& c : cases) {
        ArrangementSnapshot recorded;
        recorded.order = c.recorded;
        EXPECT_EQ(recorded.windowsToRaise(c.current), c.raise)
            << ::testing::PrintToString(c.recorded) << " vs " << ::testing::PrintToString(c.current);
    }
}

TEST(ArrangementSnapshot, RaisingLeavesTheRecordedStacking) {
    // Raise each returned window to the front in turn, as the mover does.
    const Ids recorded = {5, 1, 2, 3, 4};
    // The starts share a tail of no windows with the recorded order, except the third, which
    // already has window 4 at the back.
    const Ids starts[] = {{2, 1, 3, 4, 5}, {4, 3, 2, 1, 5}, {1, 5, 3, 2, 4}, {5, 1, 2, 4, 3}};
    for (const auto& start : starts) {
        Ids stack = start;
        ArrangementSnapshot s;
        s.order = recorded;
        // The list is worked out once from the starting stack, before the body begins to change
        // it.
        for (auto id : s.windowsToRaise(stack)) {
            // The window is taken out before it goes back in at the front, so the stack never
            // holds it twice.
            std::erase(stack, id);
            stack.insert(stack.begin(), id);
        }
        EXPECT_EQ(stack, recorded);
    }
}

} // namespace
} // namespace corvane
