#pragma once

// The folder of the documents (<data folder>/Corvane) is checked as the
// history folder is (CheckedFolder): it, and every folder on its path from
// the home folder (or the root) down, must be the user's or root's and
// closed to others. The folder itself, when the user's, is made theirs
// alone (0700) first, so that one an earlier run left open is narrowed
// rather than refused. A folder refused holds nothing Corvane reads or
// writes: what another user placed there, or can change, is never taken as
// the user's settings, and nothing of the user's goes where others read or
// redirect it.
//
// Only a refusal counts: a folder that is missing, or that cannot be opened
// or made for another reason (a read-only home), is used as before, and
// reading or saving there fails, and says so, as for any document.

#include "core/base/CheckedFolder.hpp"

#include <filesystem>
#include <optional>

namespace corvane::DocumentsFolder {

// The refusal of the folder, or of a folder on its path; none when it can
// be used. With `create`, missing folders are made (0700).
std::optional<CheckedFolder::Failure> refusal(const std::filesystem::path& folder, bool create);

} // namespace corvane::DocumentsFolder
