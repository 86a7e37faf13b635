// Replays every input the transcript processor's fuzz target found a fault
// with (recorder/tests/fuzz/regressions): each must be processed to the end,
// in a child process that gets a generous time limit, so a crash or a hang
// fails its own test.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "recorder/tests/fuzz/TranscriptFuzzInput.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr unsigned timeLimitSeconds = 120;

std::vector<fs::path> regressions() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(fs::path(CORVANE_SOURCE_DIR) / "recorder/tests/fuzz/regressions"))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

class TranscriptFuzzRegressionTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(TranscriptFuzzRegressionTest, IsProcessedToTheEnd) {
    std::ifstream in(GetParam(), std::ios::binary);
    const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(input.size(), 4u);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(timeLimitSeconds);
        fuzz::runTranscriptInput(input.data(), input.size());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "still running after the time limit" : "crashed");
}

INSTANTIATE_TEST_SUITE_P(Inputs, TranscriptFuzzRegressionTest, ::testing::ValuesIn(regressions()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name;
                             for (const char c : info.param.filename().string())
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

} // namespace
} // namespace corvane
