/*
 * Reads whole files into strings and replaces files through a temporary one renamed into place.
 * Both readers end in one loop with a byte limit; the document reader checks type and size by path
 * and again on the open descriptor. The writer's two constructors meet in create(), after which
 * write() may run repeatedly and commit() once, with fd_ telling whether the temporary file is
 * still open. An errno value is handed on by value before any cleanup call can change it.
 */
#include "core/base/Files.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

[[noreturn]] void fail(std::error_code error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::string(what) + " " + path.string());
}

// The generic category makes an errno value comparable with std::errc, so ENOENT matches
// std::errc::no_such_file_or_directory.
[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    fail(std::error_code(error, std::generic_category()), what, path);
}

[[noreturn]] void fail(DocumentError error, std::string_view what, const std::filesystem::path& path) {
    fail(make_error_code(error), what, path);
}

// Six random bytes become twelve hex digits, which with the terminator take 13 of the 16
// characters in text. Bytes that getrandom did not deliver stay zero.
std::string randomSuffix() {
    unsigned char bytes[6] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break; // a clash is caught by O_EXCL and retried
        }
        got += static_cast<std::size_t>(n);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

class DocumentCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "document"; }
    std::string message(int condition) const override {
        switch (static_cast<DocumentError>(condition)) {
        case DocumentError::notRegularFile:
            return "not a regular file";
        case DocumentError::tooLarge:
            return "larger than " + std::to_string(maxDocumentBytes >> 20) + " MiB";
        }
        return "unknown document error";
    }
};

// The rest of an open file, up to `limit` bytes; more is an error.
std::string readAll(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t limit) {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, "can't read", path);
        }
        if (n == 0) break;
        // Tested before the append, so data never grows past the limit. Exactly limit bytes still
        // pass: with 16777216, one byte more throws.
        if (data.size() + static_cast<std::size_t>(n) > limit)
            fail(DocumentError::tooLarge, "can't read", path);
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

// Refuses what is not a regular file of a document's size.
void checkDocument(const struct stat& st, const std::filesystem::path& path) {
    // Folders are sorted out first so that they report EISDIR; the next test would turn them into
    // notRegularFile.
    if (S_ISDIR(st.st_mode)) fail(EISDIR, "can't read", path);
    if (!S_ISREG(st.st_mode)) fail(DocumentError::notRegularFile, "can't read", path);
    if (static_cast<std::uintmax_t>(st.st_size) > maxDocumentBytes)
        fail(DocumentError::tooLarge, "can't read", path);
}

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, a self-move would close the descriptor and keep its number, which a later
    // open could be given.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write leaves the rest for the next round: if 4 of 10 bytes were taken, data now
        // holds the last 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::error_code make_error_code(DocumentError error) {
    // An error_code keeps a pointer to its category and compares categories by address, so every
    // code must share this one lasting object.
    static const DocumentCategory category;
    return {static_cast<int>(error), category};
}

std::string readFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno, "can't open", path);
    // The largest possible string size serves as the limit, so in practice only memory bounds the
    // read.
    return readAll(fd, path, std::string().max_size());
}

std::string readDocument(const std::filesystem::path& path) {
    // Looked at before opening: opening a device can itself do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail(errno, "can't open", path);
    checkDocument(st, path);
    // Without blocking, and checked again on what was opened, in case the
    // path was swapped for a FIFO in between.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno, "can't open", path);
    // Overwrites the status taken by path, so the check below judges the file that is really open.
    if (::fstat(fd.get(), &st) != 0) fail(errno, "can't read", path);
    checkDocument(st, path);
    // The file may grow while it is read: the limit holds for what is read.
    return readAll(fd, path, maxDocumentBytes);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view data, std::optional<mode_t> mode) {
    AtomicFileWriter file(path, mode);
    file.write(data);
    file.commit();
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, std::optional<mode_t> mode)
    : path_(std::move(path)), name_(path_.filename().string()) {
    // A bare name such as "a.json" has an empty parent path, which open would reject; "." stands
    // for the current folder.
    const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) fail(errno, "can't create a temporary file for", path_);
    create(mode);
}

AtomicFileWriter::AtomicFileWriter(int folder, std::string name, std::filesystem::path shownPath,
                                   std::optional<mode_t> mode)
    : path_(std::move(shownPath)), name_(std::move(name)) {
    // The copy has its own lifetime: the caller may close its descriptor while the writer is in
    // use, and the destructor here closes only the copy.
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) fail(errno, "can't create a temporary file for", path_);
    create(mode);
}

void AtomicFileWriter::create(std::optional<mode_t> mode) {
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        // For "a.json" this gives a name like ".a.json.0a1b2c3d4e5f.tmp". It lies in the target's
        // own folder because a rename cannot cross file systems.
        temporary_ = "." + name_ + "." + randomSuffix() + ".tmp";
        // Created with the asked mode already, so nobody can open a private
        // file in the moment before fchmod; 0666 lets the umask decide.
        fd_ = ::openat(folder_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       mode.value_or(0666));
        // Only a name clash is worth another round with a new suffix; any other error would
        // repeat, so it ends the loop at once.
        if (fd_ < 0 && errno != EEXIST) {
            const int error = errno;
            ::close(std::exchange(folder_, -1));
            fail(error, "can't create a temporary file for", path_);
        }
    }
    if (fd_ < 0) {
        ::close(std::exchange(folder_, -1));
        fail(EEXIST, "can't create a temporary file for", path_);
    }
    // The umask may have taken bits away at creation: 0660 under umask 022 arrives as 0640, and
    // this restores 0660. Without a mode the umask's result stands.
    if (mode && ::fchmod(fd_, *mode) != 0) {
        const int error = errno;
        ::close(std::exchange(fd_, -1));
        ::unlinkat(folder_, temporary_.c_str(), 0);
        ::close(std::exchange(folder_, -1)); // no destructor runs after a constructor throws
        fail(error, "can't set the mode of", path_);
    }
}

// An fd_ still open means commit() did not finish, so the temporary file goes too. After a commit
// or a failure only the folder descriptor is left to close.
AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlinkat(folder_, temporary_.c_str(), 0);
    }
    if (folder_ >= 0) ::close(folder_);
}

void AtomicFileWriter::failAndRemove(int error, std::string_view what) {
    if (fd_ >= 0) ::close(fd_);
    // Makes later write() and commit() calls fail with EBADF and keeps the destructor from
    // removing the name a second time. folder_ stays open until then.
    fd_ = -1;
    ::unlinkat(folder_, temporary_.c_str(), 0);
    fail(error, what, path_);
}

void AtomicFileWriter::write(std::string_view data) {
    if (fd_ < 0) fail(EBADF, "can't write", path_);
    if (!writeAll(fd_, data)) failAndRemove(errno, "can't write");
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) fail(EBADF, "can't write", path_);
    if (::fsync(fd_) != 0) failAndRemove(errno, "can't flush");
    // close's own result can carry a delayed write error.
    if (::close(std::exchange(fd_, -1)) != 0) failAndRemove(errno, "can't write");
    // fd_ is already -1 here, so the destructor would not remove the temporary file; failAndRemove
    // does so if the rename fails.
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) failAndRemove(errno, "can't replace");
    // Make the rename itself durable; the new content is already in place, so
    // a failure here is not worth reporting.
    FileDescriptor dir(::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void createFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) fail(ENOTDIR, "can't create", folder);
        return;
    }
    if (errno != ENOENT) fail(errno, "can't create", folder);
    const std::filesystem::path parent = folder.parent_path();
    // Parents come first, since mkdir makes only one level. The recursion ends at an existing
    // folder, at the empty parent of a relative name, or at the root, which is its own parent.
    // "a/b/" has the parent "a/b", so the outer mkdir then finds the folder made and returns on
    // EEXIST.
    if (parent != folder) createFolders(parent, mode);
    if (::mkdir(folder.c_str(), mode) != 0) {
        if (errno == EEXIST) return; // made by someone else meanwhile: theirs
        fail(errno, "can't create", folder);
    }
    // mkdir's mode is narrowed by the umask. Set on the folder made, never
    // through a link someone put in its place meanwhile.
    const FileDescriptor made(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // fchmod refuses an O_PATH descriptor, so the mode is set through its /proc entry, which leads
    // to the folder held open.
    if (made) ::chmod(("/proc/self/fd/" + std::to_string(made.get())).c_str(), mode);
}

std::filesystem::path followingLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // Round 0 looks at path itself, so 40 links can be followed and the last round still inspects
    // where they end; a 41st link gives ELOOP.
    for (int links = 0; links <= 40; ++links) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(current, error);
        if (error && error != std::errc::no_such_file_or_directory) fail(error, "can't inspect", current);
        if (!std::filesystem::is_symlink(status)) return current;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) fail(error, "can't read the link", current);
        // A link /a/b/c to "../d" gives /a/b/../d. The ".." is kept for the system to resolve,
        // since b may itself be a link.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    fail(ELOOP, "can't follow", path);
}

} // namespace corvane
