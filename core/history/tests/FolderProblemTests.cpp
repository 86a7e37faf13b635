/*
 * Checks that a failure from checking a folder becomes a statement and advice a person can act on.
 * Real files, folders and links are made in a temporary folder that also serves as the home
 * folder, because the advice depends on what is found at the path as well as on the error.
 */
#include "core/history/FolderProblem.hpp"

#include "core/history/tests/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

// Each refusal names the path as the person knows it, why, and what to do;
// one that is not a refusal says what was tried and the system's reason.
TEST(FolderProblem, NamesThePathWhyAndWhatToDo) {
    testing::TempFolder temp;
    // Passing the temporary folder as home is what turns its paths into ones starting with ~ in
    // the expected texts.
    const std::string home = temp.path();
    std::filesystem::create_directories(temp / "shared");
    std::filesystem::create_directories(temp / "odd name");
    std::ofstream(temp / "file").flush();
    std::filesystem::create_symlink(temp / "shared", temp / "link");
    const auto refused = [](TrustError why, const std::string& path) {
        return CheckedFolder::Failure(make_error_code(why), "", path);
    };
    struct Case {
        CheckedFolder::Failure failure;
        FolderProblem expected;
    };
    // The same error, anotherUser, gives different advice for a folder than for a link or a file,
    // and the link counts as a link although it leads to a folder. The path with a space is quoted
    // in the chmod command and written out in full, since a shell does not expand ~ inside quotes.
    // A path outside home stays as it is.
    const std::vector<Case> cases{
        {refused(TrustError::othersCanWrite, temp / "shared"),
         {"~/shared can be changed by other users", "Make it writable only by you (chmod go-w ~/shared)."}},
        {refused(TrustError::othersCanWrite, temp / "odd name"),
         {"~/odd name can be changed by other users",
          "Make it writable only by you (chmod go-w '" + (temp / "odd name") + "')."}},
        {refused(TrustError::anotherUser, temp / "shared"),
         {"~/shared belongs to another user", "Move it out of the way, or have it made yours."}},
        {refused(TrustError::anotherUser, temp / "link"), {"~/link belongs to another user", "Remove it."}},
        {refused(TrustError::anotherUser, temp / "file"), {"~/file belongs to another user", "Remove it."}},
        {refused(TrustError::link, temp / "link"), {"~/link is a link", "Remove it."}},
        {refused(TrustError::notRegularFile, temp / "shared"),
         {"~/shared isn't a regular file", "Remove it."}},
        {CheckedFolder::Failure(std::error_code(EACCES, std::generic_category()), "can't open",
                                "/elsewhere/x"),
         {"can't open /elsewhere/x: Permission denied", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.what());
        EXPECT_EQ(FolderProblem::of(c.failure, home), c.expected);
    }
    EXPECT_EQ((FolderProblem{"x can be changed by other users", "Do this."}.sentence()),
              "x can be changed by other users. Do this.");
    // With no advice the sentence ends after the problem, without a trailing space or a second
    // full stop.
    EXPECT_EQ((FolderProblem{"can't open x: Permission denied", ""}.sentence()),
              "can't open x: Permission denied.");
}

} // namespace
} // namespace corvane
