#include "recorder/TerminalControl.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <unistd.h>

#include "core/base/ExecutablePath.hpp"
#include "recorder/ProcessNames.hpp"

namespace corvane::TerminalControl {

namespace {

constexpr std::string_view recorderSuffix = "/corvane-rec";

// Sends the signal with `answerValue` to the recorder and waits at most
// `seconds` for its answer; false when none came (or the recorder is gone).
// Answers from anyone but the recorder are ignored.
bool askAndWait(pid_t recorder, int signal, double seconds) {
    sigset_t answer;
    sigemptyset(&answer);
    sigaddset(&answer, signal);
    // Blocked before asking: an answer that comes at once waits to be taken
    // instead of ending this process.
    if (sigprocmask(SIG_BLOCK, &answer, nullptr) != 0) return false;
    sigval value{};
    value.sival_int = answerValue;
    if (sigqueue(recorder, signal, value) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        siginfo_t info{};
        if (sigtimedwait(&answer, &info, &wait) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (info.si_code == SI_QUEUE && info.si_pid == recorder && info.si_value.sival_int == answerValue)
            return true;
    }
}

} // namespace

std::optional<std::int32_t> parsePID(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<pid_t> recorderPID(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::optional<std::int32_t> pid = parsePID(*value);
    if (!pid || *pid <= 1) return std::nullopt;
    if (kill(*pid, 0) != 0) return std::nullopt;
    const std::optional<std::string> path = executablePath(*pid);
    if (!path || !path->ends_with(recorderSuffix)) return std::nullopt;
    // Any program can be named corvane-rec: only the recorder this shell runs in counts.
    if (!isAncestorOfThisProcess(*pid)) return std::nullopt;
    return *pid;
}

bool isAncestorOfThisProcess(pid_t pid) {
    std::optional<std::int32_t> at = getppid();
    // A chain of parents is short; the bound only stops a loop of misread ids.
    for (int step = 0; step < 4096 && at && *at > 0; ++step) {
        if (*at == pid) return true;
        if (*at == 1) return false;
        at = ProcessNames::parent(*at);
    }
    return false;
}

std::optional<pid_t> recorderPID() {
    const char* value = std::getenv("CORVANE_REC_PID");
    return recorderPID(value ? std::optional<std::string>(value) : std::nullopt);
}

int send(int signal, std::string_view message, std::string_view unanswered, std::ostream& out,
         std::ostream& err) {
    const std::optional<pid_t> pid = recorderPID();
    if (!pid) {
        out << notRecorded << '\n' << std::flush;
        return 1;
    }
    if (!askAndWait(*pid, signal, answerWait)) {
        err << unanswered << '\n' << std::flush;
        return 1;
    }
    out << message << '\n' << std::flush;
    return 0;
}

int status(std::ostream& out) {
    out << (recorderPID() ? recorded : notRecorded) << '\n' << std::flush;
    return 0;
}

} // namespace corvane::TerminalControl
