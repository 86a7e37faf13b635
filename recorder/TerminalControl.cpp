#include "recorder/TerminalControl.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>

#include <unistd.h>

#include "core/base/ExecutablePath.hpp"
#include "recorder/ProcessNames.hpp"

namespace corvane::TerminalControl {

namespace {

constexpr std::string_view recorderSuffix = "/corvane-rec";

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

int send(int signal, std::string_view message, std::ostream& out) {
    const std::optional<pid_t> pid = recorderPID();
    if (!pid) {
        out << notRecorded << '\n' << std::flush;
        return 1;
    }
    kill(*pid, signal);
    out << message << '\n' << std::flush;
    return 0;
}

int status(std::ostream& out) {
    out << (recorderPID() ? recorded : notRecorded) << '\n' << std::flush;
    return 0;
}

} // namespace corvane::TerminalControl
