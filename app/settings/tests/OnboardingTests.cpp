// The onboarding content on the simulated desktop and the manual loop: the
// step following trust, the status line and its hint, the illustration
// running only on the permission step, the key caps, and the session-history
// choice applied once when the window closes.
#include "app/settings/Onboarding.hpp"

#include "app/model/tests/ModelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ModelWorld;
using Status = Onboarding::Status;
using Step = Onboarding::Step;

// Takes the onboarding content through its permission and final steps without a GUI: trust is
// flipped on the simulated desktop, the manual loop advances until the check notices, and step,
// status and illustration are read back. Tests using the fixture's content call launch() first; it
// is not in the constructor, so one test can launch repeatedly. The history choice is recorded in
// SessionHistory when the final step appears, applied when the window closes, and then cleared.
// Key caps are checked separately against a table.
class OnboardingTest : public ::testing::Test {
protected:
    // Starts the application untrusted, so the onboarding window opens, and
    // shows the content in it.
    void launch() {
        world.desktop.setTrusted(false);
        model = world.makeModel();
        model->start();
        ASSERT_NE(world.windows.onboarding, nullptr);
        // Runs on done(). It captures the fixture and not the content, so it reaches whichever
        // object the latest launch() made.
        onboarding = std::make_unique<Onboarding>(*model, AppBundle("/opt/corvane/bin/Corvane"), [this] {
            world.windows.onboarding->close();
            onboarding->disappeared(); // the window hides after its will-close handling
        });
        onboarding->appeared();
    }
    void grantTrust() {
        // Flipping trust announces nothing by itself here; the check that runs at this interval
        // has to come round first.
        world.desktop.setTrusted(true);
        world.loop.advance(AccessibilityPermission::untrustedInterval);
    }
    SessionHistory& history() { return model->sessionHistory(); }

    ModelWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Onboarding> onboarding;
};

TEST_F(OnboardingTest, TheStatusLineWaitsFromTheFirstPressAndHintsAfterFifteenSeconds) {
    launch();
    EXPECT_EQ(onboarding->step().get(), Step::permission);
    EXPECT_EQ(onboarding->status().get(), Status{});
    EXPECT_TRUE(onboarding->illustration().isRunning());

    onboarding->openSettings();
    ASSERT_EQ(world.desktop.openedURLs().size(), 1u);
    EXPECT_EQ(world.desktop.openedURLs()[0], AccessibilityPermission::settingsURL);
    EXPECT_EQ(onboarding->status().get(), (Status{.waiting = true, .showsHint = false}));

    // The second press comes at 10 s. Had it restarted the count, the hint would still be missing
    // at 16 s, only 6 s later.
    world.loop.advance(10);
    onboarding->openSettings(); // opens again, keeps the first date
    EXPECT_EQ(world.desktop.openedURLs().size(), 2u);
    world.loop.advance(5.0);
    EXPECT_FALSE(onboarding->status().get().showsHint); // at exactly 15 s: not yet
    // At 15.99 s the 15 s have passed but the hint is still absent; it arrives at 16 s, as with a
    // check once a second counted from the first press.
    world.loop.advance(0.99);
    EXPECT_FALSE(onboarding->status().get().showsHint);
    world.loop.advance(0.01);
    EXPECT_EQ(onboarding->status().get(), (Status{.waiting = true, .showsHint = true}));

    onboarding->showInFinder();
    ASSERT_EQ(world.desktop.revealedFiles().size(), 1u);
    EXPECT_EQ(world.desktop.revealedFiles()[0], std::vector<std::string>{"/opt/corvane/bin/Corvane"});
}

TEST_F(OnboardingTest, TrustArrivingSwitchesToTheFinalStepAndBringsTheWindowForward) {
    // 3 s leaves the status line without its hint and 20 s brings the hint up; trust must end the
    // step alike from both states.
    for (const double wait : {3.0, 20.0}) {
        SCOPED_TRACE(wait);
        launch();
        onboarding->openSettings();
        world.loop.advance(wait);
        EXPECT_EQ(onboarding->status().get().showsHint, wait > 15);
        // Opening the window may already have made it key, so the count is compared with its value
        // just before trust arrives.
        const int madeKey = world.windows.onboarding->madeKey;
        grantTrust();
        EXPECT_EQ(onboarding->step().get(), Step::allSet);
        EXPECT_FALSE(onboarding->illustration().isRunning());
        EXPECT_EQ(onboarding->illustration().state().get(), ToggleIllustration::State{});
        EXPECT_EQ(world.windows.onboarding->madeKey, madeKey + 1);
        // The content refers to the model and has to go first. The next round launches again on
        // the same world, where launch() withdraws trust.
        onboarding.reset();
        model.reset();
    }
}

TEST_F(OnboardingTest, AWithdrawnPermissionStartsTheWaitingAfresh) {
    launch();
    onboarding->openSettings();
    grantTrust();
    world.desktop.setTrusted(false);
    // While trusted, the check runs at its own interval, so a withdrawal is noticed after
    // trustedInterval and not untrustedInterval.
    world.loop.advance(AccessibilityPermission::trustedInterval);
    EXPECT_EQ(onboarding->step().get(), Step::permission);
    EXPECT_EQ(onboarding->status().get(), Status{}); // no status line until the next press
    EXPECT_TRUE(onboarding->illustration().isRunning());
    // The step is still the permission step here, so it is the disappearing alone that stops the
    // illustration.
    onboarding->disappeared();
    EXPECT_FALSE(onboarding->illustration().isRunning());
}

TEST(KeyCapsTest, OneCapPerModifierGlyphThenTheKeyName) {
    ManualLoop loop{0};
    SimDesktop desktop{loop};
    using M = Hotkey::Modifiers;
    // The number in each cap is its horizontal padding: 0 for a single character, 8 for a key
    // shown as a word, such as "Space". The label is the caps' texts joined without separators.
    const struct {
        Hotkey hotkey;
        std::vector<KeyCaps::Cap> caps;
        std::string label;
    } cases[] = {
        {{Hotkey::KeyCode::l, M{M::control, M::option}},
         {{"\u2303", 0}, {"\u2325", 0}, {"L", 0}},
         "\u2303\u2325L"},
        {{49, M{M::control, M::option, M::shift, M::command}},
         {{"\u2303", 0}, {"\u2325", 0}, {"\u21E7", 0}, {"\u2318", 0}, {"Space", 8}},
         "\u2303\u2325\u21E7\u2318Space"},
        {{36, M{M::command}}, {{"\u2318", 0}, {"\u21A9", 0}}, "\u2318\u21A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCaps::caps(c.hotkey, desktop.keyboardLayout()), c.caps) << c.label;
        EXPECT_EQ(KeyCaps::label(c.hotkey, desktop.keyboardLayout()), c.label);
    }
}

TEST_F(OnboardingTest, TheFinalStepShowsTheAutoGridHotkeyUnlessItIsOff) {
    launch();
    grantTrust();
    ASSERT_TRUE(onboarding->hotkey());
    EXPECT_EQ(onboarding->keyCapsLabel(), "\u2303\u2325L");
    // The content is not shown again after this change; the hotkey and its caps are read from the
    // model at each call.
    model->updateSettings([](AppSettings& s) { s.setHotkey(std::nullopt, LayoutPreset::autoGrid); });
    EXPECT_FALSE(onboarding->hotkey());
    EXPECT_TRUE(onboarding->keyCaps().empty());
}

TEST_F(OnboardingTest, ATickedChoiceTurnsHistoryOnOnceWhenTheWindowCloses) {
    launch();
    EXPECT_FALSE(onboarding->showsHistoryChoice().get()); // not on the permission step
    EXPECT_EQ(history().onboardingChoice(), std::nullopt);
    grantTrust();
    EXPECT_TRUE(onboarding->showsHistoryChoice().get());
    EXPECT_TRUE(onboarding->saveHistory());
    EXPECT_EQ(history().onboardingChoice(), true);
    EXPECT_TRUE(history().onboardingInProgress().get());

    world.windows.onboarding->close(); // the close button, not "Done"
    // Closing the window directly bypasses the callback given to the content, so the test reports
    // the disappearance itself.
    onboarding->disappeared();
    EXPECT_TRUE(history().isEnabled().get()) << history().lastError().get().value_or("");
    EXPECT_TRUE(history().hasBeenOffered().get());
    EXPECT_FALSE(history().onboardingInProgress().get());
    // The choice is used up once applied, so a later close finds nothing to apply.
    EXPECT_EQ(history().onboardingChoice(), std::nullopt);

    // Shown and closed again: no checkbox, nothing more is applied.
    history().disable();
    model->presenter().showOnboarding(*model);
    onboarding->appeared();
    EXPECT_FALSE(onboarding->showsHistoryChoice().get());
    onboarding->done();
    EXPECT_FALSE(history().isEnabled().get());
}

TEST_F(OnboardingTest, AnUntickedChoiceMarksHistoryOfferedAndLeavesItOff) {
    launch();
    grantTrust();
    onboarding->setSaveHistory(false);
    EXPECT_EQ(history().onboardingChoice(), false);
    onboarding->done();
    EXPECT_FALSE(world.windows.onboarding->visible);
    EXPECT_FALSE(history().isEnabled().get());
    EXPECT_TRUE(history().hasBeenOffered().get());
    // The mark is kept in the defaults, where a later model finds it and leaves the question out.
    EXPECT_EQ(world.defaults.boolean(SessionHistory::offeredKey), true);
}

TEST_F(OnboardingTest, ClosingBeforeTheFinalStepLeavesNoChoice) {
    launch();
    onboarding->done();
    grantTrust(); // trust arrives with the window closed
    EXPECT_FALSE(onboarding->showsHistoryChoice().get());
    EXPECT_EQ(history().onboardingChoice(), std::nullopt);
    // Closing early does not count as having been asked, so the choice can still be offered
    // another time.
    EXPECT_FALSE(history().hasBeenOffered().get());
}

TEST_F(OnboardingTest, NoCheckboxForAUserAlreadyAskedOrWithoutZsh) {
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered);
        // Each round needs its own world, because the offered mark and the login shell have to be
        // in place before the model is made.
        ModelWorld other;
        if (offered) {
            other.defaults.set(SessionHistory::offeredKey, true);
        } else {
            other.history.loginShell = [] { return std::optional<std::string>("/bin/bash"); };
        }
        other.desktop.setTrusted(false);
        auto otherModel = other.makeModel();
        otherModel->start();
        Onboarding content(*otherModel, AppBundle(""), [&] { other.windows.onboarding->close(); });
        content.appeared();
        other.desktop.setTrusted(true);
        other.loop.advance(AccessibilityPermission::untrustedInterval);
        // Without this, a missing checkbox could simply mean that the content was still on the
        // permission step.
        ASSERT_EQ(content.step().get(), Step::allSet);
        EXPECT_FALSE(content.showsHistoryChoice().get());
        EXPECT_EQ(otherModel->sessionHistory().onboardingChoice(), std::nullopt);
        content.done();
        EXPECT_FALSE(otherModel->sessionHistory().isEnabled().get());
    }
}

} // namespace
} // namespace corvane
