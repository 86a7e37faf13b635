// Whole-file reading and atomic whole-file writing. An atomic write goes to a
// new file beside the target, is flushed to disk, then renamed over the
// target, so a reader sees either the old or the new content whole; on any
// failure (or a write abandoned before it is committed) the temporary file is
// removed and the target is untouched. Failures throw std::system_error whose
// text names the path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace corvane {

// The whole content. Throws std::system_error (ENOENT for a missing file,
// EISDIR for a folder, ...).
std::string readFile(const std::filesystem::path& path);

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
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);
    // Flushes to disk and renames over the target; once only.
    void commit();

private:
    [[noreturn]] void failAndRemove(int error, std::string_view what);

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1; // -1 once committed or failed
};

} // namespace corvane
