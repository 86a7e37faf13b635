#include "recorder/RecorderLog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace corvane::RecorderLog {

std::string line(std::string_view message, std::time_t time, std::int64_t pid) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char date[64];
    const std::size_t n = std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0000", &utc);
    std::string out(date, n);
    out += " pid ";
    out += std::to_string(pid);
    out += ": ";
    out += message;
    out += '\n';
    return out;
}

void write(std::string_view message, const std::string& folder) {
    const std::string path = folder + "/" + std::string(fileName);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && info.st_size > rotateAbove) {
        const std::string old = path + std::string(oldSuffix);
        ::unlink(old.c_str());
        ::rename(path.c_str(), old.c_str());
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // A new log is private to its user whatever the umask.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::fchmod(fd, 0600);
        else if (errno == EEXIST)
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) return;
    // One write per line, so recorders sharing the log never interleave lines.
    const std::string text = line(message, std::time(nullptr), ::getpid());
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace corvane::RecorderLog
