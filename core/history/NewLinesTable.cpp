/*
 * Implements a read-only SQLite virtual table over a vector of line pointers held by the caller.
 * `install` registers the module on a connection, and `bind` passes the vector's address as the
 * table's argument. When a query runs, `bestIndex` routes that argument to `filter`, which stores
 * the vector in the cursor; `eof`, `column` and `next` then walk it by index. No line is copied
 * here, so the vector and its lines must outlive the query.
 */
#include "core/history/NewLinesTable.hpp"

#include "core/history/HistorySQL.hpp"

#include <sqlite3.h>

namespace corvane::HistorySQL::NewLinesTable {

namespace {

using Lines = std::vector<const HistoryDatabase::NewLine*>;

// Only a pointer bound with this type reaches the table; SQL text cannot make one.
constexpr const char* pointerType = "corvane-new-lines";

// SQLite asks for columns by number, so this order must match the declaration in `connect`.
enum Column { position, t, kind, text, source };

// `base` must stay the first member: `open` hands SQLite its address, and `of` casts that address
// back to the whole cursor.
struct Cursor {
    sqlite3_vtab_cursor base{};
    const Lines* lines = nullptr;
    std::size_t at = 0;
};

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**) {
    // A HIDDEN column becomes the argument of the table-valued function, so `corvane_new_lines(?)`
    // means `source = ?`. The table object is allocated after the calls that can fail, so the
    // early returns leave nothing to free.
    const int result = sqlite3_declare_vtab(db, "CREATE TABLE x(position INTEGER, t REAL, kind INTEGER, text TEXT,"
                                                " source HIDDEN)");
    if (result != SQLITE_OK) return result;
    if (const int refused = sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY); refused != SQLITE_OK) return refused;
    *table = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (*table == nullptr) return SQLITE_NOMEM;
    **table = sqlite3_vtab{};
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table) {
    sqlite3_free(table);
    return SQLITE_OK;
}

// The source must be given; the rows come in position order.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    bool given = false;
    for (int k = 0; k < info->nConstraint; ++k) {
        const auto& constraint = info->aConstraint[k];
        if (constraint.iColumn != source || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        // For a virtual table this result means only that this plan cannot work, and the planner
        // goes on to try others.
        if (!constraint.usable) return SQLITE_CONSTRAINT;
        // An argvIndex of 1 delivers the value to `filter` as `values[0]`. With `omit` SQLite does
        // not test the equality again; that test would drop the rows, because `column` returns
        // NULL for `source`.
        info->aConstraintUsage[k].argvIndex = 1;
        info->aConstraintUsage[k].omit = 1;
        given = true;
    }
    if (!given) return SQLITE_CONSTRAINT;
    // Rows come out in vector order, so just a single ascending sort on `position` is already met;
    // for other orders SQLite sorts the rows itself.
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == position && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    info->estimatedCost = 1;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
    auto* made = static_cast<Cursor*>(sqlite3_malloc(sizeof(Cursor)));
    if (made == nullptr) return SQLITE_NOMEM;
    *made = Cursor{};
    *cursor = &made->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    sqlite3_free(cursor);
    return SQLITE_OK;
}

Cursor& of(sqlite3_vtab_cursor* cursor) {
    return *reinterpret_cast<Cursor*>(cursor);
}

int filter(sqlite3_vtab_cursor* cursor, int, const char*, int count, sqlite3_value** values) {
    Cursor& c = of(cursor);
    // `sqlite3_value_pointer` gives null for a value not bound with this type string, and `eof`
    // then reports the end at once. Setting `at` to 0 lets SQLite filter the same cursor again.
    c.lines = count == 1 ? static_cast<const Lines*>(sqlite3_value_pointer(values[0], pointerType)) : nullptr;
    c.at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cursor) {
    ++of(cursor).at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cursor) {
    const Cursor& c = of(cursor);
    return c.lines == nullptr || c.at >= c.lines->size();
}

int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int index) {
    const Cursor& c = of(cursor);
    // SQLite asks for columns only while `eof` is false, so `lines` is set and `at` is in range.
    const HistoryDatabase::NewLine& line = *(*c.lines)[c.at];
    switch (index) {
    case position: sqlite3_result_int64(context, static_cast<sqlite3_int64>(c.at)); break;
    case t: sqlite3_result_double(context, line.offset); break;
    case kind: sqlite3_result_int(context, static_cast<int>(line.kind)); break;
    case text:
        // Read in place: the statement copies it into the row it writes.
        sqlite3_result_text64(context, line.text.data(), line.text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    default: sqlite3_result_null(context); break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(of(cursor).at);
    return SQLITE_OK;
}

// Eponymous only (no xCreate): `CREATE VIRTUAL TABLE` cannot put it in a file.
const sqlite3_module module = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = connect,
    .xBestIndex = bestIndex,
    .xDisconnect = disconnect,
    .xDestroy = nullptr,
    .xOpen = open,
    .xClose = close,
    .xFilter = filter,
    .xNext = next,
    .xEof = eof,
    .xColumn = column,
    .xRowid = rowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
    .xShadowName = nullptr,
};

} // namespace

void install(sqlite3* db) {
    // The module is registered per connection and by address, which holds because `module` is a
    // static constant.
    const int result = sqlite3_create_module(db, name, &module, nullptr);
    if (result != SQLITE_OK) throw failure(db, result);
}

void bind(Statement& statement, int index, const Lines& lines) {
    // The address of the vector itself is bound, so a temporary must not be passed.
    statement.bindPointer(index, &lines, pointerType);
}

} // namespace corvane::HistorySQL::NewLinesTable
