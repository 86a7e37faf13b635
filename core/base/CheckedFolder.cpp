#include "core/base/CheckedFolder.hpp"

#include "core/base/DataFolder.hpp"
#include "core/base/Files.hpp"

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

// More links than this on one path is a loop, as the kernel counts.
constexpr int maxLinks = 40;

class TrustCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "trust"; }
    std::string message(int condition) const override {
        switch (static_cast<TrustError>(condition)) {
        case TrustError::anotherUser:
            return "belongs to another user";
        case TrustError::othersCanWrite:
            return "can be changed by other users";
        case TrustError::groupCanWrite:
            return "can be changed by other members of its group";
        case TrustError::link:
            return "is a link";
        case TrustError::notRegularFile:
            return "isn't a regular file";
        }
        return "can't be trusted";
    }
};

uid_t user() {
    return ::geteuid();
}

bool trustedOwner(uid_t owner) {
    return owner == user() || owner == 0;
}

[[noreturn]] void refuse(TrustError error, const std::string& path, std::string why = {}) {
    throw CheckedFolder::Failure(make_error_code(error), "", path, std::move(why));
}

[[noreturn]] void fail(int error, std::string_view action, const std::string& path) {
    throw CheckedFolder::Failure(std::error_code(error, std::generic_category()), std::string(action), path);
}

std::string joined(const std::string& folder, std::string_view name) {
    return (folder == "/" ? "" : folder) + "/" + std::string(name);
}

// The names of a path, in order; empty ones (of "//" or a final "/") dropped.
std::vector<std::string> namesOf(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) names.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

// Sets the mode through the descriptor; one opened for its path only is
// changed through its name in /proc, which leads to the same file.
bool setMode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0) return true;
    if (errno != EBADF) return false;
    return ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode) == 0;
}

// The kernel's name for the folder open as `fd`, every link resolved; none
// where the system cannot tell.
std::optional<std::string> kernelPath(int fd) {
    std::vector<char> buffer(PATH_MAX + 1);
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string resolved(buffer.data(), static_cast<std::size_t>(length));
    if (!resolved.starts_with('/') || resolved.ends_with(" (deleted)")) return std::nullopt;
    return resolved;
}

// A file is used only when it is a regular file of the user's.
void checkFile(const struct stat& info, const std::string& path) {
    if (S_ISLNK(info.st_mode)) refuse(TrustError::link, path);
    if (!S_ISREG(info.st_mode)) refuse(TrustError::notRegularFile, path);
    if (info.st_uid != user()) refuse(TrustError::anotherUser, path);
}

} // namespace

std::error_code make_error_code(TrustError error) {
    static const TrustCategory category;
    return {static_cast<int>(error), category};
}

// ---- Failure ----

namespace {

std::string failureText(const std::string& action, const std::string& path, const std::string& why) {
    return action.empty() ? path + " " + why : action + " " + path + ": " + why;
}

} // namespace

// The base is made first, from the arguments before they are moved.
CheckedFolder::Failure::Failure(std::error_code code, std::string action, std::string path, std::string why)
    : std::runtime_error(failureText(action, path, why.empty() ? code.message() : why)), code_(code),
      action_(std::move(action)), path_(std::move(path)),
      why_(why.empty() ? code.message() : std::move(why)) {}

// ---- The walk ----

// Takes the names of a path one at a time from a first folder, each folder
// through the descriptor of the one above it, as the header says.
class FolderWalk {
public:
    explicit FolderWalk(CheckedFolder::Options options) : options_(options) {}

    CheckedFolder fromStart(const std::string& path) {
        const std::string absolute = path.starts_with('/') ? path : currentFolder() + "/" + path;
        const std::vector<std::string> names = namesOf(absolute);
        const std::optional<std::vector<std::string>> home = homeNames();
        if (home && names.size() >= home->size() && std::equal(home->begin(), home->end(), names.begin())) {
            push(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(home->size()), names.end()));
            startAtHome(*home);
        } else {
            push(names);
            startAtRoot();
        }
        return walk();
    }

    CheckedFolder from(const CheckedFolder& folder, std::string_view relative) {
        const int fd = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) fail(errno, "can't open", folder.path());
        stack_.push_back({FileDescriptor(fd), folder.path()});
        push(namesOf(relative));
        return walk();
    }

private:
    struct Step {
        FileDescriptor fd;
        std::string path;
    };

    static std::string currentFolder() {
        std::vector<char> buffer(PATH_MAX);
        if (::getcwd(buffer.data(), buffer.size()) == nullptr) fail(errno, "can't open", ".");
        return buffer.data();
    }

    // The home folder's names, when it is a plain absolute path.
    static std::optional<std::vector<std::string>> homeNames() {
        std::string home;
        try {
            home = homeFolder().string();
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!home.starts_with('/')) return std::nullopt;
        std::vector<std::string> names = namesOf(home);
        for (const std::string& name : names)
            if (name == "." || name == "..") return std::nullopt;
        return names;
    }

    // Names to take next, in order, before those still pending.
    void push(const std::vector<std::string>& names) {
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            pending_.push_back(*it);
    }

    void startAtRoot() {
        stack_.clear();
        FileDescriptor fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd) fail(errno, "can't open", "/");
        admit(std::move(fd), "/");
    }

    // The home folder is taken as its path names it, links and all; but a
    // link of another user's in its place could be pointed elsewhere by them.
    void startAtHome(const std::vector<std::string>& names) {
        std::string path;
        for (const std::string& name : names)
            path = joined(path.empty() ? "/" : path, name);
        if (path.empty()) path = "/";
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) && !trustedOwner(entry.st_uid))
            refuse(TrustError::anotherUser, path);
        FileDescriptor fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd) fail(errno, "can't open", path);
        admit(std::move(fd), path);
    }

    CheckedFolder walk() {
        while (!pending_.empty()) {
            const std::string name = std::move(pending_.back());
            pending_.pop_back();
            step(name);
        }
        Step& last = stack_.back();
        // The last name may have been "..": what ends the walk is made
        // private all the same.
        if (options_.makePrivate) narrow(last.fd, last.path);
        return CheckedFolder(std::move(last.fd), std::move(last.path));
    }

    void step(const std::string& name) {
        if (name == ".") return;
        if (name == "..") {
            if (stack_.size() > 1) {
                stack_.pop_back();
            } else if (stack_.back().path != "/") {
                // Above the first folder: from the root, checked all the way,
                // and above where the folder really is, as the system goes
                // (a home folder may be a link).
                const Step& first = stack_.back();
                std::vector<std::string> above = namesOf(kernelPath(first.fd.get()).value_or(first.path));
                if (!above.empty()) above.pop_back();
                push(above);
                startAtRoot();
            }
            return;
        }
        const Step& top = stack_.back();
        const std::string path = joined(top.path, name);
        bool created = false;
        struct stat info {};
        while (::fstatat(top.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !options_.create) fail(errno, "can't open", path);
            if (::mkdirat(top.fd.get(), name.c_str(), 0700) == 0) {
                created = true;
            } else if (errno != EEXIST) {
                fail(errno, "can't create", path);
            }
        }
        if (S_ISLNK(info.st_mode)) {
            if (!trustedOwner(info.st_uid)) refuse(TrustError::anotherUser, path);
            follow(top, name, path);
            return;
        }
        if (!S_ISDIR(info.st_mode)) fail(ENOTDIR, options_.create ? "can't create" : "can't open", path);
        FileDescriptor fd(::openat(top.fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) fail(errno, "can't open", path);
        // mkdir's mode is narrowed by the umask.
        if (created && !setMode(fd.get(), 0700)) fail(errno, "can't set the mode of", path);
        admit(std::move(fd), path);
    }

    void follow(const Step& top, const std::string& name, const std::string& path) {
        if (++links_ > maxLinks) fail(ELOOP, "can't open", path);
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlinkat(top.fd.get(), name.c_str(), target.data(), target.size());
        if (length < 0) fail(errno, "can't open", path);
        if (static_cast<std::size_t>(length) >= target.size()) fail(ENAMETOOLONG, "can't open", path);
        const std::string_view text(target.data(), static_cast<std::size_t>(length));
        push(namesOf(text));
        if (text.starts_with('/')) startAtRoot();
    }

    // Checks a folder met on the way and takes it as the next step.
    void admit(FileDescriptor fd, const std::string& path) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) fail(errno, "can't open", path);
        if (!trustedOwner(info.st_uid)) refuse(TrustError::anotherUser, path);
        // The last folder, when the user's, is narrowed rather than refused.
        if (pending_.empty() && options_.makePrivate && info.st_uid == user()) {
            narrow(fd, path);
            if (::fstat(fd.get(), &info) != 0) fail(errno, "can't open", path);
        }
        if ((info.st_mode & S_ISVTX) == 0) {
            if ((info.st_mode & S_IWOTH) != 0) refuse(TrustError::othersCanWrite, path);
            if ((info.st_mode & S_IWGRP) != 0) checkGroup(info.st_gid, path);
        }
        stack_.push_back({std::move(fd), path});
    }

    // A group's write access is the user's own when nobody else is in it.
    void checkGroup(gid_t group, const std::string& path) const {
        const UserGroups& groups = options_.groups ? *options_.groups : UserGroups::system();
        if (!groups.hasOtherMembers(group, user())) return;
        refuse(TrustError::groupCanWrite, path,
               "is writable by group " + groups.nameOf(group) + ", which has other members");
    }

    static void narrow(const FileDescriptor& fd, const std::string& path) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) fail(errno, "can't open", path);
        if (info.st_uid != user() || (info.st_mode & 07777) == 0700) return;
        if (!setMode(fd.get(), 0700)) fail(errno, "can't set the mode of", path);
    }

    CheckedFolder::Options options_;
    std::vector<Step> stack_;
    std::vector<std::string> pending_; // back is next
    int links_ = 0;
};

// ---- CheckedFolder ----

CheckedFolder CheckedFolder::open(const std::string& path, Options options) {
    return FolderWalk(options).fromStart(path);
}

CheckedFolder CheckedFolder::folder(std::string_view name, Options options) const {
    return FolderWalk(options).from(*this, name);
}

std::string CheckedFolder::pathOf(std::string_view name) const {
    return joined(path_, name);
}

bool CheckedFolder::isUsers() const {
    struct stat info {};
    return ::fstat(fd_.get(), &info) == 0 && info.st_uid == user();
}

void CheckedFolder::makePrivate() const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) fail(errno, "can't open", path_);
    if (info.st_uid != user()) refuse(TrustError::anotherUser, path_);
    if ((info.st_mode & 07777) != 0700 && !setMode(fd_.get(), 0700)) fail(errno, "can't set the mode of", path_);
}

std::string CheckedFolder::resolvedPath() const {
    return kernelPath(fd_.get()).value_or(path_);
}

std::optional<struct stat> CheckedFolder::entry(std::string_view name) const {
    struct stat info {};
    if (::fstatat(fd_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

bool CheckedFolder::hasUsersFile(std::string_view name) const {
    const std::optional<struct stat> info = entry(name);
    return info && S_ISREG(info->st_mode) && info->st_uid == user();
}

std::optional<struct stat> CheckedFolder::usersFile(std::string_view name) const {
    const std::optional<struct stat> info = entry(name);
    if (info) checkFile(*info, pathOf(name));
    return info;
}

FileDescriptor CheckedFolder::openChecked(std::string_view name, int flags) const {
    const std::string path = pathOf(name);
    const std::optional<struct stat> before = entry(name);
    if (!before) fail(ENOENT, "can't open", path);
    checkFile(*before, path);
    FileDescriptor fd(
        ::openat(fd_.get(), std::string(name).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP) refuse(TrustError::link, path); // swapped for a link meanwhile
        fail(errno, "can't open", path);
    }
    // Checked again on what was opened, in case the name was swapped.
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) fail(errno, "can't open", path);
    checkFile(opened, path);
    return fd;
}

FileDescriptor CheckedFolder::openFile(std::string_view name, int flags, std::optional<mode_t> createMode) const {
    if (!createMode) return openChecked(name, flags);
    // A file renamed away between the two tries (a log rotated by another
    // writer) is made anew.
    for (int attempt = 0;; ++attempt) {
        // O_EXCL never follows a link and fails on anything already there.
        FileDescriptor fd(::openat(fd_.get(), std::string(name).c_str(),
                                   flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, *createMode));
        if (fd) {
            if (!setMode(fd.get(), *createMode)) fail(errno, "can't set the mode of", pathOf(name));
            return fd;
        }
        if (errno != EEXIST) fail(errno, "can't create", pathOf(name));
        try {
            return openChecked(name, flags);
        } catch (const Failure& failure) {
            if (failure.code() != std::errc::no_such_file_or_directory || attempt >= 8) throw;
        }
    }
}

void CheckedFolder::makeFilePrivate(std::string_view name) const {
    if (!entry(name)) return;
    // Opened for its path only: no read, so no FIFO or device is opened.
    const FileDescriptor fd = openChecked(name, O_PATH);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail(errno, "can't open", pathOf(name));
    if ((info.st_mode & 07777) != 0600 && !setMode(fd.get(), 0600)) fail(errno, "can't set the mode of", pathOf(name));
}

bool CheckedFolder::createFile(std::string_view name, std::string_view data, mode_t mode) const {
    const std::string file(name);
    FileDescriptor fd(::openat(fd_.get(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
        if (errno == EEXIST) return false;
        fail(errno, "can't create", pathOf(name));
    }
    const bool written = setMode(fd.get(), mode) && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    const int error = errno;
    if (!written) {
        ::unlinkat(fd_.get(), file.c_str(), 0);
        fail(error, "can't write", pathOf(name));
    }
    return true;
}

void CheckedFolder::writeFileAtomically(std::string_view name, std::string_view data, mode_t mode) const {
    AtomicFileWriter file(fd_.get(), std::string(name), pathOf(name), mode);
    file.write(data);
    file.commit();
}

std::string CheckedFolder::readFile(std::string_view name, std::size_t limit) const {
    const FileDescriptor fd = openChecked(name, O_RDONLY);
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, "can't read", pathOf(name));
        }
        if (n == 0) return data;
        if (data.size() + static_cast<std::size_t>(n) > limit) fail(EFBIG, "can't read", pathOf(name));
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

bool CheckedFolder::remove(std::string_view name) const {
    if (::unlinkat(fd_.get(), std::string(name).c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    fail(errno, "can't remove", pathOf(name));
}

void CheckedFolder::rename(std::string_view from, std::string_view to) const {
    if (::renameat(fd_.get(), std::string(from).c_str(), fd_.get(), std::string(to).c_str()) != 0)
        fail(errno, "can't rename", pathOf(from));
}

} // namespace corvane
