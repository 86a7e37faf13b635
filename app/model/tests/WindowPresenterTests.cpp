/*
 * Checks how the presenter sizes, creates and reuses the application's own windows, using a model
 * world that records each window made. The tests show windows through the presenter and then read
 * the recorded counts and descriptions. Closing the onboarding window is followed into session
 * history, and a real panel controller on a fake platform shows which windows close the panel
 * first.
 */
#include "app/model/WindowPresenter.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakePanelPlatform;
using testing::ModelWorld;

TEST(WindowPresenter, TheSettingsHeightIsFiftyFivePercentOfTheScreenWithinBounds) {
    struct Case {
        std::optional<double> visibleHeight;
        double height;
    };
    // The height is 0.55 of the visible height, rounded and kept within 420 to 640: 700 gives 385
    // and is raised to 420, 1200 gives 660 and is cut to 640, and 801 gives 440.55, rounded to
    // 441. Without a screen it is 495.
    for (const auto& c : std::vector<Case>{{1000, 550}, {700, 420}, {1200, 640}, {600, 420}, {2000, 640},
                                           {std::nullopt, 495}, {801, 441}})
        EXPECT_EQ(WindowPresenter::settingsHeight(c.visibleHeight), c.height) << c.visibleHeight.value_or(-1);
}

TEST(WindowPresenter, EachWindowIsMadeOnceAndShownAgain) {
    ModelWorld world;
    // The full frame is twice as tall as the visible one, so the 550 expected below can come only
    // from the visible height; 2000 would give 640.
    world.desktop.addDisplay({.name = "Second", .frame = {1440, 0, 1000, 2000}, .visibleFrame = {1440, 0, 1000, 1000}});
    world.desktop.setMainScreen(1);
    auto model = world.makeModel();
    WindowPresenter& presenter = model->presenter();

    presenter.showSettings(*model);
    presenter.showSettings(*model);
    ASSERT_NE(world.windows.settings, nullptr);
    // The second call reuses the window, yet both calls make it key and activate the application.
    EXPECT_EQ(world.windows.made, 1);
    EXPECT_EQ(world.windows.settings->madeKey, 2);
    EXPECT_EQ(world.desktop.activationCount(), 2u);
    const WindowDescription& description = world.windows.settings->description;
    EXPECT_EQ(description.title, "Corvane Settings");
    EXPECT_EQ(description.contentSize, (Size{460, 550})) << "from the main screen's visible height";
    EXPECT_EQ(description.minimumContentSize, (Size{460, 360}));
    EXPECT_EQ(description.maximumContentWidth, 460);
    EXPECT_TRUE(description.resizable);

    // Onboarding is in progress while its window is up; closing it hands the
    // choice made there to session history.
    SessionHistory& history = model->sessionHistory();
    presenter.showOnboarding(*model);
    EXPECT_TRUE(history.onboardingInProgress().get());
    history.setOnboardingChoice(false);
    // Stays at -1 if the observer never runs, so the 0 expected below proves both that it ran and
    // that it saw false.
    int sawInProgress = -1;
    Token watching = history.hasBeenOffered().observe(
        [&](const bool&) { sawInProgress = history.onboardingInProgress().get(); });
    world.windows.onboarding->close();
    EXPECT_FALSE(presenter.isOnboardingVisible());
    EXPECT_FALSE(history.onboardingInProgress().get());
    EXPECT_EQ(sawInProgress, 0) << "no longer in progress before the choice is applied";
    EXPECT_TRUE(history.hasBeenOffered().get());
    EXPECT_EQ(world.defaults.boolean(SessionHistory::offeredKey), true);
    presenter.showOnboarding(*model);
    EXPECT_TRUE(presenter.isOnboardingVisible());
    EXPECT_TRUE(history.onboardingInProgress().get()) << "in progress again";
    // Settings and onboarding, one each: the closed onboarding window was shown again, not
    // rebuilt.
    EXPECT_EQ(world.windows.made, 2);
    EXPECT_EQ(world.windows.onboarding->description.title, "Welcome to Corvane");
    EXPECT_EQ(world.windows.onboarding->description.contentSize, (Size{460, 540}));
    EXPECT_FALSE(world.windows.onboarding->description.resizable);

    world.addTerminal({{"zsh"}});
    const auto window = model->refreshWindows().at(0);
    presenter.showHistory(*model);
    presenter.showHistory(*model);
    presenter.showProjectPicker(window, *model);
    presenter.showProjectPicker(window, *model);
    // History and picker add one window each, though both were asked for twice.
    EXPECT_EQ(world.windows.made, 4);
    EXPECT_EQ(world.windows.history->shown, 2);
    EXPECT_EQ(world.windows.picker->shownFor, (std::vector<WindowNumber>{window.windowID, window.windowID}));
}

TEST(WindowPresenter, WithoutAScreenTheSettingsWindowOpensAtTheDefaultHeight) {
    ModelWorld world;
    // Gets no display, and takes the place of the world's own desktop in the model's context.
    SimDesktop bare(world.loop);
    AppModel model(world.context(bare));
    model.presenter().showSettings(model);
    EXPECT_EQ(world.windows.settings->description.contentSize, (Size{460, 495}));
}

TEST(WindowPresenter, ThePanelIsClosedBeforeTheHistoryWindowAndThePickerOnly) {
    ModelWorld world;
    world.addTerminal({{"zsh"}});
    auto model = world.makeModel();
    FakePanelPlatform platform;
    PanelController panel(*model, platform);
    model->presenter().setPanel(&panel);
    const auto window = model->refreshWindows().at(0);

    struct Case {
        const char* name;
        std::function<void()> show;
        bool closesPanel;
    };
    const std::vector<Case> cases{
        {"settings", [&] { model->presenter().showSettings(*model); }, false},
        {"onboarding", [&] { model->presenter().showOnboarding(*model); }, false},
        {"history", [&] { model->presenter().showHistory(*model); }, true},
        {"picker", [&] { model->presenter().showProjectPicker(window, *model); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.show();
        // Completes the fade-in, so that each case starts from a fully shown panel.
        platform.panel->finishFade();
        c.show();
        // A panel that is fading out still counts as visible, so the fade must end before the
        // check.
        platform.panel->finishFade();
        EXPECT_EQ(platform.panel->isVisible(), !c.closesPanel);
        // Closes the panel for the cases that left it open, so the next one starts from a closed
        // panel.
        panel.close();
        platform.panel->finishFade();
    }
    // The panel is destroyed before the model, so the presenter must let go of its pointer here.
    model->presenter().setPanel(nullptr);
}

} // namespace
} // namespace corvane
