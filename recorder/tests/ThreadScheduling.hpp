#pragma once

// How the kernel schedules a thread of this process, read from
// /proc/self/task/TID/stat.

#include <fstream>
#include <sstream>
#include <string>

#include <sys/types.h>

namespace corvane::testing {

struct Scheduling {
    int nice = 0;
    int policy = -1; // SCHED_OTHER, SCHED_BATCH, ...
    bool operator==(const Scheduling&) const = default;
};

inline Scheduling scheduling(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the name in parentheses: state is field 3, nice 19, policy 41.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    Scheduling result;
    std::string field;
    for (int number = 3; fields >> field; ++number) {
        if (number == 19) result.nice = std::stoi(field);
        if (number == 41) result.policy = std::stoi(field);
    }
    return result;
}

} // namespace corvane::testing
