/*
 * Exercises two small panel controls without any widgets: a name field that commits once, and a
 * trash button that needs a confirming click. Both report through callbacks, which the tests
 * collect in vectors and counters. Time for the button comes from a ManualLoop, so its
 * three-second limit is stepped through exactly. The button's appearance is a plain function of
 * its state and is compared separately.
 */
#include "app/panel/FieldControls.hpp"

#include "app/support/ManualLoop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

TEST(InlineNameCommitTests, ReportsTheTextOnceOnReturnOrFocusLossAsTyped) {
    std::vector<std::string> commits;
    InlineNameCommit field([&](const std::string& text) { commits.push_back(text); });
    field.focusChanged(true, "ignored");
    EXPECT_TRUE(commits.empty()) << "gaining the focus does nothing";
    field.returnPressed("  api  ");
    // The first Return uses the field up: neither the focus loss after it nor a second Return may
    // report again.
    field.focusChanged(false, "later text");
    field.returnPressed("again");
    EXPECT_EQ(commits, std::vector<std::string>{"  api  "}) << "once, untrimmed";
    EXPECT_TRUE(field.committed());

    std::vector<std::string> second;
    InlineNameCommit other([&](const std::string& text) { second.push_back(text); });
    other.focusChanged(false, "");
    other.focusChanged(false, "x");
    EXPECT_EQ(second, std::vector<std::string>{""}) << "a focus loss commits, an empty text included";
}

struct TrashFixture : ::testing::Test {
    ManualLoop loop{0};
    bool reduceMotion = false;
    int actions = 0;
    std::vector<std::pair<bool, bool>> changes; // armed, animated
    // Takes loop, so it is declared after it. The callables read the fixture's fields when called,
    // which lets a test set reduceMotion after construction.
    ConfirmTrash button{loop, [this] { return reduceMotion; }, [this] { ++actions; }};

    TrashFixture() {
        button.onChange = [this](bool armed, bool animated) { changes.emplace_back(armed, animated); };
    }
};

TEST_F(TrashFixture, TheSecondClickWithinThreeSecondsRunsTheActionOnce) {
    button.click();
    EXPECT_TRUE(button.armed());
    loop.advance(2.9);
    button.click();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button.armed());
    // 2.9 s + 1 s = 3.9 s, past the first click's 3 s timer, which must neither run the action nor
    // report a third change.
    loop.advance(1);
    EXPECT_EQ(actions, 1) << "the earlier timer fires on a disarmed button";
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}))
        << "the confirming click disarms without animation";
}

TEST_F(TrashFixture, WithoutASecondClickItDisarmsAfterThreeSecondsAndRunsNothing) {
    reduceMotion = true;
    button.click();
    loop.advance(2.99);
    EXPECT_TRUE(button.armed());
    loop.advance(0.02);
    EXPECT_FALSE(button.armed());
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}))
        << "Reduce Motion: neither change animates";
}

TEST_F(TrashFixture, AnEarlierArmingsTimerDisarmsALaterArming) {
    button.click();
    loop.advance(1);
    button.click(); // confirms
    loop.advance(1);
    button.click(); // armed again at 2 s
    // The time is now 3.01 s. The arming at 2 s would last until 5 s by its own timer, so the
    // disarming comes from the click at 0 s, whose timer outlived the confirmation.
    loop.advance(1.01);
    EXPECT_FALSE(button.armed()) << "the first timer, due at 3 s, disarms it";
    EXPECT_EQ(actions, 1);
}

TEST(ConfirmTrashLookTests, LooksFollowArmedAndHover) {
    const auto idle = confirmTrashLook(false, false, "Close window", "Click again");
    EXPECT_EQ(idle, (ConfirmTrashLook{false, false, 0.85, 0, 4, "Close window"}));
    // Hover alone lifts 0.85 to 1 and 0 to 0.14; arming also switches the text and raises 4 to 7.
    EXPECT_EQ(confirmTrashLook(false, true, "Close window", "Click again"),
              (ConfirmTrashLook{false, false, 1, 0.14, 4, "Close window"}));
    EXPECT_EQ(confirmTrashLook(true, true, "Close window", "Click again"),
              (ConfirmTrashLook{true, true, 1, 1, 7, "Click again"}));
}

} // namespace
} // namespace corvane
