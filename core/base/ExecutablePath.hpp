// The executable file of a running process, as the kernel names it.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace corvane {

// The path of the process's executable from /proc/PID/exe, invalid UTF-8
// repaired. A trailing " (deleted)" is left off: a program whose file was
// replaced while it runs (an update) is still that program. None when the
// process does not exist, may not be inspected, or its path does not fit
// 4096 bytes.
std::optional<std::string> executablePath(pid_t pid);

} // namespace corvane
