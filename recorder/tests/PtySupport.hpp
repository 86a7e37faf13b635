#pragma once

// A user's terminal for the recorder's tests: the test holds the master side
// of a real pseudo-terminal, the program under test gets the slave side as
// its standard input and output. Reads poll with generous deadlines.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace corvane::testing {

// Deadlines are generous: tests run in parallel under sanitizers.
inline constexpr std::chrono::seconds deadline{60};

// Polls until the predicate holds; false at the deadline.
template <typename Predicate>
bool eventually(Predicate predicate) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Terminal {
public:
    explicit Terminal(int cols = 80, int rows = 24) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Terminal() {
        closeMaster();
        closeSlave();
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    void closeMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    void closeSlave() {
        if (slave_ >= 0) close(slave_);
        slave_ = -1;
    }
    void makeRaw() {
        termios attributes{};
        tcgetattr(slave_, &attributes);
        cfmakeraw(&attributes);
        tcsetattr(slave_, TCSANOW, &attributes);
    }
    // From now on the terminal takes output at about this many bytes a
    // second, as over a slow link; 0 takes it as fast as it comes.
    void readSlowly(std::size_t bytesPerSecond) { readRate_ = bytesPerSecond; }
    void setSize(int cols, int rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Types text as a user would (all of it, waiting while the line is full).
    void type(const std::string& text) {
        std::size_t done = 0;
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (done < text.size() && std::chrono::steady_clock::now() < until) {
            const ssize_t n = write(master_, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                drainFor(10);
            } else {
                break;
            }
        }
    }

    // Everything the program showed so far.
    const std::string& shown() const { return shown_; }
    void forget() { shown_.clear(); }

    // Reads until `predicate` holds for what was shown; false at the deadline
    // or when the program closed the terminal.
    bool waitFor(const std::function<bool(const std::string&)>& predicate,
                 std::chrono::milliseconds limit = deadline) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!predicate(shown_)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            if (!drainFor(50) && closed_) return predicate(shown_);
        }
        return true;
    }
    bool waitForText(const std::string& text, std::chrono::milliseconds limit = deadline) {
        return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, limit);
    }
    // Reads until the slave side is closed by everyone.
    bool waitForClose(std::chrono::milliseconds limit = deadline) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!closed_) {
            if (std::chrono::steady_clock::now() >= until) return false;
            drainFor(50);
        }
        return true;
    }

    // Reads what is there within `millis`; true when something arrived.
    bool drainFor(int millis) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, millis) <= 0) return false;
        char chunk[65536];
        // A slow terminal reads a little every 20 ms.
        const std::size_t most =
            readRate_ > 0 ? std::clamp<std::size_t>(readRate_ / 50, 1, sizeof chunk) : sizeof chunk;
        const ssize_t n = read(master_, chunk, most);
        if (n > 0) {
            shown_.append(chunk, static_cast<std::size_t>(n));
            if (readRate_ > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(n) * 1000000 /
                                                                      static_cast<std::int64_t>(readRate_)));
            return true;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) closed_ = true;
        return false;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string shown_;
    bool closed_ = false;
    std::size_t readRate_ = 0;
};

// The argument or environment array of a program: the strings, then null.
inline std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// A program started on the terminal as a terminal window would: in its own
// session, with the terminal as its controlling terminal.
inline pid_t spawnOn(Terminal& terminal, std::vector<std::string> argv, std::vector<std::string> env,
                     const std::string& cwd) {
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(terminal.slave(), TIOCSCTTY, 0);
        dup2(terminal.slave(), 0);
        dup2(terminal.slave(), 1);
        dup2(terminal.slave(), 2);
        if (terminal.slave() > 2) close(terminal.slave());
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    terminal.closeSlave();
    return pid;
}

} // namespace corvane::testing
