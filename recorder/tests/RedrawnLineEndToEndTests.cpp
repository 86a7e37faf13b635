#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/base/Files.hpp"
#include "recorder/tests/RecordedZsh.hpp"

// Keys typed into line editors that draw their whole line again on every
// key, recorded by the real program in a real zsh.

namespace corvane {
namespace {

using testing::Terminal;
using testing::TestSecret;
using testing::ZshRecorderTest;

// The least a line editor can be: after each key, a return, its prompt,
// the whole line and an erase to the end of the row.
const std::string minimalEditor = R"(import os, sys, termios, tty
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
line = ''
os.write(1, b'>>> ')
try:
    while True:
        c = os.read(fd, 1).decode()
        if c == '\r':
            break
        line = line[:-1] if c == '\x7f' else line + c
        os.write(1, ('\r>>> ' + line + '\x1b[K').encode())
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, saved)
os.write(1, ('\r\nread ' + str(len(line)) + '\r\n').encode())
)";

class RedrawnLineTest : public ZshRecorderTest, public ::testing::WithParamInterface<int> {};

TEST_P(RedrawnLineTest, AKeyTypedIntoAnEditorThatRedrawsItsLineIsStoredNowhereInClear) {
    writeFileAtomically(folder / "editor.py", minimalEditor);
    const TestSecret& secret = testing::testSecrets()[1];
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    terminal.type("python3 editor.py\r");
    ASSERT_TRUE(terminal.waitForText(">>> ")) << terminal.shown();
    for (const char c : "tok = '" + secret.text + "'") {
        terminal.type(std::string(1, c));
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    }
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor(testing::atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24);
}

INSTANTIATE_TEST_SUITE_P(KeyIntervals, RedrawnLineTest, ::testing::Values(5, 30, 150));

TEST_F(ZshRecorderTest, AKeyJoinedToTheWordAfterItInReadlineIsStoredNowhereInClear) {
    const TestSecret secret{"github", "ghp_Zq7Xp3Lm9Wk2Rt5YUv8Nc4Hd6Jf1Gs0VxEuA", 4};
    const std::string first = secret.text.substr(0, 20);
    ASSERT_EQ(secret.text.size(), 40u);
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.type("PS1='ba''sh> ' bash --norc --noprofile -i\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) { return shown.ends_with("bash> "); }))
        << terminal.shown();
    testing::typeKeys(terminal, "echo " + first + " " + secret.text.substr(20));
    testing::pressKeys(terminal, std::vector<std::string>(20, "\x1b[D"));
    testing::pressKeys(terminal, {"\x7f"});
    terminal.forget();
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) { return shown.ends_with("bash> "); }))
        << terminal.shown();
    terminal.type("exit\r");
    ASSERT_TRUE(terminal.waitFor(testing::atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24);
}

} // namespace
} // namespace corvane
