#pragma once

#include "app/sessions/HistoryStore.hpp"
#include "app/support/Alerts.hpp"
#include "app/support/MainLoop.hpp"
#include "app/support/Observable.hpp"
#include "app/support/SerialQueue.hpp"
#include "app/support/Task.hpp"
#include "app/support/Token.hpp"
#include "app/support/UserDefaults.hpp"
#include "core/base/CheckedFolder.hpp"
#include "core/base/Date.hpp"
#include "core/base/Log.hpp"
#include "core/history/FolderProblem.hpp"
#include "core/history/SessionHistoryPolicy.hpp"
#include "core/history/ShellHook.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// The application's side of session history: turns recording on and off for
// the user's future zsh terminals by writing the hook script and the flag
// files of the history folder (which the recorder obeys) and the marked block
// of the zsh start-up file; keeps the global pause, the retention, size limit
// and never-record list; prunes at start and every six hours; repairs
// sessions whose recorder died; deletes ranges of history after asking;
// reports the shell's state and the database's size. One object for the whole
// run, on the main loop. Views read the observable fields and call the
// operations; every failure a user should see lands in lastError, but a
// pause, resume or deletion a person asked for that fails is told in an
// alert, where they acted (the database's own failures are told only
// there). The pause switch is what stands on disk, the `paused` flag the
// recorders obey: never a wish that did not reach them. While the history
// folder cannot be used, `unavailable` says why and what to do; it is found
// again with every statistics refresh (the views refresh when they come
// into view), when history is turned on and after every act on the folder.
//
// The history folder is the user's alone, since every new shell runs the
// hook in it: it is used only when every folder on its path, from the home
// folder (or the root) down, is the user's or root's and closed to others
// (CheckedFolder; a group nobody else is in is the user's own), and
// everything in it is reached through its descriptor.
// Whenever something is written there the folder and the data folder above
// it become 0700 (also ones that existed before) and what is written is
// 0600, whatever the umask. A folder on the way, or a file in it, that
// another user placed or can change is refused, with lastError naming it and
// why; nothing is written into it (not even the start-up file's backup), the
// start-up file is left as it is (but at start, a block that would source a
// hook others could have changed is taken out), and no recorder stores
// anything there.
class SessionHistory {
public:
    static constexpr std::string_view brand = "Corvane";
    // The prune timer's interval: six hours.
    static constexpr double pruneInterval = 21600;

    // User-defaults keys.
    static constexpr std::string_view enabledKey = "SessionHistoryEnabled";
    static constexpr std::string_view offeredKey = "SessionHistoryOffered";
    static constexpr std::string_view retentionKey = "SessionHistoryRetention";
    static constexpr std::string_view sizeLimitKey = "SessionHistorySizeLimit";
    static constexpr std::string_view excludeKey = "SessionHistoryExclude";

    // What settings warn about: the login shell and the start-up file.
    class ShellStatus {
    public:
        // The login shell is not zsh; the payload is its file name ("bash").
        static ShellStatus unsupportedShell(std::string shellName);
        // History is on and the start-up file cannot be read; the payload is
        // the problem's description.
        static ShellStatus unreadableConfig(std::string description);
        // Nothing to warn about.
        static ShellStatus installed();
        // History is on but the start-up file holds no marked block.
        static ShellStatus missing();

        bool isUnsupportedShell() const { return std::holds_alternative<UnsupportedShell>(value_); }
        bool isUnreadableConfig() const { return std::holds_alternative<UnreadableConfig>(value_); }
        bool isInstalled() const { return std::holds_alternative<Installed>(value_); }
        bool isMissing() const { return std::holds_alternative<Missing>(value_); }
        // The payload of unsupportedShell or unreadableConfig; "" otherwise.
        const std::string& text() const;

        bool operator==(const ShellStatus&) const = default;

    private:
        struct UnsupportedShell {
            std::string name;
            bool operator==(const UnsupportedShell&) const = default;
        };
        struct UnreadableConfig {
            std::string description;
            bool operator==(const UnreadableConfig&) const = default;
        };
        struct Installed {
            bool operator==(const Installed&) const = default;
        };
        struct Missing {
            bool operator==(const Missing&) const = default;
        };
        using Value = std::variant<Installed, Missing, UnsupportedShell, UnreadableConfig>;
        explicit ShellStatus(Value value) : value_(std::move(value)) {}
        Value value_;
    };

    // A range of history to delete, counted back from the moment it is used.
    class DeleteRange {
    public:
        static const DeleteRange hour;
        static const DeleteRange day;
        static const DeleteRange week;
        static const DeleteRange all;
        // In menu order.
        static const std::vector<DeleteRange>& allCases();

        // "Last Hour", "Last 24 Hours", "Last 7 Days", "All History".
        std::string title() const;
        // The earliest start time of the sessions to delete; none for all.
        std::optional<Date> since(Date now) const;

        friend constexpr bool operator==(DeleteRange, DeleteRange) = default;

    private:
        constexpr explicit DeleteRange(double seconds) : seconds_(seconds) {}
        double seconds_; // 0 for all
    };

    // Where things are and how the world is read; tests replace the parts
    // that would touch the real user's files.
    struct Configuration {
        // The recorder executable: the corvane-rec beside the application's own.
        std::string recorderPath = defaultRecorderPath();
        // The history folder; empty means the per-user data folder's
        // "Corvane/History".
        std::string historyFolder;
        // The zsh start-up file's path (called on the main thread and on a
        // worker, so it must be safe on any thread).
        std::function<std::string()> zshrcPath = [] { return defaultZshrcPath(); };
        // The login shell; none when the password database names none.
        std::function<std::optional<std::string>()> loginShell = [] { return defaultLoginShell(); };
        // The wall clock.
        std::function<Date()> clock = [] { return Date::now(); };
        // Who belongs to a group, for the folder checks; none: the system's.
        const UserGroups* groups = nullptr;
    };

    // Reads the user defaults and the pause flag; opens nothing yet.
    SessionHistory(MainLoop& loop, UserDefaults& defaults, Alerts& alerts, Configuration configuration);
    ~SessionHistory();
    SessionHistory(const SessionHistory&) = delete;
    SessionHistory& operator=(const SessionHistory&) = delete;

    // ---- Observed state ----
    const Observable<bool>& isEnabled() const { return isEnabled_; }
    const Observable<bool>& isPaused() const { return isPaused_; }
    const Observable<bool>& hasBeenOffered() const { return hasBeenOffered_; }
    const Observable<ShellStatus>& shellStatus() const { return shellStatus_; }
    // The database file plus its write-ahead log, in bytes.
    const Observable<std::int64_t>& storedBytes() const { return storedBytes_; }
    const Observable<std::int64_t>& recordingCount() const { return recordingCount_; }
    // Grows by one after every statistics refresh: views that show the
    // database's content reload when it changes.
    const Observable<std::int64_t>& revision() const { return revision_; }
    const Observable<std::optional<std::string>>& lastError() const { return lastError_; }
    // Why the history folder, or a file in it, cannot be used (nothing is
    // recorded or read there) and what to do; none while it can, or while
    // there is none.
    const Observable<std::optional<FolderProblem>>& unavailable() const { return unavailable_; }
    const Observable<SessionHistoryPolicy::Retention>& retention() const { return retention_; }
    const Observable<SessionHistoryPolicy::SizeLimit>& sizeLimit() const { return sizeLimit_; }
    const Observable<std::string>& excludedPrograms() const { return excludedPrograms_; }
    const Observable<bool>& onboardingInProgress() const { return onboardingInProgress_; }

    const ShellHook::Paths& paths() const { return paths_; }
    HistoryStore& store() { return store_; }
    UserDefaults& defaults() { return defaults_; }

    // ---- Operations ----

    // Once, when the application has finished launching: rewrites the hook
    // files (history on), finds the shell's state, repairs, prunes and counts
    // in the background, and starts the six-hour prune timer. Returns at once.
    // Once the start-up file is found, every block in it is brought to this
    // release's form, in place:
    // - history on: made to source this history folder's hook (a block an
    //   earlier release or another data folder left included); but when
    //   others could have changed or placed that hook since history was
    //   turned on (a folder on its path, or the hook itself, refused), every
    //   block is taken out; history stays on and lastError says why;
    // - history off, or its folder unusable: each block keeps the hook it
    //   names, unless that hook's path is refused or it names none: then it
    //   is taken out, and lastError says why.
    void start();
    // Turns history on: hook files and the start-up file's block. On failure
    // history stays as it was and lastError says why.
    void enable();
    // Turns history off; always ends with history off.
    void disable();
    // The global pause of every recorder: makes the `paused` flag (and the
    // history folder, which the recorders would otherwise make and record
    // in) or removes it. isPaused is then what is on disk; when that is not
    // what was asked, an alert says why.
    void setPaused(bool paused);
    void refreshShellStatus();
    // Applies the retention and the size limit, then refreshes statistics.
    Task<void> prune();
    // Updates storedBytes and recordingCount, looks at the history folder
    // again (unavailable, isPaused), then increases revision.
    Task<void> refreshStats();
    // Starts a prune and returns at once.
    void schedulePrune();
    // Asks for confirmation, then deletes the range and refreshes statistics;
    // a deletion that fails is told in an alert (what is still stored is
    // shown again). `answered` runs once the user has answered, whatever
    // the answer.
    void confirmAndDelete(DeleteRange range, std::function<void()> answered = {});
    // Why an act on the stored history failed, as an alert says it: why the
    // history folder cannot be used, with what to do, else `failure`.
    std::string whyNotDone(const std::string& failure) const;
    // Applies the onboarding window's choice, once, when the window closes.
    void applyOnboardingChoice();
    // The offer was answered ("Not now"): never offered again.
    void markOffered();

    // Each saves its user default (also when the value is unchanged); the
    // limits then prune, the list rewrites the exclude file.
    void setRetention(SessionHistoryPolicy::Retention retention);
    void setSizeLimit(SessionHistoryPolicy::SizeLimit sizeLimit);
    void setExcludedPrograms(std::string excludedPrograms);
    void setOnboardingInProgress(bool inProgress);
    void setOnboardingChoice(std::optional<bool> choice) { onboardingChoice_ = choice; }
    // The onboarding window's choice not applied yet; none when none was made.
    std::optional<bool> onboardingChoice() const { return onboardingChoice_; }

    // The never-record list as the exclude file holds it: one name a line.
    static std::string excludeFileText(std::string_view excludedPrograms);
    // The backup of the start-up file, in the history folder.
    static std::string backupFileName();

    // "corvane-rec" in the folder of the running program; "" when the
    // program's own path cannot be read.
    static std::string defaultRecorderPath();
    static std::string defaultZshrcPath();
    static std::optional<std::string> defaultLoginShell();

private:
    MainLoop& loop_;
    UserDefaults& defaults_;
    Alerts& alerts_;
    Configuration configuration_;
    Log log_{"Corvane", "history"};
    ShellHook::Paths paths_;
    HistoryStore store_;

    Observable<bool> isEnabled_{false};
    Observable<bool> isPaused_{false};
    Observable<bool> hasBeenOffered_{false};
    Observable<ShellStatus> shellStatus_{ShellStatus::installed()};
    Observable<std::int64_t> storedBytes_{0};
    Observable<std::int64_t> recordingCount_{0};
    Observable<std::int64_t> revision_{0};
    Observable<std::optional<std::string>> lastError_{std::nullopt};
    Observable<std::optional<FolderProblem>> unavailable_{std::nullopt};
    Observable<SessionHistoryPolicy::Retention> retention_{SessionHistoryPolicy::Retention::quarter};
    Observable<SessionHistoryPolicy::SizeLimit> sizeLimit_{SessionHistoryPolicy::SizeLimit::gb2};
    Observable<std::string> excludedPrograms_{""};
    Observable<bool> onboardingInProgress_{false};
    std::optional<bool> onboardingChoice_;

    Token timer_;
    Token confirmation_;
    Token failureAlert_;
    SerialQueue probeQueue_; // the start-up probe of zsh, off the main thread
    TaskScope tasks_;        // last: its tasks end before anything they use

    std::string hookPath() const;
    std::string backupPath() const;
    // The history folder (with the data folder above it) checked all the
    // way, made when asked, and the user's alone. Throws
    // CheckedFolder::Failure.
    CheckedFolder openHistoryFolder(bool create) const;
    // The same when it is there; none when it is missing.
    std::optional<CheckedFolder> existingHistoryFolder() const;
    void writeHookFiles(const CheckedFolder& folder);
    void writeExcludeFile(const CheckedFolder& folder);
    std::string zshrcPath() const { return configuration_.zshrcPath(); }
    // What start does with the start-up file's blocks.
    struct BlockPlan {
        enum class Kind { renew, secure, takeOut };
        Kind kind;
        std::string refusal; // why the hook can't be trusted, for takeOut
    };
    // Finds the start-up file off the main thread, deals with its blocks as
    // planned, then refreshes the shell's state.
    Task<void> warmUpShellStatus(BlockPlan plan);
    void stopSourcingHook(const std::string& refusal);
    void tendBlocks(bool toCurrentHook);
    // Why the hook at that path can't be trusted; none when it can, or when
    // its folder is missing.
    std::optional<std::string> hookRefusal(const std::string& hook) const;
    Task<void> maintain();
    Task<void> deleteRange(DeleteRange range);
    // Finds again whether the history folder can be used, and the pause.
    void checkFolder();
    // An act the person asked for failed: `message`, then why.
    void tellFailure(std::string message, std::string why);
};

} // namespace corvane
