#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace corvane {

// The recorder's own diagnostics: "recorder.log" in the history folder, one
// line per message, rotated to "recorder.log.old" once it grows past 256 KiB
// (by one of the writers that find it so at the same moment).
// Logging never fails visibly: the terminal is never written to.
namespace RecorderLog {

inline constexpr std::string_view fileName = "recorder.log";
inline constexpr std::string_view oldSuffix = ".old";
inline constexpr std::int64_t rotateAbove = 0x40000;

// Appends "<UTC date and time> pid <pid>: <message>\n" to the folder's log.
void write(std::string_view message, const std::string& folder);

// One log line for a message written at `time` by process `pid`.
std::string line(std::string_view message, std::time_t time, std::int64_t pid);

} // namespace RecorderLog

} // namespace corvane
