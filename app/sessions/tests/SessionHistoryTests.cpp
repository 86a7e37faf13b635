#include "app/sessions/SessionHistory.hpp"

#include "app/sessions/ZshConfig.hpp"
#include "app/sessions/tests/HistorySideTestSupport.hpp"
#include "app/support/ManualLoop.hpp"
#include "app/support/tests/AnsweringAlerts.hpp"
#include "app/support/tests/TaskTesting.hpp"
#include "core/base/tests/StatedUserGroups.hpp"
#include "core/base/Log.hpp"
#include "core/history/PathText.hpp"
#include "core/history/ShellHook.hpp"
#include "recorder/tests/PtySupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using testing::readText;
using testing::writeSession;
using testing::writeText;
using Retention = SessionHistoryPolicy::Retention;
using SizeLimit = SessionHistoryPolicy::SizeLimit;
using ShellStatus = SessionHistory::ShellStatus;
using DeleteRange = SessionHistory::DeleteRange;

// Unix seconds of the tests' wall clock.
constexpr double now = 1'700'000'000;

// The block as releases before this one wrote it: it sourced whatever stood
// at the path.
std::string legacyBlock(const std::string& hookPath) {
    // The quoted path goes in twice, once for the readability test and once for `source`. The text
    // ends without a newline, so callers add the one that separates it from the lines after it.
    const std::string hook = ShellHook::quote(hookPath);
    return "# >>> Corvane session history >>>\n# Added by Corvane (Settings \u203a Session history). Turning "
           "session history off removes these lines.\n[[ -r " +
           hook + " ]] && source " + hook + "\n# <<< Corvane session history <<<";
}

class SessionHistoryTest : public ::testing::Test {
public:
    // Builds the object on the first call and returns the same one until history_ is reset.
    // Calling it too early in a test fixes the recorder, groups and stored settings before the
    // test has arranged them.
    SessionHistory& history() {
        if (!history_) {
            SessionHistory::Configuration configuration;
            configuration.recorderPath = recorder;
            // The path is copied when the object is built, so the start-up file stays in the
            // fixture's home even when a test points HOME elsewhere. The counter lets a test wait
            // for the lookups.
            configuration.zshrcPath = [this, zshrc = home.zshrc()] {
                ++zshrcLookups;
                return zshrc;
            };
            configuration.loginShell = [this] { return loginShell; };
            configuration.clock = [this] { return Date::fromUnixTime(clock); };
            configuration.groups = groups;
            history_ = std::make_unique<SessionHistory>(loop, defaults, alerts, configuration);
        }
        return *history_;
    }
    std::string folder() const { return home.historyFolder(); }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }
    static unsigned modeOf(const std::string& path) { return testing::modeOf(path); }

    // Waits until the revision has grown by `steps`.
    bool revisionGrows(std::int64_t steps) {
        // The target counts from the moment of this call. A refresh that ended earlier does not
        // count, so call it right after the act whose background work is awaited.
        const std::int64_t target = history().revision().get() + steps;
        return loop.runUntil([&] { return history().revision().get() >= target; });
    }
    // Reads through the manager's own store and sorts by id, so results compare in order of
    // creation. An empty list can also mean that the store refused to read the folder.
    std::vector<std::int64_t> sessionIDs() {
        std::vector<std::int64_t> ids;
        for (const auto& session : testing::runToEnd(loop, history().store().sessions(100))) ids.push_back(session.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Comes first so that HOME and XDG_DATA_HOME already point into the temporary folder when
    // later members are built, and are restored only after those are gone.
    testing::TemporaryHome home;
    ManualLoop loop{0};
    InMemoryUserDefaults defaults;
    testing::AnsweringAlerts alerts;
    std::string recorder = testing::builtRecorder;
    std::optional<std::string> loginShell = "/bin/zsh";
    double clock = now;
    // None by default; a test that cares about group membership points it at one of the stated
    // groups below before history() builds the object.
    const UserGroups* groups = nullptr;
    // Each time the start-up file's path was asked for, from any thread.
    std::atomic<int> zshrcLookups{0};
    // The group of the folders the tests make, with another member; and a
    // group no folder has until a test gives it one, the user's alone.
    const testing::StatedUserGroups sharedGroup{{{::getegid(), {"staff", {"bob"}}}}, {{"bob", 4242, 4242}}};
    static constexpr gid_t privateGroupID = 4243;
    // The group's listed members are empty, and the one user who has it as primary group is the
    // user running the test, so nobody else can write through it.
    const testing::StatedUserGroups privateGroup{{{privateGroupID, {"me", {}}}},
                                                 {{"me", ::geteuid(), privateGroupID}}};
    std::unique_ptr<SessionHistory> history_; // last: goes first
};

TEST_F(SessionHistoryTest, AFreshUserStartsWithHistoryOffAndNothingWritten) {
    SessionHistory& h = history();
    EXPECT_FALSE(h.isEnabled().get());
    EXPECT_FALSE(h.hasBeenOffered().get());
    EXPECT_FALSE(h.isPaused().get());
    EXPECT_EQ(h.retention().get(), Retention::quarter);
    EXPECT_EQ(h.sizeLimit().get(), SizeLimit::gb2);
    EXPECT_EQ(h.excludedPrograms().get(), "");
    EXPECT_EQ(h.lastError().get(), std::nullopt);
    EXPECT_EQ(h.paths().historyFolder, folder());
    EXPECT_EQ(h.paths().recorder, recorder);
    // A default configuration looks for the recorder next to the running executable, which for
    // this test program is the build's app folder.
    EXPECT_EQ(SessionHistory::Configuration().recorderPath,
              (std::filesystem::path(CORVANE_BINARY_DIR) / "app" / "corvane-rec").string())
        << "beside the running program";
    EXPECT_EQ(h.store().path(), folder() + "/History.sqlite");

    h.start();
    // With history off there is nothing to install, so the status does not report a missing block
    // although no start-up file exists.
    EXPECT_EQ(h.shellStatus().get(), ShellStatus::installed());
    EXPECT_EQ(h.revision().get(), 0) << "the background work has not run yet";
    ASSERT_TRUE(revisionGrows(2)) << "repair, prune (with its refresh), then a refresh";
    EXPECT_EQ(h.storedBytes().get(), 0);
    EXPECT_EQ(h.recordingCount().get(), 0);
    ASSERT_EQ(loop.timers().size(), 1u);
    // 21600 seconds are six hours, the interval of the repeated prune.
    EXPECT_DOUBLE_EQ(loop.timers()[0].interval, 21600);
    EXPECT_FALSE(exists(folder())) << "nothing is created while history is off";
    EXPECT_FALSE(exists(home.zshrc()));
    // Reading the defaults must not save them: a user who never touched the settings has none
    // stored.
    EXPECT_TRUE(defaults.stored().empty());
}

TEST_F(SessionHistoryTest, StoredSettingsAreReadBackAndOddValuesFallBack) {
    struct Case {
        UserDefaults::Value retention;
        UserDefaults::Value sizeLimit;
        Retention expectedRetention;
        SizeLimit expectedSizeLimit;
    };
    // The first three rows hold offered values and are read back. 14 days and 3000 are not among
    // the choices, so they fall back to the defaults, quarter and 2 GB. The last row has the wrong
    // types: the string "30" and the floating-point 5000.0 fall back too, although 30 and 5000 as
    // integers name a month and 5 GB.
    const std::vector<Case> cases{
        {std::int64_t{7}, std::int64_t{500}, Retention::week, SizeLimit::mb500},
        {std::int64_t{0}, std::int64_t{10000}, Retention::forever, SizeLimit::gb10},
        {std::int64_t{365}, std::int64_t{1000}, Retention::year, SizeLimit::gb1},
        {std::int64_t{14}, std::int64_t{3000}, Retention::quarter, SizeLimit::gb2},
        {std::string("30"), 5000.0, Retention::quarter, SizeLimit::gb2},
    };
    for (const Case& c : cases) {
        InMemoryUserDefaults stored;
        stored.set("SessionHistoryRetention", c.retention);
        stored.set("SessionHistorySizeLimit", c.sizeLimit);
        stored.set("SessionHistoryEnabled", true);
        stored.set("SessionHistoryOffered", true);
        stored.set("SessionHistoryExclude", "vim");
        SessionHistory::Configuration configuration;
        configuration.recorderPath = recorder;
        // Built directly, not through the fixture, because each row needs its own stored settings.
        // It is never started: the constructor alone must have read them.
        SessionHistory h(loop, stored, alerts, configuration);
        EXPECT_EQ(h.retention().get(), c.expectedRetention);
        EXPECT_EQ(h.sizeLimit().get(), c.expectedSizeLimit);
        EXPECT_TRUE(h.isEnabled().get());
        EXPECT_TRUE(h.hasBeenOffered().get());
        EXPECT_EQ(h.excludedPrograms().get(), "vim");
    }
}

TEST_F(SessionHistoryTest, TurningHistoryOnWritesTheHookFilesAndTheBlock) {
    // The last line has no newline on purpose, to show that adding and removing the block gives
    // back these bytes exactly.
    writeText(home.zshrc(), "export EDITOR=vim");
    history().enable();

    EXPECT_EQ(history().lastError().get(), std::nullopt);
    EXPECT_TRUE(history().isEnabled().get());
    EXPECT_TRUE(history().hasBeenOffered().get());
    EXPECT_EQ(defaults.boolean("SessionHistoryEnabled"), true);
    EXPECT_EQ(defaults.boolean("SessionHistoryOffered"), true);
    EXPECT_EQ(history().shellStatus().get(), ShellStatus::installed());

    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(readText(file("zsh-hook.zsh")), ShellHook::script("Corvane", history().paths()));
    // The flag works by existing; its content is empty.
    EXPECT_EQ(readText(file("enabled")), "");
    // An empty list is written as a single newline, not as an empty file.
    EXPECT_EQ(readText(file("exclude")), "\n");
    const std::string zshrc = readText(home.zshrc());
    EXPECT_EQ(zshrc, ShellHook::install("export EDITOR=vim", "Corvane", file("zsh-hook.zsh")).text);
    // The block stands before the user's own lines, so the original text ends the file unchanged,
    // still without a final newline.
    EXPECT_TRUE(zshrc.ends_with("\nexport EDITOR=vim")) << "the user's last line is kept as it was";
    EXPECT_EQ(readText(file("zshrc-before-Corvane.backup")), "export EDITOR=vim");
    EXPECT_EQ(modeOf(file("zshrc-before-Corvane.backup")), 0600u);

    // Off again: the block goes, the flag goes, everything else stays.
    history().disable();
    EXPECT_FALSE(history().isEnabled().get());
    EXPECT_EQ(defaults.boolean("SessionHistoryEnabled"), false);
    EXPECT_EQ(readText(home.zshrc()), "export EDITOR=vim");
    EXPECT_FALSE(exists(file("enabled")));
    // Turning off removes only the block and the flag. The hook, the list and the backup stay for
    // the next time.
    EXPECT_TRUE(exists(file("zsh-hook.zsh")));
    EXPECT_TRUE(exists(file("exclude")));
    EXPECT_EQ(readText(file("zshrc-before-Corvane.backup")), "export EDITOR=vim") << "the backup is made once";
    EXPECT_EQ(history().lastError().get(), std::nullopt);
}

TEST_F(SessionHistoryTest, AStartupFileThatIsALinkKeepsTheLink) {
    std::filesystem::create_directories(home.home() + "/dotfiles");
    writeText(home.home() + "/dotfiles/zshrc", "alias ll='ls -l'\n");
    // The link is relative, so it resolves against the home folder. The block has to be written
    // into dotfiles/zshrc; replacing the path itself would turn the link into a plain file and cut
    // it off from the user's dotfiles.
    std::filesystem::create_symlink("dotfiles/zshrc", home.zshrc());
    history().enable();
    EXPECT_EQ(history().lastError().get(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(home.zshrc()));
    EXPECT_TRUE(ShellHook::isInstalled(readText(home.home() + "/dotfiles/zshrc"), "Corvane"));
}

TEST_F(SessionHistoryTest, FailingToTurnOnLeavesHistoryOffWithTheReason) {
    // `arrange` creates one obstacle and `error` is the complete text the user sees. A lone byte
    // 0xE9 is not valid UTF-8, a folder in place of the start-up file cannot be read as one, and a
    // plain file named Corvane stops the history folder from being made below it.
    struct Case {
        std::string name;
        std::function<void(SessionHistoryTest&)> arrange;
        std::string error;
    };
    const std::vector<Case> cases{
        {"start-up file that is not text",
         [](SessionHistoryTest& t) { writeText(t.home.zshrc(), "caf\xe9\n"); },
         "Couldn't turn on session history: ~/.zshrc contains text that isn't UTF-8, so it was left unchanged."},
        {"start-up file that cannot be read",
         [](SessionHistoryTest& t) { std::filesystem::create_directories(t.home.zshrc()); },
         "Couldn't turn on session history: ~/.zshrc can't be read, so it was left unchanged."},
        {"history folder that cannot be created",
         [](SessionHistoryTest& t) { writeText(t.home.data() + "/Corvane", "a file"); },
         "Couldn't turn on session history: can't create " + home.data() + "/Corvane: Not a directory"},
        {"missing recorder", [](SessionHistoryTest& t) { t.recorder = t.home.home() + "/bin/corvane-rec"; },
         "Couldn't turn on session history: ~/bin/corvane-rec is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all and not remove, because one case leaves a folder at the start-up file's path.
        std::filesystem::remove_all(home.zshrc());
        std::filesystem::remove_all(home.data());
        std::filesystem::create_directories(home.data());
        recorder = testing::builtRecorder;
        // Reset before arranging, since the last case changes `recorder`, which is copied when the
        // object is next built.
        history_.reset();
        c.arrange(*this);

        Log::Capture log;
        history().enable();
        EXPECT_EQ(history().lastError().get(), c.error);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, Log::Level::error);
        EXPECT_EQ(log.entries()[0].category, "history");
        // The log carries the same reason without the user-facing opening: what follows the first
        // ": " is put after "enable failed: ". For the missing recorder that gives "enable failed:
        // ~/bin/corvane-rec is missing."
        EXPECT_EQ(log.entries()[0].message, "enable failed: " + c.error.substr(c.error.find(": ") + 2));
        EXPECT_FALSE(history().isEnabled().get());
        EXPECT_FALSE(history().hasBeenOffered().get());
        EXPECT_FALSE(exists(file("enabled")));
        // The setting must be absent, not stored as false: a failed attempt leaves the user's
        // choice unmade.
        EXPECT_FALSE(defaults.boolean("SessionHistoryEnabled").has_value());
    }
    // Nothing names a recorder that is not there.
    EXPECT_FALSE(exists(file("zsh-hook.zsh")));
    // Still true from the last case, which wrote no start-up file: the missing recorder was
    // noticed before one was created.
    EXPECT_FALSE(exists(home.zshrc()));
}

TEST_F(SessionHistoryTest, TurningOffWhenTheBlockCannotBeRemovedStillStopsRecording) {
    history().enable();
    ASSERT_TRUE(history().isEnabled().get());
    // The added byte makes the file invalid UTF-8 after the block went in, so the block can no
    // longer be taken out by a rewrite.
    writeText(home.zshrc(), readText(home.zshrc()) + "# caf\xe9\n");

    history().disable();
    EXPECT_FALSE(history().isEnabled().get());
    // The flag goes even though the start-up file could not be changed. That is what makes the
    // message's promise that recording has stopped hold.
    EXPECT_FALSE(exists(file("enabled")));
    EXPECT_EQ(history().lastError().get(),
              "Couldn't remove the Corvane lines from your .zshrc: ~/.zshrc contains text that isn't UTF-8, so it "
              "was left unchanged. Recording has stopped anyway; you can delete the lines between the Corvane "
              "session history markers yourself.");
}

TEST_F(SessionHistoryTest, ShellStatusFollowsTheLoginShellAndTheStartupFile) {
    struct Case {
        std::optional<std::string> shell;
        bool enabled;
        std::optional<std::string> zshrc; // none: no file
        ShellStatus expected;
    };
    // The path is not this data folder's hook, yet the rows with this block expect `installed`:
    // the status looks for a block, not for where it points.
    const std::string block = ShellHook::block("Corvane", "/h/zsh-hook.zsh") + "\n";
    // An unsupported shell outranks the rest, with history on or off. A shell counts by its last
    // path component, so a zsh in another folder is accepted, and an unknown login shell is
    // treated like zsh. With history off an empty start-up file is fine; with it on, no file and a
    // file without the block are both `missing`, and one that is not UTF-8 gives the reason.
    const std::vector<Case> cases{
        {"/usr/local/bin/fish", false, std::nullopt, ShellStatus::unsupportedShell("fish")},
        {"/usr/local/bin/fish", true, block, ShellStatus::unsupportedShell("fish")},
        {"/opt/homebrew/bin/zsh", true, block, ShellStatus::installed()},
        {std::nullopt, true, block, ShellStatus::installed()},
        {"/bin/zsh", false, "", ShellStatus::installed()},
        {"/bin/zsh", true, std::nullopt, ShellStatus::missing()},
        {"/bin/zsh", true, "export A=1\n", ShellStatus::missing()},
        {"/bin/zsh", true, "\xff\n",
         ShellStatus::unreadableConfig("~/.zshrc contains text that isn't UTF-8, so it was left unchanged.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell.value_or("(none)") + (c.enabled ? " on" : " off"));
        loginShell = c.shell;
        defaults.set("SessionHistoryEnabled", c.enabled);
        std::filesystem::remove(home.zshrc());
        if (c.zshrc) writeText(home.zshrc(), *c.zshrc);
        // The setting was put straight into the defaults, so a new object is needed to read it. No
        // hook files are involved, only the status.
        history_.reset();
        history().refreshShellStatus();
        EXPECT_EQ(history().shellStatus().get(), c.expected);
    }
}

TEST_F(SessionHistoryTest, StartRewritesTheHookFilesAndFindsTheShellStateInTheBackground) {
    // Set directly instead of through enable(), so history is on while the start-up file has never
    // received a block.
    defaults.set("SessionHistoryEnabled", true);
    history().start();
    // Checked without running the loop: the hook files are rewritten before start() returns, while
    // the shell state arrives later. Start does not add a missing block, it only reports it.
    EXPECT_EQ(history().lastError().get(), std::nullopt);
    EXPECT_TRUE(exists(file("zsh-hook.zsh")));
    EXPECT_TRUE(exists(file("enabled")));
    EXPECT_TRUE(loop.runUntil([&] { return history().shellStatus().get() == ShellStatus::missing(); }))
        << "the start-up file has no block yet";

    // A hook that cannot be rewritten at start: history stays on, the reason is shown.
    history_.reset();
    recorder = "/nonexistent/corvane-rec";
    // A failure to update at start differs from a failed enable(): the user's earlier choice
    // stands, and only the reason is shown.
    history().start();
    EXPECT_TRUE(history().isEnabled().get());
    EXPECT_EQ(history().lastError().get(),
              "Couldn't update the shell integration: /nonexistent/corvane-rec is missing.");
}

TEST_F(SessionHistoryTest, TheNeverRecordListIsWrittenOneNameALine) {
    struct Case {
        std::string typed;
        std::string file;
    };
    // Names are split at commas, stripped of blanks and tabs, and dropped when nothing is left. "
    // vim, ,htop ,," splits into "vim", "", "htop", "" and "", which leaves two names and gives
    // "vim\nhtop\n". With no names left the result is one newline.
    const std::vector<Case> cases{
        {" vim, ,htop ,,", "vim\nhtop\n"},
        {"", "\n"},
        {"\tless\t", "less\n"},
        {",,,", "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionHistory::excludeFileText(c.typed), c.file) << c.typed;

    history().setExcludedPrograms(" vim, ,htop ,,");
    // The setting keeps the text exactly as typed, so the field shows the user's own spacing
    // again; only the file is tidied.
    EXPECT_EQ(defaults.string("SessionHistoryExclude"), " vim, ,htop ,,");
    EXPECT_FALSE(exists(folder())) << "nothing is written while the folder is missing";

    // Turning on writes the list saved earlier, when there was no folder to hold it.
    history().enable();
    EXPECT_EQ(readText(file("exclude")), "vim\nhtop\n");
    history().setExcludedPrograms("");
    EXPECT_EQ(readText(file("exclude")), "\n");
}

TEST_F(SessionHistoryTest, PauseIsTheFlagFile) {
    // Pausing works before history was ever turned on, and creates the folder for the flag with
    // mode 0700.
    history().setPaused(true);
    EXPECT_TRUE(history().isPaused().get());
    EXPECT_TRUE(exists(file("paused"))) << "made with its folder: recorders would make the folder and record";
    EXPECT_EQ(modeOf(folder()), 0700u);
    history().setPaused(false);
    EXPECT_FALSE(history().isPaused().get());

    history().enable();
    history().setPaused(true);
    EXPECT_TRUE(exists(file("paused")));
    // Pause has no stored setting behind it here: the new object learns it from the flag file.
    history_.reset();
    EXPECT_TRUE(history().isPaused().get()) << "read back at the next run";
    history().setPaused(false);
    EXPECT_FALSE(history().isPaused().get());
    EXPECT_FALSE(exists(file("paused")));

    // Made or removed elsewhere: the next refresh shows it.
    writeText(file("paused"), "");
    // The flag was made behind the manager's back, so the observed value is stale until a refresh
    // looks at the file again.
    testing::runToEnd(loop, history().refreshStats());
    EXPECT_TRUE(history().isPaused().get());
    std::filesystem::remove(file("paused"));
    EXPECT_TRUE(alerts.shown().empty());

    // A flag that cannot be removed: the switch shows what the recorders
    // obey, and the person is told why.
    std::filesystem::create_directories(file("paused") + "/in-the-way");
    history().setPaused(false);
    EXPECT_TRUE(history().isPaused().get());
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "Couldn't resume recording.");
    EXPECT_EQ(alerts.shown()[0].informativeText, "Can't remove " + file("paused") + ": Is a directory.");
}

// Under umask 000 and over folders an earlier install left open, every
// file written in the history folder is the user's alone, and the folder
// and the data folder above it too.
TEST_F(SessionHistoryTest, EverythingInTheHistoryFolderIsTheUsersAloneWhateverTheUmask) {
    // None means that the history folder does not exist yet. The other two give it and its parent
    // that mode beforehand.
    const std::vector<std::optional<mode_t>> folderModes{std::nullopt, 0755, 0777};
    for (const std::optional<mode_t>& before : folderModes) {
        // The mode is printed in decimal, so 0755 reads as 493 and 0777 as 511 in a failure
        // message.
        SCOPED_TRACE(before ? "a folder of mode " + std::to_string(*before) : "no folder yet");
        history_.reset();
        std::filesystem::remove_all(home.data());
        std::filesystem::remove(home.zshrc());
        defaults.remove("SessionHistoryEnabled");
        // Made before the umask is lifted. Under umask 0 the data folder itself would become
        // writable by everyone, and turning on would be refused for that reason instead of
        // reaching the modes under test.
        std::filesystem::create_directories(home.data());
        const testing::Umask everyone(0);
        if (before) {
            std::filesystem::create_directories(folder());
            ::chmod(folder().c_str(), *before);
            ::chmod(PathText::deletingLastComponent(folder()).c_str(), *before);
            // An empty database from an earlier install, as readable as the folder.
            writeText(file("History.sqlite"), "");
            ::chmod(file("History.sqlite").c_str(), 0644);
        }
        writeText(home.zshrc(), "export EDITOR=vim\n");

        history().enable();
        history().setExcludedPrograms("vim");
        history().setPaused(true);
        // Keep the manager alive for the checks below: the -shm and -wal files belong to an open
        // database.
        history().start(); // the store opens the database
        ASSERT_TRUE(revisionGrows(2));
        EXPECT_EQ(history().lastError().get(), std::nullopt);

        EXPECT_EQ(modeOf(folder()), 0700u);
        EXPECT_EQ(modeOf(PathText::deletingLastComponent(folder())), 0700u);
        const std::vector<std::string> written{
            "History.sqlite", "History.sqlite-shm", "History.sqlite-wal",         "enabled", "exclude",
            "paused",         "zsh-hook.zsh",       "zshrc-before-Corvane.backup"};
        // The whole listing is compared, so a file added to the history folder later must be named
        // here and gets its mode checked with the others.
        EXPECT_EQ(testing::namesIn(folder()), written);
        for (const std::string& name : written)
            EXPECT_EQ(modeOf(file(name)), 0600u) << name;
        history_.reset();
    }
}

// The start-up file sources the hook: neither it nor any folder on its way
// from the data folder may be changed by anyone but the user, also when an
// earlier install left the folder and the hook open to all.
TEST_F(SessionHistoryTest, NothingTheShellRunsCanBeChangedByOthers) {
    const testing::Umask everyone(0);
    // The second pass turns history on again over the first one's files after opening the folder
    // and the hook to all, so it proves that modes are repaired and not only chosen well at
    // creation.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "made now" : "left open by an earlier install");
        if (run == 1) {
            ::chmod(folder().c_str(), 0777);
            ::chmod(file("zsh-hook.zsh").c_str(), 0666);
        }
        history().enable();
        ASSERT_EQ(history().lastError().get(), std::nullopt);
        const std::string zshrc = readText(home.zshrc());
        // Makes sure the start-up file really points at this hook; otherwise the modes checked
        // below would belong to files the shell does not run.
        ASSERT_NE(zshrc.find(ShellHook::block("Corvane", file("zsh-hook.zsh"))), std::string::npos) << zshrc;

        std::vector<std::string> runByTheShell{home.zshrc(), file("zsh-hook.zsh")};
        // Climbs from the history folder to its parent and stops before the data folder, so the
        // list holds the start-up file, the hook, History and Corvane.
        for (std::string path = folder(); path != home.data(); path = PathText::deletingLastComponent(path))
            runByTheShell.push_back(path);
        for (const std::string& path : runByTheShell) {
            ASSERT_TRUE(exists(path)) << path;
            // 022 are the write bits of group and others. Reading by others is allowed here, since
            // the start-up file may be readable; only changing is not.
            EXPECT_EQ(modeOf(path) & 022, 0u) << path << " is writable by group or others";
        }
    }
}

// A history folder, or a hook in it, of another user's is refused where the
// user acted; nothing is written into it and nothing of it changes.
TEST_F(SessionHistoryTest, AHistoryFolderOrHookOfAnotherUsersIsRefusedAndLeftAsItIs) {
    if (!testing::canHandOver()) GTEST_SKIP() << "only root can give a folder to another user";
    // Each case sets up something foreign, performs one act of the user, and names where the
    // refusal shows: in lastError for turning on, starting and the list, or in an alert for
    // pausing.
    struct Case {
        std::string name;
        std::function<void(SessionHistoryTest&)> arrange;
        std::function<void(SessionHistoryTest&)> act;
        std::optional<std::string> error;
        std::string alert = {}; // what an alert says, for an act told there
    };
    const std::string theirs = " belongs to another user, so it was left unchanged.";
    // The mode is set before the folder is handed over. The assertion ends only this lambda, so a
    // failed hand-over is recorded while the case goes on.
    auto theirFolder = [](SessionHistoryTest& t) {
        std::filesystem::create_directories(t.folder());
        ::chmod(t.folder().c_str(), 0755);
        ASSERT_TRUE(testing::handOver(t.folder()));
    };
    auto turnOn = [](SessionHistoryTest& t) { t.history().enable(); };
    const std::vector<Case> cases{
        {"their folder, turning on", theirFolder, turnOn,
         "Couldn't turn on session history: " + folder() + theirs},
        {"their hook in the user's folder, turning on",
         [](SessionHistoryTest& t) {
             std::filesystem::create_directories(t.folder());
             ::chmod(t.folder().c_str(), 0700);
             writeText(t.file("zsh-hook.zsh"), "echo their code\n");
             ASSERT_TRUE(testing::handOver(t.file("zsh-hook.zsh")));
         },
         turnOn, "Couldn't turn on session history: " + file("zsh-hook.zsh") + theirs},
        {"their link in the folder's place, turning on",
         [](SessionHistoryTest& t) {
             // The target is the user's own folder and only the link belongs to the other user, so
             // looking at the target's owner alone would not notice the problem.
             std::filesystem::create_directories(t.home.data() + "/elsewhere");
             ::chmod((t.home.data() + "/elsewhere").c_str(), 0755);
             std::filesystem::create_symlink(t.home.data() + "/elsewhere", t.folder());
             ASSERT_TRUE(testing::handOver(t.folder()));
         },
         turnOn, "Couldn't turn on session history: " + folder() + theirs},
        {"their folder, at start with history on",
         [&](SessionHistoryTest& t) {
             theirFolder(t);
             t.defaults.set("SessionHistoryEnabled", true);
         },
         [](SessionHistoryTest& t) {
             t.history().start();
             // Waits for the background work as well, so that an attempt by the store to create
             // its database would show in the folder's listing.
             ASSERT_TRUE(t.revisionGrows(2)) << "the store has tried to open the database";
         },
         "Couldn't update the shell integration: " + folder() + theirs},
        {"their folder, the never-record list", theirFolder,
         [](SessionHistoryTest& t) { t.history().setExcludedPrograms("vim"); },
         "Couldn't update the shell integration: " + folder() + theirs},
        {"their folder, pausing", theirFolder, [](SessionHistoryTest& t) { t.history().setPaused(true); },
         std::nullopt,
         "Couldn't pause recording.\n" + folder() +
             " belongs to another user. Move it out of the way, or have it made yours."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_.reset();
        std::filesystem::remove_all(home.data());
        std::filesystem::remove(home.zshrc());
        defaults.remove("SessionHistoryEnabled");
        std::filesystem::create_directories(home.data() + "/Corvane");
        c.arrange(*this);
        // Taken after arranging and before acting: names, mode and hook text are what the refusal
        // must leave behind.
        const std::vector<std::string> names = testing::namesIn(folder());
        const unsigned mode = modeOf(folder());
        const std::string hook = readText(file("zsh-hook.zsh"));

        // The alerts are the fixture's and pile up over the cases, so only the growth during this
        // act is compared.
        const std::size_t alertsBefore = alerts.shown().size();
        c.act(*this);
        EXPECT_EQ(history().lastError().get(), c.error);
        if (c.alert.empty()) {
            EXPECT_EQ(alerts.shown().size(), alertsBefore);
        } else {
            ASSERT_EQ(alerts.shown().size(), alertsBefore + 1);
            EXPECT_EQ(alerts.shown().back().message + "\n" + alerts.shown().back().informativeText, c.alert);
        }
        EXPECT_EQ(testing::namesIn(folder()), names) << "nothing was written";
        EXPECT_EQ(modeOf(folder()), mode);
        EXPECT_EQ(readText(file("zsh-hook.zsh")), hook);
        EXPECT_FALSE(exists(home.zshrc())) << "the start-up file names no hook of theirs";
        // modeOf gives 0 for a path that does not exist, so the line holds for the cases without
        // this folder and checks 0755 in the one where a link leads to it.
        EXPECT_EQ(modeOf(home.data() + "/elsewhere"), exists(home.data() + "/elsewhere") ? 0755u : 0u);
    }
}

// The hook's path, from the history folder up to the home folder (or the
// root), is the user's or root's, is no link of another user's, and nobody
// else can change it, unless it carries the sticky bit with the user's own
// folder below: otherwise turning on names the folder and why, writes
// nothing, leaves the start-up file as it is.
TEST_F(SessionHistoryTest, TurningOnNeedsAPathToTheHookThatNobodyElseCanChange) {
    // `data` and `refused` are relative to the test's folder. An empty `refused` means turning on
    // must succeed. The refused folder is often not the data folder itself but one above it or one
    // a link leads to.
    struct Case {
        std::string name;
        std::string data; // the data folder, in the test's folder
        std::function<void(const std::string& root)> arrange;
        std::string refused; // the folder named, in the test's folder; none: turned on
        std::string why;
        bool needsRoot = false;
    };
    const std::string theirs = "belongs to another user";
    const std::string open = "can be changed by other users";
    // Hides the fixture's folder() inside this test. The chmod is needed because creation obeys
    // the umask, and it touches the last component only: folders made on the way keep the default
    // mode, so a case sets theirs itself.
    auto folder = [](const std::string& path, mode_t mode) {
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), mode);
    };
    const std::vector<Case> cases{
        {"another user's data folder in a shared folder", "shared",
         [&](const std::string& root) {
             // The sticky bit on `shared` stops users from replacing each other's entries, which
             // makes the shared folder acceptable by itself. The refusal must therefore come from
             // the owner of shared/Corvane.
             folder(root + "/shared/Corvane", 0777);
             ::chmod((root + "/shared").c_str(), 01777);
             ASSERT_TRUE(testing::handOver(root + "/shared/Corvane"));
         },
         "shared/Corvane", theirs, true},
        {"another user's link in place of the data folder, to a folder of the user's", "shared",
         [&](const std::string& root) {
             // The link leads to a private folder of the user's, so following it would find
             // nothing wrong. The link's own owner has to be checked.
             folder(root + "/mine", 0700);
             folder(root + "/shared", 01777);
             std::filesystem::create_symlink(root + "/mine", root + "/shared/Corvane");
             ASSERT_TRUE(testing::handOver(root + "/shared/Corvane"));
         },
         "shared/Corvane", theirs, true},
        {"a data folder open to others", "data", [&](const std::string& root) { folder(root + "/data", 0777); },
         "data", open},
        {"a folder above the data folder open to others", "open/data",
         [&](const std::string& root) {
             folder(root + "/open/data", 0755);
             ::chmod((root + "/open").c_str(), 0777);
         },
         "open", open},
        {"a folder its group can change, with other members", "group/data",
         [&](const std::string& root) {
             folder(root + "/group/data", 0755);
             ::chmod((root + "/group").c_str(), 0775);
             // Set before the object is built further down, so this group list is the one it
             // receives. The same mode 0775 is accepted in the next case, where the group has no
             // other members.
             groups = &sharedGroup;
         },
         "group", "is writable by group staff, which has other members"},
        {"a folder its group can change, the user's private group", "group/data",
         [&](const std::string& root) {
             folder(root + "/group/data", 0755);
             ::chmod((root + "/group").c_str(), 0775);
             // An owner of -1 leaves the owner as it is and changes just the group, to the one
             // that only this user is in.
             ASSERT_EQ(::chown((root + "/group").c_str(), static_cast<uid_t>(-1), privateGroupID), 0);
             groups = &privateGroup;
         },
         "", "", true},
        {"the user's link to a data folder below a folder open to others", "link",
         [&](const std::string& root) {
             folder(root + "/open/data", 0755);
             ::chmod((root + "/open").c_str(), 0777);
             // The link is the user's and the folder it leads to is closed to others; the trouble
             // is the link target's parent, so the check has to follow the way behind the link
             // too.
             std::filesystem::create_symlink(root + "/open/data", root + "/link");
         },
         "open", open},
        {"the user's own data folder in a shared folder with the sticky bit", "shared",
         [&](const std::string& root) { folder(root + "/shared", 01777); }, "", ""},
        {"the user's link to a data folder of the user's", "link",
         [&](const std::string& root) {
             // The counterpart of the cases above: a link is no reason to refuse when its owner
             // and everything behind it are in order.
             folder(root + "/real", 0755);
             std::filesystem::create_symlink(root + "/real", root + "/link");
         },
         "", ""},
        {"a data folder named from a home folder that is a link, through \"..\": the folder the shell reaches",
         "linkedhome/../open",
         [&](const std::string& root) {
             // The system follows the link before it applies "..", so linkedhome/../open is
             // real/open, which is open to all. Cancelling "linkedhome/.." as text would give the
             // harmless open folder beside the link and miss the problem.
             folder(root + "/real/home", 0755);
             folder(root + "/real/open", 0777);
             folder(root + "/open", 0755); // beside the link: no shell reaches it
             std::filesystem::create_symlink(root + "/real/home", root + "/linkedhome");
             ::setenv("HOME", (root + "/linkedhome").c_str(), 1);
         },
         "real/open", open},
        {"a home folder that is another user's link", "linkedhome/.local/share",
         [&](const std::string& root) {
             // The folders behind the link are the user's, but whoever owns the link decides where
             // the home folder leads.
             folder(root + "/real/home/.local/share", 0755);
             std::filesystem::create_symlink(root + "/real/home", root + "/linkedhome");
             ASSERT_TRUE(testing::handOver(root + "/linkedhome"));
             ::setenv("HOME", (root + "/linkedhome").c_str(), 1);
         },
         "linkedhome", theirs, true},
        {"a home folder inside a folder open to others: only the home folder down is the user's to keep",
         "open/home/.local/share",
         [&](const std::string& root) {
             // The open folder lies above the home folder, where the check stops, so the same mode
             // that is refused elsewhere is accepted here.
             folder(root + "/open/home/.local/share", 0755);
             ::chmod((root + "/open").c_str(), 0777);
             ::setenv("HOME", (root + "/open/home").c_str(), 1);
         },
         "", ""},
    };
    // The temporary folder that holds the fixture's home and data folders; the cases build their
    // own folders beside them.
    const std::string root = PathText::deletingLastComponent(home.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !testing::canHandOver()) continue;
        history_.reset();
        groups = nullptr;
        // Lists the top-level names the cases create. remove_all on a link removes the link and
        // not what it leads to, and a new case that uses another name must add it here.
        for (const char* made : {"shared", "mine", "data", "open", "group", "link", "real", "linkedhome"})
            std::filesystem::remove_all(root + "/" + made);
        defaults.remove("SessionHistoryEnabled");
        ::setenv("HOME", home.home().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/" + c.data).c_str(), 1);
        // Runs after HOME and XDG_DATA_HOME are set, because some cases point HOME at a folder of
        // their own.
        c.arrange(root);
        writeText(home.zshrc(), "export A=1\n");
        const std::string zshrcBefore = readText(home.zshrc());
        const std::string historyFolder = root + "/" + c.data + "/Corvane/History";
        // The path is expected exactly as composed, with any ".." or link left in it, and confirms
        // that the object picked up this case's environment.
        ASSERT_EQ(history().paths().historyFolder, historyFolder);
        // Lists the data folder and `mine`, the folder behind the foreign link, so a write that
        // went through that link would show up as well.
        auto contents = [&] {
            std::vector<std::string> names;
            for (const std::string& path : {root + "/" + c.data, root + "/mine"})
                for (const std::string& name : testing::namesIn(path)) names.push_back(path + "/" + name);
            return names;
        };
        const std::vector<std::string> before = contents();

        history().enable();
        if (c.refused.empty()) {
            EXPECT_EQ(history().lastError().get(), std::nullopt);
            EXPECT_TRUE(history().isEnabled().get());
            EXPECT_TRUE(exists(historyFolder + "/zsh-hook.zsh"));
            EXPECT_EQ(modeOf(PathText::deletingLastComponent(historyFolder)), 0700u) << "the data folder is made private";
            // An accepted path ends the case here; the checks below are for refusals.
            continue;
        }
        // Shortened with the home folder in force now, which the case may have changed, just as
        // the message is.
        const std::string shown = PathText::abbreviatingHome(root + "/" + c.refused, PathText::homeFolder());
        EXPECT_EQ(history().lastError().get(),
                  "Couldn't turn on session history: " + shown + " " + c.why + ", so it was left unchanged.");
        EXPECT_FALSE(history().isEnabled().get());
        EXPECT_EQ(readText(home.zshrc()), zshrcBefore) << "the start-up file is left as it is";
        EXPECT_EQ(contents(), before) << "nothing is written";
        // exists() follows links, so a folder created behind one would be found here.
        EXPECT_FALSE(exists(historyFolder)) << "not through a link either";
    }
}

// A history folder once open to all may hold what others planted there, or
// links: turning on names the file and why, and nothing is read or written
// through it; the start-up file is left as it is.
TEST_F(SessionHistoryTest, AFileOrLinkPlantedInTheHistoryFolderIsNeverUsed) {
    // One planted item for each case. For a link the target is the user's own ~/.bashrc, where a
    // write or a change of mode through the link would do visible harm. `fifo` is for a path that
    // is neither a link nor a regular file.
    struct Case {
        std::string planted;
        bool link;   // to a file of the user's outside (~/.bashrc), else a file
        bool theirs; // handed to another user
        bool fifo = false;
        std::string why;
    };
    // The rows with a link of another user's still expect "is a link", so that is reported ahead
    // of the owner. The rows cover the database and its side files, the recorders' logs, the
    // flags, the list and the backup, because any of them could be opened later.
    const std::vector<Case> cases{
        {"History.sqlite", false, true, false, "belongs to another user"},
        {"History.sqlite-wal", false, true, false, "belongs to another user"},
        {"History.sqlite-shm", true, false, false, "is a link"},
        {"History.sqlite", true, false, false, "is a link"},
        {"recorder.log", true, false, false, "is a link"},
        {"recorder.log", true, true, false, "is a link"},
        {"recorder.log.old", true, false, false, "is a link"},
        {"recorder.log", false, true, false, "belongs to another user"},
        {"enabled", true, false, false, "is a link"},
        {"paused", true, false, false, "is a link"},
        {"paused", false, true, false, "belongs to another user"},
        {"exclude", false, true, false, "belongs to another user"},
        {"exclude", false, false, true, "isn't a regular file"},
        // Taken for the backup, it would be what the user restores one day.
        {"zshrc-before-Corvane.backup", false, true, false, "belongs to another user"},
        {"zshrc-before-Corvane.backup", true, false, false, "is a link"},
    };
    const std::string bashrc = home.home() + "/.bashrc";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted + (c.link ? " as a link" : c.fifo ? " as a FIFO" : "") + (c.theirs ? " of theirs" : ""));
        if (c.theirs && !testing::canHandOver()) continue;
        history_.reset();
        std::filesystem::remove_all(home.data());
        // Everything else about the folder is in order: it is the user's, and its mode is one that
        // turning on would narrow. The planted item is the only reason to refuse.
        std::filesystem::create_directories(folder());
        ::chmod(folder().c_str(), 0777); // as an earlier install left it
        writeText(bashrc, "export B=2\n");
        ::chmod(bashrc.c_str(), 0644);
        writeText(home.zshrc(), "export A=1\n");
        const std::string planted = file(c.planted);
        if (c.link) {
            std::filesystem::create_symlink(bashrc, planted);
        } else if (c.fifo) {
            // Opening a FIFO can block until the other end is opened, so it has to be recognized
            // before any read or write.
            ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0);
        } else {
            writeText(planted, "");
            ::chmod(planted.c_str(), 0666);
        }
        if (c.theirs) {
            ASSERT_TRUE(testing::handOver(planted));
        }

        history().enable();
        EXPECT_EQ(history().lastError().get(),
                  "Couldn't turn on session history: " + planted + " " + c.why + ", so it was left unchanged.");
        EXPECT_FALSE(history().isEnabled().get());
        EXPECT_EQ(readText(home.zshrc()), "export A=1\n");
        // A failed turn-on takes the flag away: the link itself, not its target.
        if (c.planted == "enabled") {
            EXPECT_FALSE(std::filesystem::is_symlink(planted));
        } else {
            // At the next start with history on, the same; the store opens nothing.
            defaults.set("SessionHistoryEnabled", true);
            // A new object with the setting on takes the start path instead of enable(), which
            // words the refusal differently and leaves history on.
            history_.reset();
            history().start();
            // Waits until the background work is through, so that the checks below would also
            // catch something the store did.
            ASSERT_TRUE(revisionGrows(2));
            EXPECT_EQ(history().lastError().get(), "Couldn't update the shell integration: " + planted + " " + c.why +
                                                       ", so it was left unchanged.");
            defaults.remove("SessionHistoryEnabled");
        }

        // Content and mode are both checked: narrowing permissions through a link would change the
        // target's mode without touching its text.
        EXPECT_EQ(readText(bashrc), "export B=2\n");
        EXPECT_EQ(modeOf(bashrc), 0644u);
        // A planted link is covered by the checks on its target. A FIFO is left out because
        // reading it here would wait for a writer.
        if (!c.link && !c.fifo) {
            EXPECT_EQ(readText(planted), "") << "nothing of the user's written into it";
            EXPECT_EQ(modeOf(planted), 0666u);
        }
        // Holds for the planted `enabled` link too: it led to an existing file, so it would count
        // as existing if it were still there.
        EXPECT_FALSE(exists(file("enabled")));
        EXPECT_EQ(readText(home.zshrc()), "export A=1\n");
    }
}

// Files an earlier install left readable or writable by others become the
// user's alone when history is turned on.
TEST_F(SessionHistoryTest, FilesAnEarlierInstallLeftOpenAreNarrowed) {
    std::filesystem::create_directories(folder());
    ::chmod(folder().c_str(), 0777);
    // Unlike planted files these are regular files of the user's own, so they are accepted and
    // only lose the bits for others. Several, such as the logs and the journal, are not written by
    // turning on, so their modes must be corrected on purpose.
    const std::vector<std::pair<std::string, mode_t>> left{
        {"enabled", 0644},      {"paused", 0666},  {"recorder.log", 0644}, {"recorder.log.old", 0666},
        {"exclude", 0644},      {"zsh-hook.zsh", 0666}, {"History.sqlite-journal", 0644},
        {"zshrc-before-Corvane.backup", 0644}};
    for (const auto& [name, mode] : left) {
        writeText(file(name), "");
        ::chmod(file(name).c_str(), mode);
    }
    history().enable();
    ASSERT_EQ(history().lastError().get(), std::nullopt);
    EXPECT_EQ(modeOf(folder()), 0700u);
    for (const auto& [name, mode] : left)
        EXPECT_EQ(modeOf(file(name)), 0600u) << name;
}

TEST_F(SessionHistoryTest, TurningOffWithAFolderOfAnotherUsersRemovesTheBlockAndWritesNoBackupThere) {
    if (!testing::canHandOver()) GTEST_SKIP() << "only root can give a folder to another user";
    // Starts from a start-up file with this release's block already in it, built by the same
    // function that installs it, so removal must give back exactly "export A=1\n".
    const std::string before = ShellHook::install("export A=1\n", "Corvane", file("zsh-hook.zsh")).text;
    writeText(home.zshrc(), before);
    defaults.set("SessionHistoryEnabled", true);
    std::filesystem::create_directories(folder());
    ASSERT_TRUE(testing::handOver(folder()));

    // Removing the block matters more than the backup: the folder cannot take one, and the rewrite
    // goes ahead without it and without an error.
    history().disable();
    EXPECT_FALSE(history().isEnabled().get());
    EXPECT_EQ(readText(home.zshrc()), "export A=1\n");
    EXPECT_TRUE(testing::namesIn(folder()).empty());
    EXPECT_EQ(history().lastError().get(), std::nullopt);
}

// Whether an interactive zsh of the user's runs the hook at the history
// folder's path now: it leaves `marker` when it does.
bool zshRunsTheHook(const std::string& home, const std::string& marker) {
    // A marker left by an earlier run would count as success, so it is removed first. The shell
    // runs interactively so that it reads .zshrc, and the command `:` does nothing. A zsh that
    // cannot be started gives the same answer as a hook that did not run, so callers expect true
    // once before they rely on false.
    std::filesystem::remove(marker);
    std::vector<std::string> argv{"/bin/zsh", "-i", "-c", ":"};
    std::vector<std::string> env{"HOME=" + home, "PATH=/usr/bin:/bin", "TERM=dumb", "LANG=C.UTF-8"};
    // The result points into the given strings and ends with a null pointer, as posix_spawn needs.
    // The strings must stay alive and unchanged until the call is over.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& text : strings) result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no terminal to read from, the interactive shell cannot stop and wait for input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    ::waitpid(pid, nullptr, 0);
    return std::filesystem::exists(marker);
}

// Turned on before the folder or the hook could be changed by others (an
// earlier release's block, a folder opened up since): at start the block
// that makes every new zsh source the hook comes out of the start-up file,
// and history stays on with the reason and what was done shown; a path that
// is safe keeps it, in this release's form.
TEST_F(SessionHistoryTest, AtStartAHookOthersCouldChangeIsNoLongerSourced) {
    // `refused` and `why` form the reason shown. `sourced` tells the two outcomes apart: the block
    // is kept in the new form when only a neighbouring file is wrong, and removed when the hook or
    // a folder on its path is.
    struct Case {
        std::string name;
        std::function<void(SessionHistoryTest&)> arrange; // after the hook is written
        std::string refused;                              // the path named
        std::string why;
        bool sourced = false; // the block stays
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"a data folder opened to others since",
         [](SessionHistoryTest& t) { ::chmod(t.home.data().c_str(), 0777); }, home.data(),
         "can be changed by other users"},
        {"a data folder opened to the other members of its group since",
         [](SessionHistoryTest& t) {
             ::chmod(t.home.data().c_str(), 0775);
             // Takes effect because the object is built only after arranging. The mode 0775 alone
             // would say nothing about who is in the group.
             t.groups = &t.sharedGroup;
         },
         home.data(), "is writable by group staff, which has other members"},
        {"a history folder of another user's with their hook",
         [](SessionHistoryTest& t) {
             ASSERT_TRUE(testing::handOver(t.file("zsh-hook.zsh")));
             // Handed over after the hook inside it, so both the folder and the hook are foreign.
             // The folder is the one named.
             ASSERT_TRUE(testing::handOver(t.folder()));
         },
         folder(), "belongs to another user", false, true},
        {"their hook in the user's folder",
         [](SessionHistoryTest& t) { ASSERT_TRUE(testing::handOver(t.file("zsh-hook.zsh"))); },
         file("zsh-hook.zsh"), "belongs to another user", false, true},
        {"their hook and another planted file before it: the hook is named",
         [](SessionHistoryTest& t) {
             // The database file is foreign as well, but the expected message names the hook,
             // since that is what decides whether the block may stay.
             writeText(t.file("History.sqlite"), "");
             ASSERT_TRUE(testing::handOver(t.file("History.sqlite")));
             ASSERT_TRUE(testing::handOver(t.file("zsh-hook.zsh")));
         },
         file("zsh-hook.zsh"), "belongs to another user", false, true},
        {"the user's own link in the folder: the hook's path is safe",
         [](SessionHistoryTest& t) { std::filesystem::create_symlink(t.home.zshrc(), t.file("recorder.log")); },
         file("recorder.log"), "is a link", true},
    };
    const std::string marker = home.home() + "/hook-ran";
    const std::string startup = legacyBlock(file("zsh-hook.zsh")) + "\n\nexport A=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !testing::canHandOver()) continue;
        history_.reset();
        groups = nullptr;
        std::filesystem::remove_all(home.data());
        std::filesystem::create_directories(folder());
        ::chmod(home.data().c_str(), 0755);
        ::chmod(folder().c_str(), 0700);
        defaults.set("SessionHistoryEnabled", true);
        writeText(home.zshrc(), startup);
        writeText(file("zsh-hook.zsh"), "print -n > " + ShellHook::quote(marker) + "\n");
        c.arrange(*this);
        // Shows that the old block really runs this hook in its arranged state. Without this, the
        // check after the start could pass for a block that never worked.
        ASSERT_TRUE(zshRunsTheHook(home.home(), marker)) << "the hook was sourced before the start";

        history().start();
        // Either the block in its present form or the user's line alone. Taking the old block out
        // also removes the blank line that followed it.
        const std::string after =
            c.sourced ? ShellHook::install("export A=1\n", "Corvane", file("zsh-hook.zsh")).text
                      : "export A=1\n";
        // The start-up file is rewritten after start() returns, so the loop runs until it has the
        // expected text; the file's actual text is printed on failure.
        EXPECT_TRUE(loop.runUntil([&] { return readText(home.zshrc()) == after; })) << readText(home.zshrc());
        const ShellStatus status = c.sourced ? ShellStatus::installed() : ShellStatus::missing();
        EXPECT_TRUE(loop.runUntil([&] { return history().shellStatus().get() == status; }));
        EXPECT_EQ(
            history().lastError().get(),
            "Couldn't update the shell integration: " + c.refused + " " + c.why +
                (c.sourced
                     ? ", so it was left unchanged."
                     : ", so Corvane took its lines out of your .zshrc and new terminals aren't recorded."));
        EXPECT_TRUE(history().isEnabled().get());
        // In the kept case the planted link also stopped the hook from being rewritten, so the
        // marker-writing hook is still there and the new block sources it.
        EXPECT_EQ(zshRunsTheHook(home.home(), marker), c.sourced);
    }
}

// At start every block in the start-up file is brought to this release's
// form where it stands, whatever release or data folder left it: with
// history on it sources this data folder's hook, unless that hook can't be
// trusted (then every block goes); with history off each keeps the hook it
// names, or goes when that hook's path is refused. A hook another user
// planted where a block points is never run, before the start or after.
TEST_F(SessionHistoryTest, AtStartEveryBlockIsBroughtToThisReleasesForm) {
    const std::string root = PathText::deletingLastComponent(home.data());
    const std::string shared = root + "/shared"; // as the system's temporary folder
    // Lies below a folder shared by all with the sticky bit set, where a data folder that was
    // cleaned away can be created again by anyone.
    const std::string there = shared + "/xdg/Corvane/History/zsh-hook.zsh";
    const std::string elsewhere = root + "/elsewhere/Corvane/History/zsh-hook.zsh";
    const std::string open = root + "/open/Corvane/History/zsh-hook.zsh";
    const std::string here = file("zsh-hook.zsh");
    const std::string marker = home.home() + "/theirs-ran";
    // A hook another user put where an earlier data folder was.
    auto plantTheirs = [&] {
        // Rebuilds the cleaned-away folder and hands over the hook, History, Corvane and xdg,
        // stopping before `shared`. Ownership has to change up to xdg, because that is the topmost
        // folder the other user would have made.
        std::filesystem::create_directories(PathText::deletingLastComponent(there));
        writeText(there, "print -n > " + ShellHook::quote(marker) + "\n");
        for (std::string path = there; path != shared; path = PathText::deletingLastComponent(path))
            ASSERT_TRUE(testing::handOver(path));
    };
    auto current = [](const std::string& hook) { return ShellHook::block("Corvane", hook); };
    // `before` and `after` are the whole start-up file, so a case also fixes what happens to the
    // user's lines and blank lines around the block.
    struct Case {
        std::string name;
        bool enabled;
        std::string before;
        std::string after;
        std::string error{};  // none when empty
        bool theirs = false; // another user's hook is planted where a block points
    };
    // With history on, a block pointing elsewhere is redirected to this data folder, and two
    // blocks stay two: both end up the same, each in its old place. With history off, the block
    // for `elsewhere` changes form but keeps its path. A refused path costs the block and is named
    // by its first bad folder, such as shared/xdg. A path that does not exist is not refused, so
    // that block stays in the new form.
    const std::vector<Case> cases{
        {"on: an earlier release's block for this data folder, between the user's lines", true,
         "# mine\n" + legacyBlock(here) + "\n\nexport A=1\n",
         "# mine\n" + current(here) + "\n\nexport A=1\n"},
        {"on: another data folder's block, its folder cleaned away and rebuilt by another user", true,
         legacyBlock(there) + "\n\nexport A=1\n", current(here) + "\n\nexport A=1\n", "", true},
        {"on: two blocks, another data folder's and this one's", true,
         legacyBlock(elsewhere) + "\n\nx\n" + current(here) + "\n",
         current(here) + "\n\nx\n" + current(here) + "\n"},
        {"off: an earlier release's block for another data folder keeps it", false,
         "x\n" + legacyBlock(elsewhere) + "\n", "x\n" + current(elsewhere) + "\n"},
        {"off: a block whose data folder was cleaned away and rebuilt by another user", false,
         legacyBlock(there) + "\n", "",
         "Corvane took its lines out of your .zshrc: " + shared + "/xdg belongs to another user.", true},
        {"off: a block whose data folder others can change", false, legacyBlock(open) + "\n\nx\n", "x\n",
         "Corvane took its lines out of your .zshrc: " + root + "/open can be changed by other users."},
        {"off: a block for a folder cleaned away keeps the line, which refuses what others put there", false,
         legacyBlock(there) + "\n", current(there) + "\n"},
        {"off: a start-up file that isn't UTF-8 is none of its business", false, "# caf\xe9\n", "# caf\xe9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.theirs && !testing::canHandOver()) continue;
        history_.reset();
        for (const char* made : {"shared", "elsewhere", "open", "data"})
            std::filesystem::remove_all(root + "/" + made);
        std::filesystem::create_directories(home.data());
        std::filesystem::create_directories(shared);
        ::chmod(shared.c_str(), 01777);
        // These two get a hook that does nothing, so their blocks point at something real. The one
        // under `shared` gets none, which stands for a folder that was cleaned away, unless the
        // case plants it.
        for (const std::string& hook : {elsewhere, open}) {
            std::filesystem::create_directories(PathText::deletingLastComponent(hook));
            writeText(hook, "\n");
        }
        ::chmod((root + "/open").c_str(), 0777);
        defaults.set("SessionHistoryEnabled", c.enabled);
        writeText(home.zshrc(), c.before);
        if (c.theirs) {
            plantTheirs();
            // The old form has no check of the owner, so it runs the foreign hook. That makes the
            // opposite result after the start meaningful.
            ASSERT_TRUE(zshRunsTheHook(home.home(), marker)) << "an earlier release's line runs it";
        }

        // The counter runs on over the cases, so it is set back before the start whose lookups are
        // awaited.
        zshrcLookups = 0;
        history().start();
        ASSERT_TRUE(revisionGrows(2));
        // Found, then read on the main loop, where what start does to it is done at once.
        ASSERT_TRUE(loop.runUntil([&] { return zshrcLookups >= 2; }));
        EXPECT_EQ(readText(home.zshrc()), c.after);
        EXPECT_EQ(history().lastError().get().value_or(""), c.error);
        if (c.theirs) {
            // The marker is removed first by the helper, so the run before the start cannot be
            // mistaken for this one.
            EXPECT_FALSE(zshRunsTheHook(home.home(), marker));
        }
    }
}

// A start-up file whose blocks can't be taken out or brought up to date at
// start is left as it is, and the person is told what is wrong with it.
TEST_F(SessionHistoryTest, AtStartAStartupFileThatCantBeRewrittenIsToldWhy) {
    const std::string root = PathText::deletingLastComponent(home.data());
    const std::string theirs = root + "/theirs-zshrc";
    // `arrange` takes no argument here and works on the fixture directly. `error` must cover both
    // what is wrong and what was left undone.
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string error;
        bool needsRoot = false;
    };
    // The first case has two problems at once: the folder makes the block unacceptable, and the
    // invalid text prevents its removal, so the message joins both and tells the user how to
    // finish by hand. In the second the folder is fine, but the link leads to a file of another
    // user's, which must not be rewritten.
    const std::vector<Case> cases{
        {"this data folder opened to others, and text that isn't UTF-8",
         [&] {
             ::chmod(home.data().c_str(), 0777);
             writeText(home.zshrc(), legacyBlock(file("zsh-hook.zsh")) + "\n# caf\xe9\n");
         },
         "Couldn't update the shell integration: " + home.data() +
             " can be changed by other users, and its lines couldn't be taken out of your .zshrc: ~/.zshrc "
             "contains text that isn't UTF-8, so it was left unchanged. You can delete the lines between the "
             "Corvane session history markers yourself."},
        {"a link to another user's start-up file",
         [&] {
             writeText(theirs, legacyBlock(file("zsh-hook.zsh")) + "\n");
             ASSERT_TRUE(testing::handOver(theirs));
             std::filesystem::create_symlink(theirs, home.zshrc());
         },
         "Couldn't update the Corvane lines in your .zshrc: ~/.zshrc is a link to " + theirs +
             ", which belongs to another user, so it was left unchanged.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !testing::canHandOver()) continue;
        history_.reset();
        std::filesystem::remove_all(home.data());
        // Removes the link itself when a case left one; the file it led to is removed by the next
        // line.
        std::filesystem::remove(home.zshrc());
        std::filesystem::remove(theirs);
        std::filesystem::create_directories(home.data());
        defaults.set("SessionHistoryEnabled", true);
        c.arrange();
        const std::string before = readText(home.zshrc());

        history().start();
        // The start-up file is dealt with after start() returns, so the message is awaited and the
        // last one shown is printed on failure.
        EXPECT_TRUE(loop.runUntil([&] { return history().lastError().get() == c.error; }))
            << history().lastError().get().value_or("");
        EXPECT_EQ(readText(home.zshrc()), before);
    }
}

TEST_F(SessionHistoryTest, ChangingALimitSavesItAndPrunesEvenWhenUnchanged) {
    history().enable();
    std::int64_t old = 0;
    std::int64_t young = 0;
    {
        HistoryDatabase db(history().paths().database());
        // Ages count back from the fixture's clock: 40 days and 1 day. The first lies between the
        // 30-day and the 90-day limit, so moving from one to the other decides its fate.
        old = writeSession(db, now - 40 * 86400, 0, {"old"}, now - 40 * 86400 + 10);
        young = writeSession(db, now - 86400, 0, {"young"}, now - 86400 + 10);
    }
    // Quarter is already the value in force. It is still saved as 90 and still prunes, which the
    // growing revision shows, and 40 days is within the limit, so nothing goes.
    history().setRetention(Retention::quarter);
    EXPECT_EQ(defaults.integer("SessionHistoryRetention"), 90);
    ASSERT_TRUE(revisionGrows(1));
    EXPECT_EQ(sessionIDs(), (std::vector<std::int64_t>{old, young}));

    // Now the limit is 30 days: the session of 40 days ago goes and the one from yesterday stays.
    history().setRetention(Retention::month);
    EXPECT_EQ(defaults.integer("SessionHistoryRetention"), 30);
    ASSERT_TRUE(revisionGrows(1));
    EXPECT_EQ(sessionIDs(), (std::vector<std::int64_t>{young}));
    EXPECT_GT(history().storedBytes().get(), 0);

    history().setSizeLimit(SizeLimit::gb5);
    // The stored number is 5000 for 5 GB, in the same unit as the 500 and 10000 read back in the
    // settings test.
    EXPECT_EQ(defaults.integer("SessionHistorySizeLimit"), 5000);
    ASSERT_TRUE(revisionGrows(1));
}

TEST_F(SessionHistoryTest, PrunesEverySixHoursWhileItLives) {
    history().enable();
    history().start();
    // Lets the work queued at the start finish before the old session is written. Otherwise the
    // first prune could take it, and the timer would have nothing left to prove.
    ASSERT_TRUE(revisionGrows(2));
    std::int64_t id = 0;
    {
        HistoryDatabase db(history().paths().database());
        // 100 days old, beyond the default limit of 90 days, so the next prune has to take it.
        id = writeSession(db, now - 100 * 86400, 0, {"old"}, now - 100 * 86400 + 10);
    }
    // One second short of six hours nothing may happen; the next second makes 21600 and fires the
    // timer.
    loop.advance(21599);
    EXPECT_EQ(sessionIDs(), (std::vector<std::int64_t>{id}));
    loop.advance(1);
    ASSERT_TRUE(revisionGrows(1));
    EXPECT_TRUE(sessionIDs().empty());

    history_.reset();
    EXPECT_TRUE(loop.timers().empty()) << "the timer ends with the manager";
}

TEST_F(SessionHistoryTest, DeletesARangeOnlyAfterTheUserAgrees) {
    history().enable();
    std::int64_t older = 0;
    {
        HistoryDatabase db(history().paths().database());
        // Started 90000 seconds ago, more than the 86400 of a day, so it lies outside the range.
        // The next one, at 80000, lies inside, and so does the session still recording.
        older = writeSession(db, now - 90000, 0, {"yesterday"}, now - 89000);
        writeSession(db, now - 80000, 0, {"today"}, now - 79000);
        writeSession(db, now - 10, testing::deadProcessID(), {"recording"});
    }
    history().confirmAndDelete(DeleteRange::day);
    ASSERT_EQ(alerts.shown().size(), 1u);
    const Alert& alert = alerts.shown()[0];
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.message, "Delete session history from the last 24 hours?");
    EXPECT_EQ(alert.informativeText, "Transcripts are removed from this Mac and can't be recovered. Terminals "
                                     "that are recording carry on in a new session.");
    EXPECT_EQ(alert.buttons, (std::vector<Alert::Button>{{"Delete", true}, {"Cancel", false}}));

    // Answers go by button index: 1 is Cancel and 0 is Delete.
    alerts.answer(1);
    // Nothing is expected to happen, so there is nothing to wait for. The loop gets a tenth of a
    // second in which a wrongly started deletion would show.
    loop.runUntil([] { return false; }, 0.1);
    EXPECT_EQ(sessionIDs().size(), 3u) << "Cancel deletes nothing";

    history().confirmAndDelete(DeleteRange::day);
    // With the later clock the cut-off is now + 5000 - 86400, which is now - 81400. The session
    // started at now - 80000 is still after it and goes, as does the recording one; that of now -
    // 90000 stays.
    clock = now + 5000; // the range counts from when the deletion runs
    alerts.answer(0);
    ASSERT_TRUE(revisionGrows(1));
    EXPECT_EQ(sessionIDs(), (std::vector<std::int64_t>{older}));

    history().confirmAndDelete(DeleteRange::all);
    EXPECT_EQ(alerts.shown().back().message, "Delete all session history?");
    alerts.answer(0);
    ASSERT_TRUE(revisionGrows(1));
    EXPECT_TRUE(sessionIDs().empty());
}

// History turned on, then a folder above the history folder opened to
// others: nothing there is used, and neither the views nor the acts pass
// that for empty or done; once the folder is fixed, what is shown is what
// is stored.
TEST_F(SessionHistoryTest, HistoryThatCannotBeUsedIsNeverShownAsEmptyNorActedOnAsIfDone) {
    history().enable();
    ASSERT_EQ(history().lastError().get(), std::nullopt);
    {
        HistoryDatabase db(history().paths().database());
        writeSession(db, now - 100, 0, {"kept"}, now - 90);
        writeSession(db, now - 50, 0, {"also kept"}, now - 40);
    }
    // Remembered before anything is blocked, to compare with after the repair. Two sessions must
    // be visible here, or the later empty list would prove nothing.
    const std::vector<std::int64_t> stored = sessionIDs();
    ASSERT_EQ(stored.size(), 2u);
    // Plays a restart, so that the folder is judged afresh with its new mode.
    history_.reset();
    ::chmod(home.data().c_str(), 0777);
    const FolderProblem problem{home.data() + " can be changed by other users",
                                "Make it writable only by you (chmod go-w " + home.data() + ")."};

    history().start();
    ASSERT_TRUE(revisionGrows(2));
    EXPECT_EQ(history().unavailable().get(), problem);
    EXPECT_EQ(history().storedBytes().get(), 0);
    // An empty list alone looks like an empty history. That is why `unavailable` has to carry the
    // reason at the same time.
    EXPECT_TRUE(sessionIDs().empty()) << "nothing is read there";

    history().setPaused(true);
    // The switch shows what is on disk and not what was asked for: without a flag file the
    // recorders are not paused.
    EXPECT_FALSE(history().isPaused().get()) << "no flag was made";
    EXPECT_FALSE(exists(file("paused")));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "Couldn't pause recording.");
    EXPECT_EQ(alerts.shown()[0].informativeText, problem.sentence());
    alerts.answer(0);

    for (const DeleteRange range : {DeleteRange::hour, DeleteRange::all}) {
        const std::size_t shown = alerts.shown().size();
        history().confirmAndDelete(range);
        alerts.answer(0);
        // Two more alerts than before: the question, then the critical one once the deletion has
        // come back with its reason. The failure must not end silently after the user agreed.
        ASSERT_TRUE(loop.runUntil([&] { return alerts.shown().size() == shown + 2; })) << range.title();
        EXPECT_EQ(alerts.shown().back().style, Alert::Style::critical);
        EXPECT_EQ(alerts.shown().back().message, "Couldn't delete session history.");
        EXPECT_EQ(alerts.shown().back().informativeText, problem.sentence());
        alerts.answer(0);
    }

    // Fixed, and paused elsewhere meanwhile; "Fix" turns history on again.
    ::chmod(home.data().c_str(), 0700);
    // Written by hand to stand for a pause made elsewhere while this object could not use the
    // folder.
    writeText(file("paused"), "");
    // Taken before enable(), so that the refresh it sets off cannot be missed by the wait below.
    const std::int64_t revision = history().revision().get();
    history().enable();
    // These are right as soon as enable() returns; only the list of sessions and the stored size
    // wait for the refresh.
    EXPECT_EQ(history().lastError().get(), std::nullopt);
    EXPECT_EQ(history().unavailable().get(), std::nullopt);
    EXPECT_TRUE(history().isPaused().get()) << "the flag as it stands";
    ASSERT_TRUE(loop.runUntil([&] { return history().revision().get() > revision; }));
    EXPECT_EQ(sessionIDs(), stored) << "nothing was deleted, and all of it shows again";
    EXPECT_GT(history().storedBytes().get(), 0);
}

// A file someone planted where the recorders keep theirs stops them; the
// application names it while it is there.
TEST_F(SessionHistoryTest, AFilePlantedInTheHistoryFolderIsNamedWhileItIsThere) {
    history().enable();
    const std::string log = file("recorder.log");
    // The target does not exist, so a check that followed the link would find nothing. The link
    // itself has to be noticed.
    std::filesystem::create_symlink(home.data() + "/elsewhere", log);
    testing::runToEnd(loop, history().refreshStats());
    EXPECT_EQ(history().unavailable().get(), (FolderProblem{log + " is a link", "Remove it."}));
    std::filesystem::remove(log);
    if (testing::canHandOver()) {
        writeText(log, "theirs\n");
        // lchown because the path's own owner is meant, and 4242 is just an id other than the
        // user's. The file is the user's until then, so it can be written first.
        ASSERT_EQ(::lchown(log.c_str(), 4242, 4242), 0);
        testing::runToEnd(loop, history().refreshStats());
        EXPECT_EQ(history().unavailable().get(),
                  (FolderProblem{log + " belongs to another user", "Remove it."}));
        std::filesystem::remove(log);
    }
    // With the file gone the next refresh clears the problem; no restart or new turn-on is needed.
    testing::runToEnd(loop, history().refreshStats());
    EXPECT_EQ(history().unavailable().get(), std::nullopt);
}

TEST_F(SessionHistoryTest, RangesAndTheirQuestions) {
    const std::vector<std::pair<DeleteRange, std::string>> titles{
        {DeleteRange::hour, "Last Hour"},
        {DeleteRange::day, "Last 24 Hours"},
        {DeleteRange::week, "Last 7 Days"},
        {DeleteRange::all, "All History"}};
    // Asserted before the loop, which uses the same index in both lists.
    ASSERT_EQ(DeleteRange::allCases().size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(DeleteRange::allCases()[i], titles[i].first);
        EXPECT_EQ(titles[i].first.title(), titles[i].second);
    }
    // An hour is 3600 seconds and a week 7 times 86400, which is 604800. For the whole history
    // there is no start date, which the store's deletion takes as no lower bound.
    const Date at = Date::fromUnixTime(now);
    EXPECT_EQ(DeleteRange::hour.since(at), Date::fromUnixTime(now - 3600));
    EXPECT_EQ(DeleteRange::week.since(at), Date::fromUnixTime(now - 604800));
    EXPECT_EQ(DeleteRange::all.since(at), std::nullopt);
    history().confirmAndDelete(DeleteRange::hour);
    EXPECT_EQ(alerts.shown().back().message, "Delete session history from the last hour?");
}

TEST_F(SessionHistoryTest, TheOnboardingChoiceIsAppliedOnce) {
    // Declining counts as an answer too: the offer is marked as made and history stays off.
    history().setOnboardingChoice(false);
    history().applyOnboardingChoice();
    EXPECT_TRUE(history().hasBeenOffered().get());
    EXPECT_EQ(defaults.boolean("SessionHistoryOffered"), true);
    EXPECT_FALSE(history().isEnabled().get());

    // Already answered elsewhere: nothing happens.
    history().setOnboardingChoice(true);
    history().applyOnboardingChoice();
    EXPECT_FALSE(history().isEnabled().get());

    // Empties the stored settings to play a new user, so this time the yes is applied and the flag
    // file appears.
    defaults = InMemoryUserDefaults();
    history_.reset();
    history().setOnboardingChoice(true);
    history().applyOnboardingChoice();
    EXPECT_TRUE(history().isEnabled().get());
    EXPECT_TRUE(exists(file("enabled")));

    history().setOnboardingInProgress(true);
    EXPECT_TRUE(history().onboardingInProgress().get());
}

TEST_F(SessionHistoryTest, ObservedFieldsNotifyOnlyOnRealChanges) {
    int enabledChanges = 0;
    int revisions = 0;
    // The token is kept in a variable so that the observation lasts for the whole test.
    Token a = history().isEnabled().observe([&](bool) { ++enabledChanges; });
    history().enable();
    history().enable();
    // One call in total: observing does not report the present value, and turning on a second time
    // changes nothing to report.
    EXPECT_EQ(enabledChanges, 1);
    // Turning on refreshes too; those refreshes end before the next (one queue).
    testing::runToEnd(loop, history().refreshStats());
    Token b = history().revision().observe([&](std::int64_t) { ++revisions; });
    // Two refreshes give two notifications even though the stored data is the same, so observers
    // of the revision can rely on it to reload.
    testing::runToEnd(loop, history().refreshStats());
    testing::runToEnd(loop, history().refreshStats());
    EXPECT_EQ(revisions, 2) << "the revision grows on every refresh";
}

// History turned on here makes the user's next zsh record itself, and that
// live recorder is told from a dead one.
TEST_F(SessionHistoryTest, ANewTerminalRecordsAndItsRecorderCountsAsLiveUntilItDies) {
    history().enable();
    ASSERT_EQ(history().lastError().get(), std::nullopt);

    testing::Terminal terminal(100, 30);
    // The environment is given in full and has no XDG_DATA_HOME, and the shell is interactive, so
    // it reads the start-up file with the new block.
    const pid_t shell = testing::spawnOn(terminal, {"/bin/zsh", "-i"},
                                         {"HOME=" + home.home(), "PATH=/usr/bin:/bin", "TERM=xterm-256color",
                                          "SHELL=/bin/zsh", "LANG=C.UTF-8"},
                                         home.home());
    // The block replaced the shell by the recorder, which keeps its process id.
    auto recording = [&] {
        // Matches by the process id the shell was started with. A zsh that ran on without being
        // replaced would have no session under that id.
        for (const HistorySession& session : testing::runToEnd(loop, history().store().sessions(10))) {
            if (session.pid == shell && session.state == HistorySession::State::recording) return true;
        }
        return false;
    };
    ASSERT_TRUE(testing::eventually([&] {
        // The terminal's output is read between attempts; a shell whose output nobody takes can
        // block before it gets as far as recording.
        terminal.drainFor(10);
        return recording();
    })) << terminal.shown();
    terminal.type("corvane-history status\r");
    EXPECT_TRUE(terminal.waitForText("This terminal is recorded in session history.")) << terminal.shown();
    EXPECT_TRUE(HistoryStore::isRecorderAlive(shell));

    // Run while the recorder is alive: repair must tell it from a dead one and leave its session
    // recording.
    testing::runToEnd(loop, history().store().closeInterruptedSessions());
    EXPECT_TRUE(recording()) << "a live recorder's session is left alone";
    testing::runToEnd(loop, history().refreshStats());
    EXPECT_EQ(history().recordingCount().get(), 1);

    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
    // A process killed with SIGKILL cannot close its own session, so that is left to the repair.
    // The process was also waited for, because a zombie would still answer for its id.
    testing::runToEnd(loop, history().store().closeInterruptedSessions());
    const auto sessions = testing::runToEnd(loop, history().store().sessions(10));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].state, HistorySession::State::interrupted);
    // The count is only as fresh as the last refresh, so it is refreshed once more before 0 is
    // expected.
    testing::runToEnd(loop, history().refreshStats());
    EXPECT_EQ(history().recordingCount().get(), 0);
}

} // namespace
} // namespace corvane
