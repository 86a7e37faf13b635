#pragma once

// The lines a save adds, read by SQL as a table: one INSERT ... SELECT stores
// any number of them. Every statement that writes to the full-text index
// makes it write out its pending terms as a new segment (at the statement's
// savepoint), so a save that took many statements made as many segments,
// each merged again later.
//
//   INSERT INTO lines (...) SELECT ..., position, t, kind, text
//   FROM corvane_new_lines(?) ORDER BY position
//
// The parameter is bound with `bind`; any other value (NULL, a text, a
// number) reads as no rows. The table exists only on connections that called
// `install`, is never stored in the file, and is refused inside triggers and
// views.

#include "core/history/HistoryDatabase.hpp"

#include <vector>

struct sqlite3;

namespace corvane::HistorySQL {

class Statement;

namespace NewLinesTable {

inline constexpr const char* name = "corvane_new_lines";

// Makes the table known to the connection; throws a Failure.
void install(sqlite3* db);

// Binds the lines to parameter `index`: columns `position` (0, 1, ... in
// the order given), `t`, `kind` and `text`. They are read in place, so they
// must stay unchanged until the statement is reset.
void bind(Statement& statement, int index, const std::vector<const HistoryDatabase::NewLine*>& lines);

} // namespace NewLinesTable

} // namespace corvane::HistorySQL
