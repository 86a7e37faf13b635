// A folder whose whole path was checked, and the files in it, reached only
// through its descriptor: for folders whose content other programs run or
// trust (the history folder holds the hook every new shell sources), where
// nothing another user placed or can redirect may be used.
//
// Opening walks the path one name at a time through descriptors, from the
// home folder when the path lies inside it (the home folder as its path
// names it, unless a link of another user's stands there), else from the
// root. On the way:
// - every folder, the first and the last included, belongs to the user
//   (the effective user) or to root, and others cannot write to it, nor can
//   its group unless nobody but the user (and root) belongs to that group
//   (UserGroups: a private group); unless it carries the sticky bit: then
//   others may add names to it but not rename or remove the user's and
//   root's, and every name the walk takes below it is the user's or root's
//   by the rule above;
// - a link is followed only when it is the user's or root's; its target is
//   walked the same way (an absolute one from the root, and ".." that leaves
//   the first folder restarts the walk from the root, above where the first
//   folder really is, as the system would go);
// - with `create`, a missing folder is made with mode 0700 whatever the
//   umask, through the descriptor of the folder above; a folder made by
//   someone else meanwhile is checked as if it had been there;
// - with `makePrivate`, the folder opened last, when it is the user's, is
//   made 0700 before it is checked (a folder an earlier install left open
//   is narrowed, not refused); one of root's is checked as any other.
// A folder refused throws Failure naming it and saying why; nothing is
// changed on the way but the folders made and the last one narrowed.
//
// Nobody but the user and root can rename, replace or add to any folder on
// the path, so another user cannot redirect it after the check; and what is
// done in the folder afterwards goes through its descriptor (openat,
// mkdirat, renameat, unlinkat, never following the final name), so that a
// path swapped after the check redirects nothing.
//
// Files in the folder are named without a slash. A file is used only when
// it is a regular file of the user's, reached without following a link:
// what is at the name is looked at first (opening a FIFO or a device can
// block or do something) and checked again on what was opened. Opening
// never blocks. Anything else there gives Failure naming the file.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

#include "core/base/Files.hpp"
#include "core/base/UserGroups.hpp"

namespace corvane {

// Why a folder or file was refused.
enum class TrustError {
    anotherUser = 1, // it, or the link in its place, belongs to another user
    othersCanWrite,  // a folder others can write to, without the sticky bit
    groupCanWrite,   // a folder a group with other members can write to, without the sticky bit
    link,            // a link where a file was expected: never followed
    notRegularFile,  // a FIFO, device, socket or folder where a file was expected
};
std::error_code make_error_code(TrustError error);

// How CheckedFolder::open and CheckedFolder::folder treat folders.
struct CheckedFolderOptions {
    bool create = false;      // missing folders are made (0700)
    bool makePrivate = false; // the last folder, when the user's, becomes 0700 first
    // Who belongs to a group; none: the system's databases.
    const UserGroups* groups = nullptr;
};

class CheckedFolder {
public:
    // A folder or file refused (the code is a TrustError), or one that
    // could not be opened, made or changed (the code is the errno value;
    // `action` says what was tried: "can't open", "can't create", ...).
    // The text is "<path> <why>" or "<action> <path>: <why>"; why is the
    // code's message unless a more precise one is given ("is writable by
    // group staff, which has other members").
    class Failure : public std::runtime_error {
    public:
        Failure(std::error_code code, std::string action, std::string path, std::string why = {});

        const std::error_code& code() const { return code_; }
        const std::string& action() const { return action_; }
        const std::string& path() const { return path_; }
        const std::string& why() const { return why_; }
        bool isRefusal() const { return code_.category() == make_error_code(TrustError::link).category(); }

    private:
        std::error_code code_;
        std::string action_;
        std::string path_;
        std::string why_;
    };

    using Options = CheckedFolderOptions;

    // Opens the folder at `path` (taken from the current folder when it is
    // relative). Throws Failure.
    static CheckedFolder open(const std::string& path, Options options = {});
    // The folder `name` in this one (a name, or a relative path), checked
    // the same way from here. Throws Failure.
    CheckedFolder folder(std::string_view name, Options options = {}) const;

    ~CheckedFolder() = default;
    CheckedFolder(CheckedFolder&&) noexcept = default;
    CheckedFolder& operator=(CheckedFolder&&) noexcept = default;

    // The path walked: as given, with the targets of the links followed.
    const std::string& path() const { return path_; }
    // The path of a name in it.
    std::string pathOf(std::string_view name) const;
    // Whether it belongs to the effective user (rather than to root).
    bool isUsers() const;
    // Makes it the user's alone (0700); throws Failure for a folder of
    // root's when the user is not root.
    void makePrivate() const;
    // The descriptor (opened for paths only: enough for the *at calls and
    // fstat, not for reading).
    int descriptor() const { return fd_.get(); }
    // The kernel's name for it, every link resolved; path() where the
    // system cannot tell.
    std::string resolvedPath() const;

    // ---- Files in it ----

    // What is at the name itself (a link is not followed); none when
    // nothing is there.
    std::optional<struct stat> entry(std::string_view name) const;
    // Whether a regular file of the user's is at the name.
    bool hasUsersFile(std::string_view name) const;
    // The status of the regular file of the user's at the name; none when
    // nothing is there. Throws Failure for anything else.
    std::optional<struct stat> usersFile(std::string_view name) const;
    // Opens the file with `flags` (O_RDONLY, O_WRONLY or O_RDWR, with
    // O_APPEND or O_TRUNC as needed). With `createMode`, a missing file is
    // made with exactly that mode. Throws Failure: ENOENT when nothing is
    // there and none was made, a TrustError for anything but a regular file
    // of the user's.
    FileDescriptor openFile(std::string_view name, int flags, std::optional<mode_t> createMode = std::nullopt) const;
    // Narrows a file that is there to mode 0600; nothing when nothing is
    // there. Throws Failure as openFile does.
    void makeFilePrivate(std::string_view name) const;
    // Makes a new file holding `data`, with exactly `mode`, flushed to disk.
    // False when anything is already at the name (left as it is); throws
    // Failure for any other failure, leaving nothing behind.
    bool createFile(std::string_view name, std::string_view data = {}, mode_t mode = 0600) const;
    // Replaces what is at the name with a new file holding `data` (exactly
    // `mode`): written beside it under a new name, flushed, then renamed
    // over it. Throws Failure (or std::system_error from the writing).
    void writeFileAtomically(std::string_view name, std::string_view data, mode_t mode) const;
    // The content of a regular file of the user's, read without blocking;
    // more than `limit` bytes is an error. Throws Failure.
    std::string readFile(std::string_view name, std::size_t limit) const;
    // Removes what is at the name (a link itself, never its target); false
    // when nothing was there. Throws Failure for other failures (a folder).
    bool remove(std::string_view name) const;
    // Renames `from` to `to` in this folder, replacing what is at `to`.
    // Throws Failure.
    void rename(std::string_view from, std::string_view to) const;

private:
    friend class FolderWalk;
    CheckedFolder(FileDescriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    // The regular file of the user's at the name, opened; throws Failure.
    FileDescriptor openChecked(std::string_view name, int flags) const;

    FileDescriptor fd_;
    std::string path_;
};

} // namespace corvane

template <> struct std::is_error_code_enum<corvane::TrustError> : std::true_type {};
