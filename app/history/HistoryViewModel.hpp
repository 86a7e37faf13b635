#pragma once

// The state of the session-history window, shared by all its views: the
// sessions, the search and its hits, the selected session with its
// transcript, and the operations the views call (reload, delete, export,
// copy). It reads the database only through the session-history manager's
// store, so every database failure shows up as less content, never as an
// error.
//
// - Changing the selection loads that session; a load, search or live
//   append whose result comes back after the selection (or the transcript)
//   changed is dropped.
// - The search waits 0.15 s after the last change of the query; a newer
//   query cancels the waiting one.
// - While the window is open, a 2 s timer refreshes the list and appends
//   the new lines of a session that is still recording, in one batch.
// - Every observed value notifies only when it really changes, except that
//   every assignment of the query restarts the search.
//
// Created with the window on its first showing and kept for the run, so the
// list, the query and the selection survive closing and reopening.

#include "app/sessions/SessionHistory.hpp"
#include "app/support/Alerts.hpp"
#include "app/support/Clipboard.hpp"
#include "app/support/MainLoop.hpp"
#include "app/support/Observable.hpp"
#include "app/support/SavePanel.hpp"
#include "app/support/SerialQueue.hpp"
#include "app/support/Task.hpp"
#include "app/support/Token.hpp"
#include "core/history/HistoryRecords.hpp"
#include "core/history/TranscriptLines.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class HistoryViewModel {
public:
    // The list reads at most this many sessions, the search this many hits.
    static constexpr std::int64_t sessionLimit = 1000000;
    static constexpr std::int64_t hitLimit = 500;
    static constexpr double searchDelay = 0.15;
    static constexpr double refreshInterval = 2.0;

    // What a transcript is exported as.
    class ExportFormat {
    public:
        static const ExportFormat text;
        static const ExportFormat markdown;
        static const ExportFormat asciicast;
        static const std::vector<ExportFormat>& allCases();

        // "txt", "md", "cast".
        std::string_view extension() const;
        // The file type's name in the save panel.
        std::string_view typeName() const;

        friend constexpr bool operator==(ExportFormat, ExportFormat) = default;

    private:
        constexpr explicit ExportFormat(int raw) : raw_(raw) {}
        int raw_;
    };

    struct Context {
        MainLoop& loop;
        SessionHistory& history; // its store is where everything is read
        SavePanel& savePanel;
        Clipboard& clipboard;
        Alerts& alerts;
        std::string homeFolder;
    };

    explicit HistoryViewModel(Context context);
    ~HistoryViewModel();
    HistoryViewModel(const HistoryViewModel&) = delete;
    HistoryViewModel& operator=(const HistoryViewModel&) = delete;

    // ---- Observed state ----
    // All sessions, newest first.
    const Observable<std::vector<HistorySession>>& sessions() const { return sessions_; }
    // The search field's text.
    const Observable<std::string>& query() const { return query_; }
    // The results of the last search that completed.
    const Observable<std::vector<SearchHit>>& hits() const { return hits_; }
    // Whether the last search that completed ran out of its time budget
    // (its hits are then empty, which does not mean that nothing matches).
    const Observable<bool>& searchGaveUp() const { return searchGaveUp_; }
    // The selected session's id.
    const Observable<std::optional<std::int64_t>>& selection() const { return selection_; }
    // The loaded session and its transcript; until a new load completes, the
    // previous ones stay. A transcript left is let go whole: only an export
    // still writing it shares it until done.
    const Observable<std::optional<HistorySession>>& selected() const { return selected_; }
    const Observable<TranscriptLines>& lines() const { return lines_; }
    // The sequence number of the line the transcript shows and marks.
    const Observable<std::optional<std::int64_t>>& focusSeq() const { return focusSeq_; }
    // From the save panel's answer until the export file is written.
    const Observable<bool>& isExporting() const { return isExporting_; }

    // ---- What the views set ----
    // Every assignment, also of the same text, restarts the debounced search.
    void setQuery(std::string query);
    // A different id loads that session, focusing the pending line.
    void setSelection(std::optional<std::int64_t> selection);
    void setFocusSeq(std::optional<std::int64_t> seq) { focusSeq_.set(seq); }
    // The line to focus once the next selection change has loaded.
    void setPendingScroll(std::optional<std::int64_t> seq) { pendingScroll_ = seq; }

    // ---- Operations ----
    // Rereads the list and keeps the selection, or selects the newest
    // session when the selected one is gone; then searches again.
    Task<void> reload();
    // Starts reload() and returns at once.
    void startReload();
    // Deletes one session (the view asks first), refreshes the manager's
    // statistics, clears the selection when it was this session, reloads;
    // a deletion that fails is told in an alert.
    void delete_(const HistorySession& session);
    // The manager looks at the history folder again and refreshes its
    // statistics; the list reloads with the revision that follows.
    void refreshHistory();
    // Asks where to save the selected session's transcript, then writes it
    // there off the main loop; a failed write is shown in an alert. A replay
    // whose raw chunks cannot be read fails the same way, before anything
    // is written: a file of the header alone would pass for the session.
    void export_(ExportFormat format);
    // Puts every line of the loaded transcript on the clipboard, joined by
    // newlines.
    void copyTranscript();

    // The live refresh, armed and cleared by the window's controller so that
    // it runs only while the window is open.
    void armRefreshTimer();
    void clearRefreshTimer() { refreshTimer_.cancel(); }
    bool hasRefreshTimer() const { return static_cast<bool>(refreshTimer_); }

    // "Terminal " + "Home " or the folder's name and a space (none without
    // one) + the start in UTC as 2026-03-07T141502 + "." + the extension.
    static std::string exportFileName(const HistorySession& session, ExportFormat format, std::string_view home);

private:
    void scheduleSearch();
    Task<void> search(std::string query);
    void loadSelected(std::optional<std::int64_t> scrollTo, bool keepFocus);
    Task<void> load(std::int64_t id, std::optional<std::int64_t> scrollTo, bool keepFocus);
    void refreshLive();
    Task<void> refreshLiveTask();
    Task<void> appendLiveLines(std::int64_t id);
    Task<void> deleteTask(std::int64_t id);
    Task<void> writeExport(HistorySession session, TranscriptLines lines, ExportFormat format,
                           std::string path);
    void showExportFailure(const std::string& path, const std::string& reason);
    HistoryStore& store() { return context_.history.store(); }

    Context context_;
    Observable<std::vector<HistorySession>> sessions_{{}};
    Observable<std::string> query_{""};
    Observable<std::vector<SearchHit>> hits_{{}};
    Observable<bool> searchGaveUp_{false};
    Observable<std::optional<std::int64_t>> selection_{std::nullopt};
    Observable<TranscriptLines> lines_{TranscriptLines()};
    Observable<std::optional<HistorySession>> selected_{std::nullopt};
    Observable<std::optional<std::int64_t>> focusSeq_{std::nullopt};
    std::optional<std::int64_t> pendingScroll_;
    Observable<bool> isExporting_{false};
    Token refreshTimer_;
    bool refreshing_ = false; // a live refresh still running skips the next tick
    Token savePanel_;
    Token exportFailure_;
    Token deleteFailure_;
    SerialQueue exportQueue_; // builds and writes export files
    TaskScope searchTasks_;   // at most one search waits at a time
    TaskScope tasks_;         // last: its tasks end before anything they use
};

} // namespace corvane
