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
//   AppModelClosed.cpp    closed windows
//   AppModelLayouts.cpp   saved layouts and their hotkeys
//   AppModelProjects.cpp  projects, their members and the live windows
//   AppModelActivation.cpp switching to a project and arranging it
//   AppModelNames.cpp     window names, closing windows, the window sections
//   AppModelNewWindows.cpp new terminal windows on request
//   AppModelReopening.cpp reopening closed windows and members
//   AppModelDrops.cpp     drops onto projects
//   AppModelCapture.cpp   capturing and editing layouts by hand
// A further concern (arranging, undo, saved layouts, projects, names,
// closed windows, reopening, drops) adds its operations in a section of its
// own below and its own AppModel<Concern>.cpp; the state it maintains is
// already declared here.
//
// Every document is rewritten whole right after the change that touches it
// (only the projects' automatic changes wait a little, and are written at
// the end if still waiting); nothing is written at start-up unless a
// document must be. A document that cannot be read never stops the application: it
// falls back (see the loaders) and the unreadable file is kept aside at
// once, which the person is told. A document that cannot be saved keeps the
// change in memory, and the person is told (DocumentAlerts). A documents
// folder that cannot be trusted (DocumentsFolder) is neither read nor
// written: every document starts empty, changes stay in memory, and the
// person is told once.

#include "app/model/DocumentAlerts.hpp"
#include "app/model/HotkeyCenter.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/model/Updater.hpp"
#include "app/model/WindowPresenter.hpp"
#include "app/sessions/SessionHistory.hpp"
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
#include "core/arrange/ClosedWindowEntry.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/arrange/RecentlyClosedWindows.hpp"
#include "core/base/CheckedFolder.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/Log.hpp"
#include "core/model/AppSettings.hpp"
#include "core/model/HotkeyAction.hpp"
#include "core/model/LayoutLibrary.hpp"
#include "core/model/Hotkey.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectBindings.hpp"
#include "core/model/ProjectColor.hpp"
#include "core/model/ProjectLayout.hpp"
#include "core/model/ProjectMember.hpp"
#include "core/model/ProjectLibrary.hpp"
#include "core/model/SavedLayout.hpp"
#include "core/model/WindowNames.hpp"
#include "core/model/WindowSections.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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

    // ---- closed windows (AppModelClosed.cpp) ----
    // Terminal windows that went away are remembered, newest first, so that
    // the panel can offer them again; "closed.json" follows every change.

    // Part of every window refresh: windows seen last time that are gone now
    // (and that the window server shows nowhere else) are remembered;
    // remembered windows whose number is live again are forgotten.
    void trackClosedWindows();
    // Writes "closed.json"; a failure is logged, the list stays.
    void saveClosed();
    // Forgets a remembered window (only that kind of entry) and writes the
    // list, also when the entry was already gone.
    void forgetClosed(const ClosedWindowEntry& entry);
    // Forgets every remembered window and writes the list.
    void clearClosed();
    // The entry of the panel's closed windows with the id ("minimized:",
    // "member:" or "recent:" and a number or UUID), computed afresh; none
    // when there is no such entry, such as a member that has a window.
    std::optional<ClosedWindowEntry> closedEntry(std::string_view id) const;
    // The members of the project, in member order, that have no live window
    // and whose application can be located, leaving out those being reopened.
    std::vector<ProjectMember> closedMembers(const Project& project) const;

    // ---- saved layouts (AppModelLayouts.cpp) ----
    // Every change writes "layouts.json" at once and registers all hotkeys
    // again, since layouts carry hotkeys of their own. Ids are taken by
    // value here and in the project operations: a caller may pass one that
    // lives in the state the operation changes.

    // Why a layout's hotkey was refused.
    class HotkeyProblem {
    public:
        enum class Kind { needsModifier, alreadyUsed, takenByAnotherApp };

        // None of control, option and command (shift alone does not count).
        static HotkeyProblem needsModifier() { return HotkeyProblem(Kind::needsModifier, {}); }
        // The combination is an action's or another layout's; `holder` is the
        // action's title or the layout's name.
        static HotkeyProblem alreadyUsed(std::string holder) {
            return HotkeyProblem(Kind::alreadyUsed, std::move(holder));
        }
        // The system refused to register it.
        static HotkeyProblem takenByAnotherApp() { return HotkeyProblem(Kind::takenByAnotherApp, {}); }

        Kind kind() const { return kind_; }
        const std::string& holder() const { return holder_; }
        // What the hotkey recorder shows.
        std::string text() const;

        friend bool operator==(const HotkeyProblem&, const HotkeyProblem&) = default;

    private:
        HotkeyProblem(Kind kind, std::string holder) : kind_(kind), holder_(std::move(holder)) {}
        Kind kind_;
        std::string holder_;
    };

    // Writes "layouts.json" (a failure is logged, the library stays) and
    // registers the hotkeys again, after a failed write too.
    void saveLibrary();
    // Captures the windows that are neither minimised nor full screen, on
    // every display, as a new layout at the end of the library. The name is
    // trimmed; a blank one becomes the next default name. Beeps and answers
    // false when there is no such window; untrusted, the onboarding window
    // opens.
    bool saveCurrentLayout(std::string_view name);
    // A blank name or an unknown id changes nothing.
    void renameLayout(Uuid id, std::string_view name);
    // Captures the current windows again into the layout's slots; its id,
    // name, hotkey and project stay. Nothing without a window to capture.
    void updateLayout(Uuid id);
    // Removes the layout (and with it its hotkey); the projects that used it
    // lose their layout and get a note naming it.
    void deleteLayout(Uuid id);
    // Gives the project the layout (none allowed) and writes the projects.
    void assignLayout(std::optional<ProjectLayout> layout, Uuid project);
    // Gives the layout the hotkey (none removes it, always successfully);
    // none means done. A combination the system refuses leaves the previous
    // hotkey in place, registered again.
    std::optional<HotkeyProblem> setLayoutHotkey(Uuid id, std::optional<Hotkey> hotkey);

    // ---- projects (AppModelProjects.cpp) ----
    // A user's change writes "projects.json" at once; the automatic changes of
    // re-matching are written once, a little after the last of a burst.

    static constexpr double projectSaveDelay = 2.0;

    // A new project at the end of the library (so it takes the highest
    // switch number) with the auto grid, the trimmed name and the colour;
    // the live window with the given number, if any, becomes its first
    // member. None for a blank name.
    std::optional<Project> createProject(std::string_view name, const ProjectColor& color,
                                         std::optional<WindowNumber> adding);
    // The live window joins the project as a new member, bound to it, and
    // a name the user gave the window passes to every member bound to it
    // that has none. False for an unknown project or window, or when a
    // member of the project is bound to the window already.
    bool addWindow(WindowNumber window, Uuid project);
    // The member leaves the project; a name it had stays with the window it
    // leaves, unless that window has one of its own.
    void removeFromProject(Uuid member, std::optional<WindowNumber> window, Uuid project);
    // The project's change applied in place and written, whether or not it
    // changed anything; nothing for an unknown id.
    void updateProject(Uuid id, const std::function<void(Project&)>& change);
    // A blank name changes nothing.
    void renameProject(Uuid id, std::string_view name);
    // Drops the member (every member with the id) from the project.
    void removeMember(Uuid member, Uuid project);
    // Removes every project with the id (an unknown one still writes the
    // document); no project is active afterwards when it was.
    void deleteProject(Uuid id);

    // A member with its live window, if it has one.
    struct MemberWindow {
        ProjectMember member;
        std::optional<TerminalWindow> window;
    };

    // Binds every project member to the live windows again; members whose
    // window changed its title follow it, and the projects are then written
    // a little later.
    void rematchProjects();
    // Writes "projects.json"; a failure is logged, the library stays.
    void saveProjects();
    // (Re)starts the delayed write of "projects.json".
    void scheduleProjectSave();
    // Writes "projects.json" now when a delayed write is pending, so that
    // what re-matching changed last is not lost at termination.
    void saveProjectsIfPending();
    // The project's members in member order, each with its live window.
    std::vector<MemberWindow> members(const Project& project) const;
    // The members, of every project, bound to the window: projects in
    // library order, members in member order.
    std::vector<Uuid> memberIDs(WindowNumber window) const;

    // ---- project activation (AppModelActivation.cpp) ----
    // Switching to a project brings its windows forward, wherever they are,
    // and arranges them by its layout on the display the user works on, as
    // one undoable own change; it can minimise every other terminal window.

    // The n-th project (from 1) of the library; beeps when there is none.
    void activateProjectAt(std::int64_t number);
    // Arranges the project, first reopening its closed members when the
    // settings ask for it (then the call returns before they open); an
    // unknown id, or no trust, only refreshes the windows (or opens the
    // onboarding window), without a beep.
    void activateProject(Uuid id);
    // First waits for `opening` (the numbers of the windows it opened), then
    // arranges the project with the arrangement from before the opening as
    // the undo point, those windows marked as opened by it. Returns at once.
    void arrangeProjectAfterOpening(Task<std::vector<WindowNumber>> opening, Uuid project);
    // Restores, raises and arranges the project's windows, minimises the
    // others when the project says so, and makes it the active project.
    // `recorded`, when given, is the undo point instead of the arrangement
    // now. Beeps and opens the panel when no window of it is left.
    void arrangeProject(Uuid id, const std::optional<ArrangementSnapshot>& recorded);
    // Where the project's member windows go (by window number) on the
    // display the user works on: empty without a layout, or when its saved
    // layout is gone.
    std::map<WindowNumber, Rect> projectTargets(const Project& project, const std::vector<TerminalWindow>& members,
                                                const std::vector<TerminalWindow>& all) const;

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

    // ---- reopening closed windows (AppModelReopening.cpp) ----
    // A member or a remembered window comes back as a new window of its
    // application. The call returns at once and the wait runs as a task
    // that nothing cancels; an entry's id is in reopening() while it opens,
    // which keeps it from being opened twice at a time.

    // A minimised window is restored and raised at once, without an undo
    // point. A remembered window opens anew at its old frame and leaves the
    // list; a member's new window is bound to it and its project laid out
    // again; each is one undoable change, and a beep says no window came.
    void reopen(const ClosedWindowEntry& entry);
    // Opens a window for each member, one after another, and binds it to the
    // member; the numbers of those that came, in member order.
    Task<std::vector<WindowNumber>> reopen(std::vector<ProjectMember> members);
    // Lays the whole project out again with the reopened window frontmost,
    // `recorded` being the undo point. Nothing when the project or the
    // window is gone.
    void placeReopened(WindowNumber window, Uuid project, const ArrangementSnapshot& recorded);

    // ---- drops onto projects (AppModelDrops.cpp) ----

    // The payloads of the dropped texts, in order: a window joins the project
    // bound to it, a closed entry joins as a member without a window (a
    // minimised window bound, as it is live), a layout becomes the project's.
    // What does not decode or no longer exists is skipped. Whether anything
    // changed; the windows do not move.
    bool drop(const std::vector<std::string>& texts, Uuid project);

    // ---- layout capture and editing (AppModelCapture.cpp) ----
    // The user arranges a project's windows by hand and saves where they
    // stand as a layout; an edit first puts them where the layout says.
    // Cancelling is restoreArrangement() with the start arrangement.

    struct LayoutEditStart {
        ArrangementSnapshot start;
        Uuid projectID;
    };

    // The windows that are not full screen (nor minimised, unless included),
    // in list order; only the project's, when there is such a project.
    std::vector<TerminalWindow> captureCandidates(std::optional<Uuid> project, bool refresh, bool includeMinimized);
    // The arrangement to go back to on cancel, after switching to the
    // project; none, with a beep, when it has no window (minimised ones
    // count), or untrusted (the onboarding window opens).
    std::optional<ArrangementSnapshot> beginLayoutCapture(Uuid project);
    // Puts the chosen project's windows where the layout says, as an undoable
    // change whose undo point is the start arrangement; none for an unknown
    // layout, none with a beep without a project, window or display.
    std::optional<LayoutEditStart> beginLayoutEdit(Uuid layout);
    // The project an edit of the layout applies to.
    std::optional<Uuid> editProject(const SavedLayout& layout);
    // Stores the project's visible windows as they stand: into the layout
    // being edited (its id, hotkey, and name unless a new one is given, stay)
    // or as a new layout (a blank name becomes the next default one), and
    // with `apply` makes it the project's layout. None, with a beep, when no
    // window is left to capture. Moves no window.
    std::optional<SavedLayout> finishLayoutCapture(std::string_view name, std::optional<Uuid> project,
                                                   std::optional<Uuid> editing, bool apply);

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
    Task<void> arrangeAfter(Task<std::vector<WindowNumber>> opening, Uuid project, ArrangementSnapshot before);
    // Why the layout with the id cannot have the hotkey: it has no modifier
    // that counts, or an action or another layout holds it.
    std::optional<HotkeyProblem> layoutHotkeyProblem(const Uuid& id, const Hotkey& hotkey) const;
    // The minimised windows come back from the Dock at their targets at once
    // (they cannot be animated); then `stack` is raised in its order, the
    // first frontmost.
    void bringForward(const std::vector<TerminalWindow>& minimized, const std::map<WindowNumber, Rect>& targets,
                      const std::vector<TerminalWindow>& stack);
    // Restores the minimised window and brings it forward.
    void bringBack(WindowNumber window);
    Task<void> reopenRecent(RecentWindow recent, std::string id, ArrangementSnapshot before);
    Task<void> reopenMember(ProjectMember member, Uuid project, ArrangementSnapshot before);
    bool dropClosed(const std::string& id, Uuid project);
    bool dropLayout(const ProjectLayout& layout, Uuid project);
    // Writes the document; a failure is logged after `failure` and told,
    // and what is in memory stays in effect.
    template <class T>
    void save(Document<T>& file, const T& value, const char* failure) {
        if (documentsRefusal_) return; // told once, at start
        try {
            file.save(value);
        } catch (const std::exception& e) {
            log_.error(std::string(failure) + e.what());
            documentAlerts_.saveFailed(file.url, e);
        }
    }

    Platform platform_;
    Alerts& alerts_;
    DocumentAlerts documentAlerts_{platform_.loop, alerts_};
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
    // Why the documents' folder is not used; none while it is.
    std::optional<CheckedFolder::Failure> documentsRefusal_;
    Observable<WindowNames> windowNames_{WindowNames{}};
    HotkeyCenter hotkeyCenter_;
    Log log_{"Corvane", "app"};
    // Last: the model's waiting operations end before anything they use.
    TaskScope tasks_;
};

} // namespace corvane
