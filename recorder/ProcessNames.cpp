#include "recorder/ProcessNames.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <set>

#include "core/base/Unicode.hpp"
#include "core/history/SessionHistoryPolicy.hpp"
#include "core/base/ExecutablePath.hpp"

namespace corvane::ProcessNames {

namespace {

// How a /proc file is read: to its end, or, for a file the kernel writes
// whole at each read (a process's status line, its arguments), until a read
// gives less than it asked for. Read once a second for as long as a terminal
// is open: each call saved counts.
enum class Reading { toEnd, shortReadEnds };

// The whole of a small /proc file; none when it cannot be read.
std::optional<std::string> readProcFile(const std::string& path, Reading reading = Reading::toEnd) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (reading == Reading::shortReadEnds && static_cast<std::size_t>(n) < sizeof buffer) break;
        // Argument areas can be large; only the first few arguments count.
        if (text.size() > (1 << 20)) break;
    }
    ::close(fd);
    return text;
}

// A number field of /proc/PID/stat, counted after the command name in
// parentheses (which may itself hold spaces and parentheses): 0 is the
// state, 1 the parent, 2 the process group, 3 the session.
std::optional<std::int32_t> statField(const std::optional<std::string>& stat, int index) {
    if (!stat) return std::nullopt;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::size_t at = close + 1;
    for (int field = 0; field <= index; ++field) {
        at = stat->find_first_not_of(' ', at);
        if (at == std::string::npos) return std::nullopt;
        if (field == index) break;
        at = stat->find(' ', at);
        if (at == std::string::npos) return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(stat->data() + at, stat->data() + stat->size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::optional<std::string> statOf(std::int32_t pid) {
    return readProcFile("/proc/" + std::to_string(pid) + "/stat", Reading::shortReadEnds);
}

std::optional<std::int32_t> processGroup(std::int32_t pid) { return statField(statOf(pid), 2); }

// The group's leader is still running (not ended and waiting to be reaped).
bool leaderRuns(std::int32_t group, const std::optional<std::string>& stat) {
    const std::size_t close = stat ? stat->rfind(')') : std::string::npos;
    return close != std::string::npos && stat->compare(close, 3, ") Z") != 0 && statField(stat, 2) == group;
}

void addChildren(const std::string& list, std::vector<std::int32_t>& found) {
    const char* at = list.data();
    const char* end = list.data() + list.size();
    while (at < end) {
        std::int32_t child = 0;
        const auto [next, error] = std::from_chars(at, end, child);
        if (error == std::errc() && child > 0) found.push_back(child);
        at = next + (next < end ? 1 : 0);
    }
}

// The children of a process, from each of its threads' lists; none when
// its threads cannot be listed. A process its status line (`stat`) shows
// with one thread (a shell, mostly) has its own list only.
std::optional<std::vector<std::int32_t>> children(std::int32_t pid, const std::optional<std::string>& stat) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::vector<std::int32_t> found;
    if (statField(stat, 17) == 1) {
        if (const auto list = readProcFile(task + "/" + std::to_string(pid) + "/children")) {
            addChildren(*list, found);
            return found;
        }
        // It started a thread meanwhile, or ended: listed below.
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> threads(::opendir(task.c_str()), &::closedir);
    if (!threads) return std::nullopt;
    while (const dirent* entry = ::readdir(threads.get())) {
        if (entry->d_name[0] == '.') continue;
        // A thread that ended meanwhile handed its children to another one.
        if (const auto list = readProcFile(task + "/" + entry->d_name + "/children")) addChildren(*list, found);
    }
    return found;
}

// The group's processes found from its session's leader (the shell, which
// starts every member of a pipeline, not only the group's leader): those of
// its descendants that are in the group. None when the group's leader is
// gone (the rest may have been handed to another parent), is not among them,
// or the children of the session's leader cannot be read.
std::optional<std::vector<std::int32_t>> membersFromSession(std::int32_t group) {
    const std::optional<std::string> stat = statOf(group);
    if (!leaderRuns(group, stat)) return std::nullopt;
    const std::int32_t session = statField(stat, 3).value_or(0);
    const std::int32_t root = session > 0 ? session : group;
    std::vector<std::int32_t> members;
    if (root == group) members.push_back(group);
    // Each process to look at, with its status line when it was read.
    std::vector<std::pair<std::int32_t, std::optional<std::string>>> pending;
    pending.emplace_back(root, root == group ? stat : statOf(root));
    // Ids are read at different moments: one reused meanwhile is looked at once.
    std::set<std::int32_t> seen{root};
    while (!pending.empty()) {
        const auto [pid, pidStat] = std::move(pending.back());
        pending.pop_back();
        const auto found = children(pid, pidStat);
        if (!found && pid == root) return std::nullopt;
        for (const std::int32_t child : found.value_or(std::vector<std::int32_t>{})) {
            if (!seen.insert(child).second) continue;
            std::optional<std::string> childStat = child == group ? stat : statOf(child);
            if (statField(childStat, 2) == group) members.push_back(child);
            pending.emplace_back(child, std::move(childStat));
        }
    }
    if (std::find(members.begin(), members.end(), group) == members.end()) return std::nullopt;
    std::sort(members.begin(), members.end());
    if (members.size() > maxProcesses) members.resize(maxProcesses);
    return members;
}

} // namespace

std::optional<std::int32_t> parent(std::int32_t pid) { return statField(statOf(pid), 1); }

std::vector<std::int32_t> processes(std::int32_t inProcessGroup) {
    std::vector<std::int32_t> pids;
    if (inProcessGroup <= 0) return pids;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc.get())) {
        std::int32_t pid = 0;
        const std::string_view text = entry->d_name;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
        if (error != std::errc() || end != text.data() + text.size() || pid <= 0) continue;
        if (processGroup(pid) == inProcessGroup) pids.push_back(pid);
    }
    // /proc lists in no promised order: the oldest ids first, like the process table.
    std::sort(pids.begin(), pids.end());
    if (pids.size() > maxProcesses) pids.resize(maxProcesses);
    return pids;
}

std::vector<std::string> arguments(std::string_view cmdline) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < cmdline.size() && out.size() < maxArguments) {
        std::size_t end = cmdline.find('\0', at);
        if (end == std::string_view::npos) end = cmdline.size();
        out.push_back(repairedUtf8(cmdline.substr(at, end - at)));
        at = end + 1;
    }
    return out;
}

std::optional<std::string> name(const std::optional<std::string>& executable, const std::vector<std::string>& arguments) {
    if (executable) return SessionHistoryPolicy::programName(*executable, arguments);
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    return SessionHistoryPolicy::programName(arguments.front(), arguments);
}

std::optional<std::string> program(std::int32_t inProcessGroup) {
    if (inProcessGroup <= 0) return std::nullopt;
    // Asked once a second for as long as the terminal is open: the session's
    // leader knows its descendants, so all of /proc is read only when the
    // group's leader is gone.
    std::optional<std::vector<std::int32_t>> members = membersFromSession(inProcessGroup);
    if (!members) members = processes(inProcessGroup);
    std::vector<std::string> names;
    for (const std::int32_t pid : *members) {
        const std::optional<std::string> executable = executablePath(pid);
        std::vector<std::string> args;
        if (!executable || SessionHistoryPolicy::namedByArguments(*executable)) {
            const std::optional<std::string> cmdline =
                readProcFile("/proc/" + std::to_string(pid) + "/cmdline", Reading::shortReadEnds);
            if (cmdline) args = arguments(*cmdline);
        }
        if (auto n = name(executable, args)) names.push_back(std::move(*n));
    }
    for (const std::string& n : names)
        if (SessionHistoryPolicy::agent(n)) return n;
    if (names.empty()) return std::nullopt;
    return names.front();
}

} // namespace corvane::ProcessNames
