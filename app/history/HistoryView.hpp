#pragma once

// The content of the session-history window as plain data, and every action
// its controls take. The window is a split view: the sidebar lists the
// sessions by day, or while the user searches, the hits grouped by session;
// the detail shows the selected session's header and transcript; the
// toolbar pauses recording and deletes ranges of history. The widgets render
// what this gives them and call its actions; it keeps no state of its own
// beyond the confirmation it may be showing, reading everything from the
// view model and the session-history manager. While the history folder
// cannot be used, the sidebar says so, why and what to do, in place of the
// empty state (sessions that could be read before are still listed).

#include "app/history/HistoryFormats.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/history/SessionRows.hpp"
#include "app/sessions/SessionHistory.hpp"
#include "app/support/Alerts.hpp"
#include "app/support/Token.hpp"
#include "core/base/Date.hpp"
#include "core/history/HistoryRecords.hpp"
#include "core/history/TranscriptLines.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class HistoryView {
public:
    // Where the texts come from: the home folder they compare with, the
    // locale and time zone of dates, and the wall clock for "Today".
    struct Environment {
        std::string homeFolder;
        HistoryFormats formats;
        std::function<Date()> clock;
    };

    // One day of the session list.
    struct DayGroup {
        Date day;          // the start of the day
        std::string title; // "Today", "Yesterday", else weekday, day and month
        std::vector<HistorySession> sessions;
        bool operator==(const DayGroup&) const = default;
    };

    // One session's search hits, in the order of the hit list.
    struct HitGroup {
        HistorySession session;
        std::vector<SearchHit> hits;
        bool operator==(const HitGroup&) const = default;
    };

    enum class Sidebar { searchResults, sessionList, emptyState };

    struct EmptyState {
        std::string symbol;
        std::string headline;
        std::string message;
        bool offersTurnOn = false; // the "Turn On Session History" button
        // Under the button while history is off: the manager's last failure,
        // such as the turn-on that just failed. Turning history on clears it.
        std::optional<std::string> error;
        bool operator==(const EmptyState&) const = default;
    };

    // What the transcript shows.
    struct Transcript {
        // The lines, without a copy: the view model's. None reads as an
        // empty transcript.
        const TranscriptLines* lines = nullptr;
        std::optional<std::string> tail; // only while the session records
        std::string highlight;
        std::optional<std::int64_t> focusSeq;
    };

    struct DeleteItem {
        std::string title;
        SessionHistory::DeleteRange range;
        bool operator==(const DeleteItem&) const = default;
    };

    static constexpr double sidebarMinimumWidth = 260;
    static constexpr double sidebarIdealWidth = 300;
    static constexpr double sidebarMaximumWidth = 420;
    static constexpr std::string_view searchPrompt = "Search all sessions";
    static constexpr std::string_view noMatches = "No matches";
    static constexpr std::string_view searchTookTooLong = "The search took too long";
    static constexpr std::string_view selectPrompt = "Select a session";
    static constexpr std::string_view turnOnTitle = "Turn On Session History";
    static constexpr std::string_view unavailableHeadline = "Session history can't be used";
    // Beside the empty state's error, in red, as the settings section shows it.
    static constexpr std::string_view errorSymbol = "exclamationmark.triangle";
    static constexpr std::string_view deleteSessionTitle = "Delete Session\u2026";
    static const LabeledControl deleteMenu;

    HistoryView(HistoryViewModel& viewModel, SessionHistory& history, Alerts& alerts, Environment environment);
    ~HistoryView();
    HistoryView(const HistoryView&) = delete;
    HistoryView& operator=(const HistoryView&) = delete;

    HistoryViewModel& viewModel() { return viewModel_; }
    SessionHistory& history() { return history_; }
    const Environment& environment() const { return environment_; }

    // ---- What is shown ----
    Sidebar sidebar() const;
    EmptyState emptyState() const;
    std::vector<DayGroup> groupedByDay() const;
    std::vector<HitGroup> hitsBySession() const;
    // The note above the search results: "No matches" when the last search
    // found nothing; when it gave up at its time budget, that it took too
    // long instead (nothing is known to be missing); none when it found hits.
    std::optional<std::string> searchNote() const;
    std::string hitGroupTitle(const HistorySession& session) const;
    SessionRowContent row(const HistorySession& session) const;
    // The detail column's text when no session is loaded ("Select a
    // session", or nothing when there are no sessions); none while one is.
    std::optional<std::string> detailPlaceholder() const;
    std::optional<SessionHeaderContent> header() const;
    Transcript transcript() const;
    // The pause button, shown only while history is on.
    std::optional<LabeledControl> pauseButton() const;
    static const std::vector<DeleteItem>& deleteItems();
    // The sidebar's text while the history folder cannot be used (the
    // settings section says the same).
    static std::string unavailableMessage(const FolderProblem& problem);

    // The pure rules behind groupedByDay() and hitsBySession().
    static std::vector<DayGroup> groupedByDay(const std::vector<HistorySession>& sessions,
                                              const HistoryFormats& formats, Date now);
    static std::vector<HitGroup> hitsBySession(const std::vector<HistorySession>& sessions,
                                               const std::vector<SearchHit>& hits);

    // ---- Actions ----
    void setQuery(std::string query) { viewModel_.setQuery(std::move(query)); }
    void select(std::optional<std::int64_t> sessionID) { viewModel_.setSelection(sessionID); }
    // A hit of the shown session only moves the focus; a hit of another
    // session selects it and focuses the line once it has loaded.
    void pickHit(const SearchHit& hit);
    // Asks "Delete this session?" and deletes it when the user agrees.
    void confirmDelete(const HistorySession& session);
    // The Delete key on the list: asks about the loaded session, if any.
    void deleteCommand();
    void togglePause();
    // Asks the manager to delete the range (it confirms first); reloads
    // once the user has answered, whatever the answer.
    void deleteHistory(SessionHistory::DeleteRange range);
    void turnOn() { history_.enable(); }
    // The window came forward (from fixing the history folder, say): the
    // folder is looked at again.
    void cameForward() { viewModel_.refreshHistory(); }
    void copyTranscript() { viewModel_.copyTranscript(); }
    void exportTranscript(HistoryViewModel::ExportFormat format) { viewModel_.export_(format); }

private:
    HistoryViewModel& viewModel_;
    SessionHistory& history_;
    Alerts& alerts_;
    Environment environment_;
    Token revisionWatch_;
    Token confirmation_;
};

} // namespace corvane
