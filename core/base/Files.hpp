// Whole-file reading and atomic whole-file writing. An atomic write goes to a
// new file beside the target, is flushed to disk, then renamed over the
// target, so a reader sees either the old or the new content whole; on any
// failure the temporary file is removed and the target is untouched.
// Failures throw std::system_error whose text names the path.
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

} // namespace corvane
