#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/tests/TempDir.hpp"
#include "recorder/Loop.hpp"
#include "recorder/TerminalControl.hpp"
#include "recorder/tests/PtySupport.hpp"

namespace corvane {
namespace {

using testing::Terminal;
using testing::eventually;

// A shell script on a pseudo-terminal of its own, relayed to a test
// terminal by a Loop whose signals the test writes into the self-pipe.
class Relay {
public:
    explicit Relay(const std::string& script, Terminal& terminal) : buffer(1 << 20) {
        winsize size{24, 80, 0, 0};
        child = forkpty(&master, nullptr, nullptr, &size);
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        if (pipe2(signals, O_NONBLOCK | O_CLOEXEC) != 0) signals[0] = signals[1] = -1;
        loop = std::make_unique<Loop>(
            Loop{master, child, signals[0], buffer, Loop::monotonicNanos(), terminal.slave(), terminal.slave()});
    }
    ~Relay() {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, WNOHANG);
        }
        for (int fd : {master, signals[0], signals[1]})
            if (fd >= 0) close(fd);
    }

    // Signals as the handler records them, all in one write.
    void signal(const std::vector<int>& numbers) {
        std::vector<Loop::SignalRecord> records;
        for (const int number : numbers)
            records.push_back({static_cast<std::uint8_t>(number), 0, 0, 0});
        write(records);
    }
    void write(const std::vector<Loop::SignalRecord>& records) {
        const auto size = static_cast<ssize_t>(records.size() * sizeof(Loop::SignalRecord));
        ASSERT_EQ(::write(signals[1], records.data(), static_cast<std::size_t>(size)), size);
    }
    // The events handed over so far, also those taken earlier.
    const std::vector<OutputBuffer::ChunkEvent>& events() {
        const std::vector<OutputBuffer::ChunkEvent>& taken = buffer.take().events;
        seen.insert(seen.end(), taken.begin(), taken.end());
        return seen;
    }
    // Whether the last pause or resume handed over was a pause.
    std::optional<bool> paused() {
        for (auto event = events().rbegin(); event != seen.rend(); ++event)
            if (const auto* pause = event->asTerminalPause()) return pause->paused;
        return std::nullopt;
    }
    std::string recorded() {
        std::string all;
        const OutputBuffer::Batch& batch = buffer.take();
        all.assign(batch.bytes.begin(), batch.bytes.end());
        return all;
    }

    OutputBuffer buffer;
    std::vector<OutputBuffer::ChunkEvent> seen;
    int master = -1;
    pid_t child = -1;
    int signals[2] = {-1, -1};
    std::unique_ptr<Loop> loop;
};

TEST(LoopTest, ReportsTheShellsExitStatus) {
    struct Case {
        const char* script;
        std::int32_t code;
    };
    for (const Case& c : {Case{"printf 'out\\n'; exit 3", 3}, Case{"printf 'out\\n'; kill -KILL $$", 137},
                          Case{"printf 'out\\n'; kill -TERM $$", 143}, Case{"printf 'out\\n'", 0}}) {
        Terminal terminal;
        terminal.makeRaw();
        Relay relay(c.script, terminal);
        const Loop::Result result = relay.loop->run();
        relay.child = -1;
        EXPECT_EQ(result, (Loop::Result{c.code, false})) << c.script;
        // What the terminal showed is what the writer gets.
        EXPECT_TRUE(terminal.waitForText("out\r\n")) << c.script;
        EXPECT_EQ(relay.recorded(), "out\r\n") << c.script;
    }
}

TEST(LoopTest, ActsOnSignalsByTheirNumbers) {
    Terminal terminal;
    Relay relay("exec sleep 120", terminal);
    auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });

    relay.signal({SIGUSR1});
    EXPECT_TRUE(eventually([&] { return relay.paused() == true; }));
    relay.signal({SIGUSR2});
    EXPECT_TRUE(eventually([&] { return relay.paused() == false; }));

    // Bytes that are these signals' numbers on other systems change nothing;
    // a resize reaches the shell's terminal and the writer.
    relay.signal({SIGUSR1});
    EXPECT_TRUE(eventually([&] { return relay.paused() == true; }));
    terminal.setSize(100, 30);
    relay.signal({31, 20, SIGWINCH});
    EXPECT_TRUE(eventually([&] {
        winsize size{};
        return ioctl(relay.master, TIOCGWINSZ, &size) == 0 && size.ws_col == 100 && size.ws_row == 30;
    }));

    relay.signal({SIGTERM});
    const Loop::Result ended = result.get();
    relay.child = -1;
    EXPECT_TRUE(ended.hungUp);
    if (ended.exitCode) {
        EXPECT_EQ(*ended.exitCode, 128 + SIGHUP);
    }
    const std::vector<OutputBuffer::ChunkEvent>& events = relay.events();
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(events[k].asTerminalPause()->paused, k != 1) << k;
    ASSERT_TRUE(events[3].asResize());
    EXPECT_EQ(events[3].asResize()->cols, 100);
    EXPECT_EQ(events[3].asResize()->rows, 30);
}

TEST(LoopTest, APauseComesAfterTheOutputTheShellPrintedBeforeIt) {
    // The output waits in the pseudo-terminal when the signal arrives (the
    // command that sent it ran after the output was printed); it is more
    // than one read takes from there, and less than the pseudo-terminal holds.
    testing::TempDir folder;
    const std::string printed = (folder / "printed").string();
    Terminal terminal;
    terminal.makeRaw();
    Relay relay("head -c 6000 /dev/zero | tr '\\0' x; : > '" + printed + "'; exec sleep 120", terminal);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(printed); }));
    relay.signal({SIGUSR1});
    auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });
    EXPECT_TRUE(eventually([&] { return relay.paused() == true; }));
    relay.signal({SIGTERM});
    result.get();
    relay.child = -1;

    std::int64_t before = 0;
    for (const OutputBuffer::ChunkEvent& event : relay.events()) {
        if (event.asTerminalPause()) break;
        if (const auto* output = event.asOutput()) before += output->length;
    }
    EXPECT_EQ(before, 6000);
}

// A process that asks the relay for pauses and resumes through the
// self-pipe, each waiting for an answer or not, as `corvane-rec pause` and
// a plain `kill` do. It exits with the number of the first answer it gets
// from the relay's process, 0 when none comes in time.
pid_t askRelay(Relay& relay, const std::vector<std::pair<int, bool>>& requests) {
    const pid_t relayProcess = getpid();
    const pid_t asker = fork();
    if (asker != 0) return asker;
    sigset_t answers;
    sigemptyset(&answers);
    sigaddset(&answers, SIGUSR1);
    sigaddset(&answers, SIGUSR2);
    sigprocmask(SIG_BLOCK, &answers, nullptr);
    for (const auto& [number, waits] : requests) {
        const Loop::SignalRecord record{static_cast<std::uint8_t>(number), waits, 0, getpid()};
        if (write(relay.signals[1], &record, sizeof record) != static_cast<ssize_t>(sizeof record)) _exit(0);
    }
    const timespec wait{60, 0};
    siginfo_t info{};
    while (sigtimedwait(&answers, &info, &wait) > 0)
        if (info.si_pid == relayProcess && info.si_code == SI_QUEUE &&
            TerminalControl::stateOf(info.si_value.sival_int))
            _exit(info.si_signo);
    _exit(0);
}

int exitStatus(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LoopTest, APauseIsAnsweredOnceTheOutputBeforeItIsHandedOn) {
    testing::TempDir folder;
    const std::string printed = (folder / "printed").string();
    Terminal terminal;
    terminal.makeRaw();
    Relay relay("head -c 6000 /dev/zero | tr '\\0' x; : > '" + printed + "'; exec sleep 120", terminal);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(printed); }));
    auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });
    EXPECT_EQ(exitStatus(askRelay(relay, {{SIGUSR1, true}})), SIGUSR1);

    // Once answered, the output before the pause and the pause are handed on.
    std::int64_t before = 0;
    bool paused = false;
    for (const OutputBuffer::ChunkEvent& event : relay.events()) {
        if (const auto* output = event.asOutput(); output && !paused) before += output->length;
        if (const auto* pause = event.asTerminalPause()) paused = pause->paused;
    }
    EXPECT_EQ(before, 6000);
    EXPECT_TRUE(paused);
    relay.signal({SIGTERM});
    result.get();
    relay.child = -1;
}

TEST(LoopTest, OnlyASenderThatWaitsIsAnsweredAndAResumeRightAfterAPauseKeepsBoth) {
    Terminal terminal;
    Relay relay("exec sleep 120", terminal);
    auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });
    // The pause's sender did not ask for an answer: the first it gets is the resume's.
    EXPECT_EQ(exitStatus(askRelay(relay, {{SIGUSR1, false}, {SIGUSR2, true}})), SIGUSR2);
    const std::vector<OutputBuffer::ChunkEvent>& events = relay.events();
    ASSERT_EQ(events.size(), 2u);
    ASSERT_TRUE(events[0].asTerminalPause() && events[1].asTerminalPause());
    EXPECT_TRUE(events[0].asTerminalPause()->paused);
    EXPECT_FALSE(events[1].asTerminalPause()->paused);
    relay.signal({SIGTERM});
    result.get();
    relay.child = -1;
}

// Whether the process has exited (a zombie) or is gone (reaped).
bool hasExited(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

TEST(LoopTest, AfterTheShellIsReapedItsExitCodeIsKept) {
    // Output that arrives just after the reap (from a process the shell left
    // behind) still reaches the terminal and the writer.
    {
        testing::TempDir folder;
        const std::string go = (folder / "go").string();
        Terminal terminal;
        terminal.makeRaw();
        // The left-behind process ignores the hang-up the shell's exit sends it.
        Relay relay("trap '' HUP; (while [ ! -e '" + go + "' ]; do sleep 0.01; done; printf late) & exit 5", terminal);
        auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });
        ASSERT_TRUE(eventually([&] { return hasExited(relay.child); }));
        relay.signal({SIGCHLD});
        ASSERT_TRUE(eventually([&] { return access(("/proc/" + std::to_string(relay.child)).c_str(), F_OK) != 0; }));
        std::ofstream(go).flush();
        EXPECT_EQ(result.get(), (Loop::Result{5, false}));
        relay.child = -1;
        EXPECT_TRUE(terminal.waitForText("late"));
        EXPECT_EQ(relay.recorded(), "late");
    }
    // A hang-up after the reap ends the relay with that code, not the hang-up's.
    {
        Terminal terminal;
        Relay relay("trap '' HUP; sleep 120 & exit 7", terminal);
        auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });
        ASSERT_TRUE(eventually([&] { return hasExited(relay.child); }));
        relay.signal({SIGCHLD, SIGHUP});
        EXPECT_EQ(result.get(), (Loop::Result{7, true}));
        kill(-relay.child, SIGKILL); // the sleep left behind
        relay.child = -1;
    }
}

TEST(LoopTest, TheTerminalGoingAwayHangsUpTheShell) {
    Terminal terminal;
    Relay relay("exec sleep 120", terminal);
    auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });
    terminal.closeMaster();
    const Loop::Result ended = result.get();
    relay.child = -1;
    EXPECT_TRUE(ended.hungUp);
    if (ended.exitCode) {
        EXPECT_EQ(*ended.exitCode, 128 + SIGHUP);
    }
}

TEST(LoopTest, KeystrokesTheShellCannotTakeYetWaitInOrder) {
    // More than the queue's limit of input for a shell that reads only
    // after a while: all of it arrives, in order.
    testing::TempDir folder;
    const std::string file = (folder / "typed").string();
    Terminal terminal;
    terminal.makeRaw();
    Relay relay("stty raw -echo; printf ready; sleep 1; head -c 2000000 > '" + file + "'; printf done", terminal);
    auto result = std::async(std::launch::async, [&] { return relay.loop->run(); });

    ASSERT_TRUE(terminal.waitForText("ready"));
    std::string typed(2000000, '\0');
    for (std::size_t k = 0; k < typed.size(); ++k) typed[k] = static_cast<char>((k * 7 + k / 251) & 0xFF);
    terminal.type(typed);
    EXPECT_TRUE(terminal.waitForText("done"));
    EXPECT_EQ(result.get(), (Loop::Result{0, false}));
    relay.child = -1;

    std::ifstream in(file, std::ios::binary);
    const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(received.size(), typed.size());
    EXPECT_TRUE(received == typed);
}

} // namespace
} // namespace corvane
