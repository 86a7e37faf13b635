#include "core/history/ZshrcFile.hpp"

#include "core/base/CheckedFolder.hpp"
#include "core/base/Files.hpp"
#include "core/base/Unicode.hpp"
#include "core/history/PathText.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

namespace corvane::ZshrcFile {

namespace {

constexpr int maxLinkHops = 40; // as the kernel allows

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string currentFolder() {
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    return buffer.data();
}

// Follows links component by component without the file system's own
// resolver, which fails on a dangling link. None for a loop.
std::optional<std::string> resolve(std::string_view path) {
    std::string start =
        path.empty() || path.front() != '/' ? currentFolder() + "/" + std::string(path) : std::string(path);
    std::vector<std::string> pending = components(start);
    std::reverse(pending.begin(), pending.end()); // back is next
    std::string resolved;                         // "" stands for "/"
    int hops = 0;
    bool missing = false; // below a missing folder nothing can be a link
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            auto slash = resolved.rfind('/');
            resolved = slash == std::string::npos ? "" : resolved.substr(0, slash);
            continue;
        }
        std::string candidate = resolved + "/" + part;
        struct stat info {};
        if (missing || ::lstat(candidate.c_str(), &info) != 0) {
            missing = true;
            resolved = candidate;
            continue;
        }
        if (!S_ISLNK(info.st_mode)) {
            resolved = candidate;
            continue;
        }
        if (++hops > maxLinkHops) return std::nullopt;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t length = ::readlink(candidate.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
        std::string_view link(target.data(), static_cast<std::size_t>(length));
        if (!link.empty() && link.front() == '/') resolved.clear();
        auto linked = components(link);
        for (auto it = linked.rbegin(); it != linked.rend(); ++it)
            pending.push_back(*it);
    }
    return resolved.empty() ? "/" : resolved;
}

// The one-time copy of the text before the first change, in a folder of
// the user's reached through its descriptor (made with its missing folders,
// each 0700). Anything already at the name, a link included, counts as the
// backup and is left as it is.
void writeBackup(const std::string& path, std::string_view text) {
    try {
        const CheckedFolder folder = CheckedFolder::open(PathText::deletingLastComponent(path), {.create = true});
        folder.createFile(PathText::lastComponent(path), text, 0600);
    } catch (const CheckedFolder::Failure&) {
        throw Problem::writeFailed(path);
    }
}

// A regular file of the user's own with its owner write bit: what they could
// change themselves. Read from the bits, as root may open any file anyway.
bool userMayChange(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & S_IWUSR) != 0;
}

// Why the user may not change the file at `target`, reached from `path`.
std::string refusal(const std::string& path, const std::string& target, const struct stat& info) {
    const std::string why = !S_ISREG(info.st_mode)        ? "isn't a regular file"
                            : info.st_uid != ::geteuid() ? "belongs to another user"
                                                         : "is read-only";
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return why;
    return "is a link to " + PathText::abbreviatingHome(target, PathText::homeFolder()) + ", which " + why;
}

// Writes `text` over the file's content from its start and cuts it to size.
bool overwrite(int fd, std::string_view text) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, text) &&
           ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
}

// The new text written into the file itself (`checked` is what was checked
// and backed up), so that every name of it shows the new text. Room for the
// whole text is taken first; a write that fails after that puts the old
// text back as far as it can.
bool rewriteInPlace(const std::string& path, const struct stat& checked, std::string_view old,
                    std::string_view text) {
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0) return false;
    // Replaced since it was checked: not the file that was backed up.
    if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino) return false;
    if (text.size() > static_cast<std::size_t>(opened.st_size)) {
        const int reserved = ::posix_fallocate(file.get(), 0, static_cast<off_t>(text.size()));
        if (reserved != 0 && reserved != EOPNOTSUPP) {
            ::ftruncate(file.get(), opened.st_size); // a partial reservation may have grown it
            return false;
        }
    }
    if (overwrite(file.get(), text)) return true;
    overwrite(file.get(), old);
    return false;
}

// The text at the resolved path; none when there is no file.
std::optional<std::string> readResolved(const std::string& resolved, const std::string& given) {
    std::string text;
    try {
        // Never blocks on a FIFO nor reads a device or a huge file whole.
        text = readDocument(resolved);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory)
            return std::nullopt;
        throw Problem::unreadable(given); // a folder reads as EISDIR
    }
    if (!isValidUtf8(text)) throw Problem::notText(given);
    return text;
}

} // namespace

Problem::Problem(Kind kind, std::string path, std::string refusal)
    : kind(kind), path(std::move(path)), refusal(std::move(refusal)) {
    text_ = errorDescription();
}

std::string Problem::errorDescription() const {
    std::string text = PathText::abbreviatingHome(path, PathText::homeFolder());
    switch (kind) {
    case Kind::unreadable:
        return text + " can't be read, so it was left unchanged.";
    case Kind::notText:
        return text + " contains text that isn't UTF-8, so it was left unchanged.";
    case Kind::writeFailed:
        if (!refusal.empty()) return text + " " + refusal + ", so it was left unchanged.";
        return text + " couldn't be saved.";
    }
    return text;
}

const char* Problem::what() const noexcept {
    return text_.c_str();
}

std::string resolvedTarget(std::string_view path) {
    return resolve(path).value_or(std::string(path));
}

std::optional<std::string> read(const std::string& path) {
    auto resolved = resolve(path);
    if (!resolved) throw Problem::unreadable(path);
    return readResolved(*resolved, path);
}

void update(const std::string& path, const std::optional<std::string>& backupPath,
            const std::function<std::string(const std::string&)>& transform) {
    auto resolved = resolve(path);
    if (!resolved) throw Problem::unreadable(path);
    const std::string& target = *resolved;
    auto current = readResolved(target, path);
    const std::string old = current.value_or("");
    const std::string text = transform(old);
    if (text == old) return;

    struct stat info {};
    const bool found = ::stat(target.c_str(), &info) == 0;
    // Before the backup: nothing changes.
    if (found && !userMayChange(info)) throw Problem::writeFailed(path, refusal(path, target, info));

    if (backupPath && current) writeBackup(*backupPath, old);

    if (found && info.st_nlink > 1) {
        if (!rewriteInPlace(target, info, old, text)) throw Problem::writeFailed(path);
        return;
    }
    const mode_t mode = found ? info.st_mode & 0777 : 0644;
    try {
        writeFileAtomically(target, text, mode);
    } catch (const std::system_error&) {
        throw Problem::writeFailed(path);
    }
}

} // namespace corvane::ZshrcFile
