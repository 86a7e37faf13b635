/*
 * Builds the application's titled windows in one fixed order: the frame from its description, the
 * content, then the prepare hook, which therefore meets a window that is already filled. History
 * takes a longer way: makeHistory passes this object to the controller as its window factory, and
 * the controller's windows are made by makeWindow around the view it supplies. This object must
 * therefore outlive the history handle.
 */
#include "app/shell/qt/QtPresenterWindows.hpp"

#include "app/history/qt/HistoryWindow.hpp"
#include "app/projects/qt/ProjectPickerWindow.hpp"
#include "app/settings/qt/OnboardingView.hpp"
#include "app/settings/qt/SettingsView.hpp"

#include <QWidget>

namespace corvane {

QtPresenterWindows::QtPresenterWindows(std::function<void(QWidget&)> prepare, QString framesFile)
    : prepare_(std::move(prepare)), framesFile_(std::move(framesFile)) {}

QtPresenterWindows::~QtPresenterWindows() = default;

std::unique_ptr<PresentedWindow> QtPresenterWindows::makeOnboarding(AppModel& model, const WindowDescription& description,
                                                                    std::function<void()> willClose) {
    auto window = std::make_unique<TitledWindow>(description, std::move(willClose), framesFile_);
    // The content's own close action closes the window it lives in.
    TitledWindow* frame = window.get();
    // The closure takes a plain pointer because the unique_ptr itself leaves with the return.
    window->setContent(new OnboardingView(model, AppBundle::current(), [frame] { frame->close(); }));
    // Calling an empty std::function throws, so a missing hook is skipped.
    if (prepare_) prepare_(*window);
    return window;
}

std::unique_ptr<PresentedWindow> QtPresenterWindows::makeSettings(AppModel& model, const WindowDescription& description) {
    // The null callback means that nobody is told when the settings window closes.
    auto window = std::make_unique<TitledWindow>(description, nullptr, framesFile_);
    window->setContent(new SettingsView(model, AppBundle::current(), HistoryFormats::current()));
    if (prepare_) prepare_(*window);
    return window;
}

std::unique_ptr<PresentedWindow> QtPresenterWindows::makeWindow(const WindowDescription& description, HistoryView& view,
                                                                std::function<void()> willClose) {
    auto window = std::make_unique<TitledWindow>(description, std::move(willClose), framesFile_);
    window->setContent(new HistoryWindow(view));
    if (prepare_) prepare_(*window);
    return window;
}

std::unique_ptr<HistoryWindowHandle> QtPresenterWindows::makeHistory(AppModel& model) {
    return std::make_unique<HistoryWindowController>(
        model, HistoryWindowController::Ports{*this, savePanel_, clipboard_,
                                              HistoryWindowController::currentEnvironment()});
}

std::unique_ptr<ProjectPickerHandle> QtPresenterWindows::makeProjectPicker(AppModel& model) {
    // place_ is empty unless setFloatingPlacement was called, and the picker then shows its frames
    // where they are.
    return std::make_unique<QtProjectPicker>(model, place_);
}

} // namespace corvane
