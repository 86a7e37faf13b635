#pragma once

// Owns the one session-history window of the run: on the first show() it
// makes the window's view model, its view and the window; every show()
// starts the 2 s live refresh (unless it runs already), reloads the list
// and brings the window forward. Closing the window only hides it and stops
// the live refresh; the list, the query and the selection survive until it
// is shown again. The window presenter keeps the one controller.

#include "app/history/HistoryView.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/support/Clipboard.hpp"
#include "app/support/SavePanel.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace corvane {

class AppModel;

// Makes the window around the history view (the widgets live behind this).
class HistoryWindowFactory {
public:
    virtual ~HistoryWindowFactory() = default;
    // `willClose` runs each time the window is about to close.
    virtual std::unique_ptr<PresentedWindow> makeWindow(const WindowDescription& description, HistoryView& view,
                                                        std::function<void()> willClose) = 0;
};

class HistoryWindowController final : public HistoryWindowHandle {
public:
    static constexpr std::string_view title = "Corvane Session History";
    static constexpr std::string_view frameAutosaveName = "SessionHistoryWindow";
    static constexpr Size contentSize{980, 640};
    static constexpr Size minimumSize{720, 420};

    // What the window needs beyond the model.
    struct Ports {
        HistoryWindowFactory& windows;
        SavePanel& savePanel;
        Clipboard& clipboard;
        // Home folder, locale and time zone of the texts, and the wall clock.
        HistoryView::Environment environment;
    };

    HistoryWindowController(AppModel& model, Ports ports);
    ~HistoryWindowController() override;

    void show() override;

    // None before the first show().
    HistoryViewModel* viewModel() { return viewModel_.get(); }
    HistoryView* view() { return view_.get(); }
    PresentedWindow* window() { return window_.get(); }

    // The user's home folder, locale, time zone and clock.
    static HistoryView::Environment currentEnvironment();

private:
    AppModel& model_;
    Ports ports_;
    std::unique_ptr<HistoryViewModel> viewModel_;
    std::unique_ptr<HistoryView> view_;
    std::unique_ptr<PresentedWindow> window_; // last: goes first, before what it shows
};

} // namespace corvane
