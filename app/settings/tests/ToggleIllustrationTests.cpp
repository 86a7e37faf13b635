// The illustration's timeline on the manual loop: the rest before the first
// press, the knob moving only on release, and a stop mid-round leaving the
// picture at rest without a further round.
#include "app/settings/ToggleIllustration.hpp"

#include "app/support/ManualLoop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using State = ToggleIllustration::State;
using Curve = ToggleIllustration::Animation::Curve;

struct Change {
    double at;
    State state;
    Curve curve;
};

class ToggleIllustrationTest : public ::testing::Test {
protected:
    ToggleIllustrationTest() {
        watch = illustration.state().observe([this](const State& state) {
            changes.push_back({loop.now(), state, illustration.animation().curve});
        });
    }
    ManualLoop loop{0};
    ToggleIllustration illustration{loop};
    std::vector<Change> changes;
    Token watch;
};

TEST_F(ToggleIllustrationTest, RoundsRepeatPressReleaseAndReset) {
    double waits = 0;
    for (const auto& beat : ToggleIllustration::round)
        waits += beat.wait;
    EXPECT_DOUBLE_EQ(waits, ToggleIllustration::roundLength);

    illustration.start();
    loop.advance(0.89);
    EXPECT_TRUE(changes.empty()); // at rest for 0.9 s
    loop.advance(2 * ToggleIllustration::roundLength);
    const struct {
        double at;
        State state;
        Curve curve;
    } expected[] = {{0.9, {false, true}, Curve::easeOut},     {1.02, {true, false}, Curve::spring},
                    {2.82, {false, false}, Curve::easeInOut}, {3.72, {false, true}, Curve::easeOut},
                    {3.84, {true, false}, Curve::spring},     {5.64, {false, false}, Curve::easeInOut}};
    ASSERT_EQ(changes.size(), std::size(expected));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_NEAR(changes[i].at, expected[i].at, 1e-9) << i;
        EXPECT_EQ(changes[i].state, expected[i].state) << i;
        EXPECT_EQ(changes[i].curve, expected[i].curve) << i;
        // The knob never moves while pressed.
        EXPECT_FALSE(changes[i].state.isOn && changes[i].state.pressed) << i;
    }
}

TEST_F(ToggleIllustrationTest, StoppingDuringTheHoldResetsAtOnceAndEndsTheLoop) {
    illustration.start();
    loop.advance(1.5); // switched on, holding
    ASSERT_EQ(illustration.state().get(), (State{true, false}));
    illustration.stop();
    EXPECT_EQ(illustration.state().get(), State{});
    EXPECT_FALSE(illustration.isRunning());
    const auto seen = changes.size();
    loop.advance(10);
    EXPECT_EQ(changes.size(), seen); // no further round

    illustration.start(); // from rest again
    loop.advance(0.9);
    EXPECT_EQ(illustration.state().get(), (State{false, true}));
}

TEST_F(ToggleIllustrationTest, StartingTwiceRunsOneLoop) {
    illustration.start();
    illustration.start();
    loop.advance(0.9);
    EXPECT_EQ(changes.size(), 1u);
}

} // namespace
} // namespace corvane
