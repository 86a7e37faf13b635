#pragma once

// The presenter's windows on Qt: titled windows made as the presenter's
// window description says, centred on the screen (or where a remembered frame puts
// them), hidden (never destroyed) when closed, with the main menu's
// shortcuts, each filled with its own content; and the project picker's
// floating window.

#include "app/history/HistoryWindowController.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/model/qt/TitledWindow.hpp"
#include "app/support/qt/QtClipboard.hpp"
#include "app/support/qt/QtSavePanel.hpp"

#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace corvane {

class QtPresenterWindows final : public PresenterWindows, private HistoryWindowFactory {
public:
    // `prepare` runs on every window made (the shell gives it the main
    // menu's shortcuts); remembered frames go to `framesFile`.
    explicit QtPresenterWindows(std::function<void(QWidget&)> prepare,
                                QString framesFile = TitledWindow::defaultFramesFile());
    ~QtPresenterWindows() override;

    // Where the project picker's frames show on the real screens; by default
    // where they are.
    void setFloatingPlacement(std::function<QRect(const Rect&)> place) { place_ = std::move(place); }

    std::unique_ptr<PresentedWindow> makeOnboarding(AppModel& model, const WindowDescription& description,
                                                    std::function<void()> willClose) override;
    std::unique_ptr<PresentedWindow> makeSettings(AppModel& model, const WindowDescription& description) override;
    std::unique_ptr<HistoryWindowHandle> makeHistory(AppModel& model) override;
    std::unique_ptr<ProjectPickerHandle> makeProjectPicker(AppModel& model) override;

private:
    std::unique_ptr<PresentedWindow> makeWindow(const WindowDescription& description, HistoryView& view,
                                                std::function<void()> willClose) override;

    std::function<void(QWidget&)> prepare_;
    QString framesFile_;
    std::function<QRect(const Rect&)> place_;
    QtSavePanel savePanel_;
    QtClipboard clipboard_;
};

} // namespace corvane
