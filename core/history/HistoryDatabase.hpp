#pragma once

// The session-history store: one SQLite file with a full-text index, shared
// by every running recorder (each writes its own session) and the
// application (reads, searches, deletes, prunes, repairs).

#include "core/history/HistoryRecords.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace corvane {

class CheckedFolder;

namespace HistorySQL {
class Statement;
}

// One connection, used by one thread at a time (no lock of its own). Every
// operation runs to completion and returns its result or throws one Failure.
class HistoryDatabase {
public:
    static constexpr std::string_view fileName{"History.sqlite"};
    // The value the migration writes to the file's user_version.
    static constexpr std::int64_t schemaVersion = 1;
    // The page size of files this class creates. Fewer, larger pages make a
    // save write fewer log frames and tree pages; existing files keep theirs.
    static constexpr std::int64_t newFilePageSize = 16384;

    // The only error the store throws: the SQLite result code of the call that
    // failed and the connection's message read right after it.
    class Failure : public std::exception {
    public:
        Failure(std::int32_t code, std::string message);

        std::int32_t code;
        std::string message;

        // "SQLite " + code + ": " + message.
        std::string description() const;
        // A temporary lock (busy or locked, extended codes included): retry later.
        bool isBusy() const;
        const char* what() const noexcept override;

        bool operator==(const Failure& other) const { return code == other.code && message == other.message; }

    private:
        std::string text_;
    };
    // What a search that ran out of its time budget throws: not a fault of
    // the database, and not an empty result either.
    class SearchGaveUp : public Failure {
    public:
        using Failure::Failure;
    };

    // A statement parameter: one of the five SQLite storage classes.
    struct Value {
        enum class Type { int_, real, text, blob, null };

        static Value int_(std::int64_t value) {
            Value v;
            v.type = Type::int_;
            v.intValue = value;
            return v;
        }
        static Value real(double value) {
            Value v;
            v.type = Type::real;
            v.realValue = value;
            return v;
        }
        static Value text(std::string value) {
            Value v;
            v.type = Type::text;
            v.textValue = std::move(value);
            return v;
        }
        // Text, or null when absent.
        static Value text(const std::optional<std::string>& value) { return value ? text(*value) : null(); }
        static Value blob(std::vector<std::uint8_t> value) {
            Value v;
            v.type = Type::blob;
            v.blobValue = std::move(value);
            return v;
        }
        static Value null() { return Value(); }

        Type type = Type::null;
        std::int64_t intValue = 0;
        double realValue = 0;
        std::string textValue;
        std::vector<std::uint8_t> blobValue;

        bool operator==(const Value&) const = default;
    };

    // A new session as the recorder describes it.
    struct NewSession {
        std::string uuid;
        Date started;
        std::int32_t pid = 0;
        std::optional<std::string> terminalBundleID;
        std::optional<std::string> terminalName;
        std::optional<std::string> cwd;
        std::optional<std::string> shell;
        std::int64_t cols = 80;
        std::int64_t rows = 24;
        std::string recorderVersion;

        bool operator==(const NewSession&) const = default;
    };

    // One raw chunk to store: its data and timing as the chunk codec made them.
    struct NewChunk {
        double offset = 0;
        std::int64_t rawLength = 0;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> timing;

        bool operator==(const NewChunk&) const = default;
    };

    // One transcript line to store.
    struct NewLine {
        double offset = 0;
        HistoryLine::Kind kind = HistoryLine::Kind::output;
        std::string text;

        bool operator==(const NewLine&) const = default;
    };

    // What one `append` call stores: the rows to add and the session row's
    // new state.
    struct Batch {
        std::vector<NewChunk> chunks;
        std::vector<NewLine> lines;
        std::optional<std::string> tail;
        std::vector<std::string> programs;
        std::int64_t cols = 0;
        std::int64_t rows = 0;
        bool truncated = false;
        Date at;

        // Raw output bytes of its chunks.
        std::int64_t rawBytes() const;
    };

    // For a process that writes history as fast as output comes (the
    // recorder): SQLite stops counting the memory it holds, a count that
    // takes a process-wide lock at every allocation. Works only before the
    // process's first connection; nothing here reads those counts.
    static void skipMemoryStatistics();

    // Opens the database at `path`; read-write mode creates the folder (0700),
    // a new file (0600), the schema, and migrates it. The folder is opened
    // as a CheckedFolder (every folder on its path the user's or root's and
    // closed to others); the folder's own mode is its owner's business (the
    // history folder's is the session-history manager's and the recorder's).
    //
    // The file and its companions (the write-ahead log, the shared-memory
    // index, a rollback journal) are used only when they are regular files
    // of the user's, never through a link: each one there is checked
    // through the folder's descriptor before SQLite opens anything, and read-
    // write mode narrows them to 0600 (SQLite makes the log and the index
    // with the database file's mode). SQLite is then given the folder's
    // resolved path and told to refuse a link anywhere on it, and the file
    // it opened is checked to be the one checked. Since nobody but the user
    // and root can change the folder, nothing another user placed is used.
    // Throws Failure (SQLITE_CANTOPEN, naming the folder or file and why,
    // for one refused).
    explicit HistoryDatabase(std::string path, bool readOnly = false);
    // The database `name` in a folder already checked.
    HistoryDatabase(const CheckedFolder& folder, std::string_view name, bool readOnly = false);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // The database file path given at creation.
    const std::string path;

    // ---- Writing one session (the recorder) ----

    // Inserts a recording session row and returns its id.
    std::int64_t createSession(const NewSession& session);
    // Stores one batch whole or not at all. False when the session row no
    // longer exists (deleted by the application); nothing is written then.
    bool append(std::int64_t sessionID, const std::vector<NewChunk>& chunks,
                const std::vector<NewLine>& lines, const std::optional<std::string>& tail,
                const std::vector<std::string>& programs, std::int64_t cols, std::int64_t rows,
                bool truncated, Date at);
    // Stores batches in one transaction, whole or not at all: what storing
    // each in turn would leave, with fewer writes of the index and the log.
    // False (nothing written) when the session row no longer exists. An
    // empty list stores nothing.
    bool append(std::int64_t sessionID, const std::vector<const Batch*>& batches);
    // Marks the session exited; a missing row is not an error.
    void endSession(std::int64_t sessionID, std::optional<std::int32_t> exitCode, Date at);

    // A recorder's connection during a flood of output: copying the
    // write-ahead log into the database is left to `checkpoint()`, which the
    // recorder calls when nothing waits to be saved, instead of happening in
    // the middle of a save; and closing the connection leaves the log to
    // whichever connection comes next.
    void deferCheckpoints();
    // Bytes of pages in the write-ahead log after the last commit on this
    // connection (0 after `checkpoint()`).
    std::int64_t logBytes() const { return logBytes_; }
    // Copies the log into the database as far as readers allow, without
    // waiting for them.
    void checkpoint();
    // Gives back the memory of the connection's page cache (after a flood
    // of saves, say); pages are read again as they are needed.
    void releaseMemory();

    // ---- Reading (the application) ----

    // Sessions started in [since, before), newest first, at most `limit`.
    std::vector<HistorySession> sessions(std::optional<Date> since, std::optional<Date> before,
                                         std::int64_t limit);
    std::optional<HistorySession> session(std::int64_t id);
    // All transcript lines of the session, or those with seq > after, in seq order.
    std::vector<HistoryLine> lines(std::int64_t sessionID);
    std::vector<HistoryLine> lines(std::int64_t sessionID, std::int64_t after);
    std::vector<HistoryChunk> chunks(std::int64_t sessionID);

    // Lines matching every word of `text` (the last one as a prefix), in
    // sessions still recording or ended at or after `since`; newest session
    // first, then by seq; at most `limit`. No words: empty, nothing runs.
    // Bounded for pasted texts of thousands of words, which held the
    // connection for minutes:
    // - a search that works longer than its time budget gives up and throws
    //   SearchGaveUp (SQLITE_INTERRUPT), whatever it had found;
    // - snippets mark the matches of the first `highlightedWords` words only
    //   (the lines found hold them all): a snippet's cost grows with the
    //   square of its words, it cannot be stopped halfway through a line, and
    //   its 16 tokens could not show more marked words anyway.
    std::vector<SearchHit> search(std::string_view text, std::optional<Date> since, std::int64_t limit);
    static constexpr std::size_t highlightedWords = 16;
    // What one search may take: far more than any typed query needs on a
    // large history, and short enough that requests queued behind it on the
    // same connection still come promptly.
    static constexpr std::chrono::milliseconds searchTimeBudget{2000};
    // Another budget for this connection's searches (tests, benchmarks).
    void setSearchTimeBudget(std::chrono::milliseconds budget) { searchTimeBudget_ = budget; }
    // The full-text query for a search text: each word as a quoted phrase, the
    // last one as a prefix; none when the text has no words.
    static std::optional<std::string> ftsQuery(std::string_view text);

    // Sum of stored_bytes over all sessions (what size limits count).
    std::int64_t storedBytes();
    // Bytes of the database file plus its write-ahead log; unreadable sizes count 0.
    std::int64_t fileBytes() const;

    // ---- Maintenance (the application) ----

    // Deletes the sessions, one transaction each, then compacts. An empty list
    // does nothing at all.
    void deleteSessions(const std::vector<std::int64_t>& ids);
    // Deletes every session started at or after the time (recording ones too),
    // then compacts.
    void deleteSessionsStartedSince(Date startedSince);
    // Deletes everything in one transaction, then compacts.
    void deleteAll();
    // Deletes finished sessions that ended before `olderThan`, then the oldest
    // finished ones while the total exceeds `maxBytes`; never a recording
    // session. Returns the number deleted; compacts when it is not 0.
    // The sessions go in batches, one transaction each (see below): a
    // failure rolls back its batch and throws, earlier batches stay deleted.
    std::int64_t prune(std::optional<Date> olderThan, std::optional<std::int64_t> maxBytes);
    // A prune's batch: at most this many sessions, and no more stored bytes
    // than this unless one session alone holds more. A transaction per
    // session made pruning a large history take minutes (each commit writes
    // the log and a new full-text segment); a batch this size still holds the
    // write lock, which recorders wait for, only briefly.
    static constexpr std::size_t pruneBatchSessions = 256;
    static constexpr std::int64_t pruneBatchBytes = std::int64_t{16} << 20;
    // Gives free pages back to the file system and empties the write-ahead log.
    void compact();
    // Closes recording sessions whose recorder is gone: their saved screen
    // tail becomes screen lines and they are marked interrupted. Returns the
    // number repaired.
    std::int64_t closeInterruptedSessions(const std::function<bool(std::int32_t pid)>& isRecorderAlive);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    // The statements of `append`, kept for the connection's life: a save
    // prepares nothing. Declared after the connection, so released first.
    struct AppendStatements;
    // The connection's settings for appending, and its kept statements.
    void prepareToAppend();
    HistorySQL::Statement& appendStatement(std::string_view sql);
    // The rows of one or more batches, in order; the session row takes the
    // state given.
    struct Rows {
        const std::vector<NewChunk>* chunks;
        const std::vector<NewLine>* lines;
    };
    // Where the next rows go, and what the rows added so far count.
    struct Position {
        std::int64_t nextChunk;
        std::int64_t nextLine;
        std::int64_t rawAdded;
        std::int64_t storedAdded;
    };
    void insertChunks(std::int64_t sessionID, const std::vector<NewChunk>& chunks, Position& position);
    void insertLines(std::int64_t sessionID, const std::vector<const NewLine*>& lines, Position& position);
    // The lines' rows in one statement, their texts read in place; the insert
    // trigger indexes them when the connection's triggers are on.
    void insertLineRows(std::int64_t sessionID, const std::vector<const NewLine*>& lines, std::int64_t firstSeq);
    // Stores the lines and their full-text entries with one statement each,
    // the entries exactly as the insert trigger writes them, with the
    // connection's triggers off: SQLite then reads the lines straight into
    // the table instead of copying them first, and runs no trigger program
    // per row. False, with nothing written, when other triggers on the lines
    // would fire or the new ids would not run on from the largest one.
    bool insertLinesIndexingThemHere(std::int64_t sessionID, const std::vector<const NewLine*>& lines,
                                     std::int64_t firstSeq);
    // The triggers on the lines are the schema's two and no others.
    bool linesHaveOnlyTheirOwnTriggers();
    bool appendRows(std::int64_t sessionID, const std::vector<Rows>& rows, const std::optional<std::string>& tail,
                    const std::vector<std::string>& programs, std::int64_t cols, std::int64_t rowCount,
                    bool truncated, Date at);

    std::unique_ptr<sqlite3, Closer> db_;
    std::unique_ptr<AppendStatements> appendStatements_;
    std::int64_t pageBytes_ = 0;
    std::int64_t logBytes_ = 0;

    // One transaction per session; earlier deletions stay when one fails.
    void deleteEach(const std::vector<std::int64_t>& ids);
    // The search of a full-text query, without the time budget; snippets
    // mark the matches of `marked`.
    std::vector<SearchHit> matching(const std::string& query, const std::string& marked,
                                    std::optional<Date> since, std::int64_t limit);
    std::chrono::milliseconds searchTimeBudget_ = searchTimeBudget;
    // A session to delete and the bytes it stores.
    struct Victim {
        std::int64_t id;
        std::int64_t storedBytes;
    };
    // In list order, a transaction per batch; earlier batches stay when one fails.
    void deleteInBatches(const std::vector<Victim>& victims);
};

} // namespace corvane
