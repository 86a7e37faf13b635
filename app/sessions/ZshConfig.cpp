#include "app/sessions/ZshConfig.hpp"

#include "app/sessions/CurrentUser.hpp"
#include "core/base/Unicode.hpp"
#include "core/history/PathText.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::ZshConfig {

namespace {

using Clock = std::chrono::steady_clock;

// The marker, then ZDOTDIR or else HOME, and nothing after it.
constexpr const char* command = R"(print -rn -- "__CV_ZDOTDIR__${ZDOTDIR:-$HOME}")";

// Output beyond this keeps only its end, where the marker is.
constexpr std::size_t outputLimit = 1 << 20;
constexpr std::size_t outputKept = 1 << 16;

// How often a probe that has closed its output, or left it to a program it
// started, is checked for its exit.
constexpr auto exitCheck = std::chrono::milliseconds(20);

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Starts zsh with its standard output on `output`; its process id, or none.
std::optional<pid_t> spawn(const Probe& probe, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group, so a time-out ends whatever it started too; and
    // no signal blocked or ignored just because the application's are.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    std::vector<std::string> arguments{probe.zsh, "-c", command};
    std::vector<std::string> environment{"HOME=" + probe.home, "USER=" + probe.user, "PATH=/usr/bin:/bin"};
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, probe.zsh.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) return std::nullopt;
    return pid;
}

// Appends what can be read now; false at the end of the output.
bool readAvailable(int fd, std::string& output) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            if (output.size() > outputLimit) output.erase(0, output.size() - outputKept);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

struct Outcome {
    std::optional<int> status; // none: still running at the deadline
    std::string output;
};

// Reads the output and waits for the exit until the deadline.
Outcome collect(pid_t pid, int output, Clock::time_point deadline) {
    Outcome outcome;
    bool open = true;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Whatever it started may keep the pipe open: take what is there.
            if (open) readAvailable(output, outcome.output);
            outcome.status = status;
            return outcome;
        }
        const auto now = Clock::now();
        if (now >= deadline) return outcome;
        const auto slice = std::min<Clock::duration>(deadline - now, exitCheck);
        if (!open) {
            std::this_thread::sleep_for(slice);
            continue;
        }
        pollfd ready{output, POLLIN, 0};
        const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
        if (::poll(&ready, 1, timeout) > 0) open = readAvailable(output, outcome.output);
    }
}

} // namespace

Probe Probe::forCurrentUser() {
    Probe probe;
    probe.home = PathText::homeFolder();
    probe.user = CurrentUser::name();
    return probe;
}

std::optional<std::string> folderFromOutput(std::string_view output) {
    const std::size_t at = output.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string folder(output.substr(at + marker.size()));
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

std::optional<std::string> askZshForZDOTDIR(const Probe& probe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    // Only our end polls. zsh's end must block: on a non-blocking pipe a long
    // greeting printed faster than it is read fails with EAGAIN, and so may
    // the marker after it.
    if (::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) != 0) return std::nullopt;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(probe.timeLimit));
    const std::optional<pid_t> pid = spawn(probe, writeEnd.get());
    writeEnd.close();
    if (!pid) return std::nullopt;

    Outcome outcome = collect(*pid, readEnd.get(), deadline);
    if (!outcome.status) {
        // Too slow: end it and all it started, and leave no zombie.
        ::kill(-*pid, SIGKILL);
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, nullptr, 0);
        return std::nullopt;
    }
    if (!WIFEXITED(*outcome.status) || WEXITSTATUS(*outcome.status) != 0) return std::nullopt;
    return folderFromOutput(repairedUtf8(outcome.output));
}

std::string startupFilePath(const Probe& probe) {
    return askZshForZDOTDIR(probe).value_or(probe.home) + "/.zshrc";
}

std::string path() {
    static std::mutex mutex;
    static std::optional<std::string> cached;
    {
        std::lock_guard lock(mutex);
        if (cached) return *cached;
    }
    std::string found = startupFilePath(Probe::forCurrentUser());
    std::lock_guard lock(mutex);
    cached = found;
    return found;
}

} // namespace corvane::ZshConfig
