#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace corvane {

// The commands a recorded shell runs against its own recorder (`pause`,
// `resume`, `status`): the recorder is found through the process id it put
// into the shell's environment, and only a live recorder that the calling
// process runs under counts.
namespace TerminalControl {

inline constexpr std::string_view notRecorded = "This terminal isn't being recorded.";
inline constexpr std::string_view recorded =
    "This terminal is recorded in session history. `corvane-history pause` stops recording it.";

// The recorder of this terminal from CORVANE_REC_PID, or none.
std::optional<pid_t> recorderPID();
// The same for a given value of that variable.
std::optional<pid_t> recorderPID(const std::optional<std::string>& value);
// Whether the process is the parent of this one, or its parent's, and so on.
bool isAncestorOfThisProcess(pid_t pid);
// A signed 32-bit decimal with an optional sign and nothing else.
std::optional<std::int32_t> parsePID(std::string_view text);

// Sends the signal to the recorder and prints the message (exit code 0), or
// prints that the terminal is not recorded (exit code 1).
int send(int signal, std::string_view message, std::ostream& out);
// Prints whether this terminal is recorded; exit code 0.
int status(std::ostream& out);

} // namespace TerminalControl

} // namespace corvane
