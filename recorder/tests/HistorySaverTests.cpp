#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/HistorySaver.hpp"
#include "recorder/tests/PtySupport.hpp"
#include "recorder/tests/StoredHistory.hpp"

namespace corvane {
namespace {

using Save = HistorySaver::Save;

const Date start = Date::fromUnixTime(1700000000);

HistoryDatabase::NewSession sessionRecord(const std::string& uuid) {
    HistoryDatabase::NewSession session;
    session.uuid = uuid;
    session.started = start;
    session.cols = 80;
    session.rows = 24;
    session.recorderVersion = "test";
    return session;
}

// Save `n` of a session: a chunk and a few lines, the row's state moving on.
Save save(int n) {
    Save s;
    const std::string raw = "output " + std::to_string(n) + "\r\n";
    s.chunks.push_back({0.5 * n, static_cast<std::int64_t>(raw.size()),
                        std::vector<std::uint8_t>(raw.begin(), raw.end()), std::vector<std::uint8_t>(12, 0)});
    for (int k = 0; k < 3; ++k)
        s.lines.push_back({0.5 * n, HistoryLine::Kind::output, "line " + std::to_string(n) + "." + std::to_string(k)});
    s.tail = "screen " + std::to_string(n);
    s.programs = {"zsh"};
    s.cols = 80 + n;
    s.rows = 24;
    s.at = Date::fromUnixTime(start.unixTime() + n);
    return s;
}

// A clock that does not move: waits are as long as the database makes them.
double stillClock() {
    return 0;
}

// A saver on a database that another connection holds while saves are
// pushed, so that those behind the first wait and are stored together (or,
// beyond `keepBytes`, are dropped).
class HeldSaver {
public:
    explicit HeldSaver(std::int64_t keepBytes = 8 << 20, HistorySaver::Clock clock = stillClock) {
        sessionID = db->createSession(sessionRecord("6f1c2d3e-0000-4000-8000-000000000003"));
        other = std::make_unique<testing::OtherConnection>(folder / "History.sqlite");
        other->exec("BEGIN IMMEDIATE");
        saver = std::make_unique<HistorySaver>(
            *db, sessionID, keepBytes, 60,
            [](std::int64_t cols, std::int64_t rows) {
                HistoryDatabase::NewSession next = sessionRecord("6f1c2d3e-0000-4000-8000-000000000004");
                next.cols = cols;
                next.rows = rows;
                return next;
            },
            std::move(clock),
            [this](const std::string& message) {
                std::lock_guard guard(lock);
                messages.push_back(message);
                ++logged;
            },
            [] {
                return HistoryDatabase::NewLine{7.5, HistoryLine::Kind::marker,
                                                "Some output couldn't be saved"};
            },
            settled);
    }

    testing::TempFolder folder;
    std::unique_ptr<HistoryDatabase> db = std::make_unique<HistoryDatabase>(folder / "History.sqlite");
    std::int64_t sessionID = 0;
    std::unique_ptr<testing::OtherConnection> other;
    std::atomic<std::int64_t> settled{0};
    std::atomic<int> logged{0};
    std::mutex lock;
    std::vector<std::string> messages;
    std::unique_ptr<HistorySaver> saver;
};

TEST(HistorySaverTest, SavesStoredTogetherLeaveWhatEachInTurnLeaves) {
    testing::TempFolder expectedFolder;
    {
        HistoryDatabase expected(expectedFolder / "History.sqlite");
        const std::int64_t id = expected.createSession(sessionRecord("6f1c2d3e-0000-4000-8000-000000000003"));
        for (int n = 1; n <= 4; ++n) {
            const Save s = save(n);
            expected.append(id, s.chunks, s.lines, s.tail, s.programs, s.cols, s.rows, s.truncated, s.at);
        }
    }

    HeldSaver held;
    held.saver->push(save(1));
    // The first save waits for the other connection; the rest queue behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int n = 2; n <= 4; ++n) held.saver->push(save(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.other->exec("COMMIT");
    held.saver->finish();
    EXPECT_EQ(held.settled.load(), save(1).rawBytes() + save(2).rawBytes() + save(3).rawBytes() + save(4).rawBytes());
    held.saver.reset();
    held.db.reset();
    EXPECT_EQ(testing::storedHistory(held.folder / "History.sqlite"), testing::storedHistory(expectedFolder / "History.sqlite"));
}

const std::string token = "ghp_Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEu";

// Save `n` as the writer hands it over: raw output not compressed yet, and
// lines whose secrets are not masked yet.
Save unpacked(int n, HistorySaver::Packing& packing) {
    Save s = save(n);
    std::string raw;
    while (raw.size() < 20000) raw += "output " + std::to_string(n) + "\r\n";
    s.chunks[0].rawLength = static_cast<std::int64_t>(raw.size());
    s.chunks[0].data.assign(raw.begin(), raw.end());
    s.lines.push_back({0.5 * n, HistoryLine::Kind::output, "key " + token + " done"});
    s.lines.push_back({0.5 * n, HistoryLine::Kind::marker, "Not recorded: " + token});
    packing = {true, {0, s.lines.size() - 2}};
    return s;
}

TEST(HistorySaverTest, SavesPackedInTheBackgroundStoreWhatSavesPackedFirstStore) {
    testing::TempFolder expectedFolder;
    {
        HistoryDatabase expected(expectedFolder / "History.sqlite");
        const std::int64_t id = expected.createSession(sessionRecord("6f1c2d3e-0000-4000-8000-000000000003"));
        for (int n = 1; n <= 4; ++n) {
            HistorySaver::Packing packing;
            Save s = unpacked(n, packing);
            HistorySaver::pack(s, packing);
            expected.append(id, s.chunks, s.lines, s.tail, s.programs, s.cols, s.rows, s.truncated, s.at);
        }
    }

    HeldSaver held;
    for (int n = 1; n <= 4; ++n) {
        HistorySaver::Packing packing;
        Save s = unpacked(n, packing);
        held.saver->push(std::move(s), std::move(packing));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.other->exec("COMMIT");
    held.saver->finish();
    held.saver.reset();
    held.db.reset();
    const testing::StoredHistory stored = testing::storedHistory(held.folder / "History.sqlite");
    EXPECT_EQ(stored, testing::storedHistory(expectedFolder / "History.sqlite"));
    // Compressed, masked where asked, and nowhere else.
    ASSERT_EQ(stored.chunks.size(), 4u);
    EXPECT_LT(stored.chunks[0].data.size(), 2000u);
    EXPECT_EQ(stored.lines[3].text, "key ghp_" + std::string(token.size() - 4, '*') + " done");
    EXPECT_EQ(stored.lines[4].text, "Not recorded: " + token);
}

TEST(HistorySaverTest, ARowDeletedUnderSavesStoredTogetherLosesOnlyTheFirst) {
    HeldSaver held;
    held.saver->push(save(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int n = 2; n <= 4; ++n) held.saver->push(save(n));
    held.other->exec("DELETE FROM sessions WHERE id = " + std::to_string(held.sessionID));
    // Past the first attempt's busy wait, so that all four are tried together.
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    held.other->exec("COMMIT");
    const std::optional<std::int64_t> next = held.saver->finish();
    EXPECT_TRUE(held.saver->outcome().newSession);
    held.saver.reset();
    held.db.reset();

    const testing::StoredHistory stored = testing::storedHistory(held.folder / "History.sqlite");
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].id, next);
    EXPECT_EQ(stored.sessions[0].uuid, "6f1c2d3e-0000-4000-8000-000000000004");
    EXPECT_EQ(stored.sessions[0].tail, "screen 4");
    EXPECT_EQ(stored.sessions[0].lineCount, 9);
    ASSERT_EQ(stored.chunks.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(stored.chunks[k].seq, static_cast<std::int64_t>(k));
        EXPECT_EQ(stored.chunks[k].offset, 0.5 * static_cast<double>(k + 2));
    }
    std::vector<std::string> texts;
    for (const HistoryLine& line : stored.lines) texts.push_back(line.text);
    EXPECT_EQ(texts.front(), "line 2.0");
    EXPECT_EQ(texts.back(), "line 4.2");
}

// What the busy database made the saver drop is missing just before the
// next save pushed: the marker stands first in it, and its lines are masked
// as they would have been without it.
TEST(HistorySaverTest, TheMarkerOfDroppedSavesStandsFirstInTheNextSave) {
    HeldSaver held(1);
    held.saver->push(save(1));
    // Dropped at the first busy failure: it holds more than may wait.
    ASSERT_TRUE(testing::eventually([&] { return held.logged.load() == 1; }));
    held.other->exec("COMMIT");
    HistorySaver::Packing packing;
    Save next = unpacked(2, packing);
    held.saver->push(std::move(next), std::move(packing));
    held.saver->finish();
    EXPECT_EQ(held.settled.load(), save(1).rawBytes() + unpacked(2, packing).rawBytes());
    held.saver.reset();
    held.db.reset();

    const testing::StoredHistory stored = testing::storedHistory(held.folder / "History.sqlite");
    std::vector<std::pair<double, std::string>> lines;
    for (const HistoryLine& line : stored.lines)
        lines.emplace_back(line.offset, line.text);
    EXPECT_EQ(lines, (std::vector<std::pair<double, std::string>>{
                         {7.5, "Some output couldn't be saved"},
                         {1.0, "line 2.0"},
                         {1.0, "line 2.1"},
                         {1.0, "line 2.2"},
                         {1.0, "key ghp_" + std::string(token.size() - 4, '*') + " done"},
                         {1.0, "Not recorded: " + token}}));
    ASSERT_EQ(stored.chunks.size(), 1u);
    EXPECT_EQ(stored.chunks[0].offset, 1.0);
}

// At the end with a time limit (the terminal closed), what the saver could
// not store by then is dropped: the log counts it, and a marker with the
// row's last state stands where it is missing.
TEST(HistorySaverTest, AtTheEndWhatIsNotStoredInTimeIsDroppedCountedAndMarked) {
    std::atomic<double> now{0};
    HeldSaver held(8 << 20, [&] { return now.load(); });
    held.saver->push(save(1));
    held.saver->push(save(2));
    std::thread finishing([&] { held.saver->finish(1.0); });
    now = 2.0;
    // Dropped once the database, busy past the limit, let the saver try again.
    ASSERT_TRUE(testing::eventually([&] { return held.logged.load() == 1; }));
    held.other->exec("COMMIT");
    finishing.join();
    EXPECT_EQ(held.settled.load(), save(1).rawBytes() + save(2).rawBytes());
    {
        std::lock_guard guard(held.lock);
        const std::string message =
            "the session ended with 20 bytes of output there was no time left to store; they are not saved";
        EXPECT_EQ(held.messages, std::vector<std::string>{message});
    }
    held.saver.reset();
    held.db.reset();
    const testing::StoredHistory stored = testing::storedHistory(held.folder / "History.sqlite");
    ASSERT_EQ(stored.lines.size(), 1u);
    EXPECT_EQ(stored.lines[0].text, "Some output couldn't be saved");
    EXPECT_TRUE(stored.chunks.empty());
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].tail, "screen 2");
}

// The log line of what a busy database made the saver drop names the cause:
// a minute of it, or more output waiting than may be kept (which happens
// within seconds in a flood).
TEST(HistorySaverTest, TheLogSaysWhyOutputWasDropped) {
    struct Case {
        const char* name;
        std::int64_t keepBytes;
        HistorySaver::Clock clock;
        std::string message;
    };
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Case> cases{
        {"more waiting than may be kept", 1, stillClock,
         "database busy with more output waiting than can be kept; dropping 10 bytes"},
        // A second of waiting counts as a hundred: the retry comes after the minute.
        {"a busy minute", 8 << 20,
         [start] {
             return 100 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
         },
         "database busy for over a minute; dropping 10 bytes"},
    };
    for (const Case& c : cases) {
        HeldSaver held(c.keepBytes, c.clock);
        held.saver->push(save(1));
        ASSERT_TRUE(testing::eventually([&] { return held.logged.load() == 1; })) << c.name;
        held.other->exec("COMMIT");
        held.saver->finish();
        std::lock_guard guard(held.lock);
        EXPECT_EQ(held.messages, std::vector<std::string>{c.message}) << c.name;
    }
}

} // namespace
} // namespace corvane
