#include "recorder/TerminalControl.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>

#include <unistd.h>

#include "core/base/Unicode.hpp"
#include "recorder/ProcessNames.hpp"

namespace corvane::TerminalControl {

namespace {

constexpr std::string_view recorderSuffix = "/corvane-rec";
// What the kernel appends to the link of a replaced executable, as after an update.
constexpr std::string_view deletedSuffix = " (deleted)";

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

std::optional<std::string> executablePath(pid_t pid) {
    std::array<char, 4096> buffer{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    // A path that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string_view path(buffer.data(), static_cast<std::size_t>(length));
    if (path.ends_with(deletedSuffix)) path.remove_suffix(deletedSuffix.size());
    return repairedUtf8(path);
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
