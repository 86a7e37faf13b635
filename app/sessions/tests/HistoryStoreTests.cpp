/*
 * Drives HistoryStore against real SQLite files in a temporary folder and checks what a caller
 * gets when the database is absent, foreign, damaged, locked or out of search time. The fixture's
 * store opens its database on use, so a test can first arrange the folder or seed sessions through
 * a separate HistoryDatabase that is closed again at the end of its block. Store calls are
 * completed by runToEnd on the fixture's loop before their results are compared. Reads report
 * trouble as an empty or missing result plus a log entry, while deletions return the reason as
 * text, and none from a deletion means it succeeded.
 */
#include "app/sessions/HistoryStore.hpp"

#include "app/sessions/tests/HistorySideTestSupport.hpp"
#include "app/support/ManualLoop.hpp"
#include "app/support/tests/TaskTesting.hpp"
#include "core/base/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace corvane {
namespace {

using testing::OtherConnection;
using testing::runToEnd;
using testing::TempFolder;
using testing::writeSession;
using State = HistorySession::State;

class HistoryStoreTest : public ::testing::Test {
protected:
    std::string folder() const { return temp / "History"; }
    std::string databasePath() const { return folder() + "/History.sqlite"; }

    // Sorted by id, which is the order of creation here, so expectations need not follow the
    // store's newest-first order. At most 100 sessions are seen.
    std::vector<std::int64_t> ids() {
        std::vector<std::int64_t> result;
        for (const HistorySession& session : runToEnd(loop, store.sessions(100))) result.push_back(session.id);
        std::sort(result.begin(), result.end());
        return result;
    }
    // An unknown id makes value() throw, which fails the test instead of comparing a made-up
    // state.
    State stateOf(std::int64_t id) { return runToEnd(loop, store.session(id)).value().state; }

    TempFolder temp;
    ManualLoop loop{0};
    // Declared after temp and loop because its initializer uses both: databasePath() reads temp,
    // and the loop is handed to the constructor.
    HistoryStore store{databasePath(), loop};
};

TEST_F(HistoryStoreTest, WithoutTheFolderEverythingIsEmptyAndNothingIsCreated) {
    EXPECT_TRUE(runToEnd(loop, store.sessions(1000000)).empty());
    EXPECT_EQ(runToEnd(loop, store.session(1)), std::nullopt);
    EXPECT_TRUE(runToEnd(loop, store.lines(1)).empty());
    EXPECT_TRUE(runToEnd(loop, store.lines(1, 0)).empty());
    EXPECT_EQ(runToEnd(loop, store.chunks(1)), std::nullopt) << "unknown, not known to be empty";
    EXPECT_EQ(runToEnd(loop, store.search("anything", 500)), HistoryStore::SearchResult{});
    // For deletions none is the good answer: there was no error to report.
    EXPECT_EQ(runToEnd(loop, store.deleteSince(std::nullopt)), std::nullopt)
        << "nothing stored, nothing left";
    EXPECT_EQ(runToEnd(loop, store.deleteSessionIDs({1})), std::nullopt);
    runToEnd(loop, store.prune(std::nullopt, 1));
    runToEnd(loop, store.closeInterruptedSessions());
    EXPECT_EQ(runToEnd(loop, store.stats()), HistoryStore::Stats{});
    // Checked last, so it covers the reads, deletions, prune, repair and statistics above: not one
    // of them may create the folder.
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(HistoryStoreTest, OpeningMakesTheFolderAndTheDatabaseTheUsersAlone) {
    // With the umask at 0 no permission bits are masked away, so the modes found below are those
    // the store asked for and not the work of the test machine's umask.
    const testing::Umask everyone(0);
    std::filesystem::create_directories(folder());
    ::chmod(folder().c_str(), 0755);
    // SQLite takes a zero-length file for a new, empty database, so opening succeeds and only the
    // permissions are in question.
    testing::writeText(databasePath(), ""); // an earlier install's, readable by all
    ::chmod(databasePath().c_str(), 0644);
    EXPECT_TRUE(runToEnd(loop, store.sessions(10)).empty());
    EXPECT_EQ(testing::modeOf(folder()), 0700u);
    // SQLite creates the -wal and -shm files beside the database while a connection is open, so
    // they are looked at with the store still alive.
    for (const std::string& file : {databasePath(), databasePath() + "-wal", databasePath() + "-shm"})
        EXPECT_EQ(testing::modeOf(file), 0600u) << file;
}

TEST_F(HistoryStoreTest, AFolderOfAnotherUsersGetsNothingWrittenIntoIt) {
    if (!testing::canHandOver()) GTEST_SKIP() << "only root can give a folder to another user";
    std::filesystem::create_directories(folder());
    ::chmod(folder().c_str(), 0755);
    // Ownership changes after the mode is set, leaving a folder that is readable by everyone but
    // belongs to someone else. Reads then give empty results, while deletions must name the owner
    // problem.
    ASSERT_TRUE(testing::handOver(folder()));
    Log::Capture log;
    EXPECT_TRUE(runToEnd(loop, store.sessions(10)).empty());
    runToEnd(loop, store.closeInterruptedSessions());
    EXPECT_EQ(runToEnd(loop, store.stats()), HistoryStore::Stats{});
    // A deletion asked for is never taken as done.
    EXPECT_EQ(runToEnd(loop, store.deleteSince(std::nullopt)), folder() + " belongs to another user");
    EXPECT_EQ(runToEnd(loop, store.deleteSessionIDs({1})), folder() + " belongs to another user");
    EXPECT_TRUE(testing::namesIn(folder()).empty());
    EXPECT_EQ(testing::modeOf(folder()), 0755u);
    EXPECT_TRUE(log.contains(folder() + " belongs to another user"));
}

TEST_F(HistoryStoreTest, ADatabaseThatCannotBeOpenedGivesEmptyResultsAndIsTriedAgain) {
    std::filesystem::create_directories(folder());
    // 8192 bytes of 'x' lack SQLite's file header, so the file is rejected as not being a
    // database.
    testing::writeText(databasePath(), std::string(8192, 'x'));
    Log::Capture log;
    EXPECT_TRUE(runToEnd(loop, store.sessions(10)).empty());
    EXPECT_EQ(runToEnd(loop, store.stats()), HistoryStore::Stats{});
    EXPECT_NE(runToEnd(loop, store.deleteSince(std::nullopt)), std::nullopt)
        << "a deletion says it was not done";
    // Three calls ran into the bad file (sessions, stats, deleteSince), yet a single entry is
    // expected.
    EXPECT_EQ(log.entries().size(), 1u) << "the same failure is logged once";
    EXPECT_TRUE(log.contains("history database"));

    // The same store object is kept while the file under it is replaced, which shows that an
    // earlier failure is not remembered for good.
    std::filesystem::remove(databasePath());
    {
        HistoryDatabase db(databasePath());
        writeSession(db, 1000, 0, {"hello"}, 1010);
    }
    EXPECT_EQ(ids().size(), 1u) << "the next call opens the repaired file";
}

TEST_F(HistoryStoreTest, ReadsSearchesAndDeletesThroughOneConnection) {
    std::int64_t old = 0;
    std::int64_t recent = 0;
    std::int64_t recording = 0;
    {
        HistoryDatabase db(databasePath());
        old = writeSession(db, 1000, 0, {"make build", "build finished"}, 1100);
        recent = writeSession(db, 5000, 0, {"ls", "cat notes"}, 5100);
        // No end is given, so this session counts as still recording although its process is dead.
        // It is also the newest of the three, starting at 6000.
        recording = writeSession(db, 6000, testing::deadProcessID(), {"vim notes"});
    }
    const auto sessions = runToEnd(loop, store.sessions(2));
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].id, recording) << "newest first";
    EXPECT_EQ(runToEnd(loop, store.session(old)).value().id, old);
    EXPECT_EQ(runToEnd(loop, store.lines(old)).size(), 2u);
    // The second argument is an exclusive lower bound: asking for lines after 0 leaves out "make
    // build", the first line, and returns just the second.
    const auto after = runToEnd(loop, store.lines(old, 0));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].text, "build finished");
    EXPECT_EQ(runToEnd(loop, store.chunks(old)).value().size(), 1u);
    // "note" is found inside "cat notes" and "vim notes", so a hit need not be a whole word. The
    // hits come with the newer session first.
    const auto hits = runToEnd(loop, store.search("note", 500)).hits;
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].sessionID, recording);

    EXPECT_EQ(runToEnd(loop, store.deleteSessionIDs({old})), std::nullopt);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{recent, recording}));
    // The cut-off compares with 5500: the session started at 5000 stays and the one started at
    // 6000 goes, though it has not ended.
    EXPECT_EQ(runToEnd(loop, store.deleteSince(Date::fromUnixTime(5500))), std::nullopt);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{recent})) << "a recording session goes too";
    EXPECT_EQ(runToEnd(loop, store.deleteSince(std::nullopt)), std::nullopt);
    EXPECT_TRUE(ids().empty());
}

TEST_F(HistoryStoreTest, PrunesFinishedSessionsByAgeAndSize) {
    std::int64_t kept = 0;
    std::int64_t recording = 0;
    {
        HistoryDatabase db(databasePath());
        writeSession(db, 1000, 0, {"old"}, 1100);
        kept = writeSession(db, 9000, 0, {"new"}, 9100);
        // Started at 500, before the cut-off used below, and created last, so its id is the
        // highest although its start is the earliest.
        recording = writeSession(db, 500, 0, {"still going"});
    }
    // The age limit of 5000 takes the session of 1000 to 1100. The size limit is far above what
    // this database holds, so age alone decides.
    runToEnd(loop, store.prune(Date::fromUnixTime(5000), 2000000000));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{kept, recording}));
    // A limit of 0 puts the database over its size whatever it holds, so the finished session goes
    // and the unfinished one must survive.
    runToEnd(loop, store.prune(std::nullopt, 0));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{recording})) << "size pruning never takes a recording session";
}

// A search that ran out of its time budget came back as no hits, which the
// window showed as "No matches".
TEST_F(HistoryStoreTest, ASearchThatRunsOutOfTimeSaysSoInsteadOfFindingNothing) {
    std::filesystem::create_directories(folder());
    {
        HistoryDatabase db(databasePath());
        // 20 sessions with 10 matching lines each make 200 hits, below the limit of 500, so a
        // complete search is recognized by its exact count.
        for (int s = 0; s < 20; ++s) {
            std::vector<std::string> texts;
            for (int l = 0; l < 10; ++l)
                texts.push_back("build step " + std::to_string(l));
            writeSession(db, 1000 + 100 * s, 0, texts, 1050 + 100 * s);
        }
    }
    const HistoryStore::SearchResult found = runToEnd(loop, store.search("build", 500));
    EXPECT_FALSE(found.gaveUp);
    EXPECT_EQ(found.hits.size(), 200u);

    // With no time at all, the search stops at its first check.
    store.setSearchTimeBudget(std::chrono::milliseconds(0));
    Log::Capture log;
    const HistoryStore::SearchResult gaveUp = runToEnd(loop, store.search("build", 500));
    EXPECT_TRUE(gaveUp.gaveUp);
    EXPECT_TRUE(gaveUp.hits.empty());
    EXPECT_TRUE(log.contains("the search gave up"));
    EXPECT_EQ(runToEnd(loop, store.sessions(100)).size(), 20u) << "other reads are not bound by it";

    // Back on the normal budget the same store finds the full result again, so giving up once
    // leaves no trace. The comparison covers the hits, their order and the gaveUp flag.
    store.setSearchTimeBudget(HistoryDatabase::searchTimeBudget);
    EXPECT_EQ(runToEnd(loop, store.search("build", 500)), found);
    EXPECT_EQ(runToEnd(loop, store.search("nothing-like-it", 500)), HistoryStore::SearchResult{})
        << "finding nothing is not giving up";
}

// A read of the raw chunks that failed came back as no chunks, which an
// export wrote out as a replay holding nothing but its header.
TEST_F(HistoryStoreTest, ChunksThatCannotBeReadAreNoneAndNoChunksAreEmpty) {
    std::filesystem::create_directories(folder());
    std::int64_t recorded = 0;
    std::int64_t silent = 0;
    {
        HistoryDatabase db(databasePath());
        recorded = writeSession(db, 1000, 0, {"make"}, 1100);
        HistoryDatabase::NewSession session;
        session.uuid = "silent";
        session.started = Date::fromUnixTime(2000);
        // Created without any append, so it has a session row but no chunks.
        silent = db.createSession(session);
    }
    {
        // A store of its own, closed at the end of the block: the file is damaged by writing into
        // it directly, which needs the connections to it closed. The fixture's store has not been
        // used yet.
        HistoryStore first(databasePath(), loop);
        EXPECT_EQ(runToEnd(loop, first.chunks(recorded)).value().size(), 1u);
        EXPECT_EQ(runToEnd(loop, first.chunks(silent)), std::vector<HistoryChunk>{}) << "none stored: empty";
    }

    testing::damageTable(databasePath(), "chunks");
    Log::Capture log;
    EXPECT_EQ(runToEnd(loop, store.chunks(recorded)), std::nullopt);
    // Even the session that never had chunks gives none here, because a table that cannot be read
    // cannot prove that nothing is stored.
    EXPECT_EQ(runToEnd(loop, store.chunks(silent)), std::nullopt);
    EXPECT_TRUE(log.contains("malformed"));
    EXPECT_EQ(runToEnd(loop, store.lines(recorded)).size(), 1u) << "the transcript still reads";
}

// A live recorder is told from a dead one and from a program that took over
// its process id; the statistics count a live process id alone.
TEST_F(HistoryStoreTest, RepairClosesSessionsWhoseRecorderIsGone) {
    testing::OtherProgram other;
    std::int64_t dead = 0, reused = 0, zero = 0;
    {
        HistoryDatabase db(databasePath());
        dead = writeSession(db, 1000, testing::deadProcessID(), {"a"});
        reused = writeSession(db, 1001, other.pid(), {"b"});
        zero = writeSession(db, 1002, 0, {"c"});
    }
    // Both this sleeping program and the test process are running, so being alive is not enough:
    // the process must also be a recorder. A negative id is turned down as well.
    EXPECT_FALSE(HistoryStore::isRecorderAlive(other.pid()));
    EXPECT_FALSE(HistoryStore::isRecorderAlive(getpid()));
    EXPECT_FALSE(HistoryStore::isRecorderAlive(-1));

    // Of the three open sessions only the one with the sleeping program's id counts. The dead id
    // does not answer, and 0 is not counted although signalling process 0 would reach the caller's
    // own group.
    const HistoryStore::Stats stats = runToEnd(loop, store.stats());
    EXPECT_EQ(stats.recording, 1) << "the program that took over a process id answers signal 0";
    // A missing file counts as 0 bytes, so the sum below holds with or without a -wal file.
    auto size = [](const std::string& path) {
        std::error_code missing;
        const auto bytes = std::filesystem::file_size(path, missing);
        return missing ? 0 : static_cast<std::int64_t>(bytes);
    };
    EXPECT_EQ(stats.bytes, size(databasePath()) + size(databasePath() + "-wal"));
    EXPECT_GT(stats.bytes, 0);

    runToEnd(loop, store.closeInterruptedSessions());
    for (std::int64_t id : {dead, reused, zero}) EXPECT_EQ(stateOf(id), State::interrupted) << id;
    EXPECT_EQ(runToEnd(loop, store.stats()).recording, 0);
}

// The recorder holds the write lock while it saves; the store waits for it.
TEST_F(HistoryStoreTest, DeletingWaitsForARecorderThatHoldsTheLock) {
    std::int64_t id = 0;
    {
        HistoryDatabase db(databasePath());
        id = writeSession(db, 1000, 0, {"a"}, 1010);
    }
    ASSERT_EQ(ids(), (std::vector<std::int64_t>{id}));
    OtherConnection recorder(databasePath());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything.
    recorder.exec("BEGIN IMMEDIATE");
    // Gives the lock back after 300 ms from a second thread, since this one is busy inside the
    // deletion. The thread uses `recorder` by reference, so it is joined before that goes out of
    // scope.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        recorder.exec("COMMIT");
    });
    runToEnd(loop, store.deleteSince(std::nullopt));
    release.join();
    EXPECT_TRUE(ids().empty());
}

TEST_F(HistoryStoreTest, ADeletionThatStaysLockedOutLosesNothingAndLaterOnesWork) {
    {
        HistoryDatabase db(databasePath());
        writeSession(db, 1000, 0, {"a"}, 1010);
    }
    ASSERT_EQ(ids().size(), 1u);
    {
        OtherConnection recorder(databasePath());
        recorder.exec("BEGIN IMMEDIATE");
        Log::Capture log;
        // The lock is held for the whole call, so the store's waiting runs out. The ids can still
        // be read meanwhile; only the write is refused.
        const std::optional<std::string> failure = runToEnd(loop, store.deleteSessionIDs(ids()));
        EXPECT_NE(failure.value_or("").find("locked"), std::string::npos) << "said, never taken as done";
        EXPECT_TRUE(log.contains("locked")) << "and logged";
        recorder.exec("COMMIT");
    }
    EXPECT_EQ(ids().size(), 1u);
    EXPECT_EQ(runToEnd(loop, store.deleteSessionIDs(ids())), std::nullopt);
    EXPECT_TRUE(ids().empty());
}

} // namespace
} // namespace corvane
