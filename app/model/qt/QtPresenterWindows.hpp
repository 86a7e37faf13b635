#pragma once

// The presenter's windows on Qt: titled windows made to the presenter's
// specification, centred on the screen, hidden (never destroyed) when
// closed, with the main menu's shortcuts. Their content comes with the
// windows' own views; until a window has its content it opens empty. The
// session-history window and the project picker do not exist in this build
// yet, so none is made for them.

#include "app/model/PresenterWindows.hpp"

#include <functional>

class QWidget;

namespace corvane {

class QtPresenterWindows final : public PresenterWindows {
public:
    // `prepare` runs on every window made (the shell gives it the main
    // menu's shortcuts).
    explicit QtPresenterWindows(std::function<void(QWidget&)> prepare);

    std::unique_ptr<PresentedWindow> makeOnboarding(AppModel& model, const WindowSpec& spec,
                                                    std::function<void()> willClose) override;
    std::unique_ptr<PresentedWindow> makeSettings(AppModel& model, const WindowSpec& spec) override;
    std::unique_ptr<HistoryWindowHandle> makeHistory(AppModel& model) override;
    std::unique_ptr<ProjectPickerHandle> makeProjectPicker(AppModel& model) override;

private:
    std::function<void(QWidget&)> prepare_;
};

} // namespace corvane
