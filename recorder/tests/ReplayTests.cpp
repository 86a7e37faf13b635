#include "recorder/Replay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/tests/TempDir.hpp"

namespace corvane {
namespace {

const std::string folder = std::string(CORVANE_SOURCE_DIR) + "/recorder/tests/replay/";

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome replay(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = Replay::run(arguments, out, err);
    return {status, out.str(), err.str()};
}

TEST(ReplayTest, GoldenTranscripts) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"shell-session", {"--cols", "40", "--rows", "6"}},
        {"pager-round-trip", {}},
        // Small pieces: the open full-screen program is snapshotted after each one.
        {"fullscreen-open", {"--read", "64", "--cols", "30", "--rows", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {folder + c.name + ".raw"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome run = replay(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, contents(folder + c.name + ".txt"));
    }
}

// A token split between pieces reaches the screen partly unmasked; the
// printed lines are masked like stored ones, whatever the piece size.
TEST(ReplayTest, ASecretSplitBetweenPiecesIsMaskedWhole) {
    const testing::TempDir dir;
    const std::string path = dir / "token.raw";
    const std::string body = "Xq7Zp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0Vt3Uw9";
    std::ofstream(path, std::ios::binary) << "x ghp_" << body << "\r\nnext\r\n";
    const std::string expected = "x ghp_" + std::string(body.size(), '*') + "\nnext\n";
    for (const char* read : {"1", "7", "20", "4096"}) {
        EXPECT_EQ(replay({path, "--read", read}).out, expected) << "--read " << read;
    }
}

// Words that begin like keys (and are none), on every line of a long log:
// wherever a piece ends, with one of them cut or on the cursor's line, the
// next pieces decide it, and nothing is printed masked.
TEST(ReplayTest, WordsThatBeginLikeKeysAreNeverMaskedWhereverAPieceEnds) {
    const testing::TempDir dir;
    const std::vector<std::string> words = {"sk-learn", "hf_hub_download("};
    for (const std::string& word : words) {
        const std::string path = dir / "log.raw";
        std::string log;
        for (int k = 0; k < 3000; ++k) {
            std::string line = std::to_string(k);
            while (line.size() + word.size() < 78) line += " " + word;
            log += line + "\r\n";
        }
        std::ofstream(path, std::ios::binary) << log;
        for (const char* read : {"4096", "16384", "65536"}) {
            const Outcome run = replay({path, "--read", read});
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3000);
            EXPECT_EQ(run.out.find('*'), std::string::npos) << word << " --read " << read;
        }
    }
}

// A line longer than the scrollback holds (50000 rows at 20 columns) loses
// its first rows before it ends: printed as the recorder stores it, one
// marker stands where they are missing, however many readings lost rows.
TEST(ReplayTest, ALineLongerThanTheScrollbackHasOneMarker) {
    const testing::TempDir dir;
    const std::string path = dir / "long.raw";
    std::ofstream(path, std::ios::binary) << "start\r\n" << std::string(1 << 20, 'x') << "\r\nend\r\n";
    const Outcome run = replay({path, "--cols", "20", "--rows", "4", "--read", "65536"});
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << run.out.substr(0, 400);
    EXPECT_EQ(lines[0], "start");
    EXPECT_EQ(lines[1], "Some output came too fast to record");
    EXPECT_EQ(lines[2], std::string(lines[2].size(), 'x'));
    EXPECT_EQ(lines[3], "end");
}

TEST(ReplayTest, OptionsAreFoundAnywhereAndFallBackToTheirDefaults) {
    const std::string path = folder + "shell-session.raw";
    const std::string expected = contents(folder + "shell-session.txt");
    EXPECT_EQ(replay({path, "--rows", "+6", "--cols", "40"}).out, expected);
    EXPECT_EQ(replay({path, "--cols", "40", "--rows", "6", "--cols", "80"}).out, expected); // the first one counts
    // Not integers: the defaults (80 by 24) hold, which give another transcript.
    const std::string defaults = replay({path}).out;
    EXPECT_EQ(replay({path, "--cols", "forty", "--rows", "6x"}).out, defaults);
    EXPECT_EQ(replay({path, "--cols", "--rows"}).out, defaults);
    EXPECT_NE(defaults, expected);
}

TEST(ReplayTest, AValueWithTwoSignsIsNoNumber) {
    const std::string path = folder + "shell-session.raw";
    EXPECT_EQ(replay({path, "--cols", "+-40"}).out, replay({path}).out);
}

TEST(ReplayTest, UsageErrors) {
    const std::string usage = "usage: corvane-rec replay <raw file> [--cols N] [--rows N] [--read N]\n";
    const std::string path = folder + "shell-session.raw";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {folder + "no-such-file.raw"},
        {folder},
        {path, "--read", "0"},
        {path, "--read", "-4096"},
    };
    for (const auto& arguments : cases) {
        const Outcome run = replay(arguments);
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usage);
    }
}

} // namespace
} // namespace corvane
