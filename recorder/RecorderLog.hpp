#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/base/CheckedFolder.hpp"
#include "core/history/HistoryFolder.hpp"

namespace corvane {

// The recorder's own diagnostics: "recorder.log" in the history folder, one
// line per message, rotated to "recorder.log.old" once it grows past 256 KiB
// (by one of the writers that find it so at the same moment).
// Logging never fails visibly: the terminal is never written to.
//
// The log is reached through the history folder's descriptor and written
// only when it is a regular file of the user's (a new one is made 0600, one
// found wider is narrowed); a link, a FIFO or another user's file in its
// place gets nothing, and neither does the link's target.
namespace RecorderLog {

inline constexpr std::string_view fileName = HistoryFolder::logFileName;
inline constexpr std::string_view oldSuffix = ".old";
inline constexpr std::int64_t rotateAbove = 0x40000;

// Appends "<UTC date and time> pid <pid>: <message>\n" to the folder's log.
void write(std::string_view message, const CheckedFolder& folder);
// The same for the folder at the path, opened as a CheckedFolder; nothing
// when it is missing or refused.
void write(std::string_view message, const std::string& folder);

// One log line for a message written at `time` by process `pid`.
std::string line(std::string_view message, std::time_t time, std::int64_t pid);

} // namespace RecorderLog

} // namespace corvane
