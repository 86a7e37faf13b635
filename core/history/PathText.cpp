/*
 * Splits and shortens paths purely as text, without looking at the file system; only `homeFolder`
 * asks the system. The text functions drop trailing slashes first, so "/a/b/" and "/a/b" give the
 * same result.
 */
#include "core/history/PathText.hpp"

#include "core/base/DataFolder.hpp"

#include <stdexcept>

namespace corvane::PathText {

namespace {

std::string_view trimmingTrailingSlashes(std::string_view path) {
    // Stops at one character, so "///" becomes "/" and not the empty path.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::string lastComponent(std::string_view path) {
    path = trimmingTrailingSlashes(path);
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string deletingLastComponent(std::string_view path) {
    path = trimmingTrailingSlashes(path);
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    auto folder = path.substr(0, slash);
    // "a//b" keeps "a", "/b" keeps the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    // For "/b" the slash is at 0 and the folder is empty, which means the root.
    if (folder.empty()) return "/";
    return std::string(folder);
}

std::string abbreviatingHome(std::string_view path, std::string_view home) {
    home = trimmingTrailingSlashes(home);
    // An empty home is a prefix of every path and would turn "/tmp" into "~/tmp".
    if (home.empty() || home == "/") return std::string(path);
    if (path.substr(0, home.size()) != home) return std::string(path);
    auto rest = path.substr(home.size());
    if (rest.empty()) return "~";
    if (rest.front() != '/') return std::string(path); // "/home/bobby" is not inside "/home/bob"
    rest = trimmingTrailingSlashes(rest);
    if (rest == "/") return "~";
    return "~" + std::string(rest);
}

std::string homeFolder() {
    try {
        return corvane::homeFolder().string();
    } catch (const std::runtime_error&) {
        // `abbreviatingHome` takes an empty home as nothing to abbreviate, so callers need no
        // error handling.
        return "";
    }
}

} // namespace corvane::PathText
