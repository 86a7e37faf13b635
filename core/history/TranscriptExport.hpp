#pragma once

// The text of an export file for one recorded session: plain text or Markdown
// from its transcript lines, or an asciicast (version 2) replay from its raw
// chunks. Pure: only the user's locale and time zone are read, for dates.

#include "core/history/HistoryRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::TranscriptExport {

// "Terminal session", "Started: …", and the lines of what is known: end time,
// terminal, folder, programs, an unexpected end.
std::vector<std::string> header(const HistorySession& session,
                                const std::optional<std::string>& terminalName);

std::string plainText(const HistorySession& session, const std::vector<HistoryLine>& lines,
                      const std::optional<std::string>& terminalName);

std::string markdown(const HistorySession& session, const std::vector<HistoryLine>& lines,
                     const std::optional<std::string>& terminalName);

// Damaged or missing raw data shortens the replay; invalid UTF-8 becomes U+FFFD.
std::string asciicast(const HistorySession& session, const std::vector<HistoryChunk>& chunks);

// The text as a JSON string literal of an event line: \t \n \r \" \\ short,
// other controls and DEL as \u00xx, everything else as it is (UTF-8).
std::string jsonString(std::string_view text);

// How many leading bytes end on a whole UTF-8 sequence (an unfinished one at
// the end waits for more bytes).
std::size_t completeUTF8Prefix(std::span<const std::uint8_t> bytes);

} // namespace corvane::TranscriptExport
