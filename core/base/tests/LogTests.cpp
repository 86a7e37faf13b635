/*
 * Tests two destinations of a log message: an in-memory Log::Capture, and the exact text written
 * to standard error. The second test swaps the process's own descriptor for a file and back.
 */
#include "core/base/Log.hpp"

#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace corvane {
namespace {

TEST(Log, CaptureCollectsEntriesAndNests) {
    const Log log("Corvane", "app");
    // Captures nest: while the inner one lives it alone takes the entries, and the outer one
    // resumes once the inner scope closes. So the outer ends with "first" and "third".
    Log::Capture outer;
    log.error("first");
    {
        Log::Capture inner;
        Log("Corvane", "history").info("second");
        ASSERT_EQ(inner.entries().size(), 1u);
        EXPECT_EQ(inner.entries()[0].category, "history");
        EXPECT_EQ(inner.entries()[0].level, Log::Level::info);
    }
    log.notice("third");
    const auto entries = outer.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "first");
    EXPECT_EQ(entries[0].level, Log::Level::error);
    EXPECT_EQ(entries[1].message, "third");
    EXPECT_TRUE(outer.contains("thi"));
    EXPECT_FALSE(outer.contains("second"));
}

TEST(Log, WritesOneLinePerEventToStandardError) {
    testing::TempDir dir;
    const auto file = dir / "stderr.txt";
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    Log("Corvane", "app").error("Couldn't read settings:\nline two\x01");
    Log("Corvane", "animation").info("frames 42");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // One event must stay one line, so the newline inside the message arrives as a backslash and
    // an "n", and the control byte as the four characters \x01.
    EXPECT_EQ(text.str(), "error Corvane/app: Couldn't read settings:\\nline two\\x01\n"
                          "info Corvane/animation: frames 42\n");
}

} // namespace
} // namespace corvane
