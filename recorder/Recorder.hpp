#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The `corvane-rec` program: the zsh hook runs `check`, then replaces the
// interactive shell with `record`; inside a recorded shell `corvane-history`
// calls `pause`, `resume` and `status`. The recorder never takes the terminal
// down with it: misuse prints a line and exits 64, and when recording is
// impossible the shell runs unrecorded.
namespace Recorder {

inline constexpr std::string_view usage = "usage: corvane-history pause | resume | status\n";
inline constexpr int usageExitCode = 64;
inline constexpr std::string_view missingShell = "corvane-rec: missing -- <shell>\n";
inline constexpr std::string_view pausedMessage =
    "Recording paused for this terminal. `corvane-history resume` to continue.";
inline constexpr std::string_view resumedMessage = "Recording resumed for this terminal.";
// On standard error when the recorder did not answer in time.
inline constexpr std::string_view pauseUnanswered =
    "Couldn't confirm that recording paused for this terminal: what it shows next may still be recorded.";
inline constexpr std::string_view resumeUnanswered =
    "Couldn't confirm that recording resumed for this terminal.";
inline constexpr std::string_view statusUnanswered =
    "Couldn't confirm whether this terminal is recorded: its recorder did not answer.";
// Most bytes one batch of the output buffer holds.
inline constexpr std::size_t bufferCapacity = 8388608;
// How long the end of a session waits for the writer.
inline constexpr double finishWait = 3.0;
inline constexpr double hungUpFinishWait = 0.8;

// The write end of the signal self-pipe; -1 until `record` installs its handlers.
extern std::atomic<int> signalWriteFD;

// Runs the subcommand of a full command line (argument 0 is the program)
// and returns its exit code; `record` and the unrecorded fallback may end
// the process themselves.
int main(const std::vector<std::string>& arguments);

// `record`'s arguments after the word itself, split: the history folder
// (when usable: an absolute path) and the shell command. None when there is no "--" or
// nothing after it.
struct RecordArguments {
    std::optional<std::string> historyFolder;
    std::vector<std::string> command;

    bool operator==(const RecordArguments&) const = default;
};
std::optional<RecordArguments> parseRecordArguments(const std::vector<std::string>& arguments);

// Records the shell's session; `recorderPath` is the program's own argument 0.
int record(const std::vector<std::string>& arguments, const std::string& recorderPath);

// Replaces the process with the command (a path, no search), keeping the
// environment; on failure says so and exits 127.
[[noreturn]] void exec(const std::vector<std::string>& command);

// The version the build gives the program.
std::string version();

// Installs the recorder's handler for one signal: a record of the signal
// (its number, and the sender when it waits for an answer) goes into the
// self-pipe in one write.
void install(int signal);

// The terminal's display name from its bundle identifier, TERM_PROGRAM and
// KITTY_WINDOW_ID; none when nothing names it.
std::optional<std::string> terminalName(const std::optional<std::string>& bundleID,
                                        const std::optional<std::string>& termProgram,
                                        const std::optional<std::string>& kittyWindowID);

} // namespace Recorder

} // namespace corvane
