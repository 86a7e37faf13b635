#pragma once

// What a person is told about a folder or file that cannot be used (a
// CheckedFolder::Failure): which one, why, and what to do about it. Paths
// are shown with the home folder written as "~"; a command names the path
// so that a shell takes it as one word.
//
// - A folder others can change: make it writable only by its owner
//   ("chmod go-w").
// - A folder of another user's, or another user's link in a folder's place:
//   move it out of the way or have it made the user's.
// - A link, another user's file, or anything but a regular file where a
//   file is expected: remove it.
// - A refusal this file does not know yet: the reason alone.
// - A folder or file that could not be opened, made or changed: the
//   system's reason, with what was tried; nothing to suggest.
//
// Whether a refused path is a folder is looked up when the text is made
// (without following a link): a link in a folder's place, or a path gone by
// then, counts as a file.

#include "core/base/CheckedFolder.hpp"

#include <string>

namespace corvane {

struct FolderProblem {
    // "~/.local/share can be changed by other users"; "can't open ~/x:
    // Permission denied".
    std::string reason;
    // "Make it writable only by you (chmod go-w ~/.local/share)."; empty
    // when there is nothing to suggest.
    std::string remedy;

    // The reason, then the remedy, as one text.
    std::string sentence() const;

    static FolderProblem of(const CheckedFolder::Failure& failure, const std::string& home);
    // The same with the user's home folder.
    static FolderProblem of(const CheckedFolder::Failure& failure);

    bool operator==(const FolderProblem&) const = default;
};

} // namespace corvane
