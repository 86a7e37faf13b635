/*
 * Tests how ZshConfig learns which folder holds zsh's start-up files: it runs a shell, looks in
 * the output for a marker followed by a path, and falls back to the home folder when that gives no
 * answer. The fixture keeps a home folder inside a temporary folder. Its probe() describes an
 * ordinary run, and fakeZsh() swaps in a script, so that a test controls the output, exit status
 * and timing.
 */
#include "app/sessions/ZshConfig.hpp"

#include "app/sessions/tests/HistorySideTestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <sys/stat.h>

namespace corvane {
namespace {

using testing::readText;
using testing::TempFolder;
using testing::writeText;

class ZshConfigTest : public ::testing::Test {
protected:
    // The home folder must exist, since a marker that names an absent folder counts as no answer.
    ZshConfigTest() { std::filesystem::create_directories(home()); }

    std::string home() const { return temp / "home"; }
    ZshConfig::Probe probe() const {
        ZshConfig::Probe probe;
        probe.home = home();
        probe.user = "tester";
        // A loaded machine can take seconds to start a shell; only the test of
        // the limit itself keeps the real one.
        probe.timeLimit = 30;
        return probe;
    }
    // A stand-in for zsh: a shell script run in its place.
    ZshConfig::Probe fakeZsh(const std::string& body) const {
        // The path is the same for each call, so a later script replaces the earlier one; use a
        // probe before building the next.
        const std::string path = temp / "fake-zsh";
        writeText(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        ZshConfig::Probe fake = probe();
        fake.zsh = path;
        return fake;
    }

    TempFolder temp;
};

TEST_F(ZshConfigTest, RealZshNamesItsHomeOrTheFolderTheUserChose) {
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(probe()), home());
    EXPECT_EQ(ZshConfig::startupFilePath(probe()), home() + "/.zshrc");

    // The user's .zshenv moves the start-up files and prints a greeting first.
    std::filesystem::create_directories(home() + "/dotfiles");
    // The greeting holds a marker of its own, so taking the first one would yield /nowhere instead
    // of dotfiles.
    writeText(home() + "/.zshenv", "echo hello __CV_ZDOTDIR__/nowhere\nZDOTDIR=$HOME/dotfiles\n");
    EXPECT_EQ(ZshConfig::startupFilePath(probe()), home() + "/dotfiles/.zshrc");

    writeText(home() + "/.zshenv", "ZDOTDIR=$HOME/missing\n");
    EXPECT_EQ(ZshConfig::startupFilePath(probe()), home() + "/.zshrc") << "a folder that does not exist";
}

TEST_F(ZshConfigTest, TheFolderFollowsTheLastMarker) {
    std::filesystem::create_directories(home() + "/z");
    struct Case {
        std::string output;
        std::optional<std::string> folder;
    };
    // A newline after the folder spoils the answer, which is why the fake scripts print with
    // printf '%s' and not echo.
    const std::vector<Case> cases{
        {"__CV_ZDOTDIR__" + home(), home()},
        {"Welcome!\n__CV_ZDOTDIR__/tmp\n__CV_ZDOTDIR__" + home() + "/z", home() + "/z"},
        {"no marker " + home(), std::nullopt},
        {"__CV_ZDOTDIR__", std::nullopt},
        {"__CV_ZDOTDIR__" + home() + "/absent", std::nullopt},
        {"__CV_ZDOTDIR__" + home() + "\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ZshConfig::folderFromOutput(c.output), c.folder) << c.output;
}

TEST_F(ZshConfigTest, RunsWithExactlyTheFixedEnvironment) {
    ::setenv("CORVANE_PROBE_SENTINEL", "leaked", 1);
    const std::string seen = temp / "environment";
    // The script saves its environment before it answers, and the answer comes from its own $HOME,
    // so it also shows that HOME was passed on.
    const auto fake = fakeZsh("env > '" + seen + "'\nprintf '%s' \"__CV_ZDOTDIR__$HOME\"");
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fake), home());
    ::unsetenv("CORVANE_PROBE_SENTINEL");
    const std::string environment = readText(seen);
    EXPECT_NE(environment.find("HOME=" + home() + "\n"), std::string::npos) << environment;
    EXPECT_NE(environment.find("USER=tester\n"), std::string::npos) << environment;
    EXPECT_NE(environment.find("PATH=/usr/bin:/bin\n"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("CORVANE_PROBE_SENTINEL"), std::string::npos) << environment;
}

TEST_F(ZshConfigTest, AFailingOrUselessProbeGivesNothing) {
    // On its own this script succeeds, so in the first case below only the exit status 3 can cause
    // the refusal.
    const std::string marker = "printf '%s' \"__CV_ZDOTDIR__$HOME\"";
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fakeZsh(marker + "\nexit 3")), std::nullopt) << "a failure status";
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fakeZsh("head -c 3000000 /dev/urandom")), std::nullopt) << "garbage";
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fakeZsh("kill -9 $$")), std::nullopt) << "killed";
    ZshConfig::Probe missing = probe();
    missing.zsh = temp / "no-such-zsh";
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(missing), std::nullopt);
    // A zsh that cannot be run still leaves a usable path, the one in the home folder.
    EXPECT_EQ(ZshConfig::startupFilePath(missing), home() + "/.zshrc");

    // A greeting several pipe buffers long before the marker is read through
    // (small enough to pass well inside the time limit on a loaded machine).
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fakeZsh("head -c 300000 /dev/zero | tr '\\0' x\n" + marker)), home());
}

TEST_F(ZshConfigTest, ZshPrintsToABlockingPipe) {
    // A zsh that prints faster than it is read must wait, not fail with
    // EAGAIN: on a loaded machine a long greeting outruns the reader.
    const std::string flags = R"(flags=$(sed -n 's/^flags:[[:space:]]*//p' /proc/$$/fdinfo/1))";
    // $$ stays the script's own process inside $( ), so the flags are those of the probe's pipe,
    // not of the substitution's. They are octal, and 04000 is O_NONBLOCK on Linux: 01 passes,
    // while 04001 leads to exit 4 and no answer.
    const auto fake = fakeZsh(flags + "\n[ $(( flags & 04000 )) -eq 0 ] || exit 4\nprintf '%s' \"__CV_ZDOTDIR__$HOME\"");
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fake), home());
}

TEST_F(ZshConfigTest, AHangingProbeIsKilledAndReapedAtTheTimeLimit) {
    const std::string pidFile = temp / "pid";
    // The background sleep inherits the output pipe and can hold it open after the shell dies, so
    // waiting for end of file could last 600 seconds.
    auto fake = fakeZsh("echo $$ > '" + pidFile + "'\nsleep 600 &\nwait");
    // Restores the default limit; the fixture's 30 seconds would break the upper bound below.
    fake.timeLimit = ZshConfig::Probe{}.timeLimit;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(ZshConfig::askZshForZDOTDIR(fake), std::nullopt);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 30) << "stopped at the limit, not when the program ends";

    const pid_t pid = std::stoi(readText(pidFile));
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still does, so
    // ESRCH proves that it was waited for.
    EXPECT_EQ(::kill(pid, 0), -1) << "reaped, not left as a zombie";
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
} // namespace corvane
