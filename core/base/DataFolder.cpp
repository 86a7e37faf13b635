/*
 * Each folder builds on the one before: the home folder, the data folder below it unless the
 * environment names one, then the program's own.
 */
#include "core/base/DataFolder.hpp"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace corvane {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found left null, so both are tested. pw_dir points into
    // buffer, and the returned path copies it before buffer is freed.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    throw std::runtime_error("no home folder: HOME is not set and the user has no password entry");
}

std::filesystem::path userDataFolder() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
    return homeFolder() / ".local" / "share";
}

std::filesystem::path corvaneDataFolder() { return userDataFolder() / "Corvane"; }

} // namespace corvane
