#include "app/panel/MotionRules.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using MotionRules::Motion;

TEST(MotionRules, ReduceMotionStopsTheSpringTheHeightAndTheSpinnerButNotFadesOrEaseOuts) {
    struct Case {
        Motion motion;
        bool runsReduced;
    };
    const Case cases[] = {
        {Motion::spring, false},    {Motion::windowHeight, false}, {Motion::spinner, false},
        {Motion::windowFade, true}, {Motion::easeOut, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.motion));
        EXPECT_TRUE(MotionRules::runs(c.motion, false));
        EXPECT_EQ(MotionRules::runs(c.motion, true), c.runsReduced);
    }
}

TEST(SpinnerTurn, OneTurnEveryNineTenthsOfASecondFromWhenItIsShown) {
    SpinnerTurn turn;
    EXPECT_FALSE(turn.isTurning()) << "still until shown";
    EXPECT_EQ(turn.angle(5), 0);

    turn.show(10, false);
    ASSERT_TRUE(turn.isTurning());
    const struct {
        double now;
        double degrees;
    } table[] = {{10, 0}, {10.225, 90}, {10.45, 180}, {10.9, 0}, {11.125, 90}, {9, 0}};
    for (const auto& row : table)
        EXPECT_NEAR(turn.angle(row.now), row.degrees, 1e-9) << row.now;

    // Hidden, then shown again: the turn starts anew.
    turn.hide();
    EXPECT_FALSE(turn.isTurning());
    EXPECT_EQ(turn.angle(11.125), 0);
    turn.show(20, false);
    EXPECT_NEAR(turn.angle(20.225), 90, 1e-9);
}

TEST(SpinnerTurn, UnderReduceMotionTheArcStandsStillUntilShownAgain) {
    SpinnerTurn turn;
    turn.show(1, true);
    EXPECT_FALSE(turn.isTurning());
    EXPECT_EQ(turn.angle(1.3), 0);
    // The setting is read when the mark is shown, not while it is up.
    turn.show(2, false);
    EXPECT_TRUE(turn.isTurning());
    // The drawn arc is seven tenths of the outline.
    EXPECT_NEAR(SpinnerTurn::arcEnd - SpinnerTurn::arcStart, 0.7, 1e-12);
}

} // namespace
} // namespace corvane
