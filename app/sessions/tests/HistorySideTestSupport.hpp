#pragma once

// Shared by the application's history tests: a private HOME and data folder,
// sessions written into a real database by the project's own HistoryDatabase,
// and processes to test liveness against.

#include "core/history/HistoryDatabase.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

// The recorder the build puts beside the application.
inline const std::string builtRecorder = std::string(CORVANE_BIN_DIR) + "/corvane-rec";

// HOME and XDG_DATA_HOME point into a temporary folder while it exists.
class TemporaryHome {
public:
    TemporaryHome() : home_(folder_ / "home"), data_(folder_ / "data") {
        std::filesystem::create_directories(home_);
        remember("HOME", home_);
        remember("XDG_DATA_HOME", data_);
    }
    ~TemporaryHome() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& home() const { return home_; }
    const std::string& data() const { return data_; }
    std::string historyFolder() const { return data_ + "/Corvane/History"; }
    std::string zshrc() const { return home_ + "/.zshrc"; }

private:
    void remember(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    TempFolder folder_;
    std::string home_;
    std::string data_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One session written as a recorder writes it: started at `started` (unix
// seconds) by process `pid`, with the lines; ended at `ended` when given,
// else still recording.
inline std::int64_t writeSession(HistoryDatabase& db, double started, std::int32_t pid,
                                 const std::vector<std::string>& texts = {},
                                 std::optional<double> ended = std::nullopt) {
    static int count = 0;
    HistoryDatabase::NewSession session;
    session.uuid = "session-" + std::to_string(++count);
    session.started = Date::fromUnixTime(started);
    session.pid = pid;
    session.recorderVersion = "test";
    const std::int64_t id = db.createSession(session);
    std::vector<HistoryDatabase::NewLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        lines.push_back({static_cast<double>(i), HistoryLine::Kind::output, texts[i]});
    }
    std::vector<HistoryDatabase::NewChunk> chunks{{0, 5, {'h', 'e', 'l', 'l', 'o'}, std::vector<std::uint8_t>(12)}};
    EXPECT_TRUE(db.append(id, chunks, lines, std::nullopt, {}, 80, 24, false, Date::fromUnixTime(started + 1)));
    if (ended) db.endSession(id, 0, Date::fromUnixTime(*ended));
    return id;
}

// A process id that named a process a moment ago and names none now.
inline pid_t deadProcessID() {
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) return 0;
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A running program that is not a recorder; ended with the object.
class OtherProgram {
public:
    OtherProgram() {
        char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("600"), nullptr};
        if (posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
    }
    ~OtherProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// Damages the first page of a table's tree in a closed database file, as a
// failing disk would: every read of that table then fails ("database disk
// image is malformed"), while the other tables still read.
inline void damageTable(const std::string& path, const std::string& table) {
    long long root = 0;
    long long pageSize = 0;
    {
        OtherConnection db(path);
        root = db.integer("SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'");
        pageSize = db.integer("PRAGMA page_size");
    }
    ASSERT_GT(root, 1) << table;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>((root - 1) * pageSize));
    file.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8); // the page header
    ASSERT_TRUE(file.good());
}

} // namespace corvane::testing
