#include "core/history/HistoryDatabase.hpp"

#include "core/base/CheckedFolder.hpp"
#include "core/history/HistorySQL.hpp"
#include "core/history/NewLinesTable.hpp"
#include "core/history/PathText.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

using HistorySQL::exec;
using HistorySQL::Statement;
using HistorySQL::Transaction;
using Value = HistoryDatabase::Value;

// ---- Failure ----

HistoryDatabase::Failure::Failure(std::int32_t code, std::string message)
    : code(code), message(std::move(message)) {
    text_ = description();
}

std::string HistoryDatabase::Failure::description() const {
    return "SQLite " + std::to_string(code) + ": " + message;
}

bool HistoryDatabase::Failure::isBusy() const {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

const char* HistoryDatabase::Failure::what() const noexcept {
    return text_.c_str();
}

// ---- Opening ----

namespace {

// The two triggers that keep the full-text index in step with the lines.
constexpr const char* linesInsertTrigger = "CREATE TRIGGER IF NOT EXISTS lines_ai AFTER INSERT ON lines BEGIN"
                                           " INSERT INTO lines_fts(rowid, text) VALUES (new.id, new.text); END";
constexpr const char* linesDeleteTrigger =
    "CREATE TRIGGER IF NOT EXISTS lines_ad AFTER DELETE ON lines BEGIN"
    " INSERT INTO lines_fts(lines_fts, rowid, text) VALUES ('delete', old.id, old.text); END";

// Every object of schema version 1, in creation order.
constexpr const char* schema[] = {
    "CREATE TABLE IF NOT EXISTS sessions ("
    " id INTEGER PRIMARY KEY,"
    " uuid TEXT NOT NULL UNIQUE,"
    " started REAL NOT NULL,"
    " ended REAL,"
    " last_write REAL NOT NULL,"
    " state INTEGER NOT NULL DEFAULT 0,"
    " exit_code INTEGER,"
    " pid INTEGER NOT NULL DEFAULT 0,"
    " terminal_bundle_id TEXT,"
    " terminal_name TEXT,"
    " cwd TEXT,"
    " shell TEXT,"
    " cols INTEGER NOT NULL DEFAULT 80,"
    " rows INTEGER NOT NULL DEFAULT 24,"
    " programs TEXT NOT NULL DEFAULT '',"
    " raw_bytes INTEGER NOT NULL DEFAULT 0,"
    " stored_bytes INTEGER NOT NULL DEFAULT 0,"
    " line_count INTEGER NOT NULL DEFAULT 0,"
    " truncated INTEGER NOT NULL DEFAULT 0,"
    " tail TEXT,"
    " recorder_version TEXT)",
    "CREATE INDEX IF NOT EXISTS sessions_started ON sessions(started)",
    "CREATE TABLE IF NOT EXISTS chunks ("
    " session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL,"
    " t REAL NOT NULL,"
    " raw_length INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " timing BLOB NOT NULL,"
    " PRIMARY KEY (session_id, seq)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS lines ("
    " id INTEGER PRIMARY KEY,"
    " session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL,"
    " t REAL NOT NULL,"
    " kind INTEGER NOT NULL DEFAULT 0,"
    " text TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS lines_session ON lines(session_id, seq)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS lines_fts USING fts5("
    "text, content='lines', content_rowid='id', tokenize='unicode61 remove_diacritics 2')",
    linesInsertTrigger,
    linesDeleteTrigger,
};

// A trigger's text as the file keeps it: SQLite leaves out "IF NOT EXISTS".
std::string storedText(std::string_view created) {
    std::string text(created);
    constexpr std::string_view optional = "IF NOT EXISTS ";
    if (const auto at = text.find(optional); at != std::string::npos) text.erase(at, optional.size());
    return text;
}

std::string joinedPrograms(const std::vector<std::string>& programs) {
    std::string joined;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (i > 0) joined += ',';
        joined += programs[i];
    }
    return joined;
}

std::vector<std::string> splitPrograms(const std::string& text) {
    std::vector<std::string> programs;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) programs.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return programs;
}

Date dateAt(const Statement& row, int column) {
    return Date::fromUnixTime(row.real(column));
}

std::optional<Date> optionalDate(const Statement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return dateAt(row, column);
}

Value unixTime(Date date) {
    return Value::real(date.unixTime());
}

std::optional<std::string> optionalText(const Statement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.text(column);
}

// The standard session column list, in the order `sessionFromRow` reads it.
constexpr const char* sessionColumns =
    "id, uuid, started, ended, last_write, state, exit_code, pid, terminal_bundle_id, terminal_name, cwd, "
    "shell,"
    " cols, rows, programs, raw_bytes, stored_bytes, line_count, truncated, tail";

HistorySession sessionFromRow(const Statement& row) {
    HistorySession s;
    s.id = row.int64(0);
    s.uuid = row.text(1);
    s.started = dateAt(row, 2);
    s.ended = optionalDate(row, 3);
    s.lastWrite = dateAt(row, 4);
    switch (row.int64(5)) {
    case 0:
        s.state = HistorySession::State::recording;
        break;
    case 2:
        s.state = HistorySession::State::interrupted;
        break;
    default:
        s.state = HistorySession::State::exited;
        break;
    }
    if (!row.isNull(6)) s.exitCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(row.int64(6)));
    s.pid = static_cast<std::int32_t>(static_cast<std::uint32_t>(row.int64(7)));
    s.terminalBundleID = optionalText(row, 8);
    s.terminalName = optionalText(row, 9);
    s.cwd = optionalText(row, 10);
    s.shell = optionalText(row, 11);
    s.cols = row.int64(12);
    s.rows = row.int64(13);
    s.programs = splitPrograms(row.text(14));
    s.rawBytes = row.int64(15);
    s.storedBytes = row.int64(16);
    s.lineCount = row.int64(17);
    s.truncated = row.int64(18) != 0;
    s.tail = optionalText(row, 19);
    return s;
}

HistoryLine lineFromRow(const Statement& row, std::int64_t sessionID) {
    HistoryLine line;
    line.id = row.int64(0);
    line.sessionID = sessionID;
    line.seq = row.int64(1);
    line.offset = row.real(2);
    switch (row.int64(3)) {
    case 1:
        line.kind = HistoryLine::Kind::screen;
        break;
    case 2:
        line.kind = HistoryLine::Kind::marker;
        break;
    default:
        line.kind = HistoryLine::Kind::output;
        break;
    }
    line.text = row.text(4);
    return line;
}

// What SQLite may make and use beside the database file.
constexpr const char* companions[] = {"-wal", "-shm", "-journal"};

[[noreturn]] void refused(const std::exception& failure) {
    throw HistoryDatabase::Failure(SQLITE_CANTOPEN, failure.what());
}

CheckedFolder folderOf(const std::string& path, bool readOnly) {
    const std::string folder = PathText::deletingLastComponent(path);
    try {
        return CheckedFolder::open(folder.empty() ? "." : folder, {.create = !readOnly});
    } catch (const CheckedFolder::Failure& failure) {
        refused(failure);
    }
}

// The history is its user's alone, and nothing else is used as part of it.
// SQLite gives the files it makes beside the database (the write-ahead log,
// the shared-memory index) the database file's permission bits, so a new
// database is created 0600 before SQLite first opens it, and an existing one
// of the user's, with any companions left from before, is narrowed to 0600
// first. Returns the database file's status.
struct stat checkFiles(const CheckedFolder& folder, const std::string& name, bool readOnly) {
    try {
        if (!readOnly && !folder.createFile(name)) folder.makeFilePrivate(name);
        for (const char* companion : companions) {
            if (readOnly) {
                folder.usersFile(name + companion);
            } else {
                folder.makeFilePrivate(name + companion);
            }
        }
        if (std::optional<struct stat> file = folder.usersFile(name)) return *file;
    } catch (const CheckedFolder::Failure& failure) {
        refused(failure);
    }
    throw HistoryDatabase::Failure(SQLITE_CANTOPEN, "unable to open database file");
}

// The file SQLite opened by its path is the one checked through the folder.
void checkSameFile(const std::string& opened, const struct stat& checked, const std::string& shown) {
    struct stat info {};
    if (::lstat(opened.c_str(), &info) != 0 || info.st_dev != checked.st_dev || info.st_ino != checked.st_ino)
        throw HistoryDatabase::Failure(SQLITE_CANTOPEN, shown + " was replaced while it was opened");
}

} // namespace

void HistoryDatabase::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void HistoryDatabase::skipMemoryStatistics() {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

HistoryDatabase::HistoryDatabase(std::string path_, bool readOnly)
    : HistoryDatabase(folderOf(path_, readOnly), PathText::lastComponent(path_), readOnly) {}

HistoryDatabase::HistoryDatabase(const CheckedFolder& folder, std::string_view name, bool readOnly)
    : path(folder.pathOf(name)) {
    const std::string file(name);
    const struct stat checked = checkFiles(folder, file, readOnly);
    // The folder by the kernel's name for it, links resolved, so that SQLite
    // can be told to refuse a link anywhere on the way.
    const std::string opened = folder.resolvedPath() + "/" + file;

    sqlite3* handle = nullptr;
    int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)
                         : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    int result = sqlite3_open_v2(opened.c_str(), &handle, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (result != SQLITE_OK) {
        std::string message = handle != nullptr ? sqlite3_errmsg(handle) : "can't open";
        if (handle != nullptr) sqlite3_close_v2(handle);
        throw Failure(result, std::move(message));
    }
    // From here on a throw leaves no object, and db_ closes the connection.
    db_.reset(handle);
    checkSameFile(opened, checked, path);

    sqlite3_busy_timeout(handle, 5000);
    exec(handle, "PRAGMA foreign_keys = ON");
    exec(handle, "PRAGMA secure_delete = ON");
    if (readOnly) return;

    // Before any table exists, so that a new file is made in incremental
    // mode and with larger pages (a file that has pages keeps its size).
    exec(handle, ("PRAGMA page_size = " + std::to_string(newFilePageSize)).c_str());
    exec(handle, "PRAGMA auto_vacuum = INCREMENTAL");
    exec(handle, "PRAGMA journal_mode = WAL");
    exec(handle, "PRAGMA synchronous = NORMAL");
    // The log and the index SQLite has made or opened by now are the user's.
    try {
        for (const char* companion : companions)
            folder.usersFile(file + companion);
    } catch (const CheckedFolder::Failure& failure) {
        refused(failure);
    }

    auto version = HistorySQL::scalarInt(handle, "PRAGMA user_version");
    if (version && *version > 0) return; // a later release's version is accepted unchanged
    Transaction transaction(handle);
    for (const char* statement : schema)
        exec(handle, statement);
    exec(handle, ("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str());
    transaction.commit();
}

HistoryDatabase::~HistoryDatabase() = default;

// ---- Writing ----

std::int64_t HistoryDatabase::createSession(const NewSession& s) {
    sqlite3* db = db_.get();
    Statement insert(
        db,
        "INSERT INTO sessions (uuid, started, last_write, pid, terminal_bundle_id, terminal_name,"
        " cwd, shell, cols, rows, recorder_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Value::text(s.uuid), unixTime(s.started), unixTime(s.started), Value::int_(s.pid),
         Value::text(s.terminalBundleID), Value::text(s.terminalName), Value::text(s.cwd),
         Value::text(s.shell), Value::int_(s.cols), Value::int_(s.rows), Value::text(s.recorderVersion)});
    insert.run();
    return sqlite3_last_insert_rowid(db);
}

struct HistoryDatabase::AppendStatements {
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> bySQL;
};

void HistoryDatabase::prepareToAppend() {
    if (appendStatements_) return;
    HistorySQL::NewLinesTable::install(db_.get());
    // A save's statement journal and the copy of its new lines that the
    // insert makes (the lines table has a trigger) would otherwise spill to
    // temporary files once past a few pages. Outside any transaction, where
    // the setting can change.
    exec(db_.get(), "PRAGMA temp_store = MEMORY");
    appendStatements_ = std::make_unique<AppendStatements>();
}

Statement& HistoryDatabase::appendStatement(std::string_view sql) {
    auto& kept = appendStatements_->bySQL;
    auto found = kept.find(sql);
    if (found == kept.end()) found = kept.emplace(std::string(sql), std::make_unique<Statement>(db_.get(), sql)).first;
    return *found->second;
}

namespace {

// Resets a kept statement however its use ends, and lets go of the
// caller's texts and bytes it was bound to.
class InUse {
public:
    explicit InUse(Statement& statement) : statement_(statement) {}
    ~InUse() { statement_.clearBindings(); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    Statement* operator->() { return &statement_; }
    Statement& operator*() { return statement_; }

private:
    Statement& statement_;
};

} // namespace

std::int64_t HistoryDatabase::Batch::rawBytes() const {
    std::int64_t bytes = 0;
    for (const NewChunk& chunk : chunks) bytes += chunk.rawLength;
    return bytes;
}

bool HistoryDatabase::append(std::int64_t sessionID, const std::vector<NewChunk>& chunks,
                             const std::vector<NewLine>& lines, const std::optional<std::string>& tail,
                             const std::vector<std::string>& programs, std::int64_t cols, std::int64_t rows,
                             bool truncated, Date at) {
    return appendRows(sessionID, {{&chunks, &lines}}, tail, programs, cols, rows, truncated, at);
}

bool HistoryDatabase::append(std::int64_t sessionID, const std::vector<const Batch*>& batches) {
    if (batches.empty()) return true;
    std::vector<Rows> rows;
    for (const Batch* batch : batches) rows.push_back({&batch->chunks, &batch->lines});
    const Batch& last = *batches.back();
    return appendRows(sessionID, rows, last.tail, last.programs, last.cols, last.rows, last.truncated, last.at);
}

bool HistoryDatabase::appendRows(std::int64_t sessionID, const std::vector<Rows>& batches,
                                 const std::optional<std::string>& tail, const std::vector<std::string>& programs,
                                 std::int64_t cols, std::int64_t rows, bool truncated, Date at) {
    prepareToAppend();
    Transaction transaction(db_.get());
    Position position{};
    {
        InUse query(appendStatement(
            "SELECT line_count, (SELECT COALESCE(MAX(seq) + 1, 0) FROM chunks WHERE session_id = ?)"
            " FROM sessions WHERE id = ?"));
        query->bindInt(1, sessionID);
        query->bindInt(2, sessionID);
        if (!query->step()) {
            // Deleted by the application: the recorder starts a new session.
            query->reset();
            transaction.commit();
            return false;
        }
        position.nextLine = query->int64(0);
        position.nextChunk = query->int64(1);
    }
    for (const Rows& batch : batches) insertChunks(sessionID, *batch.chunks, position);
    std::vector<const NewLine*> lines;
    for (const Rows& batch : batches)
        for (const NewLine& line : *batch.lines) lines.push_back(&line);
    insertLines(sessionID, lines, position);

    const std::string joined = joinedPrograms(programs);
    InUse update(appendStatement(
        "UPDATE sessions SET last_write = ?, raw_bytes = raw_bytes + ?, stored_bytes = stored_bytes + ?,"
        " line_count = ?, tail = ?, programs = ?, cols = ?, rows = ?, truncated = ? WHERE id = ?"));
    update->bindReal(1, at.unixTime());
    update->bindInt(2, position.rawAdded);
    update->bindInt(3, position.storedAdded);
    update->bindInt(4, position.nextLine);
    update->bindText(5, tail);
    update->bindText(6, std::string_view(joined));
    update->bindInt(7, cols);
    update->bindInt(8, rows);
    update->bindInt(9, truncated ? 1 : 0);
    update->bindInt(10, sessionID);
    update->run();
    update->reset();
    transaction.commit();
    return true;
}

void HistoryDatabase::insertChunks(std::int64_t sessionID, const std::vector<NewChunk>& chunks, Position& position) {
    for (const NewChunk& chunk : chunks) {
        InUse insert(appendStatement("INSERT INTO chunks (session_id, seq, t, raw_length, data, timing)"
                                     " VALUES (?, ?, ?, ?, ?, ?)"));
        insert->bindInt(1, sessionID);
        insert->bindInt(2, position.nextChunk);
        insert->bindReal(3, chunk.offset);
        insert->bindInt(4, chunk.rawLength);
        insert->bindBlob(5, chunk.data);
        insert->bindBlob(6, chunk.timing);
        insert->run();
        position.nextChunk += 1;
        position.rawAdded += chunk.rawLength;
        position.storedAdded += static_cast<std::int64_t>(chunk.data.size() + chunk.timing.size());
    }
}

void HistoryDatabase::insertLines(std::int64_t sessionID, const std::vector<const NewLine*>& lines,
                                  Position& position) {
    if (lines.empty()) return;
    // One statement for all of them: the full-text index writes out its
    // pending terms at every statement's savepoint, and each such segment is
    // merged again later. The texts are read where they are.
    if (!insertLinesIndexingThemHere(sessionID, lines, position.nextLine))
        insertLineRows(sessionID, lines, position.nextLine);
    position.nextLine += static_cast<std::int64_t>(lines.size());
    for (const NewLine* line : lines) position.storedAdded += static_cast<std::int64_t>(line->text.size()) + 32;
}

void HistoryDatabase::insertLineRows(std::int64_t sessionID, const std::vector<const NewLine*>& lines,
                                     std::int64_t firstSeq) {
    InUse insert(appendStatement("INSERT INTO lines (session_id, seq, t, kind, text)"
                                 " SELECT ?1, ?2 + position, t, kind, text FROM corvane_new_lines(?3)"
                                 " ORDER BY position"));
    insert->bindInt(1, sessionID);
    insert->bindInt(2, firstSeq);
    HistorySQL::NewLinesTable::bind(*insert, 3, lines);
    insert->run();
}

namespace {

// Turns the connection's triggers off while it lives; other connections
// still fire them. SQLite compiles each prepared statement again at its next
// use after either change.
class TriggersOff {
public:
    explicit TriggersOff(sqlite3* db) : db_(db) {
        int enabled = 1;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &enabled);
        off_ = enabled == 0;
    }
    ~TriggersOff() { sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr); }
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

    bool off() const { return off_; }

private:
    sqlite3* db_;
    bool off_ = false;
};

} // namespace

bool HistoryDatabase::linesHaveOnlyTheirOwnTriggers() {
    InUse query(appendStatement(
        "SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'lines' COLLATE NOCASE"
        " UNION ALL SELECT sql FROM sqlite_temp_schema WHERE type = 'trigger' AND tbl_name = 'lines' COLLATE NOCASE"));
    std::vector<std::string> found;
    while (query->step()) found.push_back(query->text(0));
    std::vector<std::string> own{storedText(linesInsertTrigger), storedText(linesDeleteTrigger)};
    std::sort(found.begin(), found.end());
    std::sort(own.begin(), own.end());
    return found == own;
}

bool HistoryDatabase::insertLinesIndexingThemHere(std::int64_t sessionID, const std::vector<const NewLine*>& lines,
                                                  std::int64_t firstSeq) {
    if (!linesHaveOnlyTheirOwnTriggers()) return false;
    const auto count = static_cast<std::int64_t>(lines.size());
    std::int64_t lastID = 0;
    {
        InUse query(appendStatement("SELECT COALESCE(MAX(id), 0) FROM lines"));
        if (query->step()) lastID = query->int64(0);
    }
    // The ids SQLite gives new rows run on from the largest one, except at
    // the top of the range, where it picks them at random.
    if (lastID > std::numeric_limits<std::int64_t>::max() - count) return false;
    TriggersOff triggers(db_.get());
    if (!triggers.off()) return false;
    // Ids are left to SQLite, which finds the next one quicker than it
    // checks a given one.
    insertLineRows(sessionID, lines, firstSeq);
    if (sqlite3_last_insert_rowid(db_.get()) != lastID + count)
        throw Failure(SQLITE_INTERNAL, "the new lines did not get the ids that follow the largest one");
    // What the insert trigger writes for each row, in one statement.
    InUse index(appendStatement("INSERT INTO lines_fts (rowid, text)"
                                " SELECT ?1 + position, text FROM corvane_new_lines(?2) ORDER BY position"));
    index->bindInt(1, lastID + 1);
    HistorySQL::NewLinesTable::bind(*index, 2, lines);
    index->run();
    return true;
}

void HistoryDatabase::endSession(std::int64_t sessionID, std::optional<std::int32_t> exitCode, Date at) {
    Statement update(
        db_.get(), "UPDATE sessions SET ended = ?, state = 1, exit_code = ?, tail = NULL WHERE id = ?",
        {unixTime(at), exitCode ? Value::int_(*exitCode) : Value::null(), Value::int_(sessionID)});
    update.run();
}

void HistoryDatabase::deferCheckpoints() {
    pageBytes_ = HistorySQL::scalarInt(db_.get(), "PRAGMA page_size").value_or(0);
    // The hook replaces the automatic checkpoint, which is itself a hook.
    sqlite3_wal_hook(
        db_.get(),
        [](void* self, sqlite3*, const char*, int pages) {
            auto* database = static_cast<HistoryDatabase*>(self);
            database->logBytes_ = pages * database->pageBytes_;
            return SQLITE_OK;
        },
        this);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void HistoryDatabase::releaseMemory() {
    sqlite3_db_release_memory(db_.get());
}

void HistoryDatabase::checkpoint() {
    sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    logBytes_ = 0;
}

// ---- Reading ----

std::vector<HistorySession> HistoryDatabase::sessions(std::optional<Date> since, std::optional<Date> before,
                                                      std::int64_t limit) {
    Statement query(db_.get(),
                    std::string("SELECT ") + sessionColumns +
                        " FROM sessions WHERE started >= ? AND started < ? ORDER BY started DESC LIMIT ?",
                    {Value::real(since ? since->unixTime() : 0),
                     Value::real(before ? before->unixTime() : 1e12), Value::int_(limit)});
    std::vector<HistorySession> result;
    while (query.step())
        result.push_back(sessionFromRow(query));
    return result;
}

std::optional<HistorySession> HistoryDatabase::session(std::int64_t id) {
    Statement query(db_.get(), std::string("SELECT ") + sessionColumns + " FROM sessions WHERE id = ?",
                    {Value::int_(id)});
    std::optional<HistorySession> result;
    while (query.step())
        if (!result) result = sessionFromRow(query);
    return result;
}

std::vector<HistoryLine> HistoryDatabase::lines(std::int64_t sessionID) {
    return lines(sessionID, std::numeric_limits<std::int64_t>::min());
}

std::vector<HistoryLine> HistoryDatabase::lines(std::int64_t sessionID, std::int64_t after) {
    Statement query(db_.get(),
                    "SELECT id, seq, t, kind, text FROM lines WHERE session_id = ? AND seq > ? ORDER BY seq",
                    {Value::int_(sessionID), Value::int_(after)});
    std::vector<HistoryLine> result;
    while (query.step())
        result.push_back(lineFromRow(query, sessionID));
    return result;
}

std::vector<HistoryChunk> HistoryDatabase::chunks(std::int64_t sessionID) {
    Statement query(db_.get(),
                    "SELECT seq, t, raw_length, data, timing FROM chunks WHERE session_id = ? ORDER BY seq",
                    {Value::int_(sessionID)});
    std::vector<HistoryChunk> result;
    while (query.step())
        result.push_back(
            HistoryChunk{query.int64(0), query.real(1), query.int64(2), query.blob(3), query.blob(4)});
    return result;
}

// ---- Search ----

namespace {

// Unicode white space separates words; so does any control character, which
// would otherwise end up inside a phrase and break the query.
bool separatesWords(UChar32 c) {
    return u_isUWhiteSpace(c) || u_charType(c) == U_CONTROL_CHAR;
}

// The words of a search text.
std::vector<std::string_view> searchWords(std::string_view text) {
    std::vector<std::string_view> words;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::int32_t wordStart = -1;
    for (std::int32_t index = 0; index < length;) {
        std::int32_t start = index;
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        // Bytes that are not UTF-8 stay inside their word.
        bool separator = c >= 0 && separatesWords(c);
        if (separator && wordStart >= 0) {
            words.push_back(text.substr(wordStart, start - wordStart));
            wordStart = -1;
        } else if (!separator && wordStart < 0) {
            wordStart = start;
        }
    }
    if (wordStart >= 0) words.push_back(text.substr(wordStart, length - wordStart));
    return words;
}

// The first `count` words, each a phrase, so nothing the user types acts as an operator.
std::string phrases(const std::vector<std::string_view>& words, std::size_t count) {
    std::string query;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) query += ' ';
        query += '"';
        for (char c : words[i]) {
            if (c == '"') query += '"';
            query += c;
        }
        query += '"';
    }
    return query;
}

} // namespace

std::optional<std::string> HistoryDatabase::ftsQuery(std::string_view text) {
    const auto words = searchWords(text);
    if (words.empty()) return std::nullopt;
    return phrases(words, words.size()) + '*';
}

namespace {

// While it lives, the connection's statements stop with SQLITE_INTERRUPT once
// the budget has passed. The check runs every hundred steps of SQLite's
// machine (the full-text index's own reads count too): a row of snippets
// takes only a few steps, each of which may take milliseconds.
class SearchDeadline {
public:
    SearchDeadline(sqlite3* db, std::chrono::milliseconds budget)
        : db_(db), end_(std::chrono::steady_clock::now() + budget) {
        sqlite3_progress_handler(db_, stepsBetweenChecks, &SearchDeadline::check, this);
    }
    ~SearchDeadline() { end(); }
    SearchDeadline(const SearchDeadline&) = delete;
    SearchDeadline& operator=(const SearchDeadline&) = delete;

    void end() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }

private:
    static constexpr int stepsBetweenChecks = 100;

    static int check(void* context) {
        const auto* self = static_cast<const SearchDeadline*>(context);
        return std::chrono::steady_clock::now() >= self->end_ ? 1 : 0;
    }

    sqlite3* db_;
    std::chrono::steady_clock::time_point end_;
};

} // namespace

std::vector<SearchHit> HistoryDatabase::search(std::string_view text, std::optional<Date> since,
                                               std::int64_t limit) {
    const auto words = searchWords(text);
    if (words.empty() || limit == 0) return {};
    const std::string query = phrases(words, words.size()) + '*';
    // The first words of a longer text are whole words (only the last is a
    // prefix), so every line found matches them too and gets its snippet.
    const std::string marked = words.size() > highlightedWords ? phrases(words, highlightedWords) : query;
    try {
        return matching(query, marked, since, limit);
    } catch (const Failure& failure) {
        // Nothing else interrupts this connection.
        if ((failure.code & 0xff) != SQLITE_INTERRUPT) throw;
        throw SearchGaveUp(failure.code, "the search gave up after " +
                                             std::to_string(searchTimeBudget_.count()) +
                                             " ms, its time budget");
    }
}

// Matches are read newest line first (the index's own order, no sorting of
// every match) and the best `limit` by (session start descending, seq
// ascending) are kept. Reading stops once no line not yet read can rank among
// them: lines not yet read have smaller ids, so they belong to sessions whose
// first line has a smaller id, and none of those started later than `bound`.
// A long session of the newest ones can still hold thousands of matches, so
// snippets are made afterwards, only between the first and the last line kept.
std::vector<SearchHit> HistoryDatabase::matching(const std::string& query, const std::string& marked,
                                                 std::optional<Date> since, std::int64_t limit) {
    sqlite3* db = db_.get();
    HistorySQL::ReadSnapshot snapshot(db); // both statements see the same state
    // Ends before the snapshot, whose end it must not stop.
    SearchDeadline deadline(db, searchTimeBudget_);

    // Sessions by the id of their first line (ids grow with seq within a
    // session), with the latest start among all sessions up to each; read
    // only once `limit` hits are at hand.
    std::optional<std::vector<std::pair<std::int64_t, double>>> firstLines;
    std::vector<double> latestStart;
    auto readFirstLines = [&] {
        firstLines.emplace();
        Statement starts(db,
                         "SELECT (SELECT id FROM lines WHERE session_id = sessions.id ORDER BY seq LIMIT 1),"
                         " started FROM sessions");
        while (starts.step())
            if (!starts.isNull(0)) firstLines->emplace_back(starts.int64(0), starts.real(1));
        std::sort(firstLines->begin(), firstLines->end());
        latestStart.resize(firstLines->size());
        for (std::size_t i = 0; i < firstLines->size(); ++i)
            latestStart[i] =
                std::max(i == 0 ? (*firstLines)[i].second : latestStart[i - 1], (*firstLines)[i].second);
    };
    // The latest start of a session that may still hold lines with ids below `id`.
    auto bound = [&](std::int64_t id) -> std::optional<double> {
        if (!firstLines) readFirstLines();
        auto below = std::lower_bound(firstLines->begin(), firstLines->end(), std::make_pair(id, -1e300));
        if (below == firstLines->begin()) return std::nullopt;
        return latestStart[static_cast<std::size_t>(below - firstLines->begin()) - 1];
    };

    struct Hit {
        double started;
        SearchHit hit;
    };
    // Session start descending, then seq; equal starts by session id.
    auto ranksBefore = [](const Hit& a, const Hit& b) {
        if (a.started != b.started) return a.started > b.started;
        if (a.hit.sessionID != b.hit.sessionID) return a.hit.sessionID > b.hit.sessionID;
        return a.hit.seq < b.hit.seq;
    };
    std::vector<Hit> best;          // a heap whose front is the worst kept hit
    const bool bounded = limit > 0; // a negative limit means no limit, as in SQL

    Statement matches(db,
                      "SELECT l.id, l.session_id, l.seq, s.started"
                      " FROM lines_fts CROSS JOIN lines l ON l.id = lines_fts.rowid"
                      " CROSS JOIN sessions s ON s.id = l.session_id"
                      " WHERE lines_fts MATCH ? AND (s.state = 0 OR COALESCE(s.ended, s.last_write) >= ?)"
                      " ORDER BY lines_fts.rowid DESC",
                      {Value::text(query), Value::real(since ? since->unixTime() : 0)});
    while (matches.step()) {
        const std::int64_t id = matches.int64(0);
        Hit hit{matches.real(3), SearchHit{id, matches.int64(1), matches.int64(2), {}}};
        if (bounded && static_cast<std::int64_t>(best.size()) == limit) {
            if (ranksBefore(hit, best.front())) {
                std::pop_heap(best.begin(), best.end(), ranksBefore);
                best.back() = std::move(hit);
                std::push_heap(best.begin(), best.end(), ranksBefore);
            }
            auto latest = bound(id);
            if (!latest || best.front().started > *latest) break;
        } else {
            best.push_back(std::move(hit));
            std::push_heap(best.begin(), best.end(), ranksBefore);
        }
    }
    matches.finalize();

    std::sort_heap(best.begin(), best.end(), ranksBefore);
    if (!best.empty()) {
        std::unordered_map<std::int64_t, SearchHit*> kept;
        std::int64_t lowest = best.front().hit.lineID;
        std::int64_t highest = lowest;
        for (auto& hit : best) {
            kept.emplace(hit.hit.lineID, &hit.hit);
            lowest = std::min(lowest, hit.hit.lineID);
            highest = std::max(highest, hit.hit.lineID);
        }
        Statement snippets(db,
                           "SELECT rowid, snippet(lines_fts, 0, char(2), char(3), '…', 16) FROM lines_fts"
                           " WHERE lines_fts MATCH ? AND rowid BETWEEN ? AND ?",
                           {Value::text(marked), Value::int_(lowest), Value::int_(highest)});
        while (snippets.step()) {
            if (auto found = kept.find(snippets.int64(0)); found != kept.end()) found->second->snippet = snippets.text(1);
        }
    }
    deadline.end();
    snapshot.end();

    std::vector<SearchHit> hits;
    hits.reserve(best.size());
    for (auto& hit : best)
        hits.push_back(std::move(hit.hit));
    return hits;
}

// ---- Sizes ----

std::int64_t HistoryDatabase::storedBytes() {
    return HistorySQL::scalarInt(db_.get(), "SELECT COALESCE(SUM(stored_bytes), 0) FROM sessions")
        .value_or(0);
}

std::int64_t HistoryDatabase::fileBytes() const {
    std::int64_t total = 0;
    for (const std::string& file : {path, path + "-wal"}) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += static_cast<std::int64_t>(info.st_size);
    }
    return total;
}

// ---- Maintenance ----

void HistoryDatabase::deleteEach(const std::vector<std::int64_t>& ids) {
    sqlite3* db = db_.get();
    for (auto id : ids) {
        Transaction transaction(db);
        Statement(db, "DELETE FROM sessions WHERE id = ?", {Value::int_(id)}).run();
        transaction.commit();
    }
}

void HistoryDatabase::deleteSessions(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return;
    deleteEach(ids);
    compact();
}

void HistoryDatabase::deleteSessionsStartedSince(Date startedSince) {
    std::vector<std::int64_t> ids;
    {
        Statement query(db_.get(), "SELECT id FROM sessions WHERE started >= ?", {unixTime(startedSince)});
        while (query.step())
            ids.push_back(query.int64(0));
    }
    deleteEach(ids);
    compact();
}

void HistoryDatabase::deleteAll() {
    sqlite3* db = db_.get();
    Transaction transaction(db);
    exec(db, "DELETE FROM chunks");
    exec(db, "DELETE FROM lines");
    exec(db, "DELETE FROM sessions");
    exec(db, "INSERT INTO lines_fts(lines_fts) VALUES ('delete-all')");
    transaction.commit();
    compact();
}

void HistoryDatabase::deleteInBatches(const std::vector<Victim>& victims) {
    sqlite3* db = db_.get();
    Statement remove(db, "DELETE FROM sessions WHERE id = ?");
    for (std::size_t next = 0; next < victims.size();) {
        Transaction transaction(db);
        std::size_t count = 0;
        std::int64_t bytes = 0;
        while (next < victims.size() && count < pruneBatchSessions &&
               (count == 0 || bytes + victims[next].storedBytes <= pruneBatchBytes)) {
            remove.rebind({Value::int_(victims[next].id)});
            remove.run();
            bytes += victims[next].storedBytes;
            ++count;
            ++next;
        }
        transaction.commit();
    }
}

std::int64_t HistoryDatabase::prune(std::optional<Date> olderThan, std::optional<std::int64_t> maxBytes) {
    sqlite3* db = db_.get();
    std::vector<Victim> victims;
    std::unordered_set<std::int64_t> chosen;

    if (olderThan) {
        Statement query(db,
                        "SELECT id, stored_bytes FROM sessions"
                        " WHERE state <> 0 AND COALESCE(ended, last_write) < ?",
                        {unixTime(*olderThan)});
        while (query.step()) {
            victims.push_back({query.int64(0), query.int64(1)});
            chosen.insert(victims.back().id);
        }
    }

    if (maxBytes) {
        std::int64_t total = storedBytes(); // recording sessions count too
        std::vector<Victim> candidates;
        {
            Statement query(db,
                            "SELECT id, stored_bytes FROM sessions WHERE state <> 0 ORDER BY started ASC");
            while (query.step())
                candidates.push_back({query.int64(0), query.int64(1)});
        }
        for (const Victim& candidate : candidates)
            if (chosen.count(candidate.id) > 0) total -= candidate.storedBytes;
        for (const Victim& candidate : candidates) {
            if (total <= *maxBytes) break;
            if (chosen.count(candidate.id) > 0) continue;
            victims.push_back(candidate);
            chosen.insert(candidate.id);
            total -= candidate.storedBytes;
        }
    }

    deleteInBatches(victims);
    if (!victims.empty()) compact();
    return static_cast<std::int64_t>(victims.size());
}

void HistoryDatabase::compact() {
    sqlite3* db = db_.get();
    // Each step frees one page: run it to the end.
    Statement(db, "PRAGMA incremental_vacuum").run();
    // A checkpoint blocked by a reader answers busy in its row without
    // failing; the log is then emptied by a later checkpoint.
    Statement(db, "PRAGMA wal_checkpoint(TRUNCATE)").run();
}

std::int64_t
HistoryDatabase::closeInterruptedSessions(const std::function<bool(std::int32_t)>& isRecorderAlive) {
    sqlite3* db = db_.get();
    std::vector<std::pair<std::int64_t, std::int32_t>> recording;
    {
        Statement query(db, "SELECT id, pid FROM sessions WHERE state = 0");
        while (query.step())
            recording.emplace_back(query.int64(0),
                                   static_cast<std::int32_t>(static_cast<std::uint32_t>(query.int64(1))));
    }

    std::int64_t repaired = 0;
    for (const auto& [id, pid] : recording) {
        if (isRecorderAlive(pid)) continue;
        Transaction transaction(db);
        // Read again inside the lock: the recorder may have ended the session
        // (or written more) since the list was read.
        std::optional<std::string> tail;
        std::int64_t lineCount = 0;
        double lastWrite = 0;
        double started = 0;
        {
            Statement current(
                db, "SELECT tail, line_count, last_write, started FROM sessions WHERE id = ? AND state = 0",
                {Value::int_(id)});
            if (!current.step()) continue; // the transaction rolls back; nothing was changed
            tail = optionalText(current, 0);
            lineCount = current.int64(1);
            lastWrite = current.real(2);
            started = current.isNull(3) ? lastWrite : current.real(3);
        }

        std::int64_t added = 0;
        if (tail && !tail->empty()) {
            Statement insert(db, "INSERT INTO lines (session_id, seq, t, kind, text) VALUES (?, ?, ?, 1, ?)");
            std::size_t start = 0;
            while (true) {
                std::size_t newline = tail->find('\n', start);
                std::size_t end = newline == std::string::npos ? tail->size() : newline;
                insert.rebind({Value::int_(id), Value::int_(lineCount + added),
                               Value::real(lastWrite - started),
                               Value::text(tail->substr(start, end - start))});
                insert.run();
                ++added;
                if (newline == std::string::npos) break;
                start = newline + 1;
            }
        }
        Statement(
            db,
            "UPDATE sessions SET state = 2, ended = last_write, tail = NULL, line_count = line_count + ?"
            " WHERE id = ? AND state = 0",
            {Value::int_(added), Value::int_(id)})
            .run();
        transaction.commit();
        ++repaired;
    }
    return repaired;
}

} // namespace corvane
