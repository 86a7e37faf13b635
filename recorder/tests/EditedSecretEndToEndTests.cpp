#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "core/base/Files.hpp"
#include "recorder/tests/RecordedZsh.hpp"

// Secrets edited on a real zsh's command line or in a full-screen editor,
// or shown again by a program, recorded by the real program: keys rubbed
// out and brought back on the line being edited, keys edited away from and
// back to in an editor, a private key paged back to in a pager.

namespace corvane {
namespace {

using testing::enter;
using testing::Terminal;
using testing::TestSecret;
using testing::ZshRecorderTest;

// Presses keys as a person does: each once the shell has answered the one
// before, and a moment later, so that the recorder takes each answer as
// output of its own (output that comes within a moment is taken as one).
void press(Terminal& terminal, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        testing::pressKeys(terminal, {key});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void type(Terminal& terminal, const std::string& text) { press(terminal, testing::keysOf(text)); }

// The first half of a key: its prefix and half its body.
std::string halfOf(const TestSecret& secret) { return secret.text.substr(0, secret.visible + secret.body().size() / 2); }

// An edit of a kind, made on a key of exactly the length its kind needs
// (the index among the shortest keys).
template <typename Edit>
class ZshKeyEditTest : public ZshRecorderTest, public ::testing::WithParamInterface<std::tuple<Edit, int>> {
protected:
    Edit edit() const { return std::get<0>(this->GetParam()); }
    const TestSecret& secret() const {
        return testing::shortestSecrets()[static_cast<std::size_t>(std::get<1>(this->GetParam()))];
    }
};

enum class RubbedOut { lineKilledAndYanked, wordKilledAndYanked, lineKilledAndTypedAgain, lineDrawnAgainNarrower };

// Keys of exactly the length their kind needs, half typed, then rubbed out
// on the line being edited and brought back: killed and yanked back
// further along, killed and typed again, taken away by the terminal
// narrowed under them and drawn again by the line editor. Each time the key
// is finished on the same line and entered.
class ZshRubbedOutKeyTest : public ZshKeyEditTest<RubbedOut> {};

TEST_P(ZshRubbedOutKeyTest, AKeyRubbedOutAndBroughtBackIsStoredNowhereInClear) {
    const TestSecret& secret = this->secret();
    const std::string half = halfOf(secret);
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    switch (edit()) {
    case RubbedOut::lineKilledAndYanked:
        type(terminal, half);
        press(terminal, {"\x15"});
        type(terminal, "export SECRET_VALUE=");
        press(terminal, {"\x19"});
        type(terminal, secret.text.substr(half.size()));
        break;
    case RubbedOut::wordKilledAndYanked:
        type(terminal, "echo " + half);
        press(terminal, {"\x17"});
        type(terminal, "x=");
        press(terminal, {"\x19"});
        type(terminal, secret.text.substr(half.size()));
        break;
    case RubbedOut::lineKilledAndTypedAgain:
        type(terminal, "echo " + half);
        press(terminal, {"\x15"});
        type(terminal, "echo " + secret.text);
        break;
    case RubbedOut::lineDrawnAgainNarrower:
        // The key's first draws stand beyond the narrower width.
        type(terminal, "echo " + std::string(50, 'x') + " " + half);
        terminal.forget();
        terminal.setSize(60, 24);
        ASSERT_TRUE(terminal.waitForText(half)) << terminal.shown();
        type(terminal, secret.text.substr(half.size()));
        break;
    }
    ASSERT_TRUE(enter(terminal)) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24);
}

INSTANTIATE_TEST_SUITE_P(EditsAndKeys, ZshRubbedOutKeyTest,
                         ::testing::Combine(::testing::Values(RubbedOut::lineKilledAndYanked,
                                                              RubbedOut::wordKilledAndYanked,
                                                              RubbedOut::lineKilledAndTypedAgain,
                                                              RubbedOut::lineDrawnAgainNarrower),
                                            ::testing::Values(0, 1, 3)));

enum class EditorEdit { lineDeletedAndPutBack, lineMovedAwayFrom };

// Keys of exactly the length their kind needs, half typed in a full-screen
// editor, then left for long enough that the writer saves what it may,
// with the key deleted (the line deleted, then put back) or the cursor on
// another line; then finished on its line, and the file written.
class ZshEditorKeyTest : public ZshKeyEditTest<EditorEdit> {};

TEST_P(ZshEditorKeyTest, AKeyHalfTypedInAnEditorThenEditedAwayAndBackIsStoredNowhereInClear) {
    const std::string editor = testing::editorPath();
    if (editor.empty()) GTEST_SKIP() << "no vim on this machine";
    const TestSecret& secret = this->secret();
    const std::string half = halfOf(secret);
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    // Each key once the editor answered it (after an escape, once it gave up
    // waiting for more of a sequence); a pause is a person's, long enough
    // for the writer to save what it may meanwhile.
    const auto key = [&](const std::string& keys, const std::string& shown) {
        terminal.forget();
        terminal.type(keys);
        ASSERT_TRUE(shown.empty() ? terminal.waitFor([](const std::string& s) { return !s.empty(); })
                                  : terminal.waitForText(shown))
            << terminal.shown();
    };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };
    const std::string insert = "-- INSERT --";
    key(editor + " -u NONE -N notes.txt\r", "\"notes.txt\" [New");
    key("i", insert);
    if (edit() == EditorEdit::lineMovedAwayFrom) {
        type(terminal, "first line");
        key("\r", "");
    }
    type(terminal, "KEY=" + half);
    key("\x1b", "");
    switch (edit()) {
    case EditorEdit::lineDeletedAndPutBack:
        pause();
        key("dd", "");
        pause();
        key("P", half);
        break;
    case EditorEdit::lineMovedAwayFrom:
        key("k", "");
        pause();
        key("j", "");
        break;
    }
    key("A", insert);
    type(terminal, secret.text.substr(half.size()));
    key("\x1b", "");
    key(":wq\r", "written");
    ASSERT_TRUE(terminal.waitFor(testing::atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);
    // The line put back above the one the deletion left.
    const bool moved = edit() == EditorEdit::lineMovedAwayFrom;
    EXPECT_EQ(readFile(folder / "notes.txt"),
              (moved ? "first line\n" : "") + std::string("KEY=") + secret.text + (moved ? "\n" : "\n\n"));
    // The editor's screen need not be sampled while it shows the key.
    expectNothingOf(secret, 80, 24, false);
    HistoryDatabase db(database(), true);
    const std::string raw = testing::withoutControls(testing::rawOf(db, onlySession(db).id));
    EXPECT_NE(raw.find("KEY=" + secret.text.substr(0, secret.visible) + "****"), std::string::npos) << raw;
}

INSTANTIATE_TEST_SUITE_P(EditsAndKeys, ZshEditorKeyTest,
                         ::testing::Combine(::testing::Values(EditorEdit::lineDeletedAndPutBack,
                                                              EditorEdit::lineMovedAwayFrom),
                                            ::testing::Values(0, 1)));

// A private key longer than the screen in a pager: gone to its end, then a
// page back, where the screen shows neither its begin nor its end line.
TEST_F(ZshRecorderTest, APrivateKeyPagedBackToInAPagerIsStoredNowhereInClear) {
    const std::string characters = "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
    std::minstd_rand random(56);
    std::vector<std::string> body(50);
    std::string pem = "-----BEGIN PRIVATE KEY-----\n";
    for (std::string& line : body) {
        for (int c = 0; c < 64; ++c) line += characters[random() % characters.size()];
        pem += line + "\n";
    }
    writeFileAtomically(folder / "key.pem", pem + "-----END PRIVATE KEY-----\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    // The terminal shows what the program writes; only what is stored is masked.
    const auto key = [&](const std::string& keys, const std::string& shown) {
        terminal.forget();
        terminal.type(keys);
        ASSERT_TRUE(terminal.waitForText(shown)) << terminal.shown();
    };
    key("less key.pem\r", body[21]);
    key("G", "(END)");
    // The last page begins with the 29th line of the key: a page back, the 6th.
    key("b", body[5]);
    key("q", "\x1b[?1049l");
    ASSERT_TRUE(terminal.waitFor(testing::atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);
    for (const std::string& line : body) {
        SCOPED_TRACE(line);
        expectNothingOf({"private key", line, 0}, 80, 24, false);
    }
}

} // namespace
} // namespace corvane
