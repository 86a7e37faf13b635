/*
 * Checks which file a process id is reported to run, for the test program itself and for a child
 * started from a copied program that is deleted while it runs. The child has to be alive during
 * the question, and is killed and reaped afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/ExecutablePath.hpp"
#include "core/base/tests/TempDir.hpp"

namespace corvane {
namespace {

TEST(ExecutablePathTest, NamesTheRunningProgram) {
    const std::optional<std::string> path = executablePath(getpid());
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->ends_with("/core_base_tests")) << *path;
    // Ids that can't belong to a process give none; the last is above the highest process id Linux
    // hands out.
    EXPECT_EQ(executablePath(0), std::nullopt);
    EXPECT_EQ(executablePath(-1), std::nullopt);
    EXPECT_EQ(executablePath(2147483647), std::nullopt);
}

// A program whose file is replaced while it runs (an update) keeps its name.
TEST(ExecutablePathTest, LeavesOffTheMarkOfAReplacedFile) {
    testing::TempDir folder;
    const std::string copy = (folder / "corvane-rec").string();
    std::filesystem::copy_file("/bin/sleep", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    char* argv[] = {const_cast<char*>(copy.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    // Returns the error itself instead of setting errno, so 0 means the child was started.
    ASSERT_EQ(posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv, environ), 0);
    // From here on Linux adds " (deleted)" to the name it gives for the running file; the answer
    // has to come without it.
    std::filesystem::remove(copy);

    EXPECT_EQ(executablePath(pid), copy);

    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise stay as a zombie.
    waitpid(pid, nullptr, 0);
}

} // namespace
} // namespace corvane
