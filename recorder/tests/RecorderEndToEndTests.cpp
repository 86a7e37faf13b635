#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/ExecutablePath.hpp"
#include "core/base/Files.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/ShellHook.hpp"
#include "core/history/TranscriptExport.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/HistoryWriter.hpp"
#include "recorder/Recorder.hpp"
#include "recorder/tests/PtySupport.hpp"
#include "recorder/tests/RecordedShell.hpp"
#include "recorder/tests/RecordedZsh.hpp"
#include "recorder/tests/SecretLeaks.hpp"
#include "recorder/tests/StoredHistory.hpp"

namespace corvane {
namespace {

using testing::atPrompt;
using testing::baseEnvironment;
using testing::enter;
using testing::keysOf;
using testing::pointers;
using testing::pressKeys;
using testing::rawOf;
using testing::RecorderTest;
using testing::repeated;
using testing::spawnOn;
using testing::Terminal;
using testing::typeKeys;
using testing::waitExit;
using testing::ZshRecorderTest;
using testing::zshPath;

const std::string recorder = testing::recorderProgram;

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the recorder with pipes as standard input, output and error.
Ran runPiped(std::vector<std::string> argv, std::vector<std::string> env) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1], null}) close(fd);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Ran ran;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, 60000) > 0) {
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            const ssize_t n = read(fds[k].fd, chunk, sizeof chunk);
            if (n > 0) {
                (k == 0 ? ran.out : ran.err).append(chunk, static_cast<std::size_t>(n));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    ran.code = waitExit(pid).value_or(-1);
    return ran;
}

// The commands of a key's report: the key as the value of a variable, then
// echoed, then echoed through a program that breaks it at the terminal's
// width. Shorter keys get a longer name, so that every key meets the margin.
std::vector<std::string> keyCommands(const testing::TestSecret& secret, int cols) {
    std::vector<std::string> commands;
    if (secret.name == "anthropic") {
        commands = {"export ANTHROPIC_API_KEY=" + secret.text, "echo \"token: " + secret.text + "\""};
    } else {
        const std::size_t before = static_cast<std::size_t>(cols) - 10;
        commands = {"export " + std::string(before - 10, 'K') + "=" + secret.text,
                    "echo \"" + std::string(before - 8, '.') + " " + secret.text + "\""};
    }
    commands.push_back(commands[1] + " | fold -w " + std::to_string(cols));
    return commands;
}

// A terminal of a width with a kind of key.
class ZshKeyTest : public ZshRecorderTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    int cols() const { return std::get<0>(GetParam()); }
    const testing::TestSecret& secret() const {
        return testing::testSecrets()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    }
};

class ZshTypedKeyTest : public ZshKeyTest {};

// A key typed a key at a time on a command line that the line editor breaks
// at the margin itself, then echoed, and folded at the width: masked whole
// in everything stored.
TEST_P(ZshTypedKeyTest, AKeyTypedAcrossTheMarginIsStoredNowhereInClear) {
    const int cols = this->cols();
    const testing::TestSecret& secret = this->secret();
    Terminal terminal(cols, 24);
    const pid_t pid = startZsh(terminal);
    for (const std::string& command : keyCommands(secret, cols)) {
        terminal.forget();
        typeKeys(terminal, command);
        ASSERT_TRUE(enter(terminal)) << terminal.shown();
    }
    exitZsh(terminal, pid);
    expectNothingOf(secret, cols, 24);
    // The command lines are still stored as the rows they were shown on.
    HistoryDatabase db(database(), true);
    const std::vector<HistoryLine> lines = db.lines(onlySession(db).id);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.size(), static_cast<std::size_t>(cols)) << lines[0].text;
}

INSTANTIATE_TEST_SUITE_P(WidthsAndKeys, ZshTypedKeyTest,
                         ::testing::Combine(::testing::Values(80, 100), ::testing::Values(0, 1, 2)));

class ZshPastedKeyTest : public ZshKeyTest {};

// A bracketed paste, which the line editor draws highlighted and then again
// with an attribute in front of every character.
TEST_P(ZshPastedKeyTest, APastedKeyIsStoredNowhereInClear) {
    const int cols = this->cols();
    const testing::TestSecret& secret = this->secret();
    Terminal terminal(cols, 24);
    const pid_t pid = startZsh(terminal);
    terminal.type("\x1b[200~" + keyCommands(secret, 80)[0] + "\x1b[201~");
    ASSERT_TRUE(terminal.waitForText(secret.text.substr(secret.text.size() - 4))) << terminal.shown();
    terminal.type("\r");
    // Drawn again, without the highlight, as the line is taken.
    ASSERT_TRUE(terminal.waitForText("\x1b[27m" + secret.text.substr(secret.text.size() - 1))) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, cols, 24);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndKeys, ZshPastedKeyTest,
                         ::testing::Combine(::testing::Values(80, 250), ::testing::Values(0, 1)));

class ZshEnteredKeyTest : public ZshKeyTest {};

// Whole command lines written at once, as when a person types ahead of the
// line editor, pastes with bracketed paste off, or a script drives the
// terminal: the line editor breaks the line at the margin by drawing the
// next row's first character, going back and drawing it again.
TEST_P(ZshEnteredKeyTest, AKeyEnteredWithItsWholeLineIsStoredNowhereInClear) {
    const int cols = this->cols();
    const testing::TestSecret& secret = this->secret();
    Terminal terminal(cols, 24);
    const pid_t pid = startZsh(terminal);
    for (const std::string& command : keyCommands(secret, cols)) {
        terminal.forget();
        terminal.type(command + "\r");
        ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
            return shown.find('\n') != std::string::npos && atPrompt(shown);
        })) << terminal.shown();
    }
    exitZsh(terminal, pid);
    expectNothingOf(secret, cols, 24);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndKeys, ZshEnteredKeyTest,
                         ::testing::Combine(::testing::Values(80, 100), ::testing::Values(0, 1, 2)));

// Keys of exactly the length their kind needs, edited in their middle on the
// command line: the line editor draws the characters after the cursor again
// a column along, so each of them is drawn twice, at two places.
class ZshEditedKeyTest : public ZshRecorderTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    int edit() const { return std::get<0>(GetParam()); }
    const testing::TestSecret& secret() const {
        return testing::shortestSecrets()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    }
};

TEST_P(ZshEditedKeyTest, AKeyEditedInItsMiddleIsStoredNowhereInClear) {
    const testing::TestSecret& secret = this->secret();
    const std::string line = "echo " + secret.text;
    const std::size_t n = line.size();
    std::vector<std::string> keys;
    const auto add = [&](std::vector<std::string> more) { keys.insert(keys.end(), more.begin(), more.end()); };
    if (edit() == 0) {
        // A character left out, put back after moving left over nine.
        add(keysOf(line.substr(0, n - 10) + line.substr(n - 9)));
        add(repeated("\x1b[D", 9));
        add(keysOf(line.substr(n - 10, 1)));
    } else if (edit() == 1) {
        // The seventh character from the end deleted, then typed again.
        add(keysOf(line));
        add(repeated("\x1b[D", 7));
        add({"\x04"});
        add(keysOf(line.substr(n - 7, 1)));
    } else {
        // A wrong character rubbed out and the right one typed.
        std::string wrong = line;
        wrong[n - 7] = line[n - 7] == '7' ? '8' : '7';
        add(keysOf(wrong));
        add(repeated("\x1b[D", 6));
        add({"\x7f"});
        add(keysOf(line.substr(n - 7, 1)));
    }
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    pressKeys(terminal, keys);
    ASSERT_TRUE(enter(terminal)) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 80, 24);
}

INSTANTIATE_TEST_SUITE_P(EditsAndKeys, ZshEditedKeyTest,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1)));

// Ctrl-L with a key half typed: the screen is cleared and the line drawn
// again at its top, where the key is finished.
class ZshClearedKeyTest : public ZshRecorderTest, public ::testing::WithParamInterface<int> {
protected:
    const testing::TestSecret& secret() const {
        return GetParam() == 0 ? testing::testSecrets()[1] : testing::shortestSecrets()[0];
    }
};

TEST_P(ZshClearedKeyTest, AKeyHalfTypedWhenTheScreenIsClearedIsStoredNowhereInClear) {
    const testing::TestSecret& secret = this->secret();
    const std::string line = "export GH_TOKEN=" + secret.text;
    // Of a GitHub token, 26 of its 36 characters.
    const std::size_t half = line.size() - std::max<std::size_t>(4, secret.body().size() * 10 / 36);
    Terminal terminal(100, 24);
    const pid_t pid = startZsh(terminal);
    pressKeys(terminal, keysOf(line.substr(0, half)));
    pressKeys(terminal, {"\x0c"});
    pressKeys(terminal, keysOf(line.substr(half)));
    terminal.forget();
    ASSERT_TRUE(enter(terminal)) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, 100, 24);
}

INSTANTIATE_TEST_SUITE_P(Keys, ZshClearedKeyTest, ::testing::Values(0, 1));

// A private key pasted into a here-document and printed by the command: the
// line editor draws the paste again a character at a time, and at 40
// columns breaks each line of the key body at the margin itself.
class ZshPrivateKeyTest : public ZshRecorderTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZshPrivateKeyTest, APastedPrivateKeyIsStoredNowhereInClear) {
    const int cols = GetParam();
    const std::vector<std::string> body{"MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7Zq3Xp9Lm2Wk5R",
                                        "t8Yb4Nc6Hd1Jf0Gs7VxEuAaQ2wE9rT4yU6iO3pA5sD8fG1hJ0kL7zX4cV2bN9mQ1",
                                        "Wq3Er5Ty7Ui9Op2As4Df6Gh8Jk0Lz1Xc3Vb5Nm7Qw9Er2Ty4Ui6Op8As0Df3Gh5"};
    std::string block = "cat <<'EOF'\n-----BEGIN PRIVATE KEY-----\n";
    for (const std::string& line : body) block += line + "\n";
    block += "-----END PRIVATE KEY-----\nEOF";
    Terminal terminal(cols, 24);
    const pid_t pid = startZsh(terminal);
    terminal.type("\x1b[200~" + block + "\x1b[201~");
    ASSERT_TRUE(terminal.waitForText("EOF")) << terminal.shown();
    terminal.forget();
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitForText("-----END PRIVATE KEY-----\r\n")) << terminal.shown();
    ASSERT_TRUE(terminal.waitFor(atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);
    for (const std::string& line : body) {
        SCOPED_TRACE(line);
        expectNothingOf({"private key", line, 0}, cols, 24);
    }
    HistoryDatabase db(database(), true);
    std::vector<std::string> texts;
    for (const HistoryLine& line : db.lines(onlySession(db).id)) texts.push_back(line.text);
    // The key is printed as it was pasted, its lines masked in full.
    const auto begin = std::find(texts.rbegin(), texts.rend(), "-----BEGIN PRIVATE KEY-----");
    ASSERT_NE(begin, texts.rend());
    std::vector<std::string> expected;
    for (const std::string& line : body) expected.push_back(std::string(line.size(), '*'));
    expected.push_back("-----END PRIVATE KEY-----");
    std::vector<std::string> printed(begin.base(), texts.end());
    printed.resize(std::min(printed.size(), expected.size()));
    EXPECT_EQ(printed, expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, ZshPrivateKeyTest, ::testing::Values(40, 80));

// Private keys printed with something around their lines: a service-account
// file (the key one JSON string that the terminal wraps, its line breaks
// written as "\n"), a mail reply quoted with "> ", a script's "# " comments.
TEST_F(ZshRecorderTest, AFramedPrivateKeyIsStoredNowhereInClear) {
    const std::string characters = "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
    std::minstd_rand random(55);
    std::vector<std::string> body(9);
    for (std::string& line : body)
        for (int c = 0; c < 64; ++c)
            line += characters[random() % characters.size()];
    std::string json =
        "{\n  \"type\": \"service_account\",\n  \"private_key\": \"-----BEGIN PRIVATE KEY-----\\n";
    std::string reply = "Ann wrote:\n> -----BEGIN PRIVATE KEY-----\n";
    std::string script = "# -----BEGIN PRIVATE KEY-----\n";
    for (std::size_t k = 0; k < 3; ++k) {
        json += body[k] + "\\n";
        reply += "> " + body[k + 3] + "\n";
        script += "# " + body[k + 6] + "\n";
    }
    writeFileAtomically(folder / "account.json",
                        json + "-----END PRIVATE KEY-----\\n\",\n  \"client_id\": \"42\"\n}\n");
    writeFileAtomically(folder / "reply.txt", reply + "> -----END PRIVATE KEY-----\n");
    writeFileAtomically(folder / "deploy.sh", script + "# -----END PRIVATE KEY-----\necho deployed\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    terminal.type("cat account.json reply.txt deploy.sh\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
        return shown.find("echo deployed") != std::string::npos && atPrompt(shown);
    })) << terminal.shown();
    exitZsh(terminal, pid);
    for (const std::string& line : body) {
        SCOPED_TRACE(line);
        expectNothingOf({"private key", line, 0}, 80, 24);
    }
    // The begin and end lines stay as they were shown.
    HistoryDatabase db(database(), true);
    std::string all;
    for (const HistoryLine& line : db.lines(onlySession(db).id))
        all += line.text + (line.text.size() < 80 ? "\n" : "");
    const std::string masked(64, '*');
    for (const std::string& shown :
         {"\"private_key\": \"-----BEGIN PRIVATE KEY-----\\n" + masked + "\\n",
          masked + "\\n-----END PRIVATE KEY-----\\n\",", "> -----BEGIN PRIVATE KEY-----\n> " + masked + "\n",
          "> " + masked + "\n> -----END PRIVATE KEY-----\n",
          "# -----BEGIN PRIVATE KEY-----\n# " + masked + "\n",
          "# " + masked + "\n# -----END PRIVATE KEY-----\necho deployed\n"})
        EXPECT_NE(all.find(shown), std::string::npos) << shown << "\nin\n" << all;
}

// A program that shows a key in colour, a character at a time, on the
// alternate screen and scrolls it away again, all in one write: no reading
// of the screen after the output ever sees it.
class ZshFleetingKeyTest : public ZshKeyTest {};

TEST_P(ZshFleetingKeyTest, AKeyScrolledAwayAtOnceIsStoredNowhereInClear) {
    const int cols = this->cols();
    const testing::TestSecret& secret = this->secret();
    std::string output = "\x1b[?1049h\x1b[24;1Hkey ";
    int colour = 0;
    for (const char c : secret.text) output += "\x1b[38;5;" + std::to_string(16 + colour++ % 200) + "m" + c;
    output += "\x1b[0m" + std::string(30, '\n') + "\x1b[?1049l";
    writeFileAtomically(folder / "shown", output);
    Terminal terminal(cols, 24);
    const pid_t pid = startZsh(terminal);
    terminal.forget();
    terminal.type("cat shown\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
        return shown.find("\x1b[?1049l") != std::string::npos && atPrompt(shown);
    })) << terminal.shown();
    exitZsh(terminal, pid);
    expectNothingOf(secret, cols, 24, false);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndKeys, ZshFleetingKeyTest,
                         ::testing::Combine(::testing::Values(80), ::testing::Values(0, 1, 2)));

// The recording paused and resumed from the shell: the markers stand where
// it happened, and nothing shown meanwhile is stored, with or without a
// full-screen program on the alternate screen during the pause.
class ZshPauseTest : public ZshRecorderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ZshPauseTest, PauseMarkersStandWhereThePauseHappened) {
    Terminal terminal(100, 24);
    const pid_t pid = startZsh(terminal);
    std::vector<std::pair<std::string, std::string>> commands{
        {"echo one", "one\r\n"},
        {"echo two", "two\r\n"},
        {recorder + " pause", "Recording paused for this terminal."},
        {"echo hidden", "hidden\r\n"},
        {recorder + " resume", "Recording resumed for this terminal."},
        {"echo three", "three\r\n"},
    };
    if (GetParam())
        commands.insert(commands.begin() + 4,
                        {"printf '\\e[?1049h\\e[Hfull screen\\n'; sleep 1.5; printf '\\e[?1049l'", "full screen"});
    for (const auto& [command, answer] : commands) {
        terminal.forget();
        terminal.type(command + "\r");
        ASSERT_TRUE(terminal.waitForText(answer)) << terminal.shown();
        // The prompt again: the command is done.
        ASSERT_TRUE(terminal.waitFor(atPrompt)) << terminal.shown();
    }
    exitZsh(terminal, pid);

    HistoryDatabase db(database(), true);
    std::vector<std::string> texts;
    for (const HistoryLine& line : db.lines(onlySession(db).id)) {
        // Without the prompt, which is "# " for the superuser.
        const bool prompted = line.text.starts_with("% ") || line.text.starts_with("# ");
        texts.push_back(prompted ? "$ " + line.text.substr(2) : line.text);
    }
    // The commands print their message once the change took effect: the
    // pause's is never stored, the resume's always is.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "$ echo one", "one", "$ echo two", "two", "$ " + recorder + " pause",
                         "Recording paused for this terminal", "Recording resumed",
                         std::string(Recorder::resumedMessage), "$ echo three", "three", "$ exit"}));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAFullScreenProgram, ZshPauseTest, ::testing::Bool());

// Output without a final newline printed right before the resume: the
// resume's message goes on in its row, which is stored with what the pause
// hid left blank.
TEST_F(ZshRecorderTest, ARowBegunDuringAPauseIsStoredWithoutWhatThePauseHid) {
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    // The output differs from the command line, which is shown before the pause.
    terminal.type(recorder + " pause; printf hidden-$((6*7))-; " + recorder +
                  " resume; echo shown-$((6*8))\r");
    ASSERT_TRUE(terminal.waitForText("shown-48\r\n")) << terminal.shown();
    ASSERT_TRUE(terminal.waitFor(atPrompt)) << terminal.shown();
    exitZsh(terminal, pid);

    HistoryDatabase db(database(), true);
    const HistorySession session = onlySession(db);
    const std::vector<HistoryLine> lines = db.lines(session.id);
    std::vector<std::string> texts;
    for (const HistoryLine& line : lines)
        texts.push_back(line.text);
    const auto resumed = std::find(texts.begin(), texts.end(), "Recording resumed");
    ASSERT_NE(resumed, texts.end());
    EXPECT_EQ(
        std::vector<std::string>(resumed, std::min(resumed + 3, texts.end())),
        (std::vector<std::string>{"Recording resumed",
                                  std::string(10, ' ') + std::string(Recorder::resumedMessage), "shown-48"}));
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    EXPECT_EQ(all.find("hidden-42"), std::string::npos) << all;
    EXPECT_TRUE(db.search("hidden-42", std::nullopt, 10).empty());
    EXPECT_EQ(TranscriptExport::plainText(session, lines, std::nullopt).find("hidden-42"), std::string::npos);
    EXPECT_EQ(TranscriptExport::markdown(session, lines, std::nullopt).find("hidden-42"), std::string::npos);
    EXPECT_EQ(rawOf(db, session.id).find("hidden-42"), std::string::npos);
}

// `corvane-rec pause` right after much output, while the recorder is still
// relaying it (to a terminal that takes output as fast as it comes, or at
// about 200 KB/s): what the shell prints once the command returned is never
// stored, what it printed before is, and each pause leaves both its markers,
// however soon the resume follows.
class ZshPauseBehindTest : public ZshRecorderTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ZshPauseBehindTest, APauseTakesEffectWhenTheCommandReturns) {
    Terminal terminal;
    const pid_t pid = startZsh(terminal);
    terminal.readSlowly(GetParam());
    constexpr int rounds = 3;
    for (int round = 1; round <= rounds; ++round) {
        const std::string n = std::to_string(round * 100);
        terminal.forget();
        terminal.type("seq 1 200000 | head -c 600000; " + recorder + " pause; echo hidden-$((" + n +
                      "+25)); " + recorder + " resume; echo shown-$((" + n + "+42))\r");
        ASSERT_TRUE(terminal.waitForText("shown-" + std::to_string(round * 100 + 42) + "\r\n"))
            << terminal.shown();
        ASSERT_TRUE(terminal.waitFor(atPrompt)) << terminal.shown();
        EXPECT_EQ(terminal.shown().find("Couldn't confirm"), std::string::npos) << terminal.shown();
    }
    terminal.readSlowly(0);
    // The writer may lag far behind the floods (under a sanitizer, say): the
    // session ends once it has caught up (the screen it stores shows the
    // last line), not while it still works on them.
    const std::string last = "shown-" + std::to_string(rounds * 100 + 42);
    ASSERT_TRUE(eventually([&](HistoryDatabase& db) {
        const std::vector<HistorySession> sessions = sessionsIn(db);
        return sessions.size() == 1 && sessions[0].tail && sessions[0].tail->find(last) != std::string::npos;
    }));
    exitZsh(terminal, pid);

    // The output before the pause, as the terminal shows it: its last bytes
    // and its last whole line.
    std::string printed;
    for (int k = 1; k <= 200000 && printed.size() < 600000; ++k)
        printed += std::to_string(k) + "\n";
    printed.resize(600000);
    const std::size_t lastNewline = printed.rfind('\n');
    const std::size_t lineStart = printed.rfind('\n', lastNewline - 1) + 1;
    const std::string lastLine = printed.substr(lineStart, lastNewline - lineStart);
    std::string ending;
    for (const char c : printed.substr(printed.size() - 40))
        ending += c == '\n' ? std::string("\r\n") : std::string(1, c);

    HistoryDatabase db(database(), true);
    const HistorySession session = onlySession(db);
    const std::string raw = rawOf(db, session.id);
    std::vector<std::string> texts;
    for (const HistoryLine& line : db.lines(session.id))
        if (line.text != HistoryWriter::tooFastMarker) texts.push_back(line.text);
    std::size_t searchFrom = 0;
    for (int round = 1; round <= rounds; ++round) {
        const std::string hidden = "hidden-" + std::to_string(round * 100 + 25);
        EXPECT_EQ(raw.find(hidden), std::string::npos) << hidden;
        for (const std::string& text : texts)
            EXPECT_EQ(text.find(hidden), std::string::npos) << text;

        const auto paused = std::find(texts.begin() + static_cast<std::ptrdiff_t>(searchFrom), texts.end(),
                                      "Recording paused for this terminal");
        ASSERT_NE(paused, texts.end()) << "round " << round;
        // What the shell printed before the command stands before the pause.
        EXPECT_NE(std::find(texts.begin() + static_cast<std::ptrdiff_t>(searchFrom), paused, lastLine),
                  paused)
            << "round " << round;
        // Nothing between the markers; the resume's own message after them.
        const std::vector<std::string> after(paused, std::min(paused + 4, texts.end()));
        EXPECT_EQ(after, (std::vector<std::string>{"Recording paused for this terminal", "Recording resumed",
                                                   std::string(Recorder::resumedMessage),
                                                   "shown-" + std::to_string(round * 100 + 42)}))
            << "round " << round;
        searchFrom = static_cast<std::size_t>(paused - texts.begin()) + 1;
    }
    // The pause's own message is printed once the pause took effect.
    EXPECT_EQ(raw.find(Recorder::pausedMessage), std::string::npos);
    std::size_t endings = 0;
    for (std::size_t at = raw.find(ending); at != std::string::npos; at = raw.find(ending, at + 1))
        ++endings;
    EXPECT_EQ(endings, static_cast<std::size_t>(rounds));
}

INSTANTIATE_TEST_SUITE_P(FastAndSlowTerminals, ZshPauseBehindTest, ::testing::Values(0, 200000),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return info.param == 0 ? std::string("Fast") : std::string("Slow");
                         });

TEST_F(RecorderTest, CommandLineMisuseAndTheSmallCommands) {
    const std::string usage = "usage: corvane-history pause | resume | status\n";
    const std::string notRecorded = "This terminal isn't being recorded.\n";
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases{
        {{}, 64, "", usage},
        {{"help"}, 64, "", usage},
        {{"Record"}, 64, "", usage},
        {{"record", "--history", "/tmp/h", "--"}, 64, "", "corvane-rec: missing -- <shell>\n"},
        {{"record", "/bin/zsh"}, 64, "", "corvane-rec: missing -- <shell>\n"},
        {{"check"}, 0, "", ""},
        {{"--version"}, 0, std::string(CORVANE_VERSION) + "\n", ""},
        {{"pause"}, 1, notRecorded, ""},
        {{"resume"}, 1, notRecorded, ""},
        {{"status"}, 0, notRecorded, ""},
        {{"replay"}, 64, "", "usage: corvane-rec replay <raw file> [--cols N] [--rows N] [--read N]\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{recorder};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const Ran ran = runPiped(argv, environment());
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(ran.code, c.code) << label;
        EXPECT_EQ(ran.out, c.out) << label;
        EXPECT_EQ(ran.err, c.err) << label;
    }

    // A process id that names a live process which is not a recorder.
    std::vector<std::string> env = environment();
    env.push_back("CORVANE_REC_PID=+" + std::to_string(getpid()));
    EXPECT_EQ(runPiped({recorder, "pause"}, env).code, 1);

    // Nor does any program named like the recorder that this command does not run under.
    const std::string impostor = folder / "bin/corvane-rec";
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::copy_file("/bin/sleep", impostor);
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        execl(impostor.c_str(), "corvane-rec", "120", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(sleeper, 0);
    ASSERT_TRUE(testing::eventually([&] { return executablePath(sleeper) == impostor; }));
    env.back() = "CORVANE_REC_PID=" + std::to_string(sleeper);
    for (const char* command : {"resume", "pause", "status"}) {
        const Ran ran = runPiped({recorder, command}, env);
        EXPECT_EQ(ran.code, std::string(command) == "status" ? 0 : 1) << command;
        EXPECT_EQ(ran.out, notRecorded) << command;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(sleeper, nullptr, WNOHANG), 0); // not signalled
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
}

TEST_F(RecorderTest, PauseAndResumeSayWhenTheRecorderDoesNotAnswer) {
    // A shell named like the recorder that the commands run under: it takes
    // the signals and never answers.
    const std::string silent = folder / "bin/corvane-rec";
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::copy_file("/bin/sh", silent);
    for (const auto& [command, message] :
         {std::pair{"pause", Recorder::pauseUnanswered}, std::pair{"resume", Recorder::resumeUnanswered}}) {
        const Ran ran = runPiped(
            {silent, "-c",
             "trap '' USR1 USR2; CORVANE_REC_PID=$$ " + recorder + " " + command + "; echo \"exit $?\""},
            environment());
        EXPECT_EQ(ran.code, 0) << command;
        EXPECT_EQ(ran.out, "exit 1\n") << command;
        EXPECT_EQ(ran.err, std::string(message) + "\n") << command;
    }
}

TEST_F(RecorderTest, RunsTheShellUnrecordedWhenItCannotRecord) {
    const std::vector<std::string> show{"/bin/sh", "-c", "echo \"$CORVANE_REC_SESSION ${CORVANE_REC_PID-unset}\""};
    std::vector<std::string> noHistory{recorder, "record", "--"};
    noHistory.insert(noHistory.end(), show.begin(), show.end());
    std::vector<std::string> historyIsSeparator{recorder, "record", "--history", "--"};
    historyIsSeparator.insert(historyIsSeparator.end(), show.begin(), show.end());
    std::vector<std::string> env = environment();
    env.push_back("CORVANE_REC_SESSION=outer");
    // Standard output is a pipe here, so even a proper command line runs unrecorded.
    for (const auto& argv : {noHistory, historyIsSeparator, record(show)}) {
        const Ran ran = runPiped(argv, env);
        EXPECT_EQ(ran.code, 0);
        EXPECT_EQ(ran.out, "off unset\n");
    }
    EXPECT_FALSE(std::filesystem::exists(database()));

    const Ran missing = runPiped({recorder, "record", "--", "/nonexistent/shell", "-i"}, env);
    EXPECT_EQ(missing.code, 127);
    EXPECT_EQ(missing.err, "corvane-rec: couldn't start /nonexistent/shell\n");
}

TEST_F(RecorderTest, RecordsAZshSessionEndToEnd) {
    Terminal terminal(100, 30);
    const pid_t pid = spawnOn(terminal, record({zshPath(), "-f", "-i"}), environment(), folder.path());
    const std::string secret = "sk-ant-api03-" + std::string("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789");

    ASSERT_TRUE(terminal.waitFor([](const std::string& s) { return s.find("% ") != std::string::npos || s.find("# ") != std::string::npos; }))
        << terminal.shown();
    terminal.type("echo hello-$((6*7))\r");
    ASSERT_TRUE(terminal.waitForText("hello-42")) << terminal.shown();
    terminal.type("echo secret " + secret + "\r");
    ASSERT_TRUE(terminal.waitForText("secret " + secret + "\r\n")) << terminal.shown();
    terminal.type(recorder + " status\r");
    ASSERT_TRUE(terminal.waitForText("This terminal is recorded in session history.")) << terminal.shown();

    // A pause keeps what is shown meanwhile out of history.
    terminal.type(recorder + " pause\r");
    ASSERT_TRUE(terminal.waitForText("Recording paused for this terminal.")) << terminal.shown();
    std::int64_t id = 0;
    ASSERT_TRUE(eventually([&](HistoryDatabase& db) {
        const auto sessions = sessionsIn(db);
        if (sessions.size() != 1) return false;
        id = sessions[0].id;
        return hasLine(db, id, "Recording paused for this terminal");
    }));
    terminal.type("echo hidden-$((5*5))\r");
    ASSERT_TRUE(terminal.waitForText("hidden-25")) << terminal.shown();
    terminal.type(recorder + " resume\r");
    ASSERT_TRUE(terminal.waitForText("Recording resumed for this terminal.")) << terminal.shown();
    ASSERT_TRUE(eventually([&](HistoryDatabase& db) { return hasLine(db, id, "Recording resumed"); }));

    // A new size reaches the shell and the session.
    terminal.setSize(120, 40);
    terminal.type("stty size\r");
    ASSERT_TRUE(terminal.waitForText("40 120")) << terminal.shown();
    terminal.type("for i in {1..50}; do echo row-$i; done; exit 3\r");
    EXPECT_EQ(waitExit(pid), 3);
    ASSERT_TRUE(terminal.waitForText("row-50")) << terminal.shown();

    HistoryDatabase db(database(), true);
    const std::vector<HistorySession> sessions = sessionsIn(db);
    ASSERT_EQ(sessions.size(), 1u);
    const HistorySession& session = sessions[0];
    EXPECT_EQ(session.state, HistorySession::State::exited);
    EXPECT_EQ(session.exitCode, 3);
    EXPECT_EQ(session.cwd, folder.path());
    EXPECT_EQ(session.shell, zshPath());
    EXPECT_EQ(session.terminalName, "e2e-term");
    EXPECT_EQ(session.cols, 120);
    EXPECT_EQ(session.rows, 40);
    EXPECT_EQ(session.uuid.size(), 36u);
    EXPECT_EQ(session.tail, std::nullopt);

    EXPECT_TRUE(hasLine(db, id, "hello-42"));
    EXPECT_TRUE(hasLine(db, id, "row-1"));
    EXPECT_TRUE(hasLine(db, id, "row-50"));
    const std::vector<SearchHit> hits = db.search("hello", std::nullopt, 10);
    EXPECT_FALSE(hits.empty());

    const std::string raw = rawOf(db, id);
    EXPECT_NE(raw.find("hello-42"), std::string::npos);
    EXPECT_NE(raw.find("row-50"), std::string::npos);
    EXPECT_EQ(raw.find("hidden-25"), std::string::npos);
    // The secret is masked everywhere: raw bytes, lines, the index.
    EXPECT_EQ(raw.find("AbCdEfGhIj"), std::string::npos);
    EXPECT_NE(raw.find("secret sk-ant-****"), std::string::npos);
    for (const HistoryLine& line : db.lines(id)) {
        EXPECT_EQ(line.text.find("AbCdEfGhIj"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("hidden-25"), std::string::npos) << line.text;
    }
    EXPECT_TRUE(db.search("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789", std::nullopt, 10).empty());

    // A replay of the export starts at the size the session started with.
    const std::string cast = TranscriptExport::asciicast(session, db.chunks(id));
    EXPECT_NE(cast.find("\"height\":30,"), std::string::npos) << cast.substr(0, 200);
    EXPECT_NE(cast.find("\"width\":100}"), std::string::npos) << cast.substr(0, 200);
    EXPECT_NE(cast.find("\"r\", \"120x40\"]"), std::string::npos);
}

TEST_F(RecorderTest, TheHookRecordsAnInteractiveZshAndItsCommandControlsTheRecorder) {
    const std::string zdotdir = folder / "zdot";
    std::filesystem::create_directories(zdotdir);
    const ShellHook::Paths paths{recorder, history()};
    const std::string hook = history() + "/hook.zsh";
    writeFileAtomically(hook, ShellHook::script("Corvane", paths));
    writeFileAtomically(zdotdir + "/.zshrc", ShellHook::install("", "Corvane", hook).text);
    std::vector<std::string> env = environment();
    env.push_back("ZDOTDIR=" + zdotdir);

    {
        Terminal terminal;
        const pid_t pid = spawnOn(terminal, {zshPath(), "-i"}, env, folder.path());
        terminal.type("corvane-history status\r");
        ASSERT_TRUE(terminal.waitForText("This terminal is recorded in session history.")) << terminal.shown();
        terminal.type("corvane-history pause\r");
        ASSERT_TRUE(terminal.waitForText("Recording paused for this terminal. `corvane-history resume` to continue."))
            << terminal.shown();
        terminal.type("corvane-history resume\r");
        ASSERT_TRUE(terminal.waitForText("Recording resumed for this terminal.")) << terminal.shown();
        terminal.type("exit\r");
        EXPECT_EQ(waitExit(pid), 0);
    }
    {
        HistoryDatabase db(database(), true);
        const std::vector<HistorySession> sessions = sessionsIn(db);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].state, HistorySession::State::exited);
        EXPECT_EQ(sessions[0].shell, zshPath());
    }

    // A terminal that asks not to be recorded is left alone.
    env.push_back("CORVANE_NO_RECORD=1");
    Terminal terminal;
    const pid_t pid = spawnOn(terminal, {zshPath(), "-i"}, env, folder.path());
    terminal.type("echo \"[${CORVANE_REC_SESSION-none}]\"; exit\r");
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_TRUE(terminal.waitForText("[none]")) << terminal.shown();
    HistoryDatabase db(database(), true);
    EXPECT_EQ(sessionsIn(db).size(), 1u);
}

TEST_F(RecorderTest, ExitStatusesOfTheShell) {
    struct Case {
        std::vector<std::string> command;
        int code;
    };
    const std::vector<Case> cases{
        {{"/bin/sh", "-c", "echo out; exit 3"}, 3},
        {{"/bin/sh", "-c", "echo out; kill -KILL $$"}, 137},
        {{"/nonexistent/shell", "-i"}, 127},
    };
    for (const Case& c : cases) {
        Terminal terminal;
        const pid_t pid = spawnOn(terminal, record(c.command), environment(), folder.path());
        EXPECT_EQ(waitExit(pid), c.code) << c.command.back();
        terminal.waitForClose();
    }
    // A shell that cannot start is recorded as a session that ended with 127.
    HistoryDatabase db(database(), true);
    const std::vector<HistorySession> sessions = sessionsIn(db);
    ASSERT_EQ(sessions.size(), cases.size());
    std::vector<std::optional<std::int32_t>> codes;
    for (const HistorySession& session : sessions) codes.push_back(session.exitCode);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::optional<std::int32_t>>{3, 127, 137}));
}

TEST_F(RecorderTest, ATerminalWithoutASizeStartsAt80By24AndClosingItHangsUp) {
    Terminal terminal(0, 0);
    const pid_t pid = spawnOn(terminal, record({"/bin/sh", "-c", "echo up; exec sleep 120"}), environment(),
                              folder.path());
    ASSERT_TRUE(terminal.waitForText("up")) << terminal.shown();
    ASSERT_TRUE(eventually([](HistoryDatabase& db) { return sessionsIn(db).size() == 1; }));
    terminal.closeMaster();
    const std::optional<int> code = waitExit(pid);
    ASSERT_TRUE(code);
    EXPECT_TRUE(*code == 0 || *code == 128 + SIGHUP) << *code;
    HistoryDatabase db(database(), true);
    EXPECT_EQ(sessionsIn(db)[0].cols, 80);
    EXPECT_EQ(sessionsIn(db)[0].rows, 24);
}

TEST_F(RecorderTest, AKilledRecorderLeavesASessionThatRepairCloses) {
    Terminal terminal;
    const pid_t pid = spawnOn(terminal, record({"/bin/sh", "-c", "echo last-words; exec sleep 120"}), environment(),
                              folder.path());
    ASSERT_TRUE(terminal.waitForText("last-words")) << terminal.shown();
    ASSERT_TRUE(eventually([](HistoryDatabase& db) {
        const auto sessions = sessionsIn(db);
        return sessions.size() == 1 && sessions[0].tail == "last-words";
    }));
    kill(pid, SIGKILL);
    EXPECT_EQ(waitExit(pid), 137);

    HistoryDatabase db(database());
    EXPECT_EQ(db.closeInterruptedSessions([](std::int32_t recorderPID) { return kill(recorderPID, 0) == 0; }), 1);
    const HistorySession session = sessionsIn(db)[0];
    EXPECT_EQ(session.state, HistorySession::State::interrupted);
    EXPECT_TRUE(hasLine(db, session.id, "last-words"));
}

TEST_F(RecorderTest, TwoRecordersWriteToOneDatabaseAtOnce) {
    Terminal first;
    Terminal second;
    const std::string script = "i=0; while [ $i -lt 500 ]; do i=$((i+1)); echo $0-line-$i; done";
    const pid_t a = spawnOn(first, record({"/bin/sh", "-c", script, "alpha"}), environment(), folder.path());
    const pid_t b = spawnOn(second, record({"/bin/sh", "-c", script, "beta"}), environment(), folder.path());
    // Both terminals are read while they run, as a terminal would.
    const auto both = [&](const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + testing::deadline;
        while (std::chrono::steady_clock::now() < until &&
               (first.shown().find("alpha-" + text) == std::string::npos ||
                second.shown().find("beta-" + text) == std::string::npos)) {
            first.drainFor(10);
            second.drainFor(10);
        }
    };
    both("line-500");
    EXPECT_EQ(waitExit(a), 0);
    EXPECT_EQ(waitExit(b), 0);

    HistoryDatabase db(database(), true);
    const std::vector<HistorySession> sessions = sessionsIn(db);
    ASSERT_EQ(sessions.size(), 2u);
    for (const HistorySession& session : sessions) {
        EXPECT_EQ(session.state, HistorySession::State::exited);
        const std::string name = hasLine(db, session.id, "alpha-line-500") ? "alpha" : "beta";
        EXPECT_TRUE(hasLine(db, session.id, name + "-line-1"));
        EXPECT_TRUE(hasLine(db, session.id, name + "-line-500"));
        EXPECT_NE(rawOf(db, session.id).find(name + "-line-499\r\n"), std::string::npos);
    }
}

// A history folder whose path another user can change gets nothing: no
// database, no log line, wherever it would have gone; the shell runs.
TEST_F(RecorderTest, AHistoryFolderOthersCanRedirectGetsNothing) {
    struct Case {
        std::string name;
        std::function<std::string()> arrange; // the history folder
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"a folder on its path open to others",
         [&] {
             std::filesystem::create_directories(folder / "open/History");
             ::chmod((folder / "open").c_str(), 0777);
             return folder / "open/History";
         }},
        {"another user's folder on its path",
         [&] {
             std::filesystem::create_directories(folder / "theirs/History");
             EXPECT_TRUE(testing::handOver(folder / "theirs"));
             return folder / "theirs/History";
         },
         true},
        {"another user's link in its place",
         [&] {
             std::filesystem::create_directories(folder / "mine");
             std::filesystem::create_symlink(folder / "mine", folder / "link");
             EXPECT_TRUE(testing::handOver(folder / "link"));
             return folder / "link";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !testing::canHandOver()) continue;
        const std::string history = c.arrange();
        std::ofstream(history + "/enabled").flush();
        Terminal terminal;
        const pid_t pid = spawnOn(terminal,
                                  {recorder, "record", "--history", history, "--", "/bin/sh", "-c", "echo works"},
                                  environment(), folder.path());
        EXPECT_EQ(waitExit(pid), 0);
        EXPECT_TRUE(terminal.waitForText("works")) << terminal.shown();
        EXPECT_EQ(testing::namesIn(history), std::vector<std::string>{"enabled"}) << "nothing written";
    }
}

// The whole file; "" when there is none.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What someone planted in a history folder once open to all, or a link, is
// neither read nor written: the session goes unrecorded, and the log (when
// it is not itself the planted file) names the file. Files of the user's
// left open are narrowed.
TEST_F(RecorderTest, AFileOrLinkPlantedInTheHistoryFolderIsNeverUsed) {
    struct Case {
        std::string planted;
        bool link;   // to a file of the user's outside, else an empty file
        bool theirs; // handed to another user
        std::string why;
    };
    const std::vector<Case> cases{
        {"History.sqlite", false, true, "belongs to another user"},
        {"History.sqlite-shm", true, false, "is a link"},
        {"History.sqlite-wal", true, false, "is a link"},
        {"recorder.log", true, false, "is a link"},
        {"recorder.log", true, true, "is a link"},
        {"recorder.log.old", true, false, "is a link"},
        {"exclude", false, true, "belongs to another user"},
    };
    const std::string bashrc = folder / ".bashrc";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted + (c.link ? " as a link" : "") + (c.theirs ? " of theirs" : ""));
        if (c.theirs && !testing::canHandOver()) continue;
        std::filesystem::remove_all(history());
        std::filesystem::create_directories(history());
        ::chmod(history().c_str(), 0777);
        std::ofstream(history() + "/enabled").flush();
        // A damaged database makes the recorder log even where it would
        // have recorded before.
        if (c.planted != "History.sqlite") std::ofstream(database()) << std::string(8192, 'Z');
        std::ofstream(bashrc) << "export B=2\n";
        ::chmod(bashrc.c_str(), 0644);
        const std::string planted = history() + "/" + c.planted;
        if (c.link) {
            std::filesystem::create_symlink(bashrc, planted);
        } else {
            std::ofstream(planted).flush();
            ::chmod(planted.c_str(), 0666);
        }
        if (c.theirs) {
            ASSERT_TRUE(testing::handOver(planted));
        }

        Terminal terminal;
        const pid_t pid = spawnOn(terminal, record({"/bin/sh", "-c", "echo works"}), environment(), folder.path());
        EXPECT_EQ(waitExit(pid), 0);
        EXPECT_TRUE(terminal.waitForText("works")) << terminal.shown();
        EXPECT_EQ(contentsOf(bashrc), "export B=2\n");
        EXPECT_EQ(testing::modeOf(bashrc), 0644u);
        if (!c.link) {
            EXPECT_EQ(contentsOf(planted).size(), 0u);
            EXPECT_EQ(testing::modeOf(planted), 0666u);
        }
        if (c.planted != "recorder.log") {
            const std::string log = contentsOf(history() + "/recorder.log");
            EXPECT_NE(log.find("session history unavailable: " + planted + " " + c.why), std::string::npos) << log;
        }
    }

    // Files of the user's left open by an earlier install.
    std::filesystem::remove_all(history());
    std::filesystem::create_directories(history());
    ::chmod(history().c_str(), 0777);
    for (const char* name : {"enabled", "paused", "recorder.log", "recorder.log.old", "exclude"}) {
        std::ofstream(history() + "/" + name).flush();
        ::chmod((history() + "/" + name).c_str(), 0666);
    }
    Terminal terminal;
    const pid_t pid = spawnOn(terminal, record({"/bin/sh", "-c", "echo works"}), environment(), folder.path());
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_EQ(testing::modeOf(history()), 0700u);
    for (const std::string& name : testing::namesIn(history()))
        EXPECT_EQ(testing::modeOf(history() + "/" + name), 0600u) << name;
}

// A FIFO in the never-record list's place would block whoever opens it to
// read: the recorder reads lists from regular files only, and the shell's
// output is not left unsaved for it.
TEST_F(RecorderTest, AFifoAsTheNeverRecordListBlocksNothing) {
    ASSERT_EQ(::mkfifo((history() + "/exclude").c_str(), 0600), 0);
    Terminal terminal;
    const pid_t pid =
        spawnOn(terminal, record({"/bin/sh", "-c", "echo works; sleep 2; echo done"}), environment(), folder.path());
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_TRUE(terminal.waitForText("done")) << terminal.shown();
    const std::string log = contentsOf(history() + "/recorder.log");
    EXPECT_EQ(log.find("left unsaved"), std::string::npos) << log;
    EXPECT_NE(log.find("session history unavailable: " + history() + "/exclude isn't a regular file"),
              std::string::npos)
        << log;
}

TEST_F(RecorderTest, BadHistoryAndBadOutputNeverStopTheTerminal) {
    // A damaged database file: the shell runs and only the log says why.
    {
        std::ofstream corrupt(database(), std::ios::binary);
        corrupt << std::string(8192, 'Z');
    }
    {
        Terminal terminal;
        const pid_t pid = spawnOn(terminal, record({"/bin/sh", "-c", "echo works"}), environment(), folder.path());
        EXPECT_EQ(waitExit(pid), 0);
        EXPECT_TRUE(terminal.waitForText("works")) << terminal.shown();
        EXPECT_NE(readFile(history() + "/recorder.log").find("session history unavailable: "), std::string::npos);
    }
    // A history folder that cannot exist.
    {
        Terminal terminal;
        std::vector<std::string> argv{recorder, "record", "--history", database() + "/History", "--", "/bin/sh",
                                      "-c", "echo still-works"};
        const pid_t pid = spawnOn(terminal, argv, environment(), folder.path());
        EXPECT_EQ(waitExit(pid), 0);
        EXPECT_TRUE(terminal.waitForText("still-works")) << terminal.shown();
    }
    // Random bytes as output are relayed and recorded whole.
    std::filesystem::remove(database());
    Terminal terminal;
    const pid_t pid = spawnOn(terminal, record({"/bin/sh", "-c", "stty raw; head -c 300000 /dev/urandom"}),
                              environment(), folder.path());
    terminal.waitForClose();
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_EQ(terminal.shown().size(), 300000u);
    HistoryDatabase db(database(), true);
    const std::vector<HistorySession> sessions = sessionsIn(db);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].state, HistorySession::State::exited);
    EXPECT_EQ(sessions[0].rawBytes, 300000);
}

} // namespace
} // namespace corvane
