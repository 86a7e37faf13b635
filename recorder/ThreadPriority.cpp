#include "recorder/ThreadPriority.hpp"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace corvane::ThreadPriority {

bool lowerForRecording() {
    const sched_param param{};
    const bool batch = pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
    // Relative to the main thread (whose id is the process's), so that a
    // thread started by a lowered one lands at the same value.
    errno = 0;
    const int main = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (main == -1 && errno != 0) return false;
    const int nice = std::min(main + recordingNiceness, 19);
    const bool lowered = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
    return batch && lowered;
}

} // namespace corvane::ThreadPriority
