#pragma once

// The history folder: the names of what it holds, and how the application
// and the recorder open it. It holds the hook every new zsh of the user
// sources and the user's transcripts, so nothing in it or on its way may be
// another user's to change or to read:
// - the folder is a CheckedFolder (every folder on its path the user's or
//   root's and closed to others), its own, and made private (0700) before
//   anything in it is looked at, so that once open nobody else can put a
//   file there or take one away;
// - every file the application or the recorder uses in it is a regular
//   file of the user's, reached without following a link, and is narrowed
//   to 0600 when found wider (`checkFiles`).

#include "core/base/CheckedFolder.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::HistoryFolder {

inline constexpr std::string_view hookFileName = "zsh-hook.zsh";
inline constexpr std::string_view enabledFileName = "enabled";
inline constexpr std::string_view pausedFileName = "paused";
inline constexpr std::string_view excludeFileName = "exclude";
inline constexpr std::string_view logFileName = "recorder.log";
inline constexpr std::string_view oldLogFileName = "recorder.log.old";

// Every file the application and the recorder read or write in it: the
// database and the files SQLite keeps beside it, the recorder's log and its
// older copy, the two flags, the never-record list and the hook.
const std::vector<std::string>& fileNames();

// Opens the history folder at `path`, made with its missing folders when
// `create` (each 0700). Throws CheckedFolder::Failure: for a folder on the
// way that another user can change, for a folder of another user's (root's
// included, unless the user is root), or when it cannot be opened or made.
CheckedFolder open(const std::string& path, bool create);

// Checks every file of fileNames() that is there: a regular file of the
// user's, narrowed to 0600. Throws CheckedFolder::Failure naming the first
// that is not (a link, a FIFO, a folder, another user's file).
void checkFiles(const CheckedFolder& folder);

// The flags as the recorder obeys them, read without following a link:
// anything at "paused" pauses; only a regular file of the user's at
// "enabled" allows recording. What is odd counts toward not recording.
bool isPaused(const CheckedFolder& folder);
bool isEnabled(const CheckedFolder& folder);

} // namespace corvane::HistoryFolder
