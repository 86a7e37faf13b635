#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/Files.hpp"
#include "recorder/tests/RecordedZsh.hpp"

// Keys that break at the edge of a region narrower than the screen and go on
// in the region's next row, after its frame, number column or indent: panes
// side by side, an editor's split windows, a number column, a table's
// cells. Real programs, recorded in a real zsh by the real recorder.

namespace corvane {
namespace {

using testing::Terminal;
using testing::TestSecret;
using testing::ZshRecorderTest;

bool installed(const std::string& program) {
    if (program == "vim") return !testing::editorPath().empty();
    for (const char* folder : {"/usr/bin/", "/bin/"})
        if (access((folder + program).c_str(), X_OK) == 0) return true;
    return false;
}

struct Viewer {
    const char* name;
    const char* program;
    // What the program is started with, what the screen shows once the key
    // is drawn, and the keys that end it.
    std::string (*command)(const TestSecret& secret);
    const char* shown;
    const char* quit;
};

// A line that puts the margin of an 80-column screen, or of a window half
// as wide, some way into the key.
std::string keyLine(const TestSecret& secret) {
    return "export GITHUB_TOKEN_FOR_THE_BUILD_SERVER_AND_DEPLOYS=" + secret.text;
}

const std::vector<Viewer>& viewers() {
    static const std::vector<Viewer> all{
        {"tmux, panes side by side", "tmux",
         [](const TestSecret&) {
             return std::string(
                 "TMUX_TMPDIR=$PWD tmux -f /dev/null new-session 'zsh -f' \\; split-window -h 'zsh -f' "
                 "\\; send-keys 'cat k.txt' Enter; true");
         },
         "line two", "tmux kill-server\r"},
        {"an editor's windows side by side", "vim",
         [](const TestSecret&) { return testing::editorPath() + " -u NONE -N -O k.txt other.txt"; },
         "line two", ":qa!\r"},
        {"an editor with line numbers", "vim",
         [](const TestSecret&) { return testing::editorPath() + " -u NONE -N -c 'set number' k.txt"; },
         "line two", ":qa!\r"},
        {"a pager with line numbers", "less", [](const TestSecret&) { return std::string("less -N k.txt"); },
         "line two", "q"},
        {"a table whose cells wrap", "sqlite3",
         [](const TestSecret& secret) {
             return "sqlite3 -cmd '.mode box --wrap 20' :memory: \"select 'export' as name, '" + secret.text +
                    "' as token;\"";
         },
         "\xe2\x94\x98", ""},
    };
    return all;
}

class RegionKeyTest : public ZshRecorderTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(RegionKeyTest, AKeyBrokenAtARegionsEdgeIsStoredNowhereInClear) {
    const Viewer& viewer = viewers()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const TestSecret& secret = testing::testSecrets()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    if (!installed(viewer.program)) GTEST_SKIP() << viewer.program << " is not installed";
    SCOPED_TRACE(std::string(viewer.name) + ", " + secret.name);
    writeFileAtomically(folder / "k.txt", "# settings\n" + keyLine(secret) + "\nline two\n");
    writeFileAtomically(folder / "other.txt", "one\ntwo\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    terminal.type(viewer.command(secret) + "\r");
    ASSERT_TRUE(terminal.waitForText(viewer.shown)) << terminal.shown();
    // Long enough for the writer to save what it may meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (*viewer.quit == 0) {
        // A program that ends by itself.
        ASSERT_TRUE(terminal.waitFor(testing::atPrompt)) << terminal.shown();
    } else {
        terminal.forget();
        terminal.type(viewer.quit);
        // The program's own prompts may look like the shell's.
        ASSERT_TRUE(terminal.waitFor([&](const std::string& shown) {
            return testing::atPrompt(shown) &&
                   (shown.find("exited]") != std::string::npos || shown.find("\x1b[?1049l") != std::string::npos);
        })) << terminal.shown();
    }
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24, false);
}

INSTANTIATE_TEST_SUITE_P(ViewersAndKeys, RegionKeyTest,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Values(0, 1)));

// A key typed in the right one of two panes side by side, breaking at the
// screen's edge and going on after the frame, then rubbed out.
TEST_F(ZshRecorderTest, AKeyTypedInAPaneIsStoredNowhereInClear) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
    const TestSecret& secret = testing::testSecrets()[1];
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    terminal.type(
        "TMUX_TMPDIR=$PWD tmux -f /dev/null new-session 'zsh -f' \\; split-window -h 'zsh -f'; true\r");
    // The panes' frame and status line, then the right pane's prompt.
    ASSERT_TRUE(terminal.waitForText("0:zsh")) << terminal.shown();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    testing::typeKeys(terminal, "export GITHUB_TOKEN=" + secret.text);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    terminal.type("\x15");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    terminal.forget();
    terminal.type("tmux kill-server\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
        return testing::atPrompt(shown) && shown.find("exited]") != std::string::npos;
    })) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24, false);
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// A private key printed in the right one of two panes side by side: the
// multiplexer draws only the pane's final screen, where the key's begin
// line no longer shows, and each of its lines wraps over two of the
// pane's rows.
TEST_F(ZshRecorderTest, APrivateKeyPrintedInAPaneIsStoredNowhereInClear) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
    const std::string characters = "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
    std::minstd_rand random(61);
    std::vector<std::string> body(26);
    std::string pem = "-----BEGIN RSA PRIVATE KEY-----\n";
    for (std::string& line : body) {
        for (int c = 0; c < 64; ++c) line += characters[random() % characters.size()];
        pem += line + "\n";
    }
    writeFileAtomically(folder / "id_rsa", pem + "-----END RSA PRIVATE KEY-----\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    terminal.type("TMUX_TMPDIR=$PWD tmux -f /dev/null new-session 'zsh -f' \\; split-window -h 'zsh -f' "
                  "\\; send-keys 'cat id_rsa' Enter; true\r");
    ASSERT_TRUE(terminal.waitForText("END RSA")) << terminal.shown();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    terminal.forget();
    terminal.type("tmux kill-server\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
        return testing::atPrompt(shown) && shown.find("exited]") != std::string::npos;
    })) << terminal.shown();
    exitZsh(terminal, pid);
    for (const std::string& line : body) {
        SCOPED_TRACE(line);
        expectNothingOf({"private key", line, 0}, 80, 24, false);
    }
}

} // namespace
} // namespace corvane
