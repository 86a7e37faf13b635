#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/Files.hpp"
#include "recorder/tests/RecordedZsh.hpp"

// A key the session decided, shown again later without its prefix by a real
// program, and a key in what the recorder stores about the session besides
// its output, recorded by the real program in a real zsh.

namespace corvane {
namespace {

using testing::Terminal;
using testing::TestSecret;
using testing::ZshRecorderTest;

// A line of JSON longer than the screen, the key whole within its first 80
// columns, and the last character of the key's prefix in column 40: where a
// pager scrolled half a screen sideways begins.
std::string jsonLine(const TestSecret& secret) {
    const std::string before = "{\"note\": \"" + std::string(18 - secret.visible, '.') + "\", \"token\": \"";
    return before + secret.text + "\", \"scope\": \"repository contents, read and write\"}";
}

// `less -S` shows the line cut at the screen's width, the key whole; half a
// screen to the right, the body again without its prefix.
TEST_F(ZshRecorderTest, AKeyShownAgainScrolledSidewaysInAPagerIsStoredNowhereInClear) {
    const TestSecret& secret = testing::testSecrets()[1];
    const std::string line = jsonLine(secret);
    ASSERT_EQ(line.substr(40, 1), secret.text.substr(secret.visible - 1, 1));
    writeFileAtomically(folder / "token.json", line + "\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    // The terminal shows what the program writes; only what is stored is masked.
    const auto key = [&](const std::string& keys, const std::string& shown) {
        terminal.forget();
        terminal.type(keys);
        ASSERT_TRUE(terminal.waitForText(shown)) << terminal.shown();
    };
    key("less -S token.json\r", secret.text);
    key("\x1b)", "contents, read and");
    key("q", "\x1b[?1049l");
    ASSERT_TRUE(terminal.waitFor(testing::atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);
    // The screen need not be sampled while it shows the first view.
    expectNothingOf(secret, 80, 24, false);
    HistoryDatabase db(database(), true);
    std::string all;
    for (const HistoryLine& stored : db.lines(onlySession(db).id)) all += stored.text + "\n";
    EXPECT_NE(all.find("_" + std::string(secret.body().size(), '*') + "\", \"scope\": \"repository contents"),
              std::string::npos)
        << all;
}

// An interpreter's code given on its command line names the program: the
// key in it is masked in the program list, as everywhere else.
TEST_F(ZshRecorderTest, AKeyInTheCodeAnInterpreterRunsIsMaskedInTheProgramList) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 on this machine";
    const TestSecret& secret = testing::testSecrets()[1];
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    const std::string command = "python3 -c 'import time; tok=\"" + secret.text + "\"; time.sleep(2.5)'";
    terminal.type(command);
    ASSERT_TRUE(terminal.waitForText("sleep(2.5)'")) << terminal.shown();
    // The foreground program is looked at every second while it runs.
    ASSERT_TRUE(testing::enter(terminal)) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24);
    HistoryDatabase db(database(), true);
    const HistorySession session = onlySession(db);
    std::string programs;
    for (const std::string& program : session.programs) programs += program + "\n";
    EXPECT_NE(programs.find("import time; tok=\"ghp_****"), std::string::npos) << programs;
    EXPECT_FALSE(testing::showsPartOf(programs, secret)) << programs;
}

} // namespace
} // namespace corvane
