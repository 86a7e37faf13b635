#include "recorder/RecorderLog.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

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

// The log, opened for appending (made 0600 when missing, narrowed when
// wider); none when it cannot be, or is anything but a regular file of the
// user's.
FileDescriptor openLog(const CheckedFolder& folder) {
    try {
        FileDescriptor fd = folder.openFile(fileName, O_WRONLY | O_APPEND, 0600);
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || ((info.st_mode & 07777) != 0600 && ::fchmod(fd.get(), 0600) != 0))
            return {};
        return fd;
    } catch (const CheckedFolder::Failure&) {
        return {};
    }
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Moves the full log `fd` has open to the older copy, unless another writer
// (a thread, or another recorder) did so first: it is locked meanwhile, and
// renamed only while the log's name still leads to it, so that a second
// rotation never replaces the copy the first just made.
void rotate(const FileDescriptor& fd, const CheckedFolder& folder) {
    const bool locked = ::flock(fd.get(), LOCK_EX) == 0;
    struct stat opened {};
    const std::optional<struct stat> named = folder.entry(fileName);
    if (::fstat(fd.get(), &opened) == 0 && named && sameFile(opened, *named) && opened.st_size > rotateAbove) {
        try {
            folder.rename(fileName, std::string(fileName) + std::string(oldSuffix));
        } catch (const CheckedFolder::Failure&) {
            // Appended to all the same.
        }
    }
    if (locked) ::flock(fd.get(), LOCK_UN);
}

} // namespace

void write(std::string_view message, const CheckedFolder& folder) {
    FileDescriptor fd = openLog(folder);
    struct stat info {};
    if (fd && ::fstat(fd.get(), &info) == 0 && info.st_size > rotateAbove) {
        rotate(fd, folder);
        fd = openLog(folder);
    }
    if (!fd) return;
    // One write per line, so recorders sharing the log never interleave lines.
    const std::string text = line(message, std::time(nullptr), ::getpid());
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void write(std::string_view message, const std::string& folder) {
    try {
        write(message, CheckedFolder::open(folder));
    } catch (const CheckedFolder::Failure&) {
        // No folder, no log.
    }
}

} // namespace corvane::RecorderLog
