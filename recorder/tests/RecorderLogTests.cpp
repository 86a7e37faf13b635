#include "recorder/RecorderLog.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/tests/TempDir.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "YYYY-MM-DD hh:mm:ss +0000 pid <this process>: <message>"
bool isLogLine(std::string_view line, std::string_view message) {
    const std::string_view shape = "0000-00-00 00:00:00 +0000";
    if (line.size() < shape.size()) return false;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const bool digit = line[k] >= '0' && line[k] <= '9';
        if (shape[k] == '0' && k < 19 ? !digit : line[k] != shape[k]) return false;
    }
    return line.substr(shape.size()) == " pid " + std::to_string(::getpid()) + ": " + std::string(message);
}

class RecorderLogTest : public ::testing::Test {
protected:
    const testing::TempDir folder_;
    const fs::path dir_ = folder_.path();
    const fs::path log_ = dir_ / "recorder.log";
    const fs::path old_ = dir_ / "recorder.log.old";
};

TEST_F(RecorderLogTest, LinesCarryTheUtcTimeAndTheProcess) {
    EXPECT_EQ(RecorderLog::line("stopped recording: disk full", 1740837909, 4242),
              "2025-03-01 14:05:09 +0000 pid 4242: stopped recording: disk full\n");
    EXPECT_EQ(RecorderLog::line("two\nlines", 0, 1), "1970-01-01 00:00:00 +0000 pid 1: two\nlines\n");
}

TEST_F(RecorderLogTest, ANewLogIsPrivateAndLinesAreAppended) {
    const mode_t previous = ::umask(0);
    RecorderLog::write("session history unavailable: SQLite 14: unable to open database file", dir_.string());
    ::umask(previous);
    RecorderLog::write("second", dir_.string());
    struct stat info {};
    ASSERT_EQ(::stat(log_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string text = contents(log_);
    const std::string first = "session history unavailable: SQLite 14: unable to open database file";
    ASSERT_TRUE(text.ends_with("\n"));
    const std::size_t split = text.find('\n');
    EXPECT_TRUE(isLogLine(std::string_view(text).substr(0, split), first)) << text;
    EXPECT_TRUE(isLogLine(std::string_view(text).substr(split + 1, text.size() - split - 2), "second")) << text;
}

TEST_F(RecorderLogTest, TheLogIsRotatedOnceItExceeds256KiB) {
    const std::string full(0x40000, 'x');
    std::ofstream(old_) << "older";
    std::ofstream(log_) << full;
    fs::permissions(log_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Exactly 256 KiB is not above the limit: appended.
    RecorderLog::write("one", dir_.string());
    EXPECT_EQ(contents(old_), "older");
    const std::string grown = contents(log_);
    EXPECT_TRUE(grown.starts_with(full));
    EXPECT_TRUE(grown.ends_with(": one\n"));

    // Now it is: the next line starts a new private log.
    RecorderLog::write("two", dir_.string());
    EXPECT_EQ(contents(old_), grown);
    EXPECT_TRUE(contents(log_).ends_with(": two\n"));
    EXPECT_EQ(contents(log_).find(": one"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(log_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Recorders sharing the log may find it full at the same moment: one of them
// rotates it, and no line, neither the full log's nor a new one, is lost.
TEST_F(RecorderLogTest, WritersRotatingAtTheSameMomentLoseNoLine) {
    constexpr int writers = 8;
    const std::string full = "full log\n" + std::string(0x40000, 'x') + "\n";
    for (int round = 0; round < 40; ++round) {
        fs::remove(old_);
        std::ofstream(log_) << full;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int k = 0; k < writers; ++k)
            threads.emplace_back([&, k] {
                ++ready;
                while (ready.load() < writers)
                    std::this_thread::yield();
                RecorderLog::write("writer " + std::to_string(k), dir_.string());
            });
        for (std::thread& thread : threads)
            thread.join();

        const std::string old = fs::exists(old_) ? contents(old_) : "";
        const std::string current = contents(log_);
        ASSERT_TRUE(old.starts_with(full)) << "round " << round << ": " << old.size() << " bytes rotated";
        EXPECT_EQ(current.find("full log"), std::string::npos) << "round " << round;
        for (int k = 0; k < writers; ++k) {
            const std::string line = ": writer " + std::to_string(k) + "\n";
            const auto count = [&](const std::string& text) {
                std::size_t found = 0;
                for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                    ++found;
                return found;
            };
            ASSERT_EQ(count(old) + count(current), 1u) << "round " << round << ", writer " << k;
        }
    }
}

TEST_F(RecorderLogTest, AMissingFolderIsASilentNoOp) {
    RecorderLog::write("lost", (dir_ / "missing").string());
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

} // namespace
} // namespace corvane
