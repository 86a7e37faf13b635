// The umask of the whole process for one scope, for tests of the modes that
// files and folders get whatever the umask.
#pragma once

#include <sys/stat.h>

namespace corvane::testing {

class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

} // namespace corvane::testing
