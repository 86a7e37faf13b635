// Whole-file reading and atomic whole-file writing. An atomic write goes to a
// new file beside the target, is flushed to disk, then renamed over the
// target, so a reader sees either the old or the new content whole; on any
// failure (or a write abandoned before it is committed) the temporary file is
// removed and the target is untouched. Failures throw std::system_error whose
// text names the path.
//
// Documents (a person's own small files: settings, scenes) are read with
// readDocument, which never blocks on a FIFO, never reads a device and never
// reads more than maxDocumentBytes.
//
// Folders whose content others must neither read nor change are reached
// through CheckedFolder (CheckedFolder.hpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace corvane {

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes all of `data` to the descriptor, going on after interruptions and
// short writes; false (errno set) on a failure.
bool writeAll(int fd, std::string_view data);

// Documents are kilobytes; a larger one is refused before it is read.
inline constexpr std::size_t maxDocumentBytes = std::size_t{16} << 20;

// Why a path was refused as a document.
enum class DocumentError {
    notRegularFile = 1, // a FIFO, device or socket, directly or behind a link
    tooLarge,           // over maxDocumentBytes
};
std::error_code make_error_code(DocumentError error);

// The whole content. Throws std::system_error (ENOENT for a missing file,
// EISDIR for a folder, ...).
std::string readFile(const std::filesystem::path& path);

// The whole content of a document: a regular file, links followed, of at
// most maxDocumentBytes. Throws std::system_error: ENOENT when nothing is
// there (also for a link to nothing), EISDIR for a folder, a DocumentError
// for anything else that is not a regular file or is too large.
std::string readDocument(const std::filesystem::path& path);

// Replaces the file at path with data. The new file gets `mode` when given,
// else 0666 less the process umask, as a newly created file would. The
// folder must exist.
void writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::optional<mode_t> mode = std::nullopt);

// The same write piece by piece, for content too large to build whole first:
// the file is created beside the target on construction, takes the pieces in
// order, and replaces the target on commit(). Destroyed uncommitted, or after
// a failure, it leaves nothing behind.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path path, std::optional<mode_t> mode = std::nullopt);
    // The same for the file `name` in the folder open as `folder` (a
    // descriptor, kept in a copy of its own): every step goes through it,
    // and the final name is replaced, never followed. `shownPath` names the
    // target in errors.
    AtomicFileWriter(int folder, std::string name, std::filesystem::path shownPath,
                     std::optional<mode_t> mode = std::nullopt);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);
    // Flushes to disk and renames over the target; once only.
    void commit();

private:
    [[noreturn]] void failAndRemove(int error, std::string_view what);
    void create(std::optional<mode_t> mode);

    std::filesystem::path path_; // as shown in errors
    int folder_ = -1;            // the folder, opened for its path
    std::string name_;
    std::string temporary_;      // a name in the folder
    int fd_ = -1;                // -1 once committed or failed
};

// Creates the folder and its missing parents, each with exactly `mode`
// whatever the umask; folders that exist keep theirs. Throws
// std::system_error (ENOTDIR when a file is in the way).
void createFolders(const std::filesystem::path& folder, mode_t mode);

// Where the chain of symbolic links at `path` ends (relative targets taken
// from each link's folder): `path` itself when it is no link; the end may
// not exist. Throws std::system_error (ELOOP after 40 links).
std::filesystem::path followingLinks(const std::filesystem::path& path);

} // namespace corvane

template <> struct std::is_error_code_enum<corvane::DocumentError> : std::true_type {};
