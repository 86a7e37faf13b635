#include "core/base/ExecutablePath.hpp"

#include <array>
#include <string_view>

#include <unistd.h>

#include "core/base/Unicode.hpp"

namespace corvane {

namespace {

// What the kernel appends to the link of a replaced executable.
constexpr std::string_view deletedSuffix = " (deleted)";

} // namespace

std::optional<std::string> executablePath(pid_t pid) {
    std::array<char, 4096> buffer{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    // A path that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string_view path(buffer.data(), static_cast<std::size_t>(length));
    if (path.ends_with(deletedSuffix)) path.remove_suffix(deletedSuffix.size());
    return repairedUtf8(path);
}

} // namespace corvane
