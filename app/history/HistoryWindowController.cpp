/*
 * Builds the history window lazily and brings it forward on each show. The first show() makes the
 * view model, then the view that refers to it, then the window around that view, and later calls
 * reuse all three. Closing cancels the refresh timer through the hook given to the window, so
 * show() arms it again each time before it starts the reload.
 */
#include "app/history/HistoryWindowController.hpp"

#include "app/model/AppModel.hpp"
#include "core/history/PathText.hpp"

namespace corvane {

HistoryWindowController::HistoryWindowController(AppModel& model, Ports ports)
    : model_(model), ports_(std::move(ports)) {}

HistoryWindowController::~HistoryWindowController() = default;

HistoryView::Environment HistoryWindowController::currentEnvironment() {
    return HistoryView::Environment{PathText::homeFolder(), HistoryFormats::current(), [] { return Date::now(); }};
}

void HistoryWindowController::show() {
    if (!viewModel_) {
        SessionHistory& history = model_.sessionHistory();
        // The home folder is read here because the next statement moves the whole environment into
        // the view. After that ports_.environment is spent, which is fine as long as this block
        // runs once.
        viewModel_ = std::make_unique<HistoryViewModel>(HistoryViewModel::Context{
            model_.platform().loop, history, ports_.savePanel, ports_.clipboard, model_.alerts(),
            ports_.environment.homeFolder});
        view_ = std::make_unique<HistoryView>(*viewModel_, history, model_.alerts(), std::move(ports_.environment));
        WindowDescription description;
        description.title = std::string(title);
        description.contentSize = contentSize;
        description.minimumContentSize = minimumSize;
        description.resizable = true;
        description.frameAutosaveName = std::string(frameAutosaveName);
        // The window dies before the view model, so the hook never outlives it.
        window_ = ports_.windows.makeWindow(description, *view_, [viewModel = viewModel_.get()] {
            viewModel->clearRefreshTimer();
        });
    }
    viewModel_->armRefreshTimer();
    viewModel_->startReload();
    // A history folder fixed (or refused) since is found out.
    viewModel_->refreshHistory();
    model_.platform().workspace.activateThisApplication();
    window_->makeKeyAndOrderFront();
}

} // namespace corvane
