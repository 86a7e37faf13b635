#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The program in the foreground of the recorded terminal, read from /proc:
// the processes of the terminal's foreground process group, each one's
// executable path and arguments. The group's processes are found among the
// descendants of its session's leader (the shell), which starts every member
// of a pipeline; only when the group's leader is gone or is not among them is
// all of /proc scanned. A process that joined the group from outside the
// session's tree while the leader runs is not seen.
namespace ProcessNames {

// Most processes of one group that are looked at, and arguments of one process.
inline constexpr std::size_t maxProcesses = 64;
inline constexpr std::size_t maxArguments = 8;

// The display name of the foreground program of the group (above 0): the
// first known coding agent among the group's programs (in ascending process
// id order, at most `maxProcesses`), else the first program; none when no
// process has a name.
std::optional<std::string> program(std::int32_t inProcessGroup);

// The parent of a live process; none when it cannot be read.
std::optional<std::int32_t> parent(std::int32_t pid);

// The process ids of the group, ascending, at most `maxProcesses`, from a
// scan of all of /proc.
std::vector<std::int32_t> processes(std::int32_t inProcessGroup);

// The first `maxArguments` arguments in the contents of /proc/PID/cmdline
// (NUL-terminated strings, the last terminator optional), each UTF-8 with
// ill-formed bytes replaced.
std::vector<std::string> arguments(std::string_view cmdline);

// The name of one process: its executable path, or, when that cannot be read
// (a process of another user), its first argument, named by the history
// policy; none for shells, wrappers and processes without either.
std::optional<std::string> name(const std::optional<std::string>& executable,
                                const std::vector<std::string>& arguments);

} // namespace ProcessNames

} // namespace corvane
