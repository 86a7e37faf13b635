#pragma once

#include "app/support/MainLoop.hpp"
#include "app/support/SerialQueue.hpp"
#include "app/support/Task.hpp"
#include "core/base/Date.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/HistoryRecords.hpp"
#include "core/history/TranscriptLines.hpp"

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
//   Opening makes the folder the user's alone (0700); one of another user's
//   is refused (logged) and nothing is written into it.
// - Nothing fails: without a database, or when a query throws, a read gives an
//   empty result, a change does nothing and stats() gives zero. Dropped
//   failures are logged (category "history"), never shown.
// - A busy database (a recorder saving) is waited for by the connection's own
//   busy time-out; a query that still fails is not retried.
// - One search holds the connection for at most its time budget,
//   HistoryDatabase::searchTimeBudget (2 s), so the requests behind it wait
//   no longer than that. A search that runs out of it (a pasted text of
//   thousands of words) gives no hits, as a failed search does: the window
//   shows "No matches", and the log says the search gave up.
// - Work already handed to the store finishes before the store is destroyed.
//   The store must outlive every task that awaits it, and the loop the store.
class HistoryStore {
public:
    struct Stats {
        std::int64_t bytes = 0;     // database file plus its write-ahead log
        std::int64_t recording = 0; // sessions recording with a live process id

        bool operator==(const Stats&) const = default;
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
    Task<std::vector<HistoryChunk>> chunks(std::int64_t sessionID);
    // Full-text search over every session.
    Task<std::vector<SearchHit>> search(std::string text, std::int64_t limit);

    // Deletes the sessions started at or after the time, recording ones
    // included; everything when there is no time.
    Task<void> deleteSince(std::optional<Date> since);
    Task<void> deleteSessionIDs(std::vector<std::int64_t> ids);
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
    SerialQueue queue_;       // last: stops (finishing its work) before the rest goes

    HistoryDatabase* database();
    void dropped(const std::exception& failure);
    // Runs `query` with the database on the worker thread; `fallback` without a
    // database or when the query throws.
    template <class Result, class Query> Task<Result> perform(Query query, Result fallback);
    // The same for a change, which has no result.
    template <class Change> Task<void> apply(Change change);
};

} // namespace corvane
