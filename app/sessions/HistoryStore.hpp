#pragma once

#include "app/support/MainLoop.hpp"
#include "app/support/SerialQueue.hpp"
#include "app/support/Task.hpp"
#include "core/base/Date.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/HistoryRecords.hpp"
#include "core/history/TranscriptLines.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The application's only connection to the history database. Every read,
// search, deletion, pruning, repair and statistics query runs on the store's
// one worker thread, one at a time, so the connection is never used from two
// threads; callers on the main loop await the results, which come back on the
// main loop.
//
// - The database opens on first use, read-write (it creates the file and its
//   schema), but only while the history folder exists: the store never
//   creates that folder. A failed open is tried again on the next call.
//   Opening makes the folder the user's alone (0700); one of another user's,
//   or one on a path another user can change (HistoryFolder::open), is
//   refused (logged) and nothing is written into it, and so is a database
//   file, or a file beside it, that is a link or another user's.
// - Without a database, or when a query throws, a read gives an empty
//   result, a change does nothing and stats() gives zero. Dropped failures
//   are logged (category "history"), never shown. Two reads say when they
//   failed instead, where an empty answer would be taken as the truth: the
//   raw chunks, which an export writes out whole, and a search that gave up.
//   So do the deletions a person asks for, which must never look done when
//   they were not: they give why they failed, or why there is no database
//   (without a history folder nothing is stored, and nothing is to delete).
// - A busy database (a recorder saving) is waited for by the connection's own
//   busy time-out; a query that still fails is not retried.
// - One search holds the connection for at most its time budget,
//   HistoryDatabase::searchTimeBudget (2 s), so the requests behind it wait
//   no longer than that. A search that runs out of it (a common prefix on a
//   large history, a pasted text of thousands of words) reports that it
//   gave up, with no hits: it does not mean that nothing matches.
// - Work already handed to the store finishes before the store is destroyed.
//   The store must outlive every task that awaits it, and the loop the store.
class HistoryStore {
public:
    struct Stats {
        std::int64_t bytes = 0;     // database file plus its write-ahead log
        std::int64_t recording = 0; // sessions recording with a live process id

        bool operator==(const Stats&) const = default;
    };

    // What a search found; or, when it ran out of its time budget, that it
    // gave up, with no hits. A search that failed otherwise finds nothing.
    struct SearchResult {
        std::vector<SearchHit> hits;
        bool gaveUp = false;

        bool operator==(const SearchResult&) const = default;
    };

    // How many of the newest sessions stats() looks at.
    static constexpr std::int64_t statsSessionLimit = 500;

    HistoryStore(std::string path, MainLoop& loop);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::string& path() const { return path_; }

    // Sessions, newest first, at most `limit`.
    Task<std::vector<HistorySession>> sessions(std::int64_t limit);
    Task<std::optional<HistorySession>> session(std::int64_t id);
    // All transcript lines of the session, in the compact form the history
    // view holds; or the lines after the sequence number; in sequence order.
    Task<TranscriptLines> lines(std::int64_t sessionID);
    Task<std::vector<HistoryLine>> lines(std::int64_t sessionID, std::int64_t after);
    // The raw chunks, in sequence order; none when they cannot be read (no
    // database, or the query failed), which is not the same as a session
    // that stored none.
    Task<std::optional<std::vector<HistoryChunk>>> chunks(std::int64_t sessionID);
    // Full-text search over every session.
    Task<SearchResult> search(std::string text, std::int64_t limit);
    // Another time budget for the searches from now on (tests).
    void setSearchTimeBudget(std::chrono::milliseconds budget) { searchTimeBudget_ = budget.count(); }

    // Deletes the sessions started at or after the time, recording ones
    // included; everything when there is no time. None when done; else why
    // the deletion failed (some of it may be done) or could not be tried.
    Task<std::optional<std::string>> deleteSince(std::optional<Date> since);
    Task<std::optional<std::string>> deleteSessionIDs(std::vector<std::int64_t> ids);
    // Deletes finished sessions older than the cutoff (none: no age limit),
    // then the oldest finished ones while the stored total exceeds maxBytes.
    Task<void> prune(std::optional<Date> olderThan, std::int64_t maxBytes);
    // Marks recording sessions whose recorder is gone as interrupted.
    Task<void> closeInterruptedSessions();
    // The database's size and the number of sessions still recording among
    // the newest statsSessionLimit (a live process id is enough here).
    Task<Stats> stats();

    // Whether a session's recorder is still running: the process id answers
    // signal 0 and its executable's path ends in "/corvane-rec", so a process
    // id reused by another program counts as dead, and so does a recorder of
    // another user (it cannot be signalled).
    static bool isRecorderAlive(std::int32_t pid);

private:
    const std::string path_;
    MainLoop& loop_;
    // Worker thread only.
    std::unique_ptr<HistoryDatabase> db_;
    std::string lastFailure_; // the last failure logged, not logged again in a row
    // Why the last open failed; none after a success or without a folder.
    std::optional<std::string> openFailure_;
    std::atomic<std::chrono::milliseconds::rep> searchTimeBudget_{HistoryDatabase::searchTimeBudget.count()};
    SerialQueue queue_;       // last: stops (finishing its work) before the rest goes

    HistoryDatabase* database();
    void dropped(const std::exception& failure);
    // Runs `query` with the database on the worker thread; `fallback` without a
    // database or when the query throws.
    template <class Result, class Query> Task<Result> perform(Query query, Result fallback);
    // The same for a change, which has no result.
    template <class Change> Task<void> apply(Change change);
    // A change a person asked for: none when done, else why not.
    template <class Change> Task<std::optional<std::string>> attempt(Change change);
};

} // namespace corvane
