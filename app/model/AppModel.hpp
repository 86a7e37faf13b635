#pragma once

// The application model: the one object that owns every document and all
// live state (settings, terminal windows, saved layouts, projects and their
// bindings, closed windows, window names, the undo history) and carries out
// every user operation. It lives on the main loop; views and controllers
// read its observed state and call its operations, and never change a
// document themselves.
//
// The class is split by concern, one source file each:
//   AppModel.cpp          construction and the documents
//   AppModelStart.cpp     start-up, observation, system changes, the window
//                         refresh, the frontmost window, settings changes
//   AppModelSnapshots.cpp arrangement snapshots of the live windows
// A further concern (arranging, undo, saved layouts, projects, names,
// closed windows, reopening, drops) adds its operations in a section of its
// own below and its own AppModel<Concern>.cpp; the state it maintains is
// already declared here.
//
// Every document is rewritten whole right after the change that touches it;
// nothing is written at start-up unless a document must be, and nothing at
// the end. A document that cannot be read never stops the application: it
// falls back (see the loaders) and the unreadable file is kept aside at the
// next save.

#include "app/history/SessionHistory.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/model/WindowPresenter.hpp"
#include "app/support/Alerts.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Token.hpp"
#include "app/support/UserDefaults.hpp"
#include "app/windows/AccessibilityPermission.hpp"
#include "app/windows/TerminalWindow.hpp"
#include "app/windows/WindowAnimator.hpp"
#include "app/windows/WindowObserver.hpp"
#include "app/windows/platform/Platform.hpp"
#include "core/arrange/ArrangementHistory.hpp"
#include "core/arrange/ArrangementSnapshot.hpp"
#include "core/arrange/ManualChangeTracker.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/arrange/RecentlyClosedWindows.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/Log.hpp"
#include "core/model/AppSettings.hpp"
#include "core/model/LayoutLibrary.hpp"
#include "core/model/ProjectBindings.hpp"
#include "core/model/ProjectLibrary.hpp"
#include "core/model/WindowNames.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// What the model reaches the world through.
struct AppContext {
    Platform platform;
    // The folder of the six documents (<data folder>/Corvane).
    std::filesystem::path documentsFolder;
    // Makes the windows the presenter opens.
    PresenterWindows& presenterWindows;
    UserDefaults& defaults;
    Alerts& alerts;
    // Where session history finds the recorder, its folder, the zsh
    // start-up file and the login shell.
    SessionHistory::Configuration history;
};

class AppModel {
public:
    static constexpr double quietInterval = 0.6;        // manual-change bursts
    static constexpr double systemChangeDelay = 1.5;    // wake, screens, session, displays

    // Builds the parts and loads the documents.
    explicit AppModel(AppContext context);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ---- core and start-up ----

    // Session history, the permission monitor and its on-grant callback, then
    // window observation when trusted, else the onboarding window.
    void start();
    // Re-reads trust and rediscovers the terminal windows (none while not
    // trusted); observers of windows() are told every time.
    std::vector<TerminalWindow> refreshWindows();
    // The focused window of the frontmost application after a refresh, when
    // that is a terminal window.
    std::optional<TerminalWindow> frontmostTerminalWindow();
    // Applies the change to a copy of the settings; an actual change is
    // announced, saved, and restarts observation when the enabled terminal
    // applications changed while trusted.
    void updateSettings(const std::function<void(AppSettings&)>& change);
    // Writes "history.json"; a failure is logged, the history stays.
    void saveHistory();

    // ---- arrangement snapshots ----

    // The arrangement of the windows that are not full screen (the first of
    // a repeated number wins), with the active project and their
    // front-to-back order; nothing marked as opened.
    ArrangementSnapshot snapshot(const std::vector<TerminalWindow>& windows, bool restoresOrder) const;

    // ---- observed state ----
    const Observable<AppSettings>& settings() const { return settings_; }
    const Observable<std::vector<TerminalWindow>>& windows() const { return windows_; }
    const Observable<std::set<std::string>>& hotkeyConflicts() const { return hotkeyConflicts_; }
    const Observable<LayoutLibrary>& library() const { return library_; }
    const Observable<ProjectLibrary>& projectLibrary() const { return projectLibrary_; }
    const Observable<ProjectBindings>& projectBindings() const { return projectBindings_; }
    const Observable<RecentlyClosedWindows>& recentlyClosed() const { return recentlyClosed_; }
    const Observable<std::set<std::string>>& reopening() const { return reopening_; }
    const Observable<ArrangementHistory>& history() const { return history_; }
    const Observable<WindowNames>& windowNames() const { return windowNames_; }

    // ---- parts ----
    AccessibilityPermission& permission() { return permission_; }
    SessionHistory& sessionHistory() { return sessionHistory_; }
    // The alerts of the application's own windows.
    Alerts& alerts() { return alerts_; }
    WindowPresenter& presenter() { return presenter_; }
    WindowAnimator& animator() { return animator_; }
    WindowObserver& observer() { return observer_; }
    const Platform& platform() const { return platform_; }

private:
    template <class T>
    using Document = JSONFile<T>;

    void loadDocuments();
    void startObserving();
    void watchSystemChanges();
    // A window event: the window list is rescanned at once.
    void handle(WindowObserver::Event event);
    // Writes the document; a failure is logged after `failure`, and what is
    // in memory stays in effect.
    template <class T>
    void save(Document<T>& file, const T& value, const char* failure) {
        try {
            file.save(value);
        } catch (const std::exception& e) {
            log_.error(std::string(failure) + e.what());
        }
    }

    Platform platform_;
    Alerts& alerts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for work queued on the loop

    AccessibilityPermission permission_;
    SessionHistory sessionHistory_;
    Observable<AppSettings> settings_{AppSettings{}};
    Observable<std::vector<TerminalWindow>> windows_{{}};
    Observable<std::set<std::string>> hotkeyConflicts_{{}};
    Observable<LayoutLibrary> library_{LayoutLibrary{}};
    Observable<ProjectLibrary> projectLibrary_{ProjectLibrary{}};
    Observable<ProjectBindings> projectBindings_{ProjectBindings{}};
    Token projectSaveTimer_;
    Observable<RecentlyClosedWindows> recentlyClosed_{RecentlyClosedWindows{}};
    std::vector<MatchWindow> lastSeenWindows_;
    Observable<std::set<std::string>> reopening_{{}};
    Observable<ArrangementHistory> history_{ArrangementHistory(ArrangementHistory::defaultCapacity)};
    Document<ArrangementHistory> historyFile_;
    Token historySaver_; // every change of history_ writes its document
    std::vector<Token> systemTokens_;
    ManualChangeTracker tracker_{quietInterval, ArrangementSnapshot::empty()};
    Token settleTimer_;
    Token windowListTimer_;
    WindowPresenter presenter_;
    WindowAnimator animator_;
    WindowObserver observer_;
    Document<AppSettings> settingsFile_;
    Document<LayoutLibrary> layoutsFile_;
    Document<ProjectLibrary> projectsFile_;
    Document<RecentlyClosedWindows> closedFile_;
    Document<WindowNames> namesFile_;
    Observable<WindowNames> windowNames_{WindowNames{}};
    Log log_{"Corvane", "app"};
};

} // namespace corvane
