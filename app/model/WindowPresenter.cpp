/*
 * Each window has one owning pointer, which the PresenterWindows factory fills only while it is
 * null, so later requests reuse the same handle. Onboarding and settings activate the application
 * before coming to the front; history and the picker close the panel first. The factory and the
 * model given to showOnboarding are held by reference and must outlive the windows.
 */
#include "app/model/WindowPresenter.hpp"

#include "app/model/AppModel.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double settingsHeightFactor = 0.55;
constexpr double settingsLowestHeight = 420;
constexpr double settingsHighestHeight = 640;
// The visible height assumed when there is no screen at all.
constexpr double screenlessHeight = 900;

} // namespace

WindowPresenter::WindowPresenter(Platform platform, PresenterWindows& windows)
    : platform_(platform), windows_(windows) {}

// A visible height of 1000 gives 550; 700 gives 385, raised to 420; 1200 gives 660, lowered to
// 640; no screen counts as 900 and gives 495.
double WindowPresenter::settingsHeight(std::optional<double> visibleHeight) {
    const double height = std::round(settingsHeightFactor * visibleHeight.value_or(screenlessHeight));
    return std::clamp(height, settingsLowestHeight, settingsHighestHeight);
}

void WindowPresenter::showOnboarding(AppModel& model) {
    if (!onboardingWindow_) {
        const WindowDescription description{.title = "Welcome to Corvane", .contentSize = onboardingSize};
        // Every close hands the choice made in the window to session history.
        onboardingWindow_ = windows_.makeOnboarding(model, description, [&model] {
            model.sessionHistory().setOnboardingInProgress(false);
            model.sessionHistory().applyOnboardingChoice();
        });
    }
    // Set on each request, not just when the window is made, because closing clears the flag while
    // the window is kept.
    model.sessionHistory().setOnboardingInProgress(true);
    platform_.workspace.activateThisApplication();
    onboardingWindow_->makeKeyAndOrderFront();
}

void WindowPresenter::showSettings(AppModel& model) {
    if (!settingsWindow_) {
        // The main screen, else the first one.
        const auto screens = platform_.workspace.screens();
        std::optional<double> visibleHeight;
        // The main screen is an index into the list read above, so it is checked against that
        // list's size before use.
        if (const auto main = platform_.workspace.mainScreen(); main && *main < screens.size())
            visibleHeight = screens[*main].visibleFrame.size.height;
        else if (!screens.empty())
            visibleHeight = screens.front().visibleFrame.size.height;
        const WindowDescription description{.title = "Corvane Settings",
                              .contentSize = {settingsWidth, settingsHeight(visibleHeight)},
                              .minimumContentSize = Size{settingsWidth, settingsMinimumHeight},
                              .maximumContentWidth = settingsWidth,
                              .resizable = true};
        settingsWindow_ = windows_.makeSettings(model, description);
    }
    platform_.workspace.activateThisApplication();
    settingsWindow_->makeKeyAndOrderFront();
}

void WindowPresenter::showHistory(AppModel& model) {
    closePanel();
    if (!historyWindow_) historyWindow_ = windows_.makeHistory(model);
    // The factory may return null, as the Qt one does; nothing is shown then, and the next request
    // asks it again.
    if (historyWindow_) historyWindow_->show();
}

void WindowPresenter::showProjectPicker(const TerminalWindow& window, AppModel& model) {
    closePanel();
    if (!picker_) picker_ = windows_.makeProjectPicker(model);
    if (picker_) picker_->show(window);
}

bool WindowPresenter::isOnboardingVisible() const {
    return onboardingWindow_ && onboardingWindow_->isVisible();
}

void WindowPresenter::bringOnboardingForward() {
    if (!onboardingWindow_) return;
    platform_.workspace.activateThisApplication();
    onboardingWindow_->makeKeyAndOrderFront();
}

void WindowPresenter::closeOnboarding() {
    // A closed window keeps its pointer, and a second close would run the close callback again, so
    // visibility is tested first.
    if (isOnboardingVisible()) onboardingWindow_->close();
}

void WindowPresenter::closePanel() {
    if (panel_) panel_->close();
}

} // namespace corvane
