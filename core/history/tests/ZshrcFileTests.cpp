#include "core/history/ZshrcFile.hpp"

#include "core/history/tests/HistoryTestSupport.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace corvane {
namespace {

using testing::modeOf;
using testing::TempFolder;
using ZshrcFile::Problem;

void writeText(const std::string& path, const std::string& text, std::filesystem::perms mode) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, mode);
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

auto appending(const std::string& suffix) {
    return [suffix](const std::string& text) { return text + suffix; };
}

Problem problemOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Problem& problem) {
        return problem;
    }
    ADD_FAILURE() << "no problem reported";
    return Problem::unreadable("");
}

// The cases a file's owner and mode decide run as an ordinary user: root
// becomes `rootsUser` in a forked child (and `otherUser` owns what that user
// may not change); anyone else acts as themselves.
constexpr uid_t rootsUser = 12345;
constexpr uid_t otherUser = 12346;

uid_t ordinaryUser() { return ::geteuid() == 0 ? rootsUser : ::geteuid(); }

struct Outcome {
    bool ran = false;    // false: root could not become the ordinary user
    std::string problem; // the description of the Problem thrown; empty when none
};

// Runs `action` in a forked child as `ordinaryUser()` (for root: its group the
// same number, no other groups); what it throws comes back as its description.
Outcome asOrdinaryUser(const std::function<void()>& action) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const uid_t uid = ordinaryUser();
        std::string report = "!"; // could not switch
        const bool switched = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 &&
                                                   ::setresgid(uid, uid, uid) == 0 &&
                                                   ::setresuid(uid, uid, uid) == 0);
        if (switched) {
            report = "=";
            try {
                action();
            } catch (const Problem& problem) {
                report += problem.what();
            } catch (const std::exception& error) {
                report += std::string("unexpected: ") + error.what();
            }
        }
        const ssize_t written = ::write(ends[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; child > 0 && (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    if (report.empty() || report[0] != '=') return {};
    return {true, report.substr(1)};
}

void giveTo(const std::string& path, uid_t uid) {
    if (::lchown(path.c_str(), uid, uid) != 0) ADD_FAILURE() << "can't give " << path << " to " << uid;
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) ADD_FAILURE() << "no " << path;
    return info;
}

// A temporary home folder of the ordinary user's, with HOME pointing at it.
class UserHome {
public:
    UserHome() {
        setenv("HOME", temp.path().c_str(), 1);
        giveTo(temp.path(), ordinaryUser());
    }
    std::string operator/(const std::string& name) const { return temp / name; }
    const std::string& path() const { return temp.path(); }

    TempFolder temp;
};

TEST(ZshrcFileTest, ReadsText) {
    TempFolder temp;
    EXPECT_EQ(ZshrcFile::read(temp / ".zshrc"), std::nullopt);
    writeText(temp / ".zshrc", "export A=1\n", std::filesystem::perms(0644));
    EXPECT_EQ(ZshrcFile::read(temp / ".zshrc"), "export A=1\n");
    std::filesystem::create_directory(temp / "folder");
    EXPECT_EQ(problemOf([&] { ZshrcFile::read(temp / "folder"); }), Problem::unreadable(temp / "folder"));
}

TEST(ZshrcFileTest, UpdateWritesThroughTheTemporaryFileAndBacksUpOnce) {
    TempFolder temp;
    const std::string zshrc = temp / ".zshrc";
    const std::string backup = temp / "backup/zshrc.backup";

    // A missing file is created 0644, with no backup of nothing.
    ZshrcFile::update(zshrc, backup, appending("first\n"));
    EXPECT_EQ(readText(zshrc), "first\n");
    EXPECT_EQ(modeOf(zshrc), 0644u);
    EXPECT_FALSE(std::filesystem::exists(backup));

    // An unchanged text writes nothing and backs up nothing.
    std::filesystem::permissions(zshrc, std::filesystem::perms(0600));
    auto before = std::filesystem::last_write_time(zshrc);
    ZshrcFile::update(zshrc, backup, [](const std::string& text) { return text; });
    EXPECT_EQ(std::filesystem::last_write_time(zshrc), before);
    EXPECT_FALSE(std::filesystem::exists(backup));

    // The first change keeps the old text in the backup, and the file's mode.
    ZshrcFile::update(zshrc, backup, appending("second\n"));
    EXPECT_EQ(readText(zshrc), "first\nsecond\n");
    EXPECT_EQ(modeOf(zshrc), 0600u);
    EXPECT_EQ(readText(backup), "first\n");
    EXPECT_EQ(modeOf(backup), 0600u);
    EXPECT_EQ(modeOf(temp / "backup"), 0700u);

    // An existing backup is never replaced.
    ZshrcFile::update(zshrc, backup, appending("third\n"));
    EXPECT_EQ(readText(backup), "first\n");
    EXPECT_EQ(readText(zshrc), "first\nsecond\nthird\n");
    EXPECT_EQ(namesIn(temp.path()), (std::set<std::string>{".zshrc", "backup"}));
}

TEST(ZshrcFileTest, SymbolicLinks) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "dotfiles");
    writeText(temp / "dotfiles/zshrc", "x\n", std::filesystem::perms(0640));

    // Through a relative link: the target changes, the link stays.
    std::filesystem::create_symlink("dotfiles/zshrc", temp / ".zshrc");
    EXPECT_EQ(ZshrcFile::resolvedTarget(temp / ".zshrc"), temp / "dotfiles/zshrc");
    ZshrcFile::update(temp / ".zshrc", std::nullopt, appending("y\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(temp / ".zshrc"));
    EXPECT_EQ(readText(temp / "dotfiles/zshrc"), "x\ny\n");
    EXPECT_EQ(modeOf(temp / "dotfiles/zshrc"), 0640u);
    EXPECT_EQ(namesIn(temp / "dotfiles"), (std::set<std::string>{"zshrc"}));

    // A link in a folder of the path, and a dangling link: its target is created.
    std::filesystem::create_directory_symlink(temp / "dotfiles", temp / "linked");
    std::filesystem::create_symlink(temp / "linked/new-zshrc", temp / ".zshrc-dangling");
    EXPECT_EQ(ZshrcFile::resolvedTarget(temp / ".zshrc-dangling"), temp / "dotfiles/new-zshrc");
    EXPECT_EQ(ZshrcFile::read(temp / ".zshrc-dangling"), std::nullopt);
    ZshrcFile::update(temp / ".zshrc-dangling", temp / "backup", appending("new\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(temp / ".zshrc-dangling"));
    EXPECT_EQ(readText(temp / "dotfiles/new-zshrc"), "new\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "backup"));

    // A loop can't be read, and nothing is written.
    std::filesystem::create_symlink(temp / "loop-b", temp / "loop-a");
    std::filesystem::create_symlink(temp / "loop-a", temp / "loop-b");
    EXPECT_EQ(ZshrcFile::resolvedTarget(temp / "loop-a"), temp / "loop-a");
    EXPECT_EQ(problemOf([&] { ZshrcFile::read(temp / "loop-a"); }), Problem::unreadable(temp / "loop-a"));
    EXPECT_EQ(problemOf([&] { ZshrcFile::update(temp / "loop-a", temp / "backup", appending("z")); }),
              Problem::unreadable(temp / "loop-a"));
    EXPECT_FALSE(std::filesystem::exists(temp / "backup"));
}

TEST(ZshrcFileTest, FailuresLeaveTheFileAsItWas) {
    TempFolder temp;
    setenv("HOME", temp.path().c_str(), 1);
    const std::string zshrc = temp / ".zshrc";

    // Not UTF-8: never rewritten.
    writeText(zshrc, "export A=\xff\xfe\n", std::filesystem::perms(0644));
    auto notText = problemOf([&] { ZshrcFile::update(zshrc, temp / "backup", appending("x")); });
    EXPECT_EQ(notText, Problem::notText(zshrc));
    EXPECT_EQ(notText.errorDescription(),
              "~/.zshrc contains text that isn't UTF-8, so it was left unchanged.");
    EXPECT_EQ(readText(zshrc), "export A=\xff\xfe\n");

    // A backup that can't be made stops the update.
    writeText(zshrc, "ok\n", std::filesystem::perms(0644));
    writeText(temp / "plainfile", "", std::filesystem::perms(0644));
    const std::string badBackup = temp / "plainfile/zshrc.backup";
    auto backupFailed = problemOf([&] { ZshrcFile::update(zshrc, badBackup, appending("x")); });
    EXPECT_EQ(backupFailed, Problem::writeFailed(badBackup));
    EXPECT_EQ(backupFailed.errorDescription(), "~/plainfile/zshrc.backup couldn't be saved.");
    EXPECT_EQ(readText(zshrc), "ok\n");

    // The target's folder is missing (a dangling link into it): the path as given is reported.
    std::filesystem::create_symlink(temp / "gone/zshrc", temp / ".zshrc-gone");
    auto writeFailed =
        problemOf([&] { ZshrcFile::update(temp / ".zshrc-gone", std::nullopt, appending("x")); });
    EXPECT_EQ(writeFailed, Problem::writeFailed(temp / ".zshrc-gone"));
    EXPECT_EQ(std::string(writeFailed.what()), "~/.zshrc-gone couldn't be saved.");
    EXPECT_EQ(Problem::unreadable("/etc/zshrc").errorDescription(),
              "/etc/zshrc can't be read, so it was left unchanged.");
    EXPECT_EQ(namesIn(temp.path()), (std::set<std::string>{".zshrc", ".zshrc-gone", "plainfile"}));
}

// Replacing the file by a rename needs only a writable folder, so these were
// rewritten (and another user's file became the user's own). The reason is
// told; a link to such a file is named as one.
void expectLeftAlone(const char* name, uid_t owner, std::filesystem::perms mode, const std::string& why,
                     bool throughLink = false) {
    UserHome home;
    const std::string zshrc = home / ".zshrc";
    const std::string file = throughLink ? home / "theirs.zshrc" : zshrc;
    writeText(file, "old\n", mode);
    giveTo(file, owner);
    if (throughLink) std::filesystem::create_symlink(file, zshrc);
    const Outcome outcome =
        asOrdinaryUser([&] { ZshrcFile::update(zshrc, home / "History/backup", appending("new\n")); });
    if (!outcome.ran) GTEST_SKIP() << "root could not act as user " << rootsUser;
    EXPECT_EQ(outcome.problem, "~/.zshrc " + why + ", so it was left unchanged.") << name;
    EXPECT_EQ(readText(file), "old\n") << name;
    EXPECT_EQ(statOf(file).st_uid, owner) << name;
    EXPECT_EQ(modeOf(file), static_cast<unsigned>(mode)) << name;
    EXPECT_EQ(std::filesystem::is_symlink(zshrc), throughLink) << name;
    const std::set<std::string> names =
        throughLink ? std::set<std::string>{".zshrc", "theirs.zshrc"} : std::set<std::string>{".zshrc"};
    EXPECT_EQ(namesIn(home.path()), names) << name << ": no backup or leftover";
}

TEST(ZshrcFileTest, AFileTheUserMadeReadOnlyIsLeftAlone) {
    expectLeftAlone("read-only", ordinaryUser(), std::filesystem::perms(0444), "is read-only");
    expectLeftAlone("a link to a read-only file", ordinaryUser(), std::filesystem::perms(0444),
                    "is a link to ~/theirs.zshrc, which is read-only", true);

    // Root could open it for writing; it is refused all the same.
    TempFolder temp;
    writeText(temp / ".zshrc", "old\n", std::filesystem::perms(0444));
    EXPECT_EQ(problemOf([&] { ZshrcFile::update(temp / ".zshrc", std::nullopt, appending("new\n")); }),
              Problem::writeFailed(temp / ".zshrc"));
    EXPECT_EQ(readText(temp / ".zshrc"), "old\n");
}

TEST(ZshrcFileTest, AnotherUsersFileIsLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second uid: only root can give a file to user " << otherUser;
    expectLeftAlone("another user's", otherUser, std::filesystem::perms(0644), "belongs to another user");
    expectLeftAlone("another user's, writable by all", otherUser, std::filesystem::perms(0666),
                    "belongs to another user");
    expectLeftAlone("a link to another user's", otherUser, std::filesystem::perms(0644),
                    "is a link to ~/theirs.zshrc, which belongs to another user", true);
}

// A rename gave the name a new file and left the other name with the old text.
TEST(ZshrcFileTest, AFileWithASecondNameKeepsIt) {
    const uid_t user = ordinaryUser();
    UserHome home;
    std::filesystem::create_directory(home / "dotfiles");
    giveTo(home / "dotfiles", user);
    const std::string zshrc = home / ".zshrc";
    const std::string other = home / "dotfiles/zshrc";
    writeText(other, "old\n", std::filesystem::perms(0640));
    giveTo(other, user);
    std::filesystem::create_hard_link(other, zshrc);

    // Longer, then shorter than before: both names see each text whole.
    const std::string texts[] = {"old\nnew, and longer than the old text\n", "x\n"};
    for (const std::string& expected : texts) {
        const Outcome outcome = asOrdinaryUser([&] {
            ZshrcFile::update(zshrc, home / "History/backup", [&](const std::string&) { return expected; });
        });
        if (!outcome.ran) GTEST_SKIP() << "root could not act as user " << rootsUser;
        EXPECT_EQ(outcome.problem, "");
        EXPECT_EQ(readText(zshrc), expected);
        EXPECT_EQ(readText(other), expected);
        EXPECT_EQ(statOf(zshrc).st_ino, statOf(other).st_ino);
        EXPECT_EQ(statOf(zshrc).st_nlink, 2u);
        EXPECT_EQ(statOf(zshrc).st_uid, user);
        EXPECT_EQ(modeOf(zshrc), 0640u);
    }
    EXPECT_EQ(readText(home / "History/backup"), "old\n");
    EXPECT_EQ(namesIn(home.path()), (std::set<std::string>{".zshrc", "dotfiles", "History"}));

    // No room for the longer text: refused before the old text is touched.
    const Outcome full = asOrdinaryUser([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ZshrcFile::update(zshrc, std::nullopt, appending(std::string(1000, 'y')));
    });
    EXPECT_EQ(full.problem, "~/.zshrc couldn't be saved.");
    EXPECT_EQ(readText(other), "x\n");
    EXPECT_EQ(namesIn(home / "dotfiles"), (std::set<std::string>{"zshrc"}));
}

TEST(ZshrcFileTest, ReadOnlyFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempFolder temp;
    std::filesystem::create_directory(temp / "locked");
    writeText(temp / "locked/.zshrc", "ok\n", std::filesystem::perms(0644));
    std::filesystem::permissions(temp / "locked", std::filesystem::perms(0500));
    auto problem =
        problemOf([&] { ZshrcFile::update(temp / "locked/.zshrc", std::nullopt, appending("x")); });
    EXPECT_EQ(problem, Problem::writeFailed(temp / "locked/.zshrc"));
    EXPECT_EQ(readText(temp / "locked/.zshrc"), "ok\n");
}

} // namespace
} // namespace corvane
