#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "recorder/OutputBuffer.hpp"
#include "recorder/RecordingState.hpp"

namespace corvane {

// The relay between the user's terminal and the shell's pseudo-terminal, on
// the recorder's main thread: keystrokes go to the shell, output goes to the
// terminal first and then into the output buffer for the history writer,
// and signals arrive as bytes on a self-pipe. It never touches the database.
class Loop {
public:
    struct Result {
        std::optional<std::int32_t> exitCode;
        bool hungUp = false; // ended by hanging up the shell

        bool operator==(const Result&) const = default;
    };

    static constexpr std::size_t readSize = 65536;
    // While this much keyboard input waits for the shell, the terminal is not read.
    static constexpr std::size_t maxPendingInput = 0x100000;
    // After the shell was reaped, its last output is drained for this long.
    static constexpr std::uint64_t drainNanos = 300000000;
    static constexpr int drainPollMillis = 50;
    // A terminal that takes no output is retried after this wait.
    static constexpr int stuckOutputMillis = 100;
    // Before a pause or resume takes its place in the output, the shell's
    // output already waiting is relayed, up to this much.
    static constexpr std::size_t pauseDrainBytes = 0x100000;

    // What the signal handler writes into the self-pipe for each signal, in
    // one write, so that two never mix.
    struct SignalRecord {
        std::uint8_t number = 0;
        // The sender (`corvane-rec pause` or `resume`) waits to be told when
        // the change took effect, or (`status`) whether this terminal is
        // recorded.
        std::uint8_t wantsAnswer = 0;
        std::uint16_t unused = 0;
        std::int32_t sender = 0;
    };

    int masterFD;
    pid_t child;
    int signalFD;
    OutputBuffer& buffer;
    std::uint64_t startNanos;
    // The user's terminal.
    int inputFD = STDIN_FILENO;
    int outputFD = STDOUT_FILENO;
    // Whether the history writer stores this terminal's output now, its own
    // pause aside (the relay knows that first), and why not; unset, nothing
    // takes the output to store it.
    std::function<RecordingState()> recording{};

    Result run();
    // Waits up to about 200 ms for the shell to be reaped.
    std::optional<std::int32_t> reap();

    // The status of a reaped child as a shell reports it: its exit status,
    // or 128 plus the signal that killed it.
    static std::int32_t exitCode(int waitStatus);
    static std::uint64_t monotonicNanos();

private:
    void hangUp();
    // One read of the shell's output, to the terminal and then the buffer:
    // the bytes relayed (0 when none wait), or none when the shell's side
    // of the pseudo-terminal is gone.
    std::optional<std::size_t> relayOutput(std::vector<std::uint8_t>& chunk);
    // A pause or resume of this terminal's recording, after the output the
    // shell printed before it (the command that asked for it ran after that).
    // A sender that waits is answered once it is in place, with whether the
    // output is stored now, this pause aside: whatever the shell prints from
    // then on comes after it.
    void pauseTerminal(std::vector<std::uint8_t>& chunk, const SignalRecord& request);
    // Answers a sender that asks whether this terminal's output is stored
    // now, and why not.
    void answerStatus(const SignalRecord& request, bool pausedHere);
    // The writer's answer; without a writer nothing is stored.
    RecordingState historyState() const;
    void writeToTerminal(const std::uint8_t* bytes, std::size_t count);
    double now() const;
};

} // namespace corvane
