/*
 * Turns a failed folder check into a sentence for the user: what is wrong and, for some refusals,
 * what to do about it. of() chooses the reason and remedy, and sentence() joins them.
 */
#include "core/history/FolderProblem.hpp"

#include "core/history/PathText.hpp"
#include "core/history/ShellHook.hpp"

#include <algorithm>
#include <string_view>

#include <sys/stat.h>

namespace corvane {

namespace {

// The path as a shell word: as shown when nothing in it needs quoting (a
// leading "~/" is expanded by the shell), else the whole path quoted.
std::string shellWord(const std::string& path, const std::string& shown) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-+,@%:=").find(c) != std::string_view::npos;
    };
    // Only a leading "~" alone or before a slash is exempt, as quotes would stop the shell
    // expanding it. "~/a b" has a space, so the full path is quoted instead.
    const bool home = shown == "~" || shown.starts_with("~/");
    if (std::all_of(shown.begin() + (home ? 1 : 0), shown.end(), plain)) return shown;
    try {
        return ShellHook::quote(path);
    } catch (const std::exception&) {
        return shown;
    }
}

bool isFolder(const std::string& path) {
    // lstat doesn't follow links, so a link to a folder is no folder here, nor is a path that
    // can't be read.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string FolderProblem::sentence() const {
    // The reason is stored without its full stop, while a remedy brings its own.
    return remedy.empty() ? reason + "." : reason + ". " + remedy;
}

FolderProblem FolderProblem::of(const CheckedFolder::Failure& failure) {
    return of(failure, PathText::homeFolder());
}

FolderProblem FolderProblem::of(const CheckedFolder::Failure& failure, const std::string& home) {
    const std::string shown = PathText::abbreviatingHome(failure.path(), home);
    // An ordinary error gets the system's message and no remedy. Returning here also means the
    // cast below is applied only to refusals.
    if (!failure.isRefusal()) return {failure.action() + " " + shown + ": " + failure.code().message(), ""};
    FolderProblem problem{shown + " " + failure.code().message(), ""};
    switch (static_cast<TrustError>(failure.code().value())) {
    case TrustError::othersCanWrite:
        problem.remedy =
            "Make it writable only by you (chmod go-w " + shellWord(failure.path(), shown) + ").";
        break;
    case TrustError::anotherUser:
        problem.remedy =
            isFolder(failure.path()) ? "Move it out of the way, or have it made yours." : "Remove it.";
        break;
    case TrustError::link:
    case TrustError::notRegularFile:
        problem.remedy = "Remove it.";
        break;
    // Other refusals keep their reason and leave the remedy empty.
    default:
        break;
    }
    return problem;
}

} // namespace corvane
