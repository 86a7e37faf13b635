/*
 * Tests InstanceGuard with real processes, file locks and Unix sockets in temporary folders. Child
 * forks a process that reports lines through a pipe, and a test waits for such a line before it
 * acts, so it knows which state the other process has reached. The helpers make children that
 * claim a folder normally, hold it without answering, or take just the lock. When the test process
 * is the holder, answerUntilEnded plays its event loop. A Child is killed at the end of its scope,
 * which also frees its lock, so the blocks inside the tests matter.
 */
#include "app/shell/InstanceGuard.hpp"

#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawnp below is given the environment
// through it.
extern char** environ;

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Role = InstanceGuard::Role;
using testing::TempDir;

// Generous: only a safety net against a test that would hang.
constexpr auto patience = 20s;

// A process of its own running `body`, which reports on a pipe: one line.
class Child {
public:
    // After the fork each process has its own copy of this object: the child's copy uses out_, the
    // parent's uses in_. The body runs inside the constructor, so it may capture the test's locals
    // by reference. The child leaves through _exit, without which it would return into the test
    // and run the rest of it a second time.
    explicit Child(const std::function<void(Child&)>& body) {
        int fds[2];
        // Close-on-exec keeps the pipe out of programs that are started later.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            out_ = fds[1];
            body(*this);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent's copy of the write end is closed just above. Were it open, a read would
        // never see end of file, and heard() would hang on a child that ended without a line.
        in_ = fds[0];
    }
    ~Child() {
        // pid_ is -1 once the child has been reaped. Passing -1 to kill would signal every process
        // this user may signal, so the test for a positive number is essential.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0) ::close(in_);
    }
    // Two copies would kill and reap the same process and close the same descriptor twice.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // In the child.
    void say(const std::string& line) {
        // Line and newline go out in one write. A failed write is not reported here; the parent
        // notices it as a missing line.
        const std::string text = line + "\n";
        (void)!::write(out_, text.data(), text.size());
    }
    [[noreturn]] static void waitForever() {
        // pause() returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }

    // In the parent: the child's line, empty when it ended without one.
    std::string heard() {
        // Blocks until a line or end of file arrives. Reading single bytes leaves what follows the
        // newline in the pipe, so a second call gets the second line, as the test with the
        // counting holder needs.
        std::string line;
        char c;
        while (::read(in_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    bool ended() {
        if (pid_ <= 0) return true;
        // With WNOHANG waitpid returns 0 while the child still runs. Once it has been reaped, its
        // number may be given to another process, so pid_ is cleared.
        if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Forgetting the number keeps the destructor from signalling it again.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

// Answers later starts, as the program's event loop does, until the child
// has ended; how many were answered.
int answerUntilEnded(InstanceGuard& guard, Child& child) {
    int answered = 0;
    // After the deadline the count so far is returned, so a stuck child shows up as a failed
    // expectation and not as a hang.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!child.ended() && std::chrono::steady_clock::now() < deadline) {
        pollfd poller{guard.listeningDescriptor(), POLLIN, 0};
        // The wait is cut into steps of 50 ms so that the child's end is noticed soon, even when
        // no connection comes.
        if (::poll(&poller, 1, 50) > 0) answered += guard.answer();
    }
    return answered;
}

std::string claimed(Role role, pid_t running) {
    // The role's numeric value is the index, so this list must keep the order in which Role
    // declares its values. For handedOver and process 42 the result is "handedOver 42".
    const char* names[] = {"first", "handedOver", "notAnswered", "unguarded"};
    return std::string(names[static_cast<int>(role)]) + " " + std::to_string(running);
}

// A child that claims the folder and says how it went.
std::function<void(Child&)> claiming(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    // Folder and patience are captured by copy because the function runs after this one has
    // returned. The line reads role, process, a bar, then the message, which is empty for a first
    // holder.
    return [folder, wait](Child& child) {
        const auto guard = InstanceGuard::claim(folder, wait);
        child.say(claimed(guard.role(), guard.runningProcess()) + "|" + guard.message());
    };
}

// A child that holds the folder as the first, answering nothing.
std::function<void(Child&)> holdingSilently(const std::filesystem::path& folder) {
    return [folder](Child& child) {
        // The guard stays alive while the child waits, so lock and socket remain, but nothing
        // calls answer(). The parent hears "first" after the claim has succeeded and can rely on
        // the folder being held.
        const auto guard = InstanceGuard::claim(folder, patience);
        child.say(guard.role() == Role::first ? "first" : "not first");
        Child::waitForever();
    };
}

// A child that holds the lock by hand and never listens.
std::function<void(Child&)> lockingOnly(const std::filesystem::path& folder) {
    return [folder](Child& child) {
        // The lock belongs to the open descriptor, which is left open on purpose: it lasts until
        // the process is killed.
        const int fd = ::open((folder / InstanceGuard::lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        child.say(fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? "locked" : "not locked");
        Child::waitForever();
    };
}

// In a child: takes the folder's lock by hand and binds a socket in the
// holder's place, as a process that is not this Corvane could; the socket,
// or -1 when it cannot.
int lockedAndBound(const std::filesystem::path& folder) {
    const int lock = ::open((folder / InstanceGuard::lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name is unlinked before binding because bind fails on an existing path, such as the
    // socket left by the holder of a previous case. Listening is left to the caller, since one
    // test changes its user in between.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder / InstanceGuard::socketName).c_str());
    ::unlink(address.sun_path);
    if (::flock(lock, LOCK_EX) != 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// 0 when a connection to the socket at `path` is made, else why not.
int connectTo(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // errno is read before close, which could overwrite it.
    const int error = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// lstat describes a link itself and not its target, so a link in the socket's place can be told
// from a socket. A missing path gives 0, which matches no file type.
mode_t mode(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(InstanceGuard, TheFirstHoldsTheFolderAndALaterStartInAnotherProcessHandsOverToIt) {
    TempDir dir;
    // Neither "data" nor "Corvane" exists yet, so the claim has to create both.
    const auto folder = dir / "data" / "Corvane";
    auto first = InstanceGuard::claim(folder, patience);
    ASSERT_EQ(first.role(), Role::first) << first.problem();
    EXPECT_EQ(first.runningProcess(), ::getpid());
    EXPECT_EQ(first.message(), "");
    ASSERT_GE(first.listeningDescriptor(), 0);
    // This also shows that answer() returns at once when no connection is waiting.
    EXPECT_EQ(first.answer(), 0) << "nobody waits yet";
    // The mask removes the file type and leaves the permission bits. The next two checks compare
    // type and permissions together.
    EXPECT_EQ(mode(folder) & 07777, 0700u);
    EXPECT_EQ(mode(folder / InstanceGuard::lockName), S_IFREG | 0600u);
    EXPECT_EQ(mode(folder / InstanceGuard::socketName), S_IFSOCK | 0600u);

    // Two rounds show that the holder goes on answering after its first handover.
    for (int start = 0; start < 2; ++start) {
        Child later(claiming(folder, patience));
        EXPECT_EQ(answerUntilEnded(first, later), 1);
        // The child has already ended here, but its line is still in the pipe and can be read.
        EXPECT_EQ(later.heard(), claimed(Role::handedOver, ::getpid()) + "|Corvane is already running on " +
                                     folder.string() + " (process " + std::to_string(::getpid()) +
                                     "): its windows were brought forward.");
    }

    // Another data folder is another instance.
    Child elsewhere(claiming(dir / "other", patience));
    // Claiming a different folder must make the child a first holder, although this process still
    // holds its own.
    EXPECT_EQ(elsewhere.heard(), claimed(Role::first, elsewhere.pid()) + "|");
}

TEST(InstanceGuard, AHolderKilledLeavesNoLockAndItsSocketIsReplaced) {
    TempDir dir;
    const auto folder = dir / "Corvane";
    {
        Child holder(holdingSilently(folder));
        ASSERT_EQ(holder.heard(), "first");
        // SIGKILL gives the holder no chance to tidy up. The kernel drops the lock, while the
        // socket's file stays behind with nobody listening, which is why connecting to it is
        // refused.
        holder.kill();
        ASSERT_TRUE(S_ISSOCK(mode(folder / InstanceGuard::socketName))) << "left behind by SIGKILL";
        EXPECT_EQ(connectTo(folder / InstanceGuard::socketName), ECONNREFUSED);

        auto next = InstanceGuard::claim(folder, patience);
        ASSERT_EQ(next.role(), Role::first) << next.problem();
        EXPECT_EQ(next.problem(), "");

        // A handover to the new holder proves that the leftover socket was really replaced by one
        // that listens.
        Child later(claiming(folder, patience));
        EXPECT_EQ(answerUntilEnded(next, later), 1);
        // Role and process are enough here; the full message is checked in the test above.
        const std::string expected = claimed(Role::handedOver, ::getpid()) + "|";
        EXPECT_EQ(later.heard().substr(0, expected.size()), expected);
    }
    // Leaving the block has destroyed `next`, which takes its socket file with it.
    EXPECT_FALSE(std::filesystem::exists(folder / InstanceGuard::socketName))
        << "removed by a holder that ends";
    EXPECT_EQ(InstanceGuard::claim(folder, patience).role(), Role::first);
}

TEST(InstanceGuard, AHolderThatDoesNotAnswerIsReportedOnceThePatienceRunsOut) {
    TempDir dir;
    const auto folder = dir / "Corvane";
    std::filesystem::create_directories(folder);
    {
        Child holder(lockingOnly(folder));
        ASSERT_EQ(holder.heard(), "locked");
        // With the lock taken and no socket there, the claim has nobody to ask. It gives up after
        // 300 ms, and the process stays 0, so the message names no process.
        const auto later = InstanceGuard::claim(folder, 300ms);
        EXPECT_EQ(later.role(), Role::notAnswered);
        EXPECT_EQ(later.runningProcess(), 0);
        EXPECT_EQ(later.listeningDescriptor(), -1);
        EXPECT_EQ(later.message(), "Corvane is already running on " + folder.string() +
                                       " but did not answer (" +
                                       (folder / InstanceGuard::socketName).string() +
                                       ": No such file or directory); not starting a second one.");
    }
    // The previous holder was killed at the end of its block, so this child can become first.
    Child holder(holdingSilently(folder));
    ASSERT_EQ(holder.heard(), "first");
    const auto later = InstanceGuard::claim(folder, 300ms);
    EXPECT_EQ(later.role(), Role::notAnswered);
    // This time a socket exists, so the holder's process is known even though it never answers,
    // and the message includes it.
    EXPECT_EQ(later.runningProcess(), holder.pid());
    EXPECT_EQ(later.problem(), "it did not answer");
    EXPECT_EQ(later.message(), "Corvane is already running on " + folder.string() + " (process " +
                                   std::to_string(holder.pid()) +
                                   ") but did not answer; not starting a second one.")
        << "said once";
}

// A process that holds the lock and answers something else than the running
// Corvane would: asked once, and what it answered is reported.
TEST(InstanceGuard, AHolderThatAnswersSomethingElseIsAskedOnceAndReportedAsSuch) {
    TempDir dir;
    const auto folder = dir / "Corvane";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string answer;
        std::string shown;
    };
    // The second text is what the message should show: a newline as \n and the byte 1 as \x01. In
    // the literal "\x01k" the escape stops at k, which is no hex digit, so the answer has two
    // bytes.
    for (const Case& c : {Case{"no\n", "\"no\\n\""}, Case{"\x01k", "\"\\x01k\""}}) {
        SCOPED_TRACE(c.shown);
        Child holder([&](Child& child) {
            const int fd = lockedAndBound(folder);
            if (fd < 0 || ::listen(fd, 64) != 0) return child.say("not ready");
            child.say("ready");
            // Each connection is answered and counted; the count goes out
            // once the test has made the file "count".
            int connections = 0;
            for (;;) {
                pollfd poller{fd, POLLIN, 0};
                // The file is looked for when 100 ms have passed without a connection. A waiting
                // second attempt would therefore be accepted and counted before the count goes
                // out.
                if (::poll(&poller, 1, 100) <= 0) {
                    if (::access((folder / "count").c_str(), F_OK) == 0) break;
                    continue;
                }
                const int peer = ::accept(fd, nullptr, nullptr);
                ++connections;
                (void)!::write(peer, c.answer.data(), c.answer.size());
                ::close(peer);
            }
            child.say(std::to_string(connections));
            Child::waitForever();
        });
        ASSERT_EQ(holder.heard(), "ready");
        const auto later = InstanceGuard::claim(folder, patience);
        // Creating the file asks the holder for its count. The claim has returned by then, so any
        // repeated attempt has already been made.
        std::ofstream(folder / "count").flush();
        EXPECT_EQ(holder.heard(), "1") << "asked once";
        // Left in place, the file would make the next case's holder report before it was asked
        // anything.
        std::filesystem::remove(folder / "count");
        EXPECT_EQ(later.role(), Role::notAnswered);
        EXPECT_EQ(later.runningProcess(), holder.pid());
        EXPECT_EQ(later.message(), "Corvane is already running on " + folder.string() + " (process " +
                                       std::to_string(holder.pid()) + ") but it answered " + c.shown +
                                       " instead of \"ok\\n\"; not starting a second one.");
    }
}

TEST(InstanceGuard, ALinkPlantedInPlaceOfTheSocketIsNeverFollowed) {
    TempDir dir;
    const auto folder = dir / "Corvane";
    std::filesystem::create_directories(folder);
    // Someone else's listening socket, where the link leads.
    const auto elsewhere = dir / "elsewhere.socket";
    // Non-blocking, so the accept calls below return -1 at once when nobody has connected, instead
    // of waiting.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", elsewhere.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::filesystem::create_symlink(elsewhere, folder / InstanceGuard::socketName);

    {
        // With the lock taken, the claim has to turn to the socket's path, where it finds the
        // link.
        Child holder(lockingOnly(folder));
        ASSERT_EQ(holder.heard(), "locked");
        const auto later = InstanceGuard::claim(folder, patience);
        EXPECT_EQ(later.role(), Role::notAnswered);
        EXPECT_EQ(later.problem(),
                  (folder / InstanceGuard::socketName).string() + ": not a socket of this user");
        EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the link was followed";
    }
    // The next holder removes the link, not what it leads to.
    auto first = InstanceGuard::claim(folder, patience);
    EXPECT_EQ(first.role(), Role::first);
    // Since mode() does not follow links, this shows a real socket where the link was. The next
    // check shows that the link's target was not removed along with it.
    EXPECT_TRUE(S_ISSOCK(mode(folder / InstanceGuard::socketName)));
    EXPECT_TRUE(S_ISSOCK(mode(elsewhere)));
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
}

// In a data folder an earlier install left open, someone swaps the new
// socket for a link between its making and its mode being set: the link's
// target keeps its mode. The swap is made a few thousand times: one landing
// in that moment would show.
TEST(InstanceGuard, ASocketSwappedForALinkGivesItsModeToNothingElse) {
    TempDir dir;
    const auto folder = dir / "Corvane";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    // The victim starts at 0644, while a guard's socket is set to 0600. A mode change that went
    // through the link would thus be visible.
    const auto victim = dir / "victim";
    std::ofstream(victim) << "x";
    ::chmod(victim.c_str(), 0644);
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const std::string socket = (folder / InstanceGuard::socketName).string();
        const std::string away = (folder / "away").string();
        while (!stop.load()) {
            // The rename fails while nothing has that name, so the thread keeps trying until a
            // claim has made its socket. Rename and unlink act on a link itself, not on the
            // victim.
            if (::rename(socket.c_str(), away.c_str()) == 0) {
                if (::symlink(victim.c_str(), socket.c_str()) == 0) swaps.fetch_add(1);
                ::unlink(away.c_str());
            }
        }
    });
    // Ends after 3000 swaps, after 20000 claims, or as soon as the victim's mode has changed. Each
    // guard is a temporary that is gone before the next claim.
    for (int attempt = 0; attempt < 20000 && swaps.load() < 3000 && (mode(victim) & 07777) == 0644; ++attempt)
        InstanceGuard::claim(folder, patience);
    stop.store(true);
    // Joined before the checks, so no swap is still running while the results are read or the
    // folder is removed.
    swapper.join();
    // Without a single swap the unchanged mode would prove nothing.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(mode(victim) & 07777, 0644u);
}

TEST(InstanceGuard, WithoutAFolderToLockItRunsUnguardedAndSaysWhy) {
    TempDir dir;
    std::ofstream(dir / "file") << "x";
    // Two obstacles in the lock's place: a directory, which can't be opened as a lock file, and a
    // link to a target that does not exist. The first case below puts a plain file where a parent
    // folder should be.
    std::filesystem::create_directories(dir / "dirlock" / InstanceGuard::lockName);
    std::filesystem::create_directories(dir / "linklock");
    std::filesystem::create_symlink(dir / "target", dir / "linklock" / InstanceGuard::lockName);
    struct Case {
        std::filesystem::path folder;
        std::string problem;
    };
    const std::vector<Case> cases{
        {dir / "file" / "Corvane", "Not a directory"},
        {dir / "dirlock", (dir / "dirlock" / InstanceGuard::lockName).string() + ": Is a directory"},
        {dir / "linklock", (dir / "linklock" / InstanceGuard::lockName).string() + ": Too many levels"},
    };
    for (const auto& c : cases) {
        auto guard = InstanceGuard::claim(c.folder, patience);
        EXPECT_EQ(guard.role(), Role::unguarded) << c.folder;
        // Searched for as a part of the text, because "Too many levels" is just the beginning of
        // the system's message.
        EXPECT_NE(guard.problem().find(c.problem), std::string::npos) << guard.problem();
        EXPECT_EQ(guard.message(), "Corvane: cannot make sure that no other Corvane runs on " +
                                       c.folder.string() + " (" + guard.problem() + "); starting anyway.");
        EXPECT_EQ(guard.listeningDescriptor(), -1);
        EXPECT_EQ(guard.answer(), 0);
    }
    // Opening the lock through the link with permission to create would have made this file.
    EXPECT_FALSE(std::filesystem::exists(dir / "target")) << "the link was followed";
}

TEST(InstanceGuard, AProgramStartedByTheHolderDoesNotKeepTheLock) {
    TempDir dir;
    const auto folder = dir / "Corvane";
    pid_t sleeper = 0;
    {
        const auto first = InstanceGuard::claim(folder, patience);
        ASSERT_EQ(first.role(), Role::first);
        char sleep[] = "sleep";
        char seconds[] = "60";
        char* arguments[] = {sleep, seconds, nullptr};
        // A started program inherits descriptors that are not close-on-exec, and an inherited lock
        // descriptor would keep the lock while sleep runs. The arguments are arrays because
        // posix_spawnp takes pointers to non-const characters.
        ASSERT_EQ(::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, arguments, environ), 0);
    }
    // The first guard is gone, but sleep is still running. If it had kept the lock, this claim
    // would end as notAnswered after 300 ms.
    const auto next = InstanceGuard::claim(folder, 300ms);
    EXPECT_EQ(next.role(), Role::first) << next.message();
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
}

// Root only: another user is needed.
TEST(InstanceGuard, AnotherUsersProcessOrFolderIsNeitherAnsweredNorTrusted) {
    const passwd* nobody = ::getpwnam("nobody");
    // Changing a folder's owner and taking on another user's identity both need root.
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0711);

    // Another user reaches this holder's socket (a folder left open): not answered.
    const auto open = dir / "open";
    // The socket is made under the normal modes, and these are widened afterwards so that the
    // other user can connect. What is tested is then the holder's own check.
    auto first = InstanceGuard::claim(open, patience);
    ASSERT_EQ(first.role(), Role::first);
    ::chmod(open.c_str(), 0711);
    ::chmod((open / InstanceGuard::socketName).c_str(), 0666);
    Child stranger([&](Child& child) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) return child.say("no setuid");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                      (open / InstanceGuard::socketName).c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return child.say("refused");
        char c;
        // A read of 0 bytes means that the holder closed the connection without writing anything.
        child.say(::read(fd, &c, 1) == 0 ? "closed unanswered" : "answered");
    });
    // The connection was taken and closed, but it must not count as an answered start.
    EXPECT_EQ(answerUntilEnded(first, stranger), 0);
    EXPECT_EQ(stranger.heard(), "closed unanswered");

    // A holder of another user (its socket made before it changed user): not believed.
    const auto folder = dir / "mine";
    std::filesystem::create_directories(folder);
    Child impostor([&](Child& child) {
        const int fd = lockedAndBound(folder);
        // Linux records a listening socket's peer credentials at listen(), so the user is changed
        // before that call and the claim sees the other user.
        if (fd < 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::listen(fd, 4) != 0)
            return child.say("not ready");
        child.say("ready");
        // The reply is exactly the expected one, so the refusal can rest on nothing but the user
        // behind it.
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            (void)!::write(peer, "ok\n", 3);
            ::close(peer);
        }
    });
    ASSERT_EQ(impostor.heard(), "ready");
    const auto later = InstanceGuard::claim(folder, patience);
    EXPECT_EQ(later.role(), Role::notAnswered);
    EXPECT_EQ(later.problem(),
              (folder / InstanceGuard::socketName).string() + ": answered by another user's process");

    // Another user's data folder, or one others can change: no guard,
    // nothing made in it.
    const auto theirs = dir / "theirs";
    std::filesystem::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), uid, gid), 0);
    const auto shared = dir / "shared";
    // "Corvane" itself belongs to this user; it is its parent that others can change. The expected
    // problem names the parent, so the check has to look above the folder itself.
    std::filesystem::create_directories(shared / "Corvane");
    ::chmod(shared.c_str(), 0777);
    const std::vector<std::pair<std::filesystem::path, std::string>> refused{
        {theirs, theirs.string() + " belongs to another user"},
        {shared / "Corvane", shared.string() + " can be changed by other users"},
    };
    for (const auto& [folder, why] : refused) {
        const auto unguarded = InstanceGuard::claim(folder, patience);
        EXPECT_EQ(unguarded.role(), Role::unguarded);
        EXPECT_EQ(unguarded.problem(), why + ", so nothing of Corvane's is kept there");
        // An empty folder shows that neither a lock nor a socket was made before the refusal.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    }
}

} // namespace
} // namespace corvane
