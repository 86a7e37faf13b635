// The per-user data folder: $XDG_DATA_HOME when it is set to an absolute
// path, else ~/.local/share (home from $HOME, else the password database).
// The documents live in its "Corvane" folder, session history in
// "Corvane/History". Tests point HOME and XDG_DATA_HOME at a temporary folder.
#pragma once

#include <filesystem>

namespace corvane {

// Throws std::runtime_error when neither variable nor the password database
// names a home folder.
std::filesystem::path userDataFolder();

// userDataFolder() / "Corvane".
std::filesystem::path corvaneDataFolder();

} // namespace corvane
