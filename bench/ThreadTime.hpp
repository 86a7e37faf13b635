#pragma once

// What the throughput benchmarks of one thread share: the processor time of
// the thread, and the bytes of a recorded output file.

#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

namespace corvane::bench {

// Seconds of processor time of this thread: other work on a shared machine
// does not count against the figures.
inline double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace corvane::bench
