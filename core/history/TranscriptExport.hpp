#pragma once

// The text of an export file for one recorded session: plain text or Markdown
// from its transcript lines, or an asciicast (version 2) replay from its raw
// chunks. Pure: only the user's locale and time zone are read, for dates.
// Each text is made in one pass and can be handed on in pieces as it is made
// (the write... forms), so that an export file never has to be held whole;
// the pieces joined are the text the other forms return.

#include "core/history/HistoryRecords.hpp"
#include "core/history/TranscriptLines.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Takes an export's text, consecutive pieces of it in order (a few hundred
// KiB each). It may throw, which ends the export.
using Output = std::function<void(std::string_view)>;

void writePlainText(const HistorySession& session, const TranscriptLines& lines,
                    const std::optional<std::string>& terminalName, const Output& output);
void writeMarkdown(const HistorySession& session, const TranscriptLines& lines,
                   const std::optional<std::string>& terminalName, const Output& output);
void writeAsciicast(const HistorySession& session, std::span<const HistoryChunk> chunks,
                    const Output& output);

// The text as a JSON string literal of an event line: \t \n \r \" \\ short,
// other controls and DEL as \u00xx, everything else as it is (UTF-8).
std::string jsonString(std::string_view text);

// How many leading bytes end on a whole UTF-8 sequence (an unfinished one at
// the end waits for more bytes).
std::size_t completeUTF8Prefix(std::span<const std::uint8_t> bytes);

} // namespace corvane::TranscriptExport
