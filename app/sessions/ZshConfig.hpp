#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::ZshConfig {

// Printed by the probe right before the folder, so whatever the user's zsh
// start-up files print before it is told apart.
inline constexpr std::string_view marker = "__CV_ZDOTDIR__";

// How zsh is asked where its start-up files are.
struct Probe {
    std::string zsh = "/bin/zsh";
    std::string home;        // HOME of the probe, and the fallback folder
    std::string user;        // USER of the probe
    double timeLimit = 2.0;  // seconds; a slower zsh is killed

    // The real shell for the user running the application.
    static Probe forCurrentUser();
};

// Runs `zsh -c` with only HOME, USER and PATH=/usr/bin:/bin set, standard
// input and error on the null device, and reads the folder it names: its
// ZDOTDIR, else its HOME. None when zsh cannot start, exits with a failure,
// is slower than the time limit (then it is killed with everything it
// started, and reaped), or prints no marker followed by an existing folder.
std::optional<std::string> askZshForZDOTDIR(const Probe& probe);

// The existing folder named after the last marker in zsh's output, or none.
std::optional<std::string> folderFromOutput(std::string_view output);

// The start-up file: the folder zsh names (else the probe's home) + "/.zshrc".
std::string startupFilePath(const Probe& probe);

// The current user's zsh start-up file, found once per run and then cached.
// Any thread. The lock covers only the cache: a caller that finds it empty
// runs the probe itself (up to about 2 s); when two do, the later one's
// answer is kept.
std::string path();

} // namespace corvane::ZshConfig
