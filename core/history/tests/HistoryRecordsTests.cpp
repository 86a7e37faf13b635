/*
 * Pins down the small value rules of the history records and of the database's failure type, using
 * objects built by hand, so no database file is opened. The tests share no objects: each one fills
 * in just the fields its rule depends on and compares the result with a literal. They cover raw
 * numbers turning into enums, values derived from optional fields, SQLite result codes, and
 * equality that agrees with hashing.
 */
#include "core/history/HistoryRecords.hpp"
#include "core/history/HistoryDatabase.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unordered_set>

namespace corvane {
namespace {

// Numbers outside the enum must come back as nullopt, not as a cast value no switch expects.
TEST(HistoryRecordsTest, RawValues) {
    EXPECT_EQ(HistorySession::stateFromRawValue(0), HistorySession::State::recording);
    EXPECT_EQ(HistorySession::stateFromRawValue(2), HistorySession::State::interrupted);
    EXPECT_EQ(HistorySession::stateFromRawValue(3), std::nullopt);
    EXPECT_EQ(HistorySession::stateFromRawValue(-1), std::nullopt);
    EXPECT_EQ(HistoryLine::kindFromRawValue(1), HistoryLine::Kind::screen);
    EXPECT_EQ(HistoryLine::kindFromRawValue(7), std::nullopt);
}

TEST(HistoryRecordsTest, FolderNameAndDuration) {
    // The "~" cases compare against HOME, so it is fixed before folderName() runs.
    setenv("HOME", "/home/bob", 1);
    struct Case {
        std::optional<std::string> cwd;
        std::optional<std::string> expected;
    };
    // "/home/bobby" guards against a bare prefix match on HOME, and "/" against trimming the
    // trailing slash down to nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"/home/bob", "~"},
        {"/home/bob/", "~"},
        {"/home/bob/src/corvane", "corvane"},
        {"/home/bobby", "bobby"},
        {"/tmp/", "tmp"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        HistorySession session;
        session.cwd = c.cwd;
        EXPECT_EQ(session.folderName(), c.expected) << c.cwd.value_or("(none)");
    }

    HistorySession session;
    session.started = Date::fromUnixTime(100);
    session.lastWrite = Date::fromUnixTime(130.5);
    EXPECT_DOUBLE_EQ(session.duration(), 30.5);
    // Once set, the end time wins over the last write: 140 - 100 = 40, no longer 130.5 - 100.
    session.ended = Date::fromUnixTime(140);
    EXPECT_DOUBLE_EQ(session.duration(), 40);
}

TEST(HistoryRecordsTest, FailureText) {
    HistoryDatabase::Failure failure(19, "NOT NULL constraint failed: chunks.data");
    EXPECT_EQ(failure.description(), "SQLite 19: NOT NULL constraint failed: chunks.data");
    EXPECT_STREQ(failure.what(), "SQLite 19: NOT NULL constraint failed: chunks.data");
    EXPECT_FALSE(failure.isBusy());
    EXPECT_TRUE(HistoryDatabase::Failure(5, "database is locked").isBusy());
    EXPECT_TRUE(HistoryDatabase::Failure(6, "database table is locked").isBusy());
    // Extended SQLite codes keep the primary code in the low byte: 5 | (2 << 8) is 517, and 517 &
    // 0xFF is 5 again.
    EXPECT_TRUE(HistoryDatabase::Failure(5 | (2 << 8), "busy snapshot").isBusy());
    EXPECT_TRUE(HistoryDatabase::Failure(6 | (1 << 8), "locked sharedcache").isBusy());
}

TEST(HistoryRecordsTest, EqualRecordsHashAlike) {
    HistorySession a;
    a.id = 4;
    a.programs = {"vim", "claude"};
    a.tail = "$ ls";
    HistorySession b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<HistorySession>{}(a), std::hash<HistorySession>{}(b));
    b.programs = {"claude", "vim"};
    // Only inequality is checked here, since unequal records may still share a hash.
    EXPECT_NE(a, b);
    std::unordered_set<HistoryLine> lines{HistoryLine{1, 2, 0, 0.5, HistoryLine::Kind::marker, "Paused"}};
    EXPECT_EQ(lines.count(HistoryLine{1, 2, 0, 0.5, HistoryLine::Kind::marker, "Paused"}), 1u);
    EXPECT_EQ(lines.count(HistoryLine{1, 2, 0, 0.5, HistoryLine::Kind::output, "Paused"}), 0u);
}

} // namespace
} // namespace corvane
