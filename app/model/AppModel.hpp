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
//   AppModelHotkeys.cpp   the global hotkeys and what each one does
//   AppModelArranging.cpp arranging by preset and by saved layout
//   AppModelUndo.cpp      own changes, manual-change tracking, undo and redo
//   AppModelNames.cpp     window names, closing windows, the window sections
//   AppModelNewWindows.cpp new terminal windows on request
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
#include "app/model/HotkeyCenter.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/model/Updater.hpp"
#include "app/model/WindowPresenter.hpp"
#include "app/support/Alerts.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Task.hpp"
#include "app/support/Token.hpp"
#include "app/support/UserDefaults.hpp"
#include "app/windows/AccessibilityPermission.hpp"
#include "app/windows/TerminalWindow.hpp"
#include "app/windows/WindowAnimator.hpp"
#include "app/windows/WindowMover.hpp"
#include "app/windows/WindowObserver.hpp"
#include "app/windows/platform/Platform.hpp"
#include "core/arrange/ArrangementHistory.hpp"
#include "core/arrange/ArrangementSnapshot.hpp"
#include "core/arrange/Desktop.hpp"
#include "core/arrange/LayoutPreset.hpp"
#include "core/arrange/ManualChangeTracker.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/arrange/RecentlyClosedWindows.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/Log.hpp"
#include "core/model/AppSettings.hpp"
#include "core/model/HotkeyAction.hpp"
#include "core/model/LayoutLibrary.hpp"
#include "core/model/ProjectBindings.hpp"
#include "core/model/ProjectLibrary.hpp"
#include "core/model/SavedLayout.hpp"
#include "core/model/WindowNames.hpp"
#include "core/model/WindowSections.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
    static constexpr double windowListDelay = 0.25;     // a burst of window-list events, one rescan
    static constexpr double trackingResumeDelay = 0.4;  // after an own change, before moves count as manual
    static constexpr double closeRefreshDelay = 0.3;    // after a close button was pressed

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

    // ---- hotkeys ----

    // Hands every hotkey action and saved-layout hotkey to the registry, in
    // place of the previous ones, and publishes (and logs) those it refused
    // as hotkeyConflicts().
    void registerHotkeys();
    HotkeyCenter& hotkeyCenter() { return hotkeyCenter_; }

    // ---- arranging ----
    // Each arrangement is one own change (see the undo section): finish a
    // running animation, re-read trust (untrusted: the onboarding window
    // opens, nothing else), refresh the windows, record the arrangement
    // before, animate, and let manual tracking resume afterwards.

    // Lays the terminal windows of the working display into the preset; beeps
    // when there is none to arrange.
    void apply(LayoutPreset preset);
    // Puts the windows that match the layout's slots where it says; beeps
    // when none matches.
    void apply(const SavedLayout& layout);
    // The first saved layout with the id.
    std::optional<SavedLayout> layout(const Uuid& id) const;
    // The moves that lay the windows into the preset inside the area
    // (Accessibility coordinates) with the settings' layout options.
    std::vector<WindowMover::Move> arrange(const std::vector<TerminalWindow>& windows, LayoutPreset preset,
                                           const Rect& area) const;
    // The display to arrange on: the focused terminal window's, else the
    // one under the pointer, else the first.
    std::optional<DisplayInfo> currentDisplay(const Desktop& desktop, const std::vector<TerminalWindow>& windows) const;
    // How long the model's window moves take: none (at once) while animation
    // is off or the system asks for reduced motion.
    std::optional<double> animationDuration() const;

    // ---- own changes, undo and redo ----

    // Records the arrangement before an own change (the recorded snapshot, or
    // one of the windows), after a manual burst still pending, and stops
    // taking window events for manual moves.
    void beginOwnChange(const std::vector<TerminalWindow>& windows, const std::optional<ArrangementSnapshot>& recorded);
    // The whole own change: begin, the before step, the animated moves, and
    // at their end the after step (even when the model is gone) and
    // endOwnChange().
    void perform(const std::vector<WindowMover::Move>& moves, const std::vector<TerminalWindow>& windows,
                 const std::optional<ArrangementSnapshot>& recorded, std::function<void()> before = {},
                 std::function<void()> after = {});
    // Manual tracking resumes a little later, from the arrangement reached.
    void endOwnChange();
    // Undo (false) or redo (true); beeps when there is nothing to restore.
    void restore(bool redo);
    // The windows still alive: the current ones and those the window server
    // still lists on another space.
    std::set<WindowNumber> liveWindowIDs() const;
    // The bundle identifiers of the enabled terminal applications, every
    // variant of each.
    std::set<std::string> terminalBundleIDs() const;
    // Brings the windows to the snapshot: frames, minimised state, windows
    // its change opened minimised, the active project and, when it asks for
    // it, the stacking order.
    void move(const std::vector<TerminalWindow>& windows, const ArrangementSnapshot& target);
    // Goes back to the snapshot as an own change that can itself be undone.
    void restoreArrangement(const ArrangementSnapshot& snapshot);

    // ---- window names, closing and the window sections ----

    // The name a live window shows: that of a member bound to it (projects in
    // library order), its own, its shortened title, else its application's.
    std::string displayName(const TerminalWindow& window) const;
    // The name the user gave a closed entry, without falling back to a title.
    std::optional<std::string> customName(const ClosedWindowEntry& entry) const;
    // Names the member, the window and every member bound to the window; a
    // name that trims to nothing removes those names. Writes "names.json".
    void renameWindow(std::optional<WindowNumber> window, std::optional<Uuid> member, std::string_view name);
    // Writes "names.json"; a failure is logged, the names stay.
    void saveNames();
    // Presses the window's close button (restoring it from the Dock first)
    // and refreshes the windows a little later, so the closed window is
    // noticed. False, silently, for a window not listed; false with a beep
    // when there is no close button or the press fails.
    bool closeWindow(WindowNumber window);
    // The panel's available, open and closed windows, computed at every call
    // from the windows, projects, bindings and recently closed windows.
    WindowSections windowSections() const;

    // ---- new terminal windows on request ----
    // A window counts as new by its number alone: any window of the
    // application that was not there before the request, also one the user
    // opened meanwhile. Every wait gives the loop back between polls.

    static constexpr double launchedWait = 5.0; // after the application had to be launched
    static constexpr double pressedWait = 2.5;  // after a menu press or command-N
    static constexpr double pollInterval = 0.08;

    // Asks the application for a new window and waits for it; a freshly
    // launched application that shows none is asked once more. None (logged)
    // when it could not be asked or no window came.
    Task<std::optional<TerminalWindow>> openNewWindow(std::string bundleID);
    // Polls discovery until a window of the application whose number is not
    // in `before` appears (the first in discovery order), or the time is up.
    Task<std::optional<TerminalWindow>> waitForNewWindow(std::string bundleID, std::set<WindowNumber> before,
                                                         double timeout);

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
    Updater& updater() { return updater_; }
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
    // A window event: a geometry event counts toward a manual burst, a
    // window-list event leads to one rescan after a short quiet time.
    void handle(WindowObserver::Event event);
    // The action of a hotkey.
    std::function<void()> handler(const HotkeyAction& action);
    // Finishes a running animation and re-reads trust; while untrusted the
    // onboarding window opens and the answer is false.
    bool readyForOwnChange();
    // Records the snapshot as an undo step (history.json follows).
    void recordStep(const ArrangementSnapshot& snapshot);
    void scheduleSettle();
    void settle();
    void windowListChanged();
    // Raises the windows the snapshot's order needs, leaving them stacked as
    // recorded.
    void restack(const std::vector<TerminalWindow>& windows, const ArrangementSnapshot& target);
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
    Updater updater_;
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
    HotkeyCenter hotkeyCenter_;
    Log log_{"Corvane", "app"};
    // Last: the model's waiting operations end before anything they use.
    TaskScope tasks_;
};

} // namespace corvane
