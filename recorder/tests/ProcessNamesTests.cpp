#include "recorder/ProcessNames.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/tests/TempDir.hpp"
#include "recorder/tests/PtySupport.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::eventually;

std::string executableOf(pid_t pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

// A program run on a real pseudo-terminal, as the recorder runs the shell;
// its whole process group is killed at the end.
class TerminalChild {
public:
    explicit TerminalChild(const std::vector<std::string>& argv) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args.front(), args.data());
            ::_exit(127);
        }
    }
    ~TerminalChild() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    // The terminal's foreground process group, as the recorder asks for it.
    pid_t foreground() const { return ::tcgetpgrp(master_); }

private:
    pid_t pid_ = -1;
    int master_ = -1;
};

class ProcessNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An interpreter the test can rely on: a copy of the system shell
        // under an interpreter's name runs the "scripts" below.
        fs::copy_file("/bin/sh", dir_ / "python3");
        fs::permissions(dir_ / "python3", fs::perms::owner_all);
        ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
        fs::create_directories(dir_ / "claude-code");
        // Opening a FIFO nobody writes to blocks: the script stays in front.
        script(dir_ / "claude-code" / "cli.js");
        script(dir_ / "serve.py");
    }
    void script(const fs::path& path) { std::ofstream(path) << "read x < " << (dir_ / "fifo").string() << "\n"; }

    const testing::TempDir folder_;
    const fs::path dir_ = folder_.path();
};

TEST_F(ProcessNamesTest, AnInterpreterIsNamedByItsScript) {
    TerminalChild child({(dir_ / "python3").string(), "-u", (dir_ / "serve.py").string()});
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(eventually([&] { return ProcessNames::program(child.foreground()) == "serve"; }))
        << ProcessNames::program(child.foreground()).value_or("<none>");
}

TEST_F(ProcessNamesTest, AnAgentScriptIsNamedByTheAgentsFolder) {
    TerminalChild child({(dir_ / "python3").string(), (dir_ / "claude-code" / "cli.js").string()});
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(eventually([&] { return ProcessNames::program(child.foreground()) == "claude"; }))
        << ProcessNames::program(child.foreground()).value_or("<none>");
}

TEST_F(ProcessNamesTest, AShellAloneHasNoName) {
    TerminalChild child({"/usr/bin/zsh", "-f", "-c", "read x < " + (dir_ / "fifo").string()});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(eventually([&] { return executableOf(child.pid()).ends_with("/zsh"); }));
    EXPECT_EQ(child.foreground(), child.pid());
    EXPECT_EQ(ProcessNames::processes(child.foreground()), (std::vector<std::int32_t>{child.pid()}));
    EXPECT_EQ(ProcessNames::program(child.foreground()), std::nullopt);
}

TEST_F(ProcessNamesTest, AnAgentWinsOverAnEarlierProgramOfTheGroup) {
    // The shell starts the agent in the background and becomes `sleep`, so
    // the group's lowest id is a named program that is no agent.
    const std::string command = (dir_ / "python3").string() + " " + (dir_ / "claude-code" / "cli.js").string() +
                                " & exec /bin/sleep 1000";
    TerminalChild child({"/usr/bin/zsh", "-f", "-c", command});
    ASSERT_TRUE(child.started());
    // Both have started their programs: the agent's fork may not have yet.
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::int32_t> group = ProcessNames::processes(child.foreground());
        return executableOf(child.pid()).ends_with("/sleep") && group.size() == 2 &&
               executableOf(group.back()).ends_with("/python3");
    }));
    EXPECT_EQ(ProcessNames::processes(child.foreground()).front(), child.pid());
    EXPECT_EQ(ProcessNames::program(child.foreground()), "claude");
}

TEST_F(ProcessNamesTest, AnAgentLaterInAPipelineThanTheGroupsLeaderIsFound) {
    // As a shell with job control runs `sleep | agent`: both are its
    // children, the second joins the group the first leads.
    int ids[2];
    ASSERT_EQ(::pipe(ids), 0);
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::setsid();
        const pid_t leader = ::fork();
        if (leader == 0) {
            ::setpgid(0, 0);
            ::execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(leader, leader);
        const std::string interpreter = (dir_ / "python3").string();
        const std::string agent = (dir_ / "claude-code" / "cli.js").string();
        if (::fork() == 0) {
            ::setpgid(0, leader);
            ::execl(interpreter.c_str(), interpreter.c_str(), agent.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        (void)!::write(ids[1], &leader, sizeof leader);
        ::pause();
        ::_exit(0);
    }
    ::close(ids[1]);
    pid_t leader = 0;
    ASSERT_EQ(::read(ids[0], &leader, sizeof leader), static_cast<ssize_t>(sizeof leader));
    ::close(ids[0]);
    EXPECT_TRUE(eventually([&] { return ProcessNames::program(leader) == "claude"; }))
        << ProcessNames::program(leader).value_or("<none>");
    ::kill(-leader, SIGKILL);
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
}

TEST_F(ProcessNamesTest, AGroupWhoseLeaderIsGoneIsNamedByTheRest) {
    // The leader starts a script in its group and ends unreaped: only the
    // rest of the group can name it, found by looking through all of /proc.
    script(dir_ / "stays.py");
    const std::string interpreter = (dir_ / "python3").string();
    const std::string stays = (dir_ / "stays.py").string();
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setpgid(0, 0);
        if (::fork() == 0) {
            ::execl(interpreter.c_str(), interpreter.c_str(), stays.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::_exit(0);
    }
    ASSERT_GT(leader, 0);
    ASSERT_TRUE(eventually([&] {
        std::ifstream stat("/proc/" + std::to_string(leader) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        return text.find(") Z ") != std::string::npos;
    }));
    // The script may not have replaced the leader's copy yet.
    EXPECT_TRUE(eventually([&] { return ProcessNames::program(leader) == "stays"; }))
        << ProcessNames::program(leader).value_or("<none>");
    ::kill(-leader, SIGKILL);
    ::waitpid(leader, nullptr, 0);
}

TEST_F(ProcessNamesTest, AGroupWithoutExecutablesOrArgumentsHasNoName) {
    // An exited, unreaped process keeps its group but has neither.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(eventually([&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        return text.find(") Z ") != std::string::npos && ::getpgid(pid) == pid;
    }));
    EXPECT_EQ(ProcessNames::processes(pid), (std::vector<std::int32_t>{pid}));
    EXPECT_EQ(ProcessNames::program(pid), std::nullopt);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessNamesPartsTest, ArgumentsFromTheKernelsArgumentText) {
    using V = std::vector<std::string>;
    std::string twenty;
    for (int k = 0; k < 20; ++k) twenty += "a" + std::to_string(k) + '\0';
    const std::pair<std::string, V> cases[] = {
        {"", {}},
        {std::string("vim\0notes.txt\0", 14), {"vim", "notes.txt"}},
        {std::string("vim\0notes.txt", 13), {"vim", "notes.txt"}},
        {std::string("a\0\0b\0", 5), {"a", "", "b"}},
        {twenty, {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}},
        {std::string("caf\xE9\0", 5), {"caf\xEF\xBF\xBD"}},
    };
    for (const auto& [cmdline, expected] : cases) EXPECT_EQ(ProcessNames::arguments(cmdline), expected);
}

TEST(ProcessNamesPartsTest, AProcessWithoutAReadableExecutableIsNamedByItsFirstArgument) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ProcessNames::name("/usr/bin/vim", {"vim", "x"}), "vim");
    EXPECT_EQ(ProcessNames::name(std::nullopt, {"vim", "x"}), "vim");
    EXPECT_EQ(ProcessNames::name(std::nullopt, {"/usr/local/bin/htop"}), "htop");
    EXPECT_EQ(ProcessNames::name(std::nullopt, {"sudo", "vim"}), std::nullopt);
    EXPECT_EQ(ProcessNames::name(std::nullopt, V{}), std::nullopt);
    EXPECT_EQ(ProcessNames::name(std::nullopt, {""}), std::nullopt);
    EXPECT_EQ(ProcessNames::processes(0), (std::vector<std::int32_t>{}));
    EXPECT_EQ(ProcessNames::program(-1), std::nullopt);
}

} // namespace
} // namespace corvane
