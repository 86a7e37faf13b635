/*
 * Turns each database request into a lambda that runs on one worker queue, where database() opens
 * the connection when there is none yet. The public methods pick one of three wrappers: perform()
 * replaces a failure with a fallback value, apply() sends a change through perform() and discards
 * the outcome, and attempt() hands the failure's text to the caller. The connection and both
 * failure texts are touched only inside that queued work, so they need no lock.
 */
#include "app/sessions/HistoryStore.hpp"

#include "core/base/CheckedFolder.hpp"
#include "core/base/ExecutablePath.hpp"
#include "core/base/Log.hpp"
#include "core/history/HistoryFolder.hpp"
#include "core/history/PathText.hpp"

#include <string_view>
#include <system_error>
#include <utility>

#include <signal.h>

namespace corvane {

namespace {

// The leading slash makes the whole file name match: "/opt/corvane-rec" passes,
// "/opt/my-corvane-rec" does not.
constexpr std::string_view recorderSuffix = "/corvane-rec";

const Log& historyLog() {
    static const Log log("Corvane", "history");
    return log;
}

// Signal 0 delivers nothing and only checks that the process exists and may be signalled. Zero and
// negative ids are turned away first, because kill() would address process groups with them.
bool answersSignalZero(std::int32_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace

HistoryStore::HistoryStore(std::string path, MainLoop& loop) : path_(std::move(path)), loop_(loop) {}

HistoryStore::~HistoryStore() = default;

bool HistoryStore::isRecorderAlive(std::int32_t pid) {
    if (!answersSignalZero(pid)) {
        return false;
    }
    const std::optional<std::string> executable = executablePath(pid);
    return executable && executable->ends_with(recorderSuffix);
}

// Gives the open connection, or tries to open one; null when that fails. Call it on the worker
// thread only. A null result with openFailure_ empty means that the folder or something on its
// path is missing.
HistoryDatabase* HistoryStore::database() {
    if (db_) {
        return db_.get();
    }
    // The folder is the manager's and the recorder's to create, never ours.
    // Opening writes into it: it is used only when nobody else can change it
    // or anything on its way, and kept the user's alone; one that is not is
    // refused (logged) and nothing is written into it.
    openFailure_.reset();
    try {
        const CheckedFolder folder = HistoryFolder::open(PathText::deletingLastComponent(path_), false);
        db_ = std::make_unique<HistoryDatabase>(folder, PathText::lastComponent(path_), false);
        // Forgotten after a successful open, so the same failure is logged again if it comes back
        // later.
        lastFailure_.clear();
    } catch (const CheckedFolder::Failure& failure) {
        // Having no history yet is an ordinary state: it is not logged and leaves no reason
        // behind, which attempt() passes on as nothing left to do.
        if (failure.code() != std::errc::no_such_file_or_directory) {
            dropped(failure);
            openFailure_ = failure.what();
        }
    } catch (const std::exception& failure) {
        dropped(failure);
        openFailure_ = failure.what();
    }
    return db_.get();
}

// Compares with the last logged text only: failures A, A, B, A give three log lines, A, B, A.
void HistoryStore::dropped(const std::exception& failure) {
    // A damaged file fails the same way on every call; say so once.
    std::string text = failure.what();
    if (text != lastFailure_) {
        historyLog().error("history database: " + text);
        lastFailure_ = std::move(text);
    }
}

// `fallback` is moved out on whichever failing path is taken, so the lambda is mutable and good
// for one run. The connection is fetched inside it, on the worker thread, and co_await brings the
// result back to the loop.
template <class Result, class Query> Task<Result> HistoryStore::perform(Query query, Result fallback) {
    auto work = [this, query = std::move(query), fallback = std::move(fallback)]() mutable -> Result {
        HistoryDatabase* db = database();
        if (!db) {
            return std::move(fallback);
        }
        try {
            return query(*db);
        } catch (const std::exception& failure) {
            dropped(failure);
            return std::move(fallback);
        }
    };
    co_return co_await runOn(queue_, loop_, std::move(work));
}

// perform() needs a result to carry, so the change is wrapped to return a bool that nobody reads.
template <class Change> Task<void> HistoryStore::apply(Change change) {
    auto query = [change = std::move(change)](HistoryDatabase& db) {
        change(db);
        return true;
    };
    co_await perform(std::move(query), false);
}

template <class Change> Task<std::optional<std::string>> HistoryStore::attempt(Change change) {
    auto work = [this, change = std::move(change)]() -> std::optional<std::string> {
        HistoryDatabase* db = database();
        // Read right after database() has set it, in the same piece of queued work, so it belongs
        // to this attempt and not to an earlier one.
        if (!db) return openFailure_;
        try {
            change(*db);
            return std::nullopt;
        } catch (const std::exception& failure) {
            dropped(failure);
            return std::string(failure.what());
        }
    };
    co_return co_await runOn(queue_, loop_, std::move(work));
}

Task<std::vector<HistorySession>> HistoryStore::sessions(std::int64_t limit) {
    return perform([limit](HistoryDatabase& db) { return db.sessions(std::nullopt, std::nullopt, limit); },
                   std::vector<HistorySession>{});
}

Task<std::optional<HistorySession>> HistoryStore::session(std::int64_t id) {
    return perform([id](HistoryDatabase& db) { return db.session(id); }, std::optional<HistorySession>{});
}

Task<TranscriptLines> HistoryStore::lines(std::int64_t sessionID) {
    // Made here, off the main loop: the lines read are let go before the
    // transcript is handed over, so a large one is never held twice there.
    return perform([sessionID](HistoryDatabase& db) { return TranscriptLines(db.lines(sessionID)); },
                   TranscriptLines{});
}

Task<std::vector<HistoryLine>> HistoryStore::lines(std::int64_t sessionID, std::int64_t after) {
    return perform([sessionID, after](HistoryDatabase& db) { return db.lines(sessionID, after); },
                   std::vector<HistoryLine>{});
}

Task<std::optional<std::vector<HistoryChunk>>> HistoryStore::chunks(std::int64_t sessionID) {
    // Wrapped in an optional so that a session without chunks gives an empty vector, while the
    // fallback for a failure is no vector at all.
    return perform([sessionID](HistoryDatabase& db) { return std::optional(db.chunks(sessionID)); },
                   std::optional<std::vector<HistoryChunk>>{});
}

Task<HistoryStore::SearchResult> HistoryStore::search(std::string text, std::int64_t limit) {
    return perform(
        [this, text = std::move(text), limit](HistoryDatabase& db) {
            // Read when the search runs, not when it is requested, so a new budget also reaches
            // searches still waiting in the queue. The value is atomic because it is set outside
            // the worker thread.
            db.setSearchTimeBudget(std::chrono::milliseconds(searchTimeBudget_.load()));
            try {
                return SearchResult{db.search(text, std::nullopt, limit), false};
            } catch (const HistoryDatabase::SearchGaveUp& failure) {
                // Caught here because perform() would return its fallback, whose gaveUp is false,
                // and the search would look as if nothing matched.
                dropped(failure);
                return SearchResult{{}, true};
            }
        },
        SearchResult{});
}

Task<std::optional<std::string>> HistoryStore::deleteSince(std::optional<Date> since) {
    return attempt([since](HistoryDatabase& db) {
        // No time means everything, so a caller must not pass an empty value for a time it failed
        // to work out.
        if (since) {
            db.deleteSessionsStartedSince(*since);
        } else {
            db.deleteAll();
        }
    });
}

Task<std::optional<std::string>> HistoryStore::deleteSessionIDs(std::vector<std::int64_t> ids) {
    return attempt([ids = std::move(ids)](HistoryDatabase& db) { db.deleteSessions(ids); });
}

Task<void> HistoryStore::prune(std::optional<Date> olderThan, std::int64_t maxBytes) {
    return apply([olderThan, maxBytes](HistoryDatabase& db) { db.prune(olderThan, maxBytes); });
}

Task<void> HistoryStore::closeInterruptedSessions() {
    // isRecorderAlive is static and uses no store state; it also checks the executable's path, so
    // a reused process id does not keep a dead session open.
    return apply([](HistoryDatabase& db) { db.closeInterruptedSessions(isRecorderAlive); });
}

Task<HistoryStore::Stats> HistoryStore::stats() {
    return perform(
        [this](HistoryDatabase& db) {
            Stats stats;
            stats.bytes = db.fileBytes();
            // The size stands even when the session query fails.
            try {
                for (const HistorySession& session : db.sessions(std::nullopt, std::nullopt, statsSessionLimit)) {
                    // Only the signal is checked here, without the executable lookup, so a reused
                    // process id can still be counted.
                    if (session.state == HistorySession::State::recording && answersSignalZero(session.pid)) {
                        ++stats.recording;
                    }
                }
            } catch (const std::exception& failure) {
                // Letting this reach perform() would replace the whole result with zeros, losing
                // the size already read. If the query throws, `recording` stays 0.
                dropped(failure);
            }
            return stats;
        },
        Stats{});
}

} // namespace corvane
