#include "recorder/RecorderLog.hpp"

#include <fcntl.h>
#include <sys/file.h>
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

namespace {

int openLog(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // A new log is private to its user whatever the umask.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::fchmod(fd, 0600);
        else if (errno == EEXIST)
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    return fd;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Moves the full log `fd` has open to the older copy, unless another writer
// (a thread, or another recorder) did so first: it is locked meanwhile, and
// renamed only while the log's name still leads to it, so that a second
// rotation never replaces the copy the first just made.
void rotate(int fd, const std::string& path) {
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && sameFile(opened, named) &&
        opened.st_size > rotateAbove)
        ::rename(path.c_str(), (path + std::string(oldSuffix)).c_str());
    if (locked) ::flock(fd, LOCK_UN);
}

} // namespace

void write(std::string_view message, const std::string& folder) {
    const std::string path = folder + "/" + std::string(fileName);
    int fd = openLog(path);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > rotateAbove) {
        rotate(fd, path);
        ::close(fd);
        fd = openLog(path);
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
