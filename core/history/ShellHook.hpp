#pragma once

// The text that starts session recording from the user's zsh: the hook
// script, and the marked block at the top of the zsh start-up file that
// sources it. Everything here only builds and transforms text.
//
// The block's line sources the hook only when it is a regular file of the
// user's own (zsh's -O: owned by the shell's effective user), never through
// a link, and checks that on the file it opened (without following a link
// or blocking on a FIFO), not on the name again, so a file put in its place
// between the check and the reading is never run. It is then read through
// the open file (/dev/fd). A shell that cannot open it so (no zsh/system
// module) sources nothing. Earlier releases wrote a line that sourced
// whatever stood at the path: renew() finds both forms.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::ShellHook {

// Where the recorder and the history folder are, and the files the folder holds.
struct Paths {
    std::string recorder;      // absolute path of the recorder executable
    std::string historyFolder; // absolute path, no trailing slash

    std::string database() const;
    std::string enabledFlag() const; // recording is allowed only while it exists
    std::string pausedFlag() const;  // all recording pauses while it exists
    std::string excludeFile() const; // program names never recorded, one a line

    bool operator==(const Paths&) const = default;
};

// One zsh single-quoted word: 'text', each ' written as '\''. A NUL cannot be
// quoted: throws std::invalid_argument.
std::string quote(std::string_view text);

struct Markers {
    std::string begin;
    std::string end;
};
Markers blockMarkers(std::string_view brand);

// The four lines of the marked block, without a final line feed. Throws
// std::invalid_argument for a hook path holding a NUL.
std::string block(std::string_view brand, std::string_view hookPath);

struct Installed {
    std::string text;
    bool changed;
};
// The text with every earlier block removed and a new one at the very top.
Installed install(std::string_view into, std::string_view brand, std::string_view hookPath);

struct Removed {
    std::string text;
    bool found;
};
// The text without the block and without one blank line right after it.
Removed remove(std::string_view from, std::string_view brand);
// The same for every block in the text.
Removed removeEvery(std::string_view from, std::string_view brand);

// The hook a block sources from now on, given the one its line names (in
// this form or an earlier one; none when no line of it names a hook): none
// takes the block out.
using HookChoice = std::function<std::optional<std::string>(const std::optional<std::string>& named)>;
// Every block in the text, in place: made exactly block(brand, hook) for the
// hook `choose` gives, or taken out with one blank line after it as remove()
// does. What is around each block stays byte for byte.
Installed renew(std::string_view text, std::string_view brand, const HookChoice& choose);

// Whether a begin marker line is followed later by an end marker line.
bool isInstalled(std::string_view in, std::string_view brand);

// The hook script. Throws std::invalid_argument when a path holds a NUL.
std::string script(std::string_view brand, const Paths& paths);

} // namespace corvane::ShellHook
