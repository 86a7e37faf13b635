#pragma once

// The recorder run on a real pseudo-terminal with a history folder, and a
// real zsh typed at as a person types: what the end-to-end tests share,
// with the check that a secret is stored nowhere in clear.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/base/Files.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/TranscriptExport.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/tests/PtySupport.hpp"
#include "recorder/tests/RecordedShell.hpp"
#include "recorder/tests/SecretLeaks.hpp"
#include "recorder/tests/StoredHistory.hpp"

namespace corvane::testing {

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() {
        std::filesystem::create_directories(history());
        std::ofstream(history() + "/enabled").flush();
    }

    std::string history() const { return folder / "History"; }
    std::string database() const { return history() + "/History.sqlite"; }
    std::vector<std::string> record(std::vector<std::string> command) const {
        std::vector<std::string> argv{recorderProgram, "record", "--history", history(), "--"};
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    std::vector<std::string> environment() const { return baseEnvironment(folder.path()); }

    // Polls the database (read-only, as the application would) until the predicate holds.
    template <typename Predicate>
    bool eventually(Predicate predicate) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (access(database().c_str(), F_OK) == 0) {
                    HistoryDatabase db(database(), true);
                    if (predicate(db)) return true;
                }
            } catch (const HistoryDatabase::Failure&) {
                // Being created or busy: look again.
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static std::vector<HistorySession> sessionsIn(HistoryDatabase& db) { return db.sessions(std::nullopt, std::nullopt, 100); }
    static bool hasLine(HistoryDatabase& db, std::int64_t session, const std::string& text) {
        for (const HistoryLine& line : db.lines(session))
            if (line.text == text) return true;
        return false;
    }

    TempFolder folder;
};

// Presses keys one at a time, as a person does: each once the shell has
// answered the one before.
inline void pressKeys(Terminal& terminal, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const std::size_t before = terminal.shown().size();
        terminal.type(key);
        terminal.waitFor([&](const std::string& shown) { return shown.size() > before; }, std::chrono::seconds(10));
    }
}

// The keys that type a text.
inline std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    for (const char c : text) keys.emplace_back(1, c);
    return keys;
}

// Types text a key at a time.
inline void typeKeys(Terminal& terminal, const std::string& text) { pressKeys(terminal, keysOf(text)); }

// Presses Return: whether the command's output, then the prompt again, came.
inline bool enter(Terminal& terminal) {
    terminal.type("\r");
    return terminal.waitFor(
        [](const std::string& shown) { return shown.find('\n') != std::string::npos && atPrompt(shown); });
}

// A default zsh without start-up files, its prompt "%# ", recorded.
class ZshRecorderTest : public RecorderTest {
protected:
    pid_t startZsh(Terminal& terminal) {
        std::vector<std::string> env = environment();
        env.push_back("PS1=%# ");
        const pid_t pid = spawnOn(terminal, record({zshPath(), "-f", "-i"}), env, folder.path());
        EXPECT_TRUE(terminal.waitFor(atPrompt)) << terminal.shown();
        return pid;
    }
    void exitZsh(Terminal& terminal, pid_t pid) {
        terminal.type("exit\r");
        EXPECT_EQ(waitExit(pid), 0);
        terminal.waitForClose();
    }
    HistorySession onlySession(HistoryDatabase& db) {
        const std::vector<HistorySession> sessions = sessionsIn(db);
        EXPECT_EQ(sessions.size(), 1u);
        return sessions.empty() ? HistorySession{} : sessions[0];
    }

    // Nothing of the secret anywhere the session is stored or shown again:
    // its lines, the full-text index, the raw output (with and without its
    // sequences), the three exports, a plain terminal playing the asciicast
    // export, the bytes of the database file and of its log.
    // A secret the screen still showed when the output was read stays in
    // the lines with its prefix readable (`kept`).
    void expectNothingOf(const TestSecret& secret, int cols, int rows, bool kept = true) {
        HistoryDatabase db(database(), true);
        const HistorySession session = onlySession(db);
        const std::vector<HistoryLine> lines = db.lines(session.id);
        std::string all;
        for (const HistoryLine& line : lines) all += line.text + "\n";
        EXPECT_FALSE(showsPartOf(all, secret)) << all;
        if (kept) {
            EXPECT_NE(all.find(secret.text.substr(0, secret.visible) + "****"), std::string::npos) << all;
        }
        const std::string body = secret.body();
        for (std::size_t k = 0; k + 6 <= body.size(); ++k)
            EXPECT_TRUE(db.search(body.substr(k, 6), std::nullopt, 10).empty()) << body.substr(k, 6);
        const std::string raw = rawOf(db, session.id);
        EXPECT_FALSE(showsPartOf(raw, secret));
        EXPECT_FALSE(showsPartOf(withoutControls(raw), secret)) << withoutControls(raw);
        EXPECT_EQ(clearBetweenMasks(withoutControls(raw), secret), "");
        EXPECT_FALSE(showsPartOf(TranscriptExport::plainText(session, lines, std::nullopt), secret));
        EXPECT_FALSE(showsPartOf(TranscriptExport::markdown(session, lines, std::nullopt), secret));
        const std::string cast = TranscriptExport::asciicast(session, db.chunks(session.id));
        EXPECT_FALSE(showsPartOf(cast, secret));
        EXPECT_EQ(
            clearBetweenMasks(withoutControls(asciicastOutput(cast)), secret), "");
        EXPECT_EQ(screenShowing(asciicastOutput(cast), cols, rows, secret), "");
        for (const std::string& file : {database(), database() + "-wal"}) {
            if (!std::filesystem::exists(file)) continue;
            EXPECT_FALSE(showsPartOf(readFile(file), secret)) << file;
        }
    }
};

// An editor found on the machine, run on the alternate screen without any
// set-up of its own; "" when none is.
inline std::string editorPath() {
    for (const char* path : {"/usr/bin/vim.tiny", "/bin/vim.tiny", "/usr/bin/vim", "/bin/vim"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

// A key pressed `times` times.
inline std::vector<std::string> repeated(const std::string& key, int times) {
    return std::vector<std::string>(times, key);
}

} // namespace corvane::testing
