#include "core/base/JSONFile.hpp"

#include "core/base/Files.hpp"
#include "core/base/Log.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::jsonfile {

namespace {

// Earlier copies are never replaced: more than this many is an error.
constexpr int maxCopies = 1000;

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + path.string());
}

std::filesystem::path copyName(const std::filesystem::path& entry, int number) {
    std::filesystem::path copy = entry;
    copy += number == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(number);
    return copy;
}

// Renames the entry to the first copy name not taken. Where the file system
// cannot rename without replacing, a hard link (which never replaces) and
// an unlink do the same.
std::filesystem::path moveAside(const std::filesystem::path& entry) {
    for (int number = 1; number <= maxCopies; ++number) {
        const std::filesystem::path copy = copyName(entry, number);
        if (::renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) == 0) return copy;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) fail(errno, "can't keep aside", entry);
        if (::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, copy.c_str(), 0) != 0) {
            if (errno == EEXIST) continue;
            fail(errno, "can't keep aside", entry);
        }
        if (::unlink(entry.c_str()) != 0) {
            const int error = errno;
            ::unlink(copy.c_str());
            fail(error, "can't keep aside", entry);
        }
        return copy;
    }
    fail(EEXIST, "can't keep aside", entry);
}

// What keeping the document aside moves: the file itself; behind a link,
// the regular file the link ends at, or the link itself when it ends at a
// FIFO or device (which must never be moved). None for a folder or nothing.
std::optional<std::filesystem::path> entryToKeep(const std::filesystem::path& url) {
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt; // gone meanwhile: nothing to keep
        fail(errno, "can't inspect", url);
    }
    if (!S_ISLNK(st.st_mode)) return S_ISDIR(st.st_mode) ? std::nullopt : std::optional(url);
    const std::filesystem::path target = followingLinks(url);
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(errno, "can't inspect", target);
    }
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return S_ISREG(st.st_mode) ? target : url;
}

// The mode a write gives the file at `target`: its own when it exists (it
// must be a regular file), else 0600, as the documents name folders, hosts
// and commands.
mode_t modeForWriting(const std::filesystem::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return 0600;
        fail(errno, "can't inspect", target);
    }
    if (S_ISDIR(st.st_mode)) fail(EISDIR, "can't replace", target);
    if (!S_ISREG(st.st_mode))
        throw std::system_error(DocumentError::notRegularFile, "can't replace " + target.string());
    return st.st_mode & 07777;
}

} // namespace

std::optional<std::string> read(const std::filesystem::path& url) {
    try {
        return readDocument(url);
    } catch (const std::system_error& e) {
        // No file at the path, also when a folder on the way is missing.
        if (e.code() == std::errc::no_such_file_or_directory || e.code() == std::errc::not_a_directory)
            return std::nullopt;
        throw;
    }
}

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& url) {
    const std::optional<std::filesystem::path> entry = entryToKeep(url);
    if (!entry) return std::nullopt;
    std::filesystem::path copy = moveAside(*entry);
    Log("Corvane", "app").notice("Kept the unreadable " + url.string() + " as " + copy.string());
    return copy;
}

void write(const std::filesystem::path& url, const JsonValue& document, bool& keepUnreadable) {
    if (url.has_parent_path()) createFolders(url.parent_path(), 0700);
    const std::string text = writeJSON(document);
    if (keepUnreadable) {
        keepAside(url);
        keepUnreadable = false;
    }
    // Through a link, the file it points to is replaced in its own folder.
    const std::filesystem::path target = followingLinks(url);
    writeFileAtomically(target, text, modeForWriting(target));
}

} // namespace corvane::jsonfile
