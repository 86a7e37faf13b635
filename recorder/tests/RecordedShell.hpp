#pragma once

// What the tests that run the real recorder on a pseudo-terminal share: the
// program, a zsh, a small clean environment, and waiting for a process.

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "recorder/tests/PtySupport.hpp"
#include "recorder/tests/SecretLeaks.hpp"

namespace corvane::testing {

inline const std::string recorderProgram = std::string(CORVANE_BIN_DIR) + "/corvane-rec";

inline std::string zshPath() {
    for (const char* path : {"/usr/bin/zsh", "/bin/zsh"})
        if (access(path, X_OK) == 0) return path;
    return "zsh";
}

// A small clean environment, so nothing of the machine's own shell leaks in.
inline std::vector<std::string> baseEnvironment(const std::string& home) {
    return {"HOME=" + home, "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "SHELL=" + zshPath(),
            "TERM_PROGRAM=e2e-term"};
}

// Waits for the process and returns its status as a shell reports it.
inline std::optional<int> waitExit(pid_t pid, std::chrono::seconds limit = deadline) {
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

// Whether the shell waits at its prompt ("%# ": "# " for the superuser).
inline bool atPrompt(const std::string& shown) {
    const std::string text = withoutControls(shown);
    return text.ends_with("% ") || text.ends_with("# ");
}

} // namespace corvane::testing
