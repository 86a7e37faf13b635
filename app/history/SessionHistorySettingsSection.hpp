#pragma once

// The "Session History" section of the settings window, as plain data and
// the actions of its controls. It keeps no state of its own: it shows what
// the session-history manager holds and every control calls one of its
// operations (or opens the history window through the presenter).
//
// - The switch, the stored size, "Open History", the "Delete" menu and the
//   error line are always there, so stored history can be opened and deleted
//   after recording was turned off; the warning, the pause switch, both
//   pickers and the never-record field only while history is on.
// - Each appearance of the section refreshes the manager's statistics once,
//   so the stored size is current; leaving ends that refresh.
// - While the history folder cannot be used, the stored size reads
//   "Unavailable" and a notice under it says why and what to do: a size of
//   zero would pass for no history.

#include "app/history/HistoryFormats.hpp"
#include "app/sessions/SessionHistory.hpp"
#include "app/support/Task.hpp"
#include "core/history/SessionHistoryPolicy.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class AppModel;

class SessionHistorySettingsSection {
public:
    static constexpr std::string_view header = "Session History";
    static constexpr std::string_view footer =
        "What you type at password prompts is never saved, and common API keys are masked. Skip one terminal "
        "with CORVANE_NO_RECORD=1.";
    static constexpr std::string_view switchTitle = "Save terminal session history";
    static constexpr std::string_view switchDescription =
        "New zsh terminal windows save a searchable transcript, only on this Mac. Turning this off stops "
        "recording; saved history stays until you delete it.";
    static constexpr std::string_view pauseTitle = "Pause recording";
    static constexpr std::string_view retentionTitle = "Keep history for";
    static constexpr std::string_view sizeLimitTitle = "Size limit";
    static constexpr std::string_view neverRecordTitle = "Never record";
    static constexpr std::string_view neverRecordDescription =
        "Programs whose output is never saved, separated by commas.";
    static constexpr std::string_view neverRecordPlaceholder = "e.g. ssh, psql";
    static constexpr std::string_view storedTitle = "Stored";
    static constexpr std::string_view openHistoryTitle = "Open History";
    static constexpr std::string_view deleteTitle = "Delete";
    static constexpr std::string_view fixTitle = "Fix";
    static constexpr std::string_view unavailableSize = "Unavailable";

    // The warning under the switch.
    struct Warning {
        enum class Tone { secondary, orange };
        std::string symbol;
        std::string text;
        Tone tone = Tone::secondary;
        bool offersFix = false; // the "Fix" button beside it
        bool operator==(const Warning&) const = default;
    };

    struct Content {
        bool isEnabled = false;
        // While history is on: the warning (if any), the pause switch, the
        // pickers and the never-record field.
        bool showsOptions = false;
        std::optional<Warning> warning;
        bool isPaused = false;
        SessionHistoryPolicy::Retention retention = SessionHistoryPolicy::Retention::quarter;
        SessionHistoryPolicy::SizeLimit sizeLimit = SessionHistoryPolicy::SizeLimit::gb2;
        std::string excludedPrograms;
        std::string stored; // the stored size, in the file-size style
        // Why the history folder cannot be used and what to do.
        std::optional<std::string> unavailable;
        std::optional<std::string> error;
        bool operator==(const Content&) const = default;
    };

    template <class Choice> struct Item {
        std::string title;
        Choice choice;
        bool operator==(const Item&) const = default;
    };

    SessionHistorySettingsSection(AppModel& model, HistoryFormats formats);
    ~SessionHistorySettingsSection();
    SessionHistorySettingsSection(const SessionHistorySettingsSection&) = delete;
    SessionHistorySettingsSection& operator=(const SessionHistorySettingsSection&) = delete;

    SessionHistory& history() { return history_; }
    Content content() const;
    // "1 week" ... "Forever"; "500 MB" ... "10 GB"; "Last Hour…" ... "All History…".
    static std::vector<Item<SessionHistoryPolicy::Retention>> retentionItems();
    static std::vector<Item<SessionHistoryPolicy::SizeLimit>> sizeLimitItems();
    static std::vector<Item<SessionHistory::DeleteRange>> deleteItems();

    // ---- Actions ----
    // The switch: on turns history on (it may fail, and the switch then
    // shows off again), off turns it off; it never sets the value itself.
    void setEnabled(bool on);
    void fix() { history_.enable(); }
    void setPaused(bool paused) { history_.setPaused(paused); }
    // Assigned also when unchanged: the manager then saves and prunes.
    void chooseRetention(SessionHistoryPolicy::Retention retention) { history_.setRetention(retention); }
    void chooseSizeLimit(SessionHistoryPolicy::SizeLimit limit) { history_.setSizeLimit(limit); }
    // Every edit, untrimmed.
    void editExcludedPrograms(std::string text) { history_.setExcludedPrograms(std::move(text)); }
    void openHistory();
    void deleteHistory(SessionHistory::DeleteRange range) { history_.confirmAndDelete(range); }
    // The section came into view: the stored size is refreshed.
    void appeared();
    // It went out of view: a refresh still running is dropped.
    void disappeared() { tasks_.cancelAll(); }

private:
    std::optional<Warning> warning() const;

    AppModel& model_;
    SessionHistory& history_;
    HistoryFormats formats_;
    TaskScope tasks_; // last: its tasks end before anything they use
};

} // namespace corvane
