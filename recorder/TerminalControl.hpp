#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "recorder/RecordingState.hpp"

namespace corvane {

// The commands a recorded shell runs against its own recorders (`pause`,
// `resume`, `status`): the recorder is found through the process id it put
// into the shell's environment, and only a live recorder that the calling
// process runs under counts. A recorder started in a recorded shell relays
// what it records into the terminal of the recorder outside it, so the
// commands act on that one too, and on every recorder further out. What
// they say is what the recorders answer: a terminal whose output is not
// stored is never said to be recorded, paused or resumed as if it were, and
// is told why.
namespace TerminalControl {

inline constexpr std::string_view notRecorded = "This terminal isn't being recorded.";
inline constexpr std::string_view recorded =
    "This terminal is recorded in session history. `corvane-history pause` stops recording it.";

// The recorder of this terminal from CORVANE_REC_PID, or none.
std::optional<pid_t> recorderPID();
// The same for a given value of that variable.
std::optional<pid_t> recorderPID(const std::optional<std::string>& value);
// Every recorder of this terminal, innermost first: the one CORVANE_REC_PID
// names, then each recorder that one runs under. Empty when none.
std::vector<pid_t> recorders();
// Whether the process is the parent of this one, or its parent's, and so on.
bool isAncestorOfThisProcess(pid_t pid);
// A signed 32-bit decimal with an optional sign and nothing else.
std::optional<std::int32_t> parsePID(std::string_view text);

// `pause` and `resume` send SIGUSR1 and SIGUSR2 with this value, and wait
// for the recorder to send the same signal back: the recorder answers once
// it has relayed what the shell printed before and put the change in its
// place in the output, with answerFor() of whether it stores the output now
// (this terminal's own pause aside). A recorder built before that answers
// with this value itself.
inline constexpr int answerValue = 0x72656321;
// The answers that carry a RecordingState: this value plus the state.
inline constexpr int stateAnswer = 0x72656400;
inline constexpr int answerFor(RecordingState state) {
    return stateAnswer + static_cast<int>(state);
}
// The state an answer carries; none for any other value.
std::optional<RecordingState> stateOf(int answer);
// How long the commands wait for that answer, in seconds.
inline constexpr double answerWait = 2.0;

// `status` asks with this signal and `answerValue`; the recorder sends the
// same signal back with answerFor() its state. A signal of its own, so that
// the question never pauses or resumes (not even a recorder built before
// the question, which ignores it).
inline constexpr int statusSignal = SIGURG;
// The answers of a recorder built before the states: stored now, or not.
inline constexpr int storingAnswer = 0x72656331;
inline constexpr int notStoringAnswer = 0x72656330;

// What the commands say of a terminal whose recorder answered `state` (not
// `stored`): that it is not recorded and why. For history that could not be
// used, the recorder's history folder (none when unknown) is looked at
// again, as the recorder opens it, to name what in it cannot be used.
std::string notRecordedBecause(RecordingState state, const std::optional<std::string>& historyFolder);
// The history folder a recorder records into, from its command line.
std::optional<std::string> historyFolderOf(pid_t recorder);

// Asks every recorder of this terminal for a pause (SIGUSR1) or a resume
// (SIGUSR2), innermost first, waits for each answer, then prints the
// message (exit code 0): the change took effect before the message, and
// before anything the shell prints after this command. So the pause's own
// message is never stored, and the resume's is whenever recording goes on
// (no other pause holds). Without every answer in time (from a recorder
// stuck on a terminal that takes no output, say), `unanswered` goes to
// `err` and the exit code is 1: the change may still come, later in the
// output. A pause is still asked of the recorders further out; a resume is
// not. Outside a recorded terminal it prints that the terminal is not
// recorded (exit code 1), and so it does, with the innermost recorder's
// reason, when no recorder stores the terminal after a resume (a pause for
// all terminals holds, say), or after a pause when none ever will again
// (history it cannot use). The signal stays blocked in this process, so
// that an answer that comes late cannot end it.
int send(int signal, std::string_view message, std::string_view unanswered, std::ostream& out,
         std::ostream& err);
// Asks the recorders of this terminal whether they store what it shows, and
// prints that it is recorded when one does, that it is not and why (the
// innermost recorder's reason) when none does (exit code 0 for both); when
// none that answered does and one did not answer, `unanswered` goes to
// `err` and the exit code is 1.
int status(std::string_view unanswered, std::ostream& out, std::ostream& err);

} // namespace TerminalControl

} // namespace corvane
