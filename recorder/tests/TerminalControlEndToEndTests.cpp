// `corvane-rec pause`, `resume` and `status` typed in a real zsh under the
// real recorder: what they say is what the recorders store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/Files.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/ShellHook.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/Recorder.hpp"
#include "recorder/RecorderLog.hpp"
#include "recorder/TerminalControl.hpp"
#include "recorder/tests/RecordedShell.hpp"
#include "recorder/tests/StoredHistory.hpp"

namespace corvane {
namespace {

using testing::atPrompt;
using testing::rawOf;
using testing::recorderProgram;
using testing::Terminal;

enum class Status { recorded, notRecorded, unanswered, unclear };

std::ostream& operator<<(std::ostream& out, Status status) {
    constexpr const char* names[]{"recorded", "not recorded", "unanswered", "unclear"};
    return out << names[static_cast<int>(status)];
}

class RecordedTerminalControlTest : public ::testing::Test {
protected:
    // A history folder that records (its `enabled` flag is there).
    std::string history(const std::string& name) const {
        const std::string path = folder / name;
        std::filesystem::create_directories(path);
        std::ofstream(path + "/enabled").flush();
        return path;
    }
    std::vector<std::string> recordZsh(const std::string& historyFolder) const {
        return {recorderProgram, "record", "--history", historyFolder, "--", testing::zshPath(), "-f", "-i"};
    }
    // The words as a shell command line (they hold no special characters).
    static std::string commandLine(const std::vector<std::string>& words) {
        std::string line;
        for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
        return line;
    }
    // A zsh without start-up files, its prompt "%# ", under `argv`.
    pid_t start(Terminal& terminal, const std::vector<std::string>& argv) const {
        std::vector<std::string> env = testing::baseEnvironment(folder.path());
        env.push_back("PS1=%# ");
        const pid_t pid = testing::spawnOn(terminal, argv, env, folder.path());
        EXPECT_TRUE(terminal.waitFor(atPrompt)) << terminal.shown();
        return pid;
    }

    // Types the command line and waits for the prompt after `shows`.
    static void run(Terminal& terminal, const std::string& command, const std::string& shows) {
        terminal.forget();
        terminal.type(command + "\r");
        EXPECT_TRUE(terminal.waitFor([&](const std::string& shown) {
            return shown.find(shows) != std::string::npos && atPrompt(shown);
        })) << command
            << ": " << terminal.shown();
    }
    // What `corvane-rec status` says, and its exit code; `said` keeps all
    // it showed.
    std::pair<Status, std::string> status(Terminal& terminal) {
        const std::string recorded(TerminalControl::recorded);
        // With or without a reason after it.
        const std::string notRecorded = "This terminal isn't being recorded";
        const std::string unanswered(Recorder::statusUnanswered);
        terminal.forget();
        terminal.type(recorderProgram + " status; echo code-$?\r");
        // The command line shows "code-$?", its output "code-" and a digit.
        const auto code = [](const std::string& shown) {
            for (std::size_t at = shown.find("code-"); at != std::string::npos; at = shown.find("code-", at + 1))
                if (at + 5 < shown.size() && std::isdigit(static_cast<unsigned char>(shown[at + 5])))
                    return shown.substr(at + 5, 1);
            return std::string();
        };
        terminal.waitFor([&](const std::string& shown) { return !code(shown).empty() && atPrompt(shown); });
        const std::string& shown = terminal.shown();
        said = shown;
        const bool says[]{shown.find(recorded) != std::string::npos, shown.find(notRecorded) != std::string::npos,
                          shown.find(unanswered) != std::string::npos};
        if (says[0] + says[1] + says[2] != 1) return {Status::unclear, shown};
        return {says[0] ? Status::recorded : says[1] ? Status::notRecorded : Status::unanswered, code(shown)};
    }

    static std::vector<std::string> linesOf(HistoryDatabase& db, std::int64_t session) {
        std::vector<std::string> texts;
        for (const HistoryLine& line : db.lines(session)) texts.push_back(line.text);
        return texts;
    }
    static bool holds(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    static bool mentions(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    testing::TempFolder folder;
    std::string said;
};

// Status follows every pause: this terminal's own and the one of all
// terminals (the `paused` flag, or no `enabled` flag).
TEST_F(RecordedTerminalControlTest, StatusSaysNotRecordedWhileRecordingIsPaused) {
    const std::string folderPath = history("History");
    Terminal terminal;
    const pid_t pid = start(terminal, recordZsh(folderPath));
    const auto touch = [&](const std::string& name) { std::ofstream(folderPath + "/" + name).flush(); };
    const auto remove = [&](const std::string& name) { std::filesystem::remove(folderPath + "/" + name); };
    struct Step {
        const char* what;
        std::function<void()> action;
        Status expected;
        std::string why = {};
    };
    const std::string pausedHere = "isn't being recorded: it is paused.";
    const std::string pausedForAll = "isn't being recorded: recording is paused for all terminals.";
    const std::vector<Step> steps{
        {"at the start", [] {}, Status::recorded},
        {"paused here",
         [&] { run(terminal, recorderProgram + " pause", std::string(Recorder::pausedMessage)); },
         Status::notRecorded, pausedHere},
        {"resumed here",
         [&] { run(terminal, recorderProgram + " resume", std::string(Recorder::resumedMessage)); },
         Status::recorded},
        {"paused flag", [&] { touch("paused"); }, Status::notRecorded, pausedForAll},
        {"paused flag gone", [&] { remove("paused"); }, Status::recorded},
        {"enabled flag gone", [&] { remove("enabled"); }, Status::notRecorded,
         "isn't being recorded: session history is turned off in Corvane."},
        {"enabled flag back", [&] { touch("enabled"); }, Status::recorded},
        {"paused here and for all",
         [&] {
             touch("paused");
             run(terminal, recorderProgram + " pause", std::string(Recorder::pausedMessage));
         },
         Status::notRecorded, pausedHere},
        {"paused here only", [&] { remove("paused"); }, Status::notRecorded, pausedHere},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(status(terminal), std::pair(step.expected, std::string("0"))) << step.what;
        if (!step.why.empty()) {
            EXPECT_NE(said.find(step.why), std::string::npos) << step.what << ": " << said;
        }
    }
    terminal.type("exit\r");
    EXPECT_EQ(testing::waitExit(pid), 0);
}

// History the recorder cannot store into: the shell runs, and status says
// that nothing is recorded once the recorder found out.
class UnusableHistoryTest : public RecordedTerminalControlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnusableHistoryTest, StatusSaysNotRecordedWhenHistoryIsUnavailable) {
    const std::string folderPath = history("History");
    const std::string database = ShellHook::Paths{recorderProgram, folderPath}.database();
    if (GetParam()) {
        std::filesystem::create_directory(database);
    } else {
        std::ofstream damaged(database, std::ios::binary);
        damaged << std::string(8192, 'Z');
    }
    Terminal terminal;
    const pid_t pid = start(terminal, recordZsh(folderPath));
    const std::string log = folderPath + "/" + std::string(RecorderLog::fileName);
    ASSERT_TRUE(testing::eventually([&] {
        return std::filesystem::exists(log) && readFile(log).find("session history unavailable") != std::string::npos;
    }));
    EXPECT_EQ(status(terminal), std::pair(Status::notRecorded, std::string("0")));
    // The folder in the database's place is named; a damaged file is the log's to tell.
    const std::string why = GetParam() ? "~/History/History.sqlite isn't a regular file. Remove it."
                                       : "its session history couldn't be opened when it started "
                                         "(~/History/recorder.log may say why).";
    EXPECT_NE(said.find("This terminal isn't being recorded: " + why), std::string::npos) << said;
    terminal.type("exit\r");
    EXPECT_EQ(testing::waitExit(pid), 0);
}

INSTANTIATE_TEST_SUITE_P(FolderOrDamagedFile, UnusableHistoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("FolderInItsPlace") : std::string("DamagedFile");
                         });

// A resume that leaves the terminal unrecorded (all terminals paused,
// history turned off) says so and why, as does a pause in a terminal whose
// recorder can never store anything; a pause for all terminals leaves this
// terminal's own pause true.
TEST_F(RecordedTerminalControlTest, PauseAndResumeSayWhetherTheTerminalIsRecorded) {
    const std::string folderPath = history("History");
    Terminal terminal;
    const pid_t pid = start(terminal, recordZsh(folderPath));
    const auto touch = [&](const std::string& name) { std::ofstream(folderPath + "/" + name).flush(); };
    const auto remove = [&](const std::string& name) { std::filesystem::remove(folderPath + "/" + name); };
    const std::string pause = recorderProgram + " pause; echo code-$?";
    const std::string resume = recorderProgram + " resume; echo code-$?";

    touch("paused");
    run(terminal, pause, std::string(Recorder::pausedMessage) + "\r\ncode-0");
    run(terminal, resume,
        "This terminal isn't being recorded: recording is paused for all terminals. Choose Resume Recording "
        "in "
        "Corvane to record it again.\r\ncode-1");
    remove("paused");
    remove("enabled");
    run(terminal, resume,
        "This terminal isn't being recorded: session history is turned off in Corvane.\r\ncode-1");
    touch("enabled");
    EXPECT_EQ(status(terminal), std::pair(Status::recorded, std::string("0"))) << "the resume took effect";
    run(terminal, resume, std::string(Recorder::resumedMessage) + "\r\ncode-0");
    terminal.type("exit\r");
    EXPECT_EQ(testing::waitExit(pid), 0);
}

// History the recorder refused at its start (a folder on its way others can
// change, a log someone planted): every command says that this terminal is
// not recorded, names what is wrong and what to do; a pause is no success.
TEST_F(RecordedTerminalControlTest, CommandsInATerminalWhoseHistoryIsRefusedSayWhy) {
    struct Case {
        const char* name;
        std::string historyName;
        std::function<void(const std::string&)> refuse;
        std::function<void(const std::string&)> undo;
        std::string why;
    };
    const std::vector<Case> cases{
        {"others can change the folder above", "History",
         [&](const std::string&) { ::chmod(folder.path().c_str(), 0777); },
         [&](const std::string&) { ::chmod(folder.path().c_str(), 0700); },
         "~ can be changed by other users. Make it writable only by you (chmod go-w ~)."},
        {"a planted log", "Planted",
         [&](const std::string& history) {
             std::filesystem::create_symlink(folder / "elsewhere", history + "/recorder.log");
         },
         [](const std::string&) {}, "~/Planted/recorder.log is a link. Remove it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folderPath = history(c.historyName);
        c.refuse(folderPath);
        Terminal terminal(200, 24);
        const pid_t pid = start(terminal, recordZsh(folderPath));
        const std::string notRecorded = "This terminal isn't being recorded: " + c.why +
                                        " New terminals are recorded once that is fixed.";
        // The recorder finds out once it has looked at the folder.
        ASSERT_TRUE(testing::eventually([&] {
            status(terminal);
            return said.find(notRecorded) != std::string::npos;
        })) << said;
        run(terminal, recorderProgram + " pause; echo code-$?", notRecorded + "\r\ncode-1");
        run(terminal, recorderProgram + " resume; echo code-$?", notRecorded + "\r\ncode-1");
        c.undo(folderPath);
        terminal.type("exit\r");
        EXPECT_EQ(testing::waitExit(pid), 0);
        EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere")) << "the log's link was not followed";
    }
}

// A recorder started in a recorded shell: the outer one stores what the
// inner one relays, so a pause typed inside pauses both, and status and
// resume speak for both.
TEST_F(RecordedTerminalControlTest, PauseResumeAndStatusActOnEveryRecorderOfTheTerminal) {
    const std::string outer = history("History");
    const std::string inner = history("Inner");
    Terminal terminal(100, 24);
    const pid_t pid = start(terminal, recordZsh(outer));
    run(terminal, commandLine(recordZsh(inner)), "");
    run(terminal, "echo before-$((6*7))", "before-42\r\n");
    EXPECT_EQ(status(terminal), std::pair(Status::recorded, std::string("0")));
    run(terminal, recorderProgram + " pause", std::string(Recorder::pausedMessage));
    run(terminal, "echo hidden-$((6*8))", "hidden-48\r\n");
    EXPECT_EQ(status(terminal), std::pair(Status::notRecorded, std::string("0")));
    run(terminal, recorderProgram + " resume", std::string(Recorder::resumedMessage));
    run(terminal, "echo shown-$((6*9))", "shown-54\r\n");
    EXPECT_EQ(status(terminal), std::pair(Status::recorded, std::string("0")));
    run(terminal, "exit", "");
    terminal.type("exit\r");
    EXPECT_EQ(testing::waitExit(pid), 0);
    terminal.waitForClose();

    for (const std::string& historyFolder : {outer, inner}) {
        HistoryDatabase db(ShellHook::Paths{recorderProgram, historyFolder}.database(), true);
        const std::vector<HistorySession> sessions = db.sessions(std::nullopt, std::nullopt, 10);
        ASSERT_EQ(sessions.size(), 1u) << historyFolder;
        const std::vector<std::string> lines = linesOf(db, sessions[0].id);
        EXPECT_TRUE(holds(lines, "before-42")) << historyFolder;
        EXPECT_TRUE(holds(lines, "Recording paused for this terminal")) << historyFolder;
        EXPECT_TRUE(holds(lines, "Recording resumed")) << historyFolder;
        EXPECT_TRUE(holds(lines, "shown-54")) << historyFolder;
        EXPECT_FALSE(mentions(lines, "hidden-48")) << historyFolder;
        EXPECT_EQ(rawOf(db, sessions[0].id).find("hidden-48"), std::string::npos) << historyFolder;
    }
}

// The recorder outside does not answer (a program named like it, that
// ignores the signals): the commands report success only for what every
// recorder of the terminal confirmed.
TEST_F(RecordedTerminalControlTest, CommandsSucceedOnlyWhenEveryRecorderAnswers) {
    const std::string silent = folder / "bin/corvane-rec";
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::copy_file("/bin/sh", silent);
    Terminal terminal;
    const pid_t pid = start(
        terminal, {silent, "-c", "trap '' USR1 USR2 URG; " + commandLine(recordZsh(history("History"))) + "; echo ended"});

    run(terminal, recorderProgram + " pause; echo code-$?",
        std::string(Recorder::pauseUnanswered) + "\r\ncode-1");
    EXPECT_EQ(status(terminal), std::pair(Status::unanswered, std::string("1")));
    run(terminal, recorderProgram + " resume; echo code-$?",
        std::string(Recorder::resumeUnanswered) + "\r\ncode-1");
    // The recorder inside stores this terminal again: that answer is enough.
    EXPECT_EQ(status(terminal), std::pair(Status::recorded, std::string("0")));
    terminal.type("exit\r");
    EXPECT_TRUE(terminal.waitForText("ended"));
    EXPECT_EQ(testing::waitExit(pid), 0);
}

// The recorder inside does not answer: a pause still reaches the one
// outside it, a resume does not (what the silent one may still relay from
// its pause would be stored).
TEST_F(RecordedTerminalControlTest, APauseGoesPastARecorderThatDoesNotAnswerAndAResumeStopsThere) {
    const std::string silent = folder / "bin/corvane-rec";
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::copy_file("/bin/sh", silent);
    Terminal terminal;
    const pid_t pid = start(terminal, recordZsh(history("History")));
    const auto throughSilent = [&](const std::string& command) {
        return silent + " -c 'trap \"\" USR1 USR2 URG; CORVANE_REC_PID=$$ " + recorderProgram + " " + command +
               "; echo code-$?'";
    };

    run(terminal, throughSilent("pause"), std::string(Recorder::pauseUnanswered) + "\r\ncode-1");
    EXPECT_EQ(status(terminal), std::pair(Status::notRecorded, std::string("0")));
    run(terminal, throughSilent("resume"), std::string(Recorder::resumeUnanswered) + "\r\ncode-1");
    EXPECT_EQ(status(terminal), std::pair(Status::notRecorded, std::string("0")));
    run(terminal, recorderProgram + " resume", std::string(Recorder::resumedMessage));
    EXPECT_EQ(status(terminal), std::pair(Status::recorded, std::string("0")));
    terminal.type("exit\r");
    EXPECT_EQ(testing::waitExit(pid), 0);
}

} // namespace
} // namespace corvane
