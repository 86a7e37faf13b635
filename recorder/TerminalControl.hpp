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

// `pause` and `resume` send SIGUSR1 and SIGUSR2 with this value, and wait
// for the recorder to send the same signal back with it: the recorder
// answers once it has relayed what the shell printed before and put the
// change in its place in the output.
inline constexpr int answerValue = 0x72656321;
// How long the commands wait for that answer, in seconds.
inline constexpr double answerWait = 2.0;

// Asks the recorder for a pause (SIGUSR1) or a resume (SIGUSR2), waits for
// its answer, then prints the message (exit code 0): the change took effect
// before the message, and before anything the shell prints after this
// command. So the pause's own message is never stored, and the resume's
// is whenever recording goes on (no other pause holds). Without an answer
// in time (from a recorder stuck on a terminal that takes no output, say),
// `unanswered` goes to `err` and the exit code is 1: the change may still
// come, later in the output. Outside a recorded terminal it prints that
// the terminal is not recorded (exit code 1). The signal stays blocked in
// this process, so that an answer that comes late cannot end it.
int send(int signal, std::string_view message, std::string_view unanswered, std::ostream& out,
         std::ostream& err);
// Prints whether this terminal is recorded; exit code 0.
int status(std::ostream& out);

} // namespace TerminalControl

} // namespace corvane
