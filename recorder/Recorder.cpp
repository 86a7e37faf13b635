/*
 * Runs the subcommand named by the first argument; its main work is running a shell on a
 * pseudo-terminal and recording it. `record` settles every reason to run the shell unrecorded up
 * to the fork, then starts a HistoryWriter and runs a Loop over the terminal's master side, the
 * two sharing one OutputBuffer. Signals reach the loop as records written to a pipe by the
 * handler, which finds the pipe through a global descriptor, so that descriptor is stored before
 * the handlers are installed. When the loop ends, the user's terminal settings are restored before
 * the wait for the writer.
 */
#include "recorder/Recorder.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/arrange/TerminalApp.hpp"
#include "core/base/Unicode.hpp"
#include "core/base/Uuid.hpp"
#include "recorder/CStringArray.hpp"
#include "recorder/HistoryWriter.hpp"
#include "recorder/Loop.hpp"
#include "recorder/OutputBuffer.hpp"
#include "recorder/Replay.hpp"
#include "recorder/TerminalControl.hpp"

extern char** environ;

namespace corvane::Recorder {

std::atomic<int> signalWriteFD{-1};

namespace {

// Runs at arbitrary points of the program, so it keeps to an atomic load and write(), which are
// async-signal-safe, and leaves the real work to the loop.
extern "C" void handleSignal(int signal, siginfo_t* info, void*) {
    // The interrupted code may be about to test errno.
    const int saved = errno;
    const int fd = signalWriteFD.load(std::memory_order_relaxed);
    if (fd >= 0) {
        Loop::SignalRecord record;
        record.number = static_cast<std::uint8_t>(signal & 0xFF);
        // Only sigqueue() yields SI_QUEUE with a meaningful value; a plain kill() of the same
        // signal is recorded without a sender to answer.
        if (info && info->si_code == SI_QUEUE && info->si_value.sival_int == TerminalControl::answerValue) {
            record.wantsAnswer = 1;
            record.sender = info->si_pid;
        }
        // The pipe is non-blocking, so when it is full the record is dropped instead of the
        // interrupted code hanging here.
        [[maybe_unused]] const ssize_t ignored = write(fd, &record, sizeof record);
    }
    errno = saved;
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Writes straight to the descriptor because `exec` calls _exit right afterwards, which would
// discard buffered stream output. Short writes continue where they stopped; an error other than
// EINTR ends the attempt.
void writeError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The hook's guard against recording a recorded shell again also holds for
// a shell that could not be recorded.
[[noreturn]] void runUnrecorded(const std::vector<std::string>& command) {
    setenv("CORVANE_REC_SESSION", "off", 1);
    exec(command);
}

// The process environment with the session's two variables set.
std::vector<std::string> shellEnvironment(const std::string& session) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Inherited values are dropped so that neither name appears twice. The "=" in each prefix
        // keeps variables whose names merely begin the same way.
        if (text.starts_with("CORVANE_REC_SESSION=") || text.starts_with("CORVANE_REC_PID=")) continue;
        entries.emplace_back(text);
    }
    entries.push_back("CORVANE_REC_SESSION=" + session);
    // `record` calls this before forking, so the id is the recorder's and not the shell's.
    entries.push_back("CORVANE_REC_PID=" + std::to_string(getpid()));
    return entries;
}

// Non-blocking mode and close-on-exec live in separate flag sets, so each is read first and
// extended, keeping the flags already set.
void setFlags(int fd) {
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0) fcntl(fd, F_SETFL, status | O_NONBLOCK);
    const int descriptor = fcntl(fd, F_GETFD);
    if (descriptor >= 0) fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC);
}

} // namespace

// For {"--history", "/h", "--", "/bin/zsh", "-l"} the separator is at 2, so the command is
// {"/bin/zsh", "-l"} and the folder "/h", since 0 + 1 < 2.
std::optional<RecordArguments> parseRecordArguments(const std::vector<std::string>& arguments) {
    std::size_t separator = 0;
    while (separator < arguments.size() && arguments[separator] != "--") ++separator;
    // Without "--" the separator equals the size, so this one test covers both a missing "--" and
    // one in last place. A parsed command therefore has at least one element, which `exec` and
    // `record` rely on.
    if (separator + 1 >= arguments.size()) return std::nullopt;
    RecordArguments parsed;
    parsed.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(separator + 1), arguments.end());
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k] != "--history") continue;
        // Only an absolute folder is usable: an empty or relative one would
        // put the database wherever the shell happens to start.
        if (k + 1 < separator && arguments[k + 1].starts_with('/')) parsed.historyFolder = arguments[k + 1];
        break;
    }
    return parsed;
}

// The sources are tried in order: an unknown bundle identifier falls through to TERM_PROGRAM,
// whose unrecognised values are returned unchanged.
std::optional<std::string> terminalName(const std::optional<std::string>& bundleID,
                                        const std::optional<std::string>& termProgram,
                                        const std::optional<std::string>& kittyWindowID) {
    if (bundleID)
        if (const std::optional<TerminalApp> app = TerminalApp::app(*bundleID)) return app->name;
    if (termProgram) {
        if (*termProgram == "Apple_Terminal") return "Terminal";
        if (*termProgram == "iTerm.app") return "iTerm2";
        if (*termProgram == "ghostty") return "Ghostty";
        if (*termProgram == "WarpTerminal") return "Warp";
        if (*termProgram == "WezTerm") return "WezTerm";
        return termProgram;
    }
    if (kittyWindowID) return "kitty";
    return std::nullopt;
}

std::string version() {
    return CORVANE_VERSION;
}

void install(int signal) {
    struct sigaction action {};
    action.sa_sigaction = handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls resume after the handler; SA_SIGINFO selects the
    // three-argument handler, which needs the sender's details.
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(signal, &action, nullptr);
}

void exec(const std::vector<std::string>& command) {
    const CStringArray argv(command);
    execv(argv.data()[0], argv.data());
    writeError("corvane-rec: couldn't start " + command.front() + "\n");
    _exit(127);
}

int record(const std::vector<std::string>& arguments, const std::string& recorderPath) {
    const std::optional<RecordArguments> parsed = parseRecordArguments(arguments);
    if (!parsed) {
        writeError(missingShell);
        return usageExitCode;
    }
    const std::vector<std::string>& command = parsed->command;
    // runUnrecorded never returns, so the folder can be dereferenced without a check further down.
    if (!parsed->historyFolder) runUnrecorded(command);
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) runUnrecorded(command);
    HistoryDatabase::skipMemoryStatistics();

    winsize size{};
    // A failed query or a width of zero falls back to 24 rows by 80 columns.
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) size = winsize{24, 80, 0, 0};
    termios original{};
    if (tcgetattr(STDIN_FILENO, &original) != 0) runUnrecorded(command);

    std::string uuid;
    std::unique_ptr<CStringArray> argv;
    std::unique_ptr<CStringArray> envp;
    // Everything that allocates is built before the fork: the child then only calls execve or
    // _exit, and a failure here can still fall back to the unrecorded shell.
    try {
        uuid = lowercased(Uuid::random().uuidString());
        argv = std::make_unique<CStringArray>(command);
        envp = std::make_unique<CStringArray>(shellEnvironment(uuid));
    } catch (const std::exception&) {
        runUnrecorded(command);
    }

    int master = -1;
    // The shell's terminal starts with the user's original settings and size, taken before raw
    // mode is set below.
    const pid_t child = forkpty(&master, nullptr, &original, &size);
    if (child < 0) runUnrecorded(command);
    if (child == 0) {
        execve(argv->data()[0], argv->data(), envp->data());
        _exit(127);
    }

    const Date start = Date::now();
    OutputBuffer buffer(bufferCapacity);
    HistoryDatabase::NewSession session;
    session.uuid = uuid;
    session.started = start;
    session.pid = getpid();
    session.terminalBundleID = environmentValue("__CFBundleIdentifier");
    session.terminalName = terminalName(session.terminalBundleID, environmentValue("TERM_PROGRAM"),
                                        environmentValue("KITTY_WINDOW_ID"));
    if (char* cwd = getcwd(nullptr, 0)) {
        session.cwd = std::string(cwd);
        std::free(cwd);
    }
    session.shell = command.front();
    session.cols = size.ws_col;
    session.rows = size.ws_row;
    session.recorderVersion = version();
    HistoryWriter writer(HistoryWriter::Configuration{ShellHook::Paths{recorderPath, *parsed->historyFolder},
                                                      session, master, start},
                         buffer);
    writer.start();

    // In raw mode keys such as Ctrl-C arrive as plain bytes; the shell's own terminal does the
    // echoing and signal generation.
    termios raw = original;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    int pipeFDs[2] = {-1, -1};
    if (pipe(pipeFDs) == 0) {
        setFlags(pipeFDs[0]);
        setFlags(pipeFDs[1]);
    }
    setFlags(master);
    signalWriteFD.store(pipeFDs[1]);
    for (int signal : {SIGWINCH, SIGCHLD, SIGUSR1, SIGUSR2, SIGHUP, SIGTERM, TerminalControl::statusSignal})
        install(signal);
    // Writing to a closed pipe now fails with EPIPE instead of killing the recorder. Ignored
    // signals survive exec, so this comes after the fork to keep the shell unaffected.
    std::signal(SIGPIPE, SIG_IGN);

    Loop loop{master, child, pipeFDs[0], buffer, Loop::monotonicNanos()};
    loop.recording = [&writer] { return writer.recordingState(); };
    const Loop::Result result = loop.run();

    tcsetattr(STDIN_FILENO, TCSANOW, &original);
    // A missing exit code becomes 0 for the caller, while the writer still receives it as missing.
    const int code = result.exitCode.value_or(0);
    if (!writer.finish(result.exitCode, result.hungUp ? hungUpFinishWait : finishWait)) {
        // The writer may still be inside the database: no destructors under
        // it. The journal keeps the file whole and the application closes
        // the unfinished session later.
        _exit(code);
    }
    return code;
}

int main(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        writeError(usage);
        return usageExitCode;
    }
    const std::string& word = arguments[1];
    const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
    if (word == "record") return record(rest, arguments[0]);
    // Does no work: exit code 0 just shows that the program can be started.
    if (word == "check") return 0;
    if (word == "pause")
        return TerminalControl::send(SIGUSR1, pausedMessage, pauseUnanswered, std::cout, std::cerr);
    if (word == "resume")
        return TerminalControl::send(SIGUSR2, resumedMessage, resumeUnanswered, std::cout, std::cerr);
    if (word == "status") return TerminalControl::status(statusUnanswered, std::cout, std::cerr);
    if (word == "replay") return Replay::run(rest, std::cout, std::cerr);
    if (word == "--version") {
        std::cout << version() << '\n' << std::flush;
        return 0;
    }
    writeError(usage);
    return usageExitCode;
}

} // namespace corvane::Recorder
