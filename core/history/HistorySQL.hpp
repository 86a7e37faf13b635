#pragma once

// The statement discipline of the history store: every statement is
// prepared, bound, stepped and finalised within one call (except the few the
// recorder's writes keep for the connection's life), and every failure
// becomes a HistoryDatabase::Failure built at the failing call (before any
// rollback, which would replace the connection's message).

#include "core/history/HistoryDatabase.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::HistorySQL {

using Value = HistoryDatabase::Value;

// The failure of the call that returned `code` on `db`.
HistoryDatabase::Failure failure(sqlite3* db, int code);

// Runs SQL text without parameters; throws on failure.
void exec(sqlite3* db, const char* sql);

// Column 0 of the first row (absent for NULL or no row).
std::optional<std::int64_t> scalarInt(sqlite3* db, std::string_view sql);

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(sqlite3* db, std::string_view sql, const std::vector<Value>& values);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Resets the statement and binds the values to parameters 1, 2, 3 ...
    void rebind(const std::vector<Value>& values);
    // Ready to run again, its bindings kept; a kept statement is reset after
    // each use, so that it holds no transaction open.
    void reset();

    // Binding one parameter (1-based) in place, for the rows of a large
    // insert: no value is copied on the way. Text and bytes are bound
    // without a copy too, so they must stay unchanged until the statement is
    // reset with `clearBindings`. Failures throw as `rebind` does.
    void bindInt(int index, std::int64_t value);
    void bindReal(int index, double value);
    void bindText(int index, std::string_view text);
    void bindText(int index, const std::optional<std::string>& text);
    void bindBlob(int index, const std::vector<std::uint8_t>& bytes);
    // An object only a table function that asks for `type` can read (SQL
    // text sees NULL); it must outlive the statement's use.
    void bindPointer(int index, const void* pointer, const char* type);
    // Resets the statement and binds NULL to every parameter, so that no
    // binding points at the caller's memory any more.
    void clearBindings();
    // True for each row; false once done. Any other result throws.
    bool step();
    // Steps to the end, ignoring rows (statements that change data).
    void run();
    void finalize();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    // NULL reads as the empty text or bytes.
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    void bind(const std::vector<Value>& values);
    void check(int result) const;
    void bindBlob(int index, const std::vector<std::uint8_t>& bytes, void (*lifetime)(void*));

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without commit (a thrown
// failure), the rollback's own failure ignored.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    sqlite3* db_;
    bool open_ = true;
};

// A read transaction: the statements inside it see one state of the file,
// however the other processes write meanwhile. Takes no write lock.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sqlite3* db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    void end();

private:
    sqlite3* db_;
    bool open_ = true;
};

} // namespace corvane::HistorySQL
