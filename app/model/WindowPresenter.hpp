#pragma once

// Opens the application's own windows (onboarding, settings, session
// history, project picker) on request of the model and the panel: each is
// made on first use, kept when closed, and shown again by the next request.
// The session-history window and the project picker close the panel first;
// the settings and onboarding windows leave it open.

#include "app/model/PanelHandle.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/windows/platform/Platform.hpp"

#include <memory>
#include <optional>

namespace corvane {

class AppModel;

class WindowPresenter {
public:
    static constexpr double settingsWidth = 460;
    static constexpr double settingsMinimumHeight = 360;
    static constexpr Size onboardingSize{460, 540};

    WindowPresenter(Platform platform, PresenterWindows& windows);
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Marks onboarding as in progress, then activates the application with
    // the onboarding window in front. Each close of the window ends
    // onboarding and applies the choice made in it to session history.
    void showOnboarding(AppModel& model);
    void showSettings(AppModel& model);
    void showHistory(AppModel& model);
    void showProjectPicker(const TerminalWindow& window, AppModel& model);

    // The onboarding window exists and is on screen.
    bool isOnboardingVisible() const;
    // Activates the application and brings the onboarding window forward, if
    // it exists.
    void bringOnboardingForward();
    // Closes the onboarding window when it is on screen (an arrangement just
    // worked, so it is not needed).
    void closeOnboarding();

    // The panel (closed first, opened by the model); set once launching has
    // finished, cleared by its owner before the panel goes away.
    void setPanel(PanelHandle* panel) { panel_ = panel; }
    PanelHandle* panel() const { return panel_; }

    // The settings window's height for a screen's visible height (none: no
    // screen): 0.55 of it, rounded, kept within 420 ... 640.
    static double settingsHeight(std::optional<double> visibleHeight);

private:
    void closePanel();

    Platform platform_;
    PresenterWindows& windows_;
    std::unique_ptr<PresentedWindow> onboardingWindow_;
    std::unique_ptr<PresentedWindow> settingsWindow_;
    PanelHandle* panel_ = nullptr;
    std::unique_ptr<ProjectPickerHandle> picker_;
    std::unique_ptr<HistoryWindowHandle> historyWindow_;
};

} // namespace corvane
