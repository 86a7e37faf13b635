#include "app/shell/InstanceGuard.hpp"

#include "app/model/DocumentsFolder.hpp"
#include "core/base/Files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

// What the holder sends once it has taken a request.
constexpr char answerText[] = "ok\n";
constexpr std::size_t answerLength = sizeof answerText - 1;
constexpr auto retryInterval = std::chrono::milliseconds(50);
// The problem of a holder that took the connection and never answered.
constexpr std::string_view notAnswered = "it did not answer";

std::string errorText(int error) {
    return std::generic_category().message(error);
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The socket's address through the opened folder, so the path is short and
// names the folder that was checked; the plain path where /proc is missing.
bool socketAddress(int folder, const std::filesystem::path& folderPath, sockaddr_un& address) {
    std::string path = ::access("/proc/self/fd", X_OK) == 0
                           ? "/proc/self/fd/" + std::to_string(folder) + "/" + InstanceGuard::socketName
                           : (folderPath / InstanceGuard::socketName).string();
    if (path.size() >= sizeof address.sun_path) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerUser(int fd, ucred& peer) {
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer;
}

int remainingMilliseconds(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// How the holder's answer went.
enum class Reply { answered, timedOut, closed, other };

// Reads the holder's answer until the deadline: the answer, time running
// out, an end (or an error) before any byte, or anything else (`got`).
Reply readAnswer(int fd, Clock::time_point deadline, std::string& got) {
    char buffer[answerLength];
    std::size_t count = 0;
    got.clear();
    while (count < answerLength) {
        pollfd poller{fd, POLLIN, 0};
        const int ready = ::poll(&poller, 1, remainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Reply::timedOut;
        if (ready < 0) break;
        const ssize_t n = ::read(fd, buffer + count, answerLength - count);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        count += static_cast<std::size_t>(n);
    }
    got.assign(buffer, count);
    if (got == std::string_view(answerText, answerLength)) return Reply::answered;
    return count == 0 ? Reply::closed : Reply::other;
}

// Bytes as a quoted text a person can read: printable ASCII as it is,
// newlines as \n, anything else as \xNN.
std::string readable(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text + "\"";
}

} // namespace

InstanceGuard InstanceGuard::claim(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    InstanceGuard guard(Role::unguarded);
    guard.folderPath_ = folder;
    // Nothing goes into a folder the documents may not use.
    if (const std::optional<CheckedFolder::Failure> refusal = DocumentsFolder::refusal(folder, true)) {
        guard.problem_ = std::string(refusal->what()) + ", so nothing of Corvane's is kept there";
        return guard;
    }
    try {
        createFolders(folder, 0700);
    } catch (const std::system_error& e) {
        guard.problem_ = e.what();
        return guard;
    }
    if (!guard.openFiles()) return guard;
    const auto deadline = Clock::now() + patience;
    for (;;) {
        const Lock lock = guard.tryLock();
        if (lock == Lock::taken) {
            guard.becomeFirst();
            return guard;
        }
        if (lock == Lock::failed) return guard; // unguarded
        const Contact contact = guard.contactHolder(deadline);
        if (contact == Contact::answered) {
            guard.role_ = Role::handedOver;
            guard.problem_.clear();
            return guard;
        }
        if (contact == Contact::failed || Clock::now() >= deadline) {
            guard.role_ = Role::notAnswered;
            return guard;
        }
        // The holder is starting or quitting: its socket comes, or its lock goes.
        std::this_thread::sleep_for(std::min<Clock::duration>(retryInterval, deadline - Clock::now()));
    }
}

InstanceGuard::~InstanceGuard() {
    // The socket goes while the lock is still held: no later holder's
    // socket is ever removed.
    if (listener_ >= 0) ::unlinkat(folder_, socketName, 0);
    closeIfOpen(listener_);
    closeIfOpen(lock_);
    closeIfOpen(folder_);
}

InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept
    : role_(other.role_), runningProcess_(other.runningProcess_), problem_(std::move(other.problem_)),
      folderPath_(std::move(other.folderPath_)), folder_(std::exchange(other.folder_, -1)),
      lock_(std::exchange(other.lock_, -1)), listener_(std::exchange(other.listener_, -1)),
      answeredOtherwise_(other.answeredOtherwise_) {}

bool InstanceGuard::openFiles() {
    folder_ = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (folder_ < 0 || ::fstat(folder_, &info) != 0) {
        const int error = errno;
        problem_ = folderPath_.string() + ": " + errorText(error);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        problem_ = folderPath_.string() + ": the folder belongs to another user";
        return false;
    }
    const std::string lockPath = (folderPath_ / lockName).string();
    constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    lock_ = ::openat(folder_, lockName, O_RDWR | O_CREAT | flags, 0600);
    // A lock file that exists can be locked without writing to it.
    if (lock_ < 0 && (errno == EROFS || errno == EACCES))
        lock_ = ::openat(folder_, lockName, O_RDONLY | flags);
    if (lock_ < 0 || ::fstat(lock_, &info) != 0) {
        const int error = errno;
        problem_ = lockPath + ": " + errorText(error);
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        problem_ = lockPath + ": not a file of this user";
        return false;
    }
    return true;
}

InstanceGuard::Lock InstanceGuard::tryLock() {
    for (;;) {
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EWOULDBLOCK) return Lock::held;
        problem_ = (folderPath_ / lockName).string() + ": cannot lock: " + errorText(error);
        return Lock::failed;
    }
}

void InstanceGuard::becomeFirst() {
    role_ = Role::first;
    runningProcess_ = ::getpid();
    problem_.clear();
    const std::string socketPath = (folderPath_ / socketName).string();
    // Whatever is there is left from a process that held the lock before:
    // removed, never followed.
    if (::unlinkat(folder_, socketName, 0) != 0 && errno != ENOENT) {
        const int error = errno;
        problem_ = socketPath + ": cannot replace: " + errorText(error);
        return;
    }
    sockaddr_un address;
    if (!socketAddress(folder_, folderPath_, address)) {
        problem_ = socketPath + ": the path is too long for a socket";
        return;
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        const int error = errno;
        problem_ = socketPath + ": cannot listen: " + errorText(error);
        closeIfOpen(listener_);
        return;
    }
    // Only this user connects; the folder already keeps others out. Set on
    // the name itself: a link put in the socket's place meanwhile is not
    // followed.
    (void)::fchmodat(folder_, socketName, 0600, AT_SYMLINK_NOFOLLOW);
}

InstanceGuard::Contact InstanceGuard::contactHolder(Clock::time_point deadline) {
    const std::string socketPath = (folderPath_ / socketName).string();
    struct stat info {};
    if (::fstatat(folder_, socketName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        problem_ = socketPath + ": " + errorText(error);
        return Contact::absent;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        problem_ = socketPath + ": not a socket of this user";
        return Contact::failed;
    }
    sockaddr_un address;
    if (!socketAddress(folder_, folderPath_, address)) {
        problem_ = socketPath + ": the path is too long for a socket";
        return Contact::failed;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    Contact contact = Contact::failed;
    ucred peer{};
    if (fd < 0) {
        const int error = errno;
        problem_ = "cannot make a socket: " + errorText(error);
    } else if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        problem_ = socketPath + ": " + errorText(error);
        // Refused: a socket left by a crash, or a holder with a full backlog.
        contact =
            error == ECONNREFUSED || error == EAGAIN || error == ENOENT ? Contact::absent : Contact::failed;
    } else if (!peerUser(fd, peer) || peer.uid != ::geteuid()) {
        problem_ = socketPath + ": answered by another user's process";
    } else {
        runningProcess_ = peer.pid;
        std::string got;
        switch (readAnswer(fd, deadline, got)) {
        case Reply::answered:
            contact = Contact::answered;
            break;
        case Reply::timedOut:
            problem_ = notAnswered;
            break;
        case Reply::closed:
            problem_ = "it closed the connection without answering";
            // A holder that closes is quitting: its lock is about to go.
            contact = Contact::absent;
            break;
        case Reply::other:
            // Asking again would only hear the same.
            problem_ = "it answered " + readable(got) + " instead of " + readable(answerText);
            answeredOtherwise_ = true;
            break;
        }
    }
    closeIfOpen(fd);
    return contact;
}

std::string InstanceGuard::message() const {
    const std::string folder = folderPath_.string();
    switch (role_) {
    case Role::handedOver:
        return "Corvane is already running on " + folder + " (process " + std::to_string(runningProcess_) +
               "): its windows were brought forward.";
    case Role::notAnswered: {
        const std::string what = answeredOtherwise_ ? problem_
                                 : problem_ == notAnswered ? "did not answer"
                                                           : "did not answer (" + problem_ + ")";
        return "Corvane is already running on " + folder +
               (runningProcess_ ? " (process " + std::to_string(runningProcess_) + ")" : "") + " but " + what +
               "; not starting a second one.";
    }
    case Role::unguarded:
        return "Corvane: cannot make sure that no other Corvane runs on " + folder + " (" + problem_ +
               "); starting anyway.";
    case Role::first:
        if (problem_.empty()) return {};
        return "Corvane: a later start cannot hand over to this one (" + problem_ + ").";
    }
    return {};
}

int InstanceGuard::answer() {
    int answered = 0;
    while (listener_ >= 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break; // none waiting
        }
        ucred peer{};
        if (peerUser(fd, peer) && peer.uid == ::geteuid() &&
            ::send(fd, answerText, answerLength, MSG_NOSIGNAL) == static_cast<ssize_t>(answerLength))
            ++answered;
        ::close(fd);
    }
    return answered;
}

} // namespace corvane
