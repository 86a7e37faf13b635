#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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
#include "recorder/tests/PtySupport.hpp"

namespace corvane {
namespace {

using testing::pointers;
using testing::spawnOn;
using testing::Terminal;

const std::string recorder = std::string(CORVANE_BIN_DIR) + "/corvane-rec";

std::string zshPath() {
    for (const char* path : {"/usr/bin/zsh", "/bin/zsh"})
        if (access(path, X_OK) == 0) return path;
    return "zsh";
}

// A small clean environment, so nothing of the machine's own shell leaks in.
std::vector<std::string> baseEnvironment(const std::string& home) {
    return {"HOME=" + home, "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "SHELL=" + zshPath(),
            "TERM_PROGRAM=e2e-term"};
}

// Waits for the process and returns its status as a shell reports it.
std::optional<int> waitExit(pid_t pid, std::chrono::seconds limit = testing::deadline) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        if (done < 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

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

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() {
        std::filesystem::create_directories(history());
        std::ofstream(history() + "/enabled").flush();
    }

    std::string history() const { return folder / "History"; }
    std::string database() const { return history() + "/History.sqlite"; }
    std::vector<std::string> record(std::vector<std::string> command) const {
        std::vector<std::string> argv{recorder, "record", "--history", history(), "--"};
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    std::vector<std::string> environment() const { return baseEnvironment(folder.path()); }

    // Polls the database (read-only, as the application would) until the predicate holds.
    template <typename Predicate>
    bool eventually(Predicate predicate) {
        const auto until = std::chrono::steady_clock::now() + testing::deadline;
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (access(database().c_str(), F_OK) == 0) {
                    HistoryDatabase db(database(), true);
                    if (predicate(db)) return true;
                }
            } catch (const HistoryDatabase::Failure&) {
                // Being created or busy: look again.
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static std::vector<HistorySession> sessionsIn(HistoryDatabase& db) { return db.sessions(std::nullopt, std::nullopt, 100); }
    static bool hasLine(HistoryDatabase& db, std::int64_t session, const std::string& text) {
        for (const HistoryLine& line : db.lines(session))
            if (line.text == text) return true;
        return false;
    }
    static std::string rawOf(HistoryDatabase& db, std::int64_t session) {
        std::string all;
        for (const HistoryChunk& chunk : db.chunks(session)) {
            const std::vector<std::uint8_t> bytes = ChunkCodec::decompress(chunk.data, chunk.rawLength);
            all.append(bytes.begin(), bytes.end());
        }
        return all;
    }

    testing::TempFolder folder;
};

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
