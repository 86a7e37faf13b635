#include "recorder/TerminalControl.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>

#include <unistd.h>

#include "core/base/ExecutablePath.hpp"
#include "core/history/FolderProblem.hpp"
#include "core/history/HistoryFolder.hpp"
#include "core/history/PathText.hpp"
#include "recorder/ProcessNames.hpp"
#include "recorder/Recorder.hpp"

namespace corvane::TerminalControl {

namespace {

constexpr std::string_view recorderSuffix = "/corvane-rec";

// Sends the signal with `answerValue` to the recorder and waits at most
// `seconds` for the same signal back from it with one of `answers`: the
// value it came with, or none when none came (or the recorder is gone).
// Answers from anyone but the recorder are ignored.
std::optional<int> ask(pid_t recorder, int signal, const std::vector<int>& answers, double seconds) {
    sigset_t answer;
    sigemptyset(&answer);
    sigaddset(&answer, signal);
    // Blocked before asking: an answer that comes at once waits to be taken
    // instead of ending this process.
    if (sigprocmask(SIG_BLOCK, &answer, nullptr) != 0) return std::nullopt;
    sigval value{};
    value.sival_int = answerValue;
    if (sigqueue(recorder, signal, value) != 0) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        siginfo_t info{};
        if (sigtimedwait(&answer, &info, &wait) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (info.si_code == SI_QUEUE && info.si_pid == recorder &&
            std::find(answers.begin(), answers.end(), info.si_value.sival_int) != answers.end())
            return info.si_value.sival_int;
    }
}

// The processes `pid` runs under, its parent first, up to the first process.
std::vector<pid_t> ancestors(pid_t pid) {
    std::vector<pid_t> chain;
    std::optional<std::int32_t> at = ProcessNames::parent(pid);
    // A chain of parents is short; the bound only stops a loop of misread ids.
    for (int step = 0; step < 4096 && at && *at > 0; ++step) {
        chain.push_back(*at);
        if (*at == 1) break;
        at = ProcessNames::parent(*at);
    }
    return chain;
}

// The answers that carry a state, and `others`.
std::vector<int> withStates(std::initializer_list<int> others) {
    std::vector<int> answers(others);
    for (int state = 0; state <= static_cast<int>(RecordingState::failed); ++state)
        answers.push_back(answerFor(static_cast<RecordingState>(state)));
    return answers;
}

bool isRecorder(pid_t pid) {
    const std::optional<std::string> path = executablePath(pid);
    return path && path->ends_with(recorderSuffix);
}

} // namespace

std::optional<std::int32_t> parsePID(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<pid_t> recorderPID(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::optional<std::int32_t> pid = parsePID(*value);
    if (!pid || *pid <= 1) return std::nullopt;
    if (kill(*pid, 0) != 0 || !isRecorder(*pid)) return std::nullopt;
    // Any program can be named corvane-rec: only the recorder this shell runs in counts.
    if (!isAncestorOfThisProcess(*pid)) return std::nullopt;
    return *pid;
}

bool isAncestorOfThisProcess(pid_t pid) {
    const std::vector<pid_t> chain = ancestors(getpid());
    return std::find(chain.begin(), chain.end(), pid) != chain.end();
}

std::optional<pid_t> recorderPID() {
    const char* value = std::getenv("CORVANE_REC_PID");
    return recorderPID(value ? std::optional<std::string>(value) : std::nullopt);
}

std::vector<pid_t> recorders() {
    std::vector<pid_t> found;
    const std::optional<pid_t> innermost = recorderPID();
    if (!innermost) return found;
    found.push_back(*innermost);
    for (const pid_t pid : ancestors(*innermost))
        if (isRecorder(pid)) found.push_back(pid);
    return found;
}

std::optional<RecordingState> stateOf(int answer) {
    if (answer < answerFor(RecordingState::stored) || answer > answerFor(RecordingState::failed))
        return std::nullopt;
    return static_cast<RecordingState>(answer - stateAnswer);
}

std::optional<std::string> historyFolderOf(pid_t recorder) {
    std::ifstream file("/proc/" + std::to_string(recorder) + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < cmdline.size();) {
        std::size_t end = cmdline.find('\0', start);
        if (end == std::string::npos) end = cmdline.size();
        arguments.push_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    if (arguments.size() < 2 || arguments[1] != "record") return std::nullopt;
    const std::optional<Recorder::RecordArguments> parsed =
        Recorder::parseRecordArguments(std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    return parsed ? parsed->historyFolder : std::nullopt;
}

std::string notRecordedBecause(RecordingState state, const std::optional<std::string>& historyFolder) {
    const std::string home = PathText::homeFolder();
    const std::string notNow = "This terminal isn't being recorded: ";
    const std::string notAnyMore = "This terminal isn't being recorded any more: ";
    // Where the recorder says what went wrong, when it could.
    const std::string log = historyFolder ? " (" + PathText::abbreviatingHome(*historyFolder, home) + "/" +
                                                std::string(HistoryFolder::logFileName) + " may say why)"
                                          : "";
    switch (state) {
    case RecordingState::pausedHere:
        return notNow + "it is paused. `corvane-history resume` continues recording it.";
    case RecordingState::pausedForAll:
        return notNow +
               "recording is paused for all terminals. Choose Resume Recording in Corvane to record it "
               "again.";
    case RecordingState::off:
        return notNow + "session history is turned off in Corvane.";
    case RecordingState::starting:
        return "This terminal isn't being recorded yet: its session history is still being opened.";
    case RecordingState::sizeLimit:
        return notAnyMore + "its session reached its size limit.";
    case RecordingState::failed:
        return notAnyMore + "its session could no longer be saved" + log + ".";
    case RecordingState::unavailable:
        if (historyFolder) {
            // Looked at as the recorder opened it: what is wrong there now.
            try {
                HistoryFolder::checkFiles(HistoryFolder::open(*historyFolder, false));
            } catch (const CheckedFolder::Failure& failure) {
                return notNow + FolderProblem::of(failure, home).sentence() +
                       " New terminals are recorded once that is fixed.";
            } catch (const std::exception&) {
                // Nothing more to name than below.
            }
        }
        return notNow + "its session history couldn't be opened when it started" + log + ".";
    case RecordingState::stored:
        break;
    }
    return std::string(notRecorded);
}

namespace {

// What a recorder answered a pause or a resume: its state, or unknown (a
// recorder built before the states, which counts as storing, as it did).
bool stores(const std::optional<RecordingState>& state) {
    return !state || *state == RecordingState::stored || *state == RecordingState::starting;
}

} // namespace

int send(int signal, std::string_view message, std::string_view unanswered, std::ostream& out,
         std::ostream& err) {
    const std::vector<pid_t> pids = recorders();
    if (pids.empty()) {
        out << notRecorded << '\n' << std::flush;
        return 1;
    }
    // Innermost first: a recorder relays what it held before the change into
    // the terminal of the next one out, which then finds it there, before
    // the change.
    bool answered = true;
    std::vector<std::optional<RecordingState>> states;
    for (const pid_t pid : pids) {
        const std::optional<int> answer = ask(pid, signal, withStates({answerValue}), answerWait);
        if (answer) {
            states.push_back(stateOf(*answer));
            continue;
        }
        answered = false;
        // What an unanswered recorder may still relay from its pause would
        // be stored by those further out, were they resumed.
        if (signal == SIGUSR2) break;
    }
    if (!answered) {
        err << unanswered << '\n' << std::flush;
        return 1;
    }
    // A resume is done when a recorder stores the terminal again; a pause,
    // when a recorder would store it but for the pause.
    const bool done =
        std::any_of(states.begin(), states.end(), [&](const std::optional<RecordingState>& state) {
            return signal == SIGUSR2 ? stores(state) : !state || !isFinal(*state);
        });
    if (!done) {
        out << notRecordedBecause(*states.front(), historyFolderOf(pids.front())) << '\n' << std::flush;
        return 1;
    }
    out << message << '\n' << std::flush;
    return 0;
}

int status(std::string_view unanswered, std::ostream& out, std::ostream& err) {
    bool allAnswered = true;
    std::optional<std::pair<RecordingState, pid_t>> firstReason;
    const std::vector<pid_t> pids = recorders();
    for (const pid_t pid : pids) {
        const std::optional<int> answer =
            ask(pid, statusSignal, withStates({storingAnswer, notStoringAnswer}), answerWait);
        if (answer == storingAnswer || answer == answerFor(RecordingState::stored)) {
            out << recorded << '\n' << std::flush;
            return 0;
        }
        if (!answer) allAnswered = false;
        const std::optional<RecordingState> state = answer ? stateOf(*answer) : std::nullopt;
        if (state && !firstReason) firstReason = std::pair(*state, pid);
    }
    if (!allAnswered) {
        err << unanswered << '\n' << std::flush;
        return 1;
    }
    if (firstReason) {
        out << notRecordedBecause(firstReason->first, historyFolderOf(firstReason->second)) << '\n'
            << std::flush;
    } else {
        out << notRecorded << '\n' << std::flush;
    }
    return 0;
}

} // namespace corvane::TerminalControl
