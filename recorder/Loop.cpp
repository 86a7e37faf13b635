#include "recorder/Loop.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "recorder/TerminalControl.hpp"

namespace corvane {

std::int32_t Loop::exitCode(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

std::uint64_t Loop::monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

double Loop::now() const {
    return static_cast<double>(monotonicNanos() - startNanos) / 1000000000.0;
}

std::optional<std::int32_t> Loop::reap() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return exitCode(status);
        usleep(10000);
    }
    return std::nullopt;
}

void Loop::hangUp() {
    kill(-child, SIGHUP);
    kill(child, SIGHUP);
}

void Loop::writeToTerminal(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(outputFD, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{outputFD, POLLOUT, 0};
            poll(&out, 1, stuckOutputMillis);
        } else {
            return; // the terminal takes no more of this chunk
        }
    }
}

std::optional<std::size_t> Loop::relayOutput(std::vector<std::uint8_t>& chunk) {
    const ssize_t count = read(masterFD, chunk.data(), chunk.size());
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) return std::nullopt;
    if (count < 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    writeToTerminal(chunk.data(), n);
    buffer.append(std::span(chunk.data(), n), now());
    return n;
}

namespace {

// The sender of a request that waits for an answer, taken hold of (a pidfd)
// when the request is read, so that the answer cannot reach a process that
// got the sender's id after it ended. -1 when nobody waits, or where that
// cannot be done: nobody is answered, and the command then says it could
// not confirm.
int holdSender(const Loop::SignalRecord& request) {
    if (!request.wantsAnswer || request.sender <= 0) return -1;
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(request.sender), 0u));
}

// Sends the request's signal back to the held sender with `value`.
void answer(int sender, const Loop::SignalRecord& request, int value) {
    if (sender < 0) return;
    siginfo_t info{};
    info.si_signo = request.number;
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    info.si_value.sival_int = value;
    syscall(SYS_pidfd_send_signal, sender, static_cast<int>(request.number), &info, 0u);
    close(sender);
}

} // namespace

void Loop::pauseTerminal(std::vector<std::uint8_t>& chunk, const SignalRecord& request) {
    const int sender = holdSender(request);
    // The sender waits, so what waits in the pseudo-terminal was printed
    // before it asked: a read finds it even before poll would report it.
    // Output that goes on beyond the bound comes from elsewhere (a job in
    // the background): what is left of it goes after the pause.
    std::size_t drained = 0;
    while (drained < pauseDrainBytes) {
        const std::optional<std::size_t> relayed = relayOutput(chunk);
        if (!relayed || *relayed == 0) break;
        drained += *relayed;
    }
    buffer.pauseTerminal(now(), request.number == SIGUSR1);
    answer(sender, request, TerminalControl::answerFor(historyState()));
}

RecordingState Loop::historyState() const {
    return recording ? recording() : RecordingState::unavailable;
}

void Loop::answerStatus(const SignalRecord& request, bool pausedHere) {
    RecordingState state = historyState();
    // What lasts for the rest of the session is said first.
    if (pausedHere && !isFinal(state)) state = RecordingState::pausedHere;
    answer(holdSender(request), request, TerminalControl::answerFor(state));
}

Loop::Result Loop::run() {
    std::vector<std::uint8_t> chunk(readSize);
    std::array<pollfd, 3> fds{{{inputFD, POLLIN, 0}, {masterFD, POLLIN, 0}, {signalFD, POLLIN, 0}}};
    std::vector<std::uint8_t> pending;
    std::size_t pendingOffset = 0;
    std::optional<std::int32_t> code;
    bool running = true;
    // This terminal's own pause, as last asked for.
    bool pausedHere = false;
    std::uint64_t reapedAt = 0;
    int timeout = -1;

    const auto hangUpAndReturn = [&]() -> Result {
        hangUp();
        if (running) code = reap();
        return {code, true};
    };
    const auto normalEnd = [&]() -> Result {
        if (running) code = reap();
        return {code, false};
    };
    constexpr short readable = POLLIN | POLLERR | POLLHUP;

    while (true) {
        const std::size_t pendingCount = pending.size() - pendingOffset;
        fds[0].fd = pendingCount >= maxPendingInput ? -1 : inputFD;
        fds[1].events = static_cast<short>(pendingCount > 0 ? POLLIN | POLLOUT : POLLIN);
        for (pollfd& fd : fds) fd.revents = 0;

        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno != EINTR) return normalEnd();
        } else {
            // Shell output: to the terminal first, then the copy for the writer.
            if ((fds[1].revents & readable) && !relayOutput(chunk)) return normalEnd();

            if (pending.size() > pendingOffset && (fds[1].revents & POLLOUT)) {
                const ssize_t written = write(masterFD, pending.data() + pendingOffset, pending.size() - pendingOffset);
                if (written > 0) pendingOffset += static_cast<std::size_t>(written);
                if (pendingOffset >= pending.size()) {
                    if (pending.capacity() > readSize)
                        std::vector<std::uint8_t>().swap(pending);
                    else
                        pending.clear();
                    pendingOffset = 0;
                }
            }

            if (fds[0].fd >= 0 && (fds[0].revents & readable)) {
                const ssize_t count = read(inputFD, chunk.data(), chunk.size());
                if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) return hangUpAndReturn();
                if (count > 0) {
                    const auto n = static_cast<std::size_t>(count);
                    std::size_t taken = 0;
                    if (pending.size() == pendingOffset) {
                        const ssize_t written = write(masterFD, chunk.data(), n);
                        if (written > 0) taken = static_cast<std::size_t>(written);
                    }
                    // Keystrokes the shell did not take wait behind the earlier ones, in order.
                    pending.insert(pending.end(), chunk.begin() + static_cast<std::ptrdiff_t>(taken),
                                   chunk.begin() + static_cast<std::ptrdiff_t>(n));
                }
            }

            if (fds[2].revents & readable) {
                std::array<SignalRecord, 32> signals{};
                // Records are written whole, so whole ones are read.
                const ssize_t count = read(signalFD, signals.data(), sizeof signals);
                const std::size_t records =
                    count > 0 ? static_cast<std::size_t>(count) / sizeof(SignalRecord) : 0;
                for (std::size_t k = 0; k < records; ++k) {
                    const int number = signals[k].number;
                    if (number == SIGHUP || number == SIGTERM) {
                        return hangUpAndReturn();
                    } else if (number == SIGCHLD) {
                        int status = 0;
                        if (running && waitpid(child, &status, WNOHANG) == child) {
                            code = exitCode(status);
                            running = false;
                            reapedAt = monotonicNanos();
                        }
                    } else if (number == SIGWINCH) {
                        winsize size{};
                        if (ioctl(inputFD, TIOCGWINSZ, &size) == 0) {
                            ioctl(masterFD, TIOCSWINSZ, &size);
                            buffer.resize(now(), size.ws_col, size.ws_row);
                        }
                    } else if (number == SIGUSR1 || number == SIGUSR2) {
                        pauseTerminal(chunk, signals[k]);
                        pausedHere = number == SIGUSR1;
                    } else if (number == TerminalControl::statusSignal) {
                        answerStatus(signals[k], pausedHere);
                    }
                }
            }
        }

        if (!running) {
            if (monotonicNanos() - reapedAt > drainNanos) return normalEnd();
            timeout = drainPollMillis;
        }
    }
}

} // namespace corvane
