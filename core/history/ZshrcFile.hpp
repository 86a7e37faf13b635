#pragma once

// Careful reading and rewriting of the user's zsh start-up file: symbolic
// links are followed (the link stays, its target is rewritten), text that is
// not UTF-8 is never touched, a one-time backup is kept, and the new text
// reaches the file only through one rename, so a failure leaves it as it was.
//
// A file the user could not change in place is refused (writeFailed, with
// the reason) before anything is written, the backup included: one they made
// read-only (no owner write bit), one owned by another user, or anything but
// a regular file; a link to such a file is named as the link it is.
// Replacing it by a rename would need only a writable folder, so it would
// succeed anyway, and as root even an open for writing would; hence the
// owner and mode bits are checked, not the outcome of an open.
//
// A file with a second name (a hard link, as some dotfiles setups make) is
// rewritten in place, after the backup, so both names keep showing the same
// file: a rename would give this name a new file and leave the other with
// the old text, splitting them without a word. Refusing would leave such
// users no way to turn history on. Only for such a file is the single rename
// given up: room for the whole new text is taken first, so a full disk stops
// the write before the old text is touched, and a write that fails midway
// puts the old text back as far as it can.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::ZshrcFile {

class Problem : public std::exception {
public:
    enum class Kind { unreadable, notText, writeFailed };

    static Problem unreadable(std::string path) { return Problem(Kind::unreadable, std::move(path)); }
    static Problem notText(std::string path) { return Problem(Kind::notText, std::move(path)); }
    // `refusal`, when the file was refused rather than failed to be written:
    // why, to follow its path ("is read-only").
    static Problem writeFailed(std::string path, std::string refusal = {}) {
        return Problem(Kind::writeFailed, std::move(path), std::move(refusal));
    }

    Kind kind;
    std::string path;
    std::string refusal;

    // The path with the home folder as "~", then what went wrong: for a
    // refusal, the reason and ", so it was left unchanged.".
    std::string errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const Problem& other) const { return kind == other.kind && path == other.path; }

private:
    Problem(Kind kind, std::string path, std::string refusal = {});
    std::string text_;
};

// The path with every symbolic link in it resolved; a link whose target does
// not exist resolves to that target. A path that cannot be resolved (a loop of
// links) comes back as given.
std::string resolvedTarget(std::string_view path);

// The file's text; none when no file exists. Throws Problem (unreadable,
// notText) carrying the path as given.
std::optional<std::string> read(const std::string& path);

// Rewrites the file with transform(old text) (a missing file reads as empty);
// nothing happens when the text does not change. Before the first change of
// an existing file its old text is copied to `backupPath` (0600), unless a
// backup already exists. Throws Problem.
void update(const std::string& path, const std::optional<std::string>& backupPath,
            const std::function<std::string(const std::string&)>& transform);

} // namespace corvane::ZshrcFile
