// The per-user data folder: $XDG_DATA_HOME when it is set to an absolute
// path, else ~/.local/share (home from $HOME, else the password database).
// The documents live in its "Corvane" folder, session history in
// "Corvane/History". Tests point HOME and XDG_DATA_HOME at a temporary folder.
#pragma once

#include <filesystem>

namespace corvane {

// The user's home folder: $HOME when it is set and not empty, else the
// password database's entry. Throws std::runtime_error when neither names one.
std::filesystem::path homeFolder();

// Throws std::runtime_error when neither variable nor the password database
// names a home folder.
std::filesystem::path userDataFolder();

// userDataFolder() / "Corvane".
std::filesystem::path corvaneDataFolder();

} // namespace corvane
