/*
 * Wraps the SQLite C calls so that failing results turn into exceptions and prepared statements
 * and transactions are closed by destructors. A Statement is prepared in its constructor, takes
 * its values through the bind methods, is stepped row by row and read by column, and must be reset
 * before it is bound again. `Transaction` and `ReadSnapshot` open in their constructors and roll
 * back in their destructors unless they were ended first.
 */
#include "core/history/HistorySQL.hpp"

#include <sqlite3.h>

namespace corvane::HistorySQL {

HistoryDatabase::Failure failure(sqlite3* db, int code) {
    return HistoryDatabase::Failure(code, sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
    int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throw failure(db, result);
}

std::optional<std::int64_t> scalarInt(sqlite3* db, std::string_view sql) {
    Statement statement(db, sql);
    std::optional<std::int64_t> first;
    bool seen = false;
    // Steps on past the first row, so that an error in a later row still throws. `seen` is kept
    // apart from `first` because the rows NULL, 5 must give no value, not 5.
    while (statement.step()) {
        if (seen) continue;
        seen = true;
        if (!statement.isNull(0)) first = statement.int64(0);
    }
    return first;
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // A string_view need not end in a NUL, but a length of -1 makes SQLite read up to one, hence
    // the copy.
    const std::string text(sql);
    int result = sqlite3_prepare_v2(db, text.c_str(), -1, &statement_, nullptr);
    if (result != SQLITE_OK) {
        // The failure is built before the finalize call, while the connection still holds this
        // error's message. The destructor does not run for a constructor that throws, so the
        // cleanup happens here.
        auto thrown = failure(db, result);
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw thrown;
    }
    if (statement_ == nullptr) throw failure(db, SQLITE_MISUSE); // empty SQL text: nothing to run
}

Statement::Statement(sqlite3* db, std::string_view sql, const std::vector<Value>& values)
    : Statement(db, sql) {
    // The delegated constructor has finished by now, so if binding throws, the destructor runs and
    // finalises the statement.
    bind(values);
}

Statement::~Statement() {
    finalize();
}

void Statement::finalize() {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
    // Cleared so that the destructor does not finalise a second time after an explicit call.
    statement_ = nullptr;
}

void Statement::reset() {
    // The result is ignored: it repeats the error of the last step, which `step` has already
    // thrown.
    sqlite3_reset(statement_);
}

void Statement::rebind(const std::vector<Value>& values) {
    // SQLite refuses to bind to a statement that has been stepped and not reset. Clearing the
    // bindings makes a shorter list leave NULL in the remaining parameters, not the previous run's
    // values.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bind(values);
}

void Statement::bind(const std::vector<Value>& values) {
    // SQLite numbers parameters from 1. A value too many fails with SQLITE_RANGE and throws
    // through `check`.
    int index = 1;
    for (const auto& value : values) {
        switch (value.type) {
        case Value::Type::int_:
            bindInt(index, value.intValue);
            break;
        case Value::Type::real:
            bindReal(index, value.realValue);
            break;
        case Value::Type::text: {
            // The whole text, NULs included: a length of -1 would cut it at the first NUL.
            const auto& text = value.textValue;
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the list may be destroyed once
            // this returns; the public `bindText` and `bindBlob` make no copy.
            check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
            break;
        }
        case Value::Type::blob:
            bindBlob(index, value.blobValue, SQLITE_TRANSIENT);
            break;
        case Value::Type::null:
            check(sqlite3_bind_null(statement_, index));
            break;
        }
        ++index;
    }
}

void Statement::check(int result) const {
    // A parameter left unbound would store NULL silently.
    if (result != SQLITE_OK) throw failure(db_, result);
}

void Statement::bindInt(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
}

void Statement::bindReal(int index, double value) {
    check(sqlite3_bind_double(statement_, index, value));
}

void Statement::bindText(int index, std::string_view text) {
    // The whole text, NULs included; an empty view's data() may be null, which would bind NULL.
    check(sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                              SQLITE_UTF8));
}

void Statement::bindText(int index, const std::optional<std::string>& text) {
    if (text)
        bindText(index, std::string_view(*text));
    else
        check(sqlite3_bind_null(statement_, index));
}

void Statement::bindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    bindBlob(index, bytes, SQLITE_STATIC);
}

void Statement::bindBlob(int index, const std::vector<std::uint8_t>& bytes, void (*lifetime)(void*)) {
    // 2147483647 bytes pass this test, 2147483648 throw. No SQLite call has failed at this point,
    // so the message comes from the code itself and not from the connection, whose last error
    // would be unrelated.
    if (bytes.size() >= (std::uint64_t{1} << 31))
        throw HistoryDatabase::Failure(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
    // An empty vector's data() may be null, which would bind NULL, not an empty blob.
    if (bytes.empty())
        check(sqlite3_bind_zeroblob(statement_, index, 0));
    else
        check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), lifetime));
}

void Statement::bindPointer(int index, const void* pointer, const char* type) {
    // The null destructor leaves ownership with the caller. SQLite keeps the address of `type`
    // too, so it should be a string literal.
    check(sqlite3_bind_pointer(statement_, index, const_cast<void*>(pointer), type, nullptr));
}

void Statement::clearBindings() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw failure(db_, result);
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const {
    // The text is fetched before its size because fetching may convert the value to UTF-8, which
    // changes the byte count. The result is copied since SQLite's buffer lasts only until the next
    // step, reset or conversion.
    const auto* bytes = sqlite3_column_text(statement_, column);
    int count = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr || count <= 0) return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

std::vector<std::uint8_t> Statement::blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    int count = sqlite3_column_bytes(statement_, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; `isNull` tells
    // them apart.
    if (bytes == nullptr || count <= 0) return {};
    return std::vector<std::uint8_t>(bytes, bytes + count);
}

Transaction::Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE asks for the write lock now, so a competing writer shows up here and not halfway
    // through the changes. If this throws, the destructor does not run and nothing is rolled back.
    exec(db, "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    exec(db_, "COMMIT");
    // Cleared only after COMMIT succeeded; when it throws, the destructor still rolls back.
    open_ = false;
}

ReadSnapshot::ReadSnapshot(sqlite3* db) : db_(db) {
    // A plain BEGIN is deferred: the state that the statements see is fixed by the first read, not
    // by this line.
    exec(db, "BEGIN");
}

ReadSnapshot::~ReadSnapshot() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ReadSnapshot::end() {
    open_ = false;
    exec(db_, "COMMIT");
}

} // namespace corvane::HistorySQL
