/*
 * Finds the running program by its process id and looks for resources beside it, asking the disk
 * anew at each call.
 */
#include "app/settings/AppBundle.hpp"

#include "core/base/ExecutablePath.hpp"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace corvane {

AppBundle AppBundle::current() {
    return AppBundle(executablePath(::getpid()).value_or(""));
}

std::optional<std::string> AppBundle::resource(std::string_view name, std::string_view extension) const {
    // An empty path has an empty parent, so the lookup would otherwise search the working
    // directory.
    if (executable_.empty()) return std::nullopt;
    std::string file(name);
    file += '.';
    file += extension;
    const std::filesystem::path path = std::filesystem::path(executable_).parent_path() / file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path.string();
}

} // namespace corvane
