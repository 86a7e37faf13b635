/*
 * Exercises HistoryDatabase against real SQLite files in temporary folders: how a file is created,
 * opened and kept private, and how sessions, chunks and lines are stored, indexed and read back.
 * The usual path creates a session, appends a batch under the id that returns, and reads the
 * result through the same object. OtherConnection opens the same file beside it, either to see
 * what is really stored or to change the file behind the database's back. A session must exist
 * before a batch can be appended to it, and its uuid must be new within the file. Tests share no
 * state, since each works in its own TempFolder.
 */
#include "core/history/HistoryDatabase.hpp"

#include "core/history/tests/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace corvane {
namespace {

using testing::modeOf;
using testing::OtherConnection;
using testing::TempFolder;
using Kind = HistoryLine::Kind;

Date at(double unixTime) {
    return Date::fromUnixTime(unixTime);
}

// The fixed values are the ones CreateAppendAndEnd reads back, so a change here must be matched
// there. No bundle identifier is set, and that test expects it as nullopt. Two sessions in one
// file need different uuids, or the second createSession throws.
HistoryDatabase::NewSession newSession(const std::string& uuid, double started = 1000) {
    HistoryDatabase::NewSession s;
    s.uuid = uuid;
    s.started = at(started);
    s.pid = 4242;
    s.terminalName = "Terminal";
    s.cwd = "/home/bob/src";
    s.shell = "/bin/zsh";
    s.cols = 120;
    s.rows = 40;
    s.recorderVersion = "0.1.0";
    return s;
}

// The timing blob has a fixed 12 bytes, which storage sums and the timing size check rely on.
// rawLength is passed separately from the data because the two may differ, as with 5 data bytes
// standing for 9 raw ones.
HistoryDatabase::NewChunk chunk(double offset, std::vector<std::uint8_t> data, std::int64_t rawLength) {
    return HistoryDatabase::NewChunk{offset, rawLength, std::move(data), std::vector<std::uint8_t>(12, 1)};
}

TEST(HistoryDatabaseTest, CreatesFolderFileAndSchema) {
    TempFolder temp;
    // Neither "a" nor "a/b" exists yet, so the constructor has to create both levels, and each is
    // checked for mode 0700 below.
    std::string path = temp / "a/b/History.sqlite";
    { HistoryDatabase db(path); }

    EXPECT_EQ(modeOf(temp / "a"), 0700u);
    EXPECT_EQ(modeOf(temp / "a/b"), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    OtherConnection other(path);
    EXPECT_EQ(other.integer("PRAGMA user_version"), 1);
    EXPECT_EQ(other.integer("PRAGMA auto_vacuum"), 2); // incremental
    EXPECT_EQ(other.text("PRAGMA journal_mode"), "wal");
    // The names are sorted in the inner query so that the joined string is stable. SQLite's own
    // objects and the tables FTS keeps behind lines_fts are left out; lines_fts itself stays,
    // because the pattern needs at least one more character after that name. A new table, index or
    // trigger in the schema must be added to the expected list.
    EXPECT_EQ(other.text("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master"
                         " WHERE type IN ('table', 'index', 'trigger') AND name NOT LIKE 'sqlite_%'"
                         " AND name NOT LIKE 'lines_fts_%' ORDER BY name)"),
              "chunks lines lines_ad lines_ai lines_fts lines_session sessions sessions_started");
}

TEST(HistoryDatabaseTest, ReopeningNeverMigratesAgain) {
    TempFolder temp;
    std::string path = temp / "History.sqlite";
    { HistoryDatabase db(path); }
    // A migration would put the trigger back.
    OtherConnection(path).exec("DROP TRIGGER lines_ai");
    { HistoryDatabase db(path); }
    // The database was opened again after the drop, so a count of 0 means the second opening did
    // not run the schema statements.
    EXPECT_EQ(OtherConnection(path).integer("SELECT count(*) FROM sqlite_master WHERE name = 'lines_ai'"), 0);
}

// SQLite gives the log and the shared-memory index the database file's mode,
// so the file is private before SQLite first opens it, whatever the umask.
TEST(HistoryDatabaseTest, TheFileAndItsCompanionsAreTheUsersAloneWhateverTheUmask) {
    TempFolder temp;
    // With the umask cleared, the process no longer strips any permission bits, so 0600 can only
    // come from the database code itself.
    const testing::Umask everyone(0);
    const std::string path = temp / "History.sqlite";
    HistoryDatabase db(path);
    // The write makes SQLite create the log and the shared-memory index. The database must stay
    // open during the loop, because closing the last connection normally removes both files.
    db.createSession(newSession("U1"));
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(modeOf(file), 0600u) << file;
    }
}

TEST(HistoryDatabaseTest, ExistingFilesAreNarrowedAndKeepALaterVersion) {
    TempFolder temp;
    // Held in an optional so the guard can be ended by reset part way through the test, before the
    // later openings.
    std::optional<testing::Umask> everyone(std::in_place, 0);
    // An empty file made elsewhere, with a log and an index left beside it
    // as readable as itself, is made private and gets the schema.
    std::string empty = temp / "empty.sqlite";
    { OtherConnection(empty).exec("PRAGMA journal_mode = WAL; PRAGMA user_version = 0"); }
    // Closing the last connection normally deletes the log and the index, so opening in append
    // mode puts empty ones back where they are missing and leaves existing content alone. The
    // chmod then gives the three files the same wide mode.
    for (const std::string& file : {empty, empty + "-wal", empty + "-shm"}) {
        std::ofstream(file, std::ios::app).flush();
        ::chmod(file.c_str(), 0644);
    }
    {
        HistoryDatabase db(empty);
        // Checked while the database is still open, since the log and the index may be gone once
        // it closes.
        for (const std::string& file : {empty, empty + "-wal", empty + "-shm"})
            EXPECT_EQ(modeOf(file), 0600u) << file;
    }
    everyone.reset();
    EXPECT_EQ(OtherConnection(empty).integer("PRAGMA user_version"), 1);

    // Read-only opening changes no mode.
    ::chmod(empty.c_str(), 0640);
    { HistoryDatabase db(empty, true); }
    // 0640 is wider than the 0600 a writable opening would set, so narrowing by the read-only
    // opening would show here.
    EXPECT_EQ(modeOf(empty), 0640u);

    // A later release's file opens unchanged.
    std::string later = temp / "later.sqlite";
    { OtherConnection(later).exec("PRAGMA user_version = 2; CREATE TABLE future (x)"); }
    { HistoryDatabase db(later); }
    OtherConnection other(later);
    // The version stays 2 and there is no sessions table: an opening that finds a higher version
    // neither lowers the number nor adds its own schema.
    EXPECT_EQ(other.integer("PRAGMA user_version"), 2);
    EXPECT_EQ(other.integer("SELECT count(*) FROM sqlite_master WHERE name = 'sessions'"), 0);
}

// New files get larger pages; a file made with the former size keeps it and
// works as before, and the log is measured in the file's own pages.
TEST(HistoryDatabaseTest, NewFilesGetLargerPagesAndOlderFilesKeepTheirs) {
    TempFolder temp;
    const std::string older = temp / "older.sqlite";
    {
        OtherConnection other(older);
        // The order matters: the page size and the auto-vacuum mode have to be set before the
        // switch to WAL writes the file's first page, after which the page size is fixed.
        other.exec("PRAGMA page_size = 4096; PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL");
    }
    struct Case {
        std::string path;
        std::int64_t pageSize;
    };
    for (const Case& c : {Case{temp / "new.sqlite", HistoryDatabase::newFilePageSize}, Case{older, 4096}}) {
        SCOPED_TRACE(c.path);
        // The first opening has to create the schema and the second finds it in place. Both go
        // through the same steps, so the page size is shown to hold in either state.
        for (int opening = 0; opening < 2; ++opening) {
            HistoryDatabase db(c.path);
            // Keeps the log from being emptied into the file before its size is measured two steps
            // later.
            db.deferCheckpoints();
            auto id = db.createSession(newSession("U" + std::to_string(opening)));
            ASSERT_TRUE(db.append(id, {chunk(0, {1, 2}, 2)}, {{0, Kind::output, "alpha beta"}}, std::nullopt, {},
                                  80, 24, false, at(1001)));
            EXPECT_GT(db.logBytes(), 0);
            // A log file also has a 32-byte header and 24 bytes before each page, so its plain
            // size would fail this. Three pages of 4096 take 12392 bytes on disk, which leaves a
            // remainder of 104, while the pages alone come to 12288 and leave 0.
            EXPECT_EQ(db.logBytes() % c.pageSize, 0);
            // Lines of the earlier opening are still in the file, so the search finds 1 line the
            // first time and 2 the second.
            EXPECT_EQ(db.search("beta", std::nullopt, 10).size(), static_cast<std::size_t>(opening + 1));
            EXPECT_EQ(db.lines(id).at(0).text, "alpha beta");
        }
        OtherConnection other(c.path);
        EXPECT_EQ(other.integer("PRAGMA page_size"), c.pageSize);
        EXPECT_EQ(other.integer("PRAGMA auto_vacuum"), 2);
        EXPECT_EQ(other.text("PRAGMA integrity_check"), "ok");
    }
}

// A folder once open to all may hold files another user put there, or
// links: none is used, and nothing is read or written through it. The
// failure names the file.
TEST(HistoryDatabaseTest, AFileOrLinkSomeonePlantedBesideTheDatabaseIsNeverUsed) {
    struct Case {
        std::string name;
        std::string planted; // its name beside History.sqlite
        bool link;           // a link to the victim, else the victim itself
        bool theirs;         // handed to another user
        std::string why;
    };
    const std::vector<Case> cases{
        {"their database", "History.sqlite", false, true, "belongs to another user"},
        {"their hard link to a file of theirs", "History.sqlite", false, true, "belongs to another user"},
        {"their log", "History.sqlite-wal", false, true, "belongs to another user"},
        {"their shared-memory index", "History.sqlite-shm", false, true, "belongs to another user"},
        {"their rollback journal", "History.sqlite-journal", false, true, "belongs to another user"},
        {"the database as a link", "History.sqlite", true, false, "is a link"},
        {"the log as a link", "History.sqlite-wal", true, false, "is a link"},
        {"the user's own link to another file as the index", "History.sqlite-shm", true, false, "is a link"},
        {"their link as the index", "History.sqlite-shm", true, true, "is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need a file owned by another user are skipped where ownership cannot be given
        // away. The three with the user's own links run regardless.
        if (c.theirs && !testing::canHandOver()) continue;
        TempFolder temp;
        const std::string folder = temp / "History";
        ::mkdir(folder.c_str(), 0700);
        // The victim: an empty file of theirs, which SQLite would take for a
        // new one, or a file of the user's (a start-up file).
        const std::string victim = c.link ? temp / "bashrc" : folder + "/" + c.planted;
        const std::string content = c.link ? "export A=1\n" : "";
        {
            std::ofstream(victim) << content;
        }
        ::chmod(victim.c_str(), c.link ? 0644 : 0666);
        if (c.link) {
            std::filesystem::create_symlink(victim, folder + "/" + c.planted);
        } else if (c.name.find("hard link") != std::string::npos) {
            // The file is moved out of the folder and linked back under its planted name. Both
            // names then lead to one file, so a change of owner, content or mode made through
            // either shows through the other.
            const std::string theirs = temp / "theirs";
            std::filesystem::rename(victim, theirs);
            std::filesystem::create_hard_link(theirs, victim);
        }
        if (c.theirs) {
            ASSERT_TRUE(testing::handOver(folder + "/" + c.planted));
        }
        const std::string database = folder + "/History.sqlite";
        // The createSession call makes sure that something is written if the opening wrongly
        // succeeds. ADD_FAILURE does not leave the test as FAIL would, so the victim is still
        // checked afterwards.
        try {
            HistoryDatabase db(database);
            db.createSession(newSession("U1"));
            ADD_FAILURE() << "opened";
        } catch (const HistoryDatabase::Failure& failure) {
            // The path in the message is the planted file's, not always the database's: for a
            // linked log it reads "SQLite 14: <folder>/History.sqlite-wal is a link". 14 is
            // SQLite's code for a file it cannot open.
            EXPECT_EQ(failure.description(), "SQLite 14: " + folder + "/" + c.planted + " " + c.why);
        }
        // The refusal must come before anything touches the victim. A write would change the
        // content, and narrowing to 0600 would replace the 0644 or 0666 it was given.
        std::ifstream in(victim, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
        EXPECT_EQ(modeOf(victim), c.link ? 0644u : 0666u);
    }
}

TEST(HistoryDatabaseTest, OpenFailures) {
    TempFolder temp;
    // A folder where the file should be.
    std::string folder = temp / "History.sqlite";
    ::mkdir(folder.c_str(), 0700);
    try {
        HistoryDatabase db(folder);
        FAIL() << "opened a folder";
    } catch (const HistoryDatabase::Failure& failure) {
        // rfind with position 0 only looks at the start of the string, so this is a prefix test.
        // The exact code is left open and only has to be nonzero.
        EXPECT_EQ(failure.description().rfind("SQLite ", 0), 0u);
        EXPECT_NE(failure.code, 0);
    }
    // Not a database.
    std::string text = temp / "notes.txt";
    {
        std::FILE* file = std::fopen(text.c_str(), "w");
        std::fputs("not a database, just some text here\n", file);
        std::fclose(file);
    }
    // SQLite does not read a file's header when it opens the file, only at the first access. The
    // throw therefore shows that the constructor already reads the file, and does not leave the
    // error to the first query.
    EXPECT_THROW(HistoryDatabase db(text), HistoryDatabase::Failure);
}

TEST(HistoryDatabaseTest, CreateAppendAndEnd) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1", 1000));

    auto fresh = db.session(id);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->uuid, "U1");
    EXPECT_EQ(fresh->state, HistorySession::State::recording);
    // Before any batch arrives, the last write is the start time.
    EXPECT_EQ(fresh->lastWrite, at(1000));
    EXPECT_EQ(fresh->pid, 4242);
    EXPECT_EQ(fresh->terminalBundleID, std::nullopt);
    EXPECT_EQ(fresh->terminalName, "Terminal");
    EXPECT_EQ(fresh->cols, 120);
    EXPECT_TRUE(fresh->programs.empty());
    EXPECT_EQ(fresh->tail, std::nullopt);

    // Two letters and one two-byte character: 2 + 32 + 2 + 32, plus the blobs.
    ASSERT_TRUE(db.append(id, {chunk(0.25, {1, 2, 3, 4, 5}, 9)},
                          {{0.5, Kind::output, "ab"}, {0.75, Kind::marker, "\xc3\xa9"}}, "$ ls",
                          {"vim", "claude"}, 100, 30, false, at(1002.5)));
    auto after = db.session(id);
    ASSERT_TRUE(after);
    // The total is 85: 68 for the two lines, 5 data bytes and 12 timing bytes. The raw length of 9
    // is not part of it and is counted apart in rawBytes.
    EXPECT_EQ(after->storedBytes, 68 + 5 + 12);
    EXPECT_EQ(after->rawBytes, 9);
    EXPECT_EQ(after->lineCount, 2);
    EXPECT_EQ(after->lastWrite, at(1002.5));
    EXPECT_EQ(after->tail, "$ ls");
    EXPECT_EQ(after->programs, (std::vector<std::string>{"vim", "claude"}));
    // The size given with a batch replaces the session's own, here 120 by 40 from newSession.
    EXPECT_EQ(after->cols, 100);
    EXPECT_EQ(after->rows, 30);
    // The session is still recording, so the duration runs to the last write: 1002.5 - 1000.
    EXPECT_DOUBLE_EQ(after->duration(), 2.5);
    // The list is kept in one text column, joined by commas.
    EXPECT_EQ(OtherConnection(db.path).text("SELECT programs FROM sessions"), "vim,claude");

    db.endSession(id, 3, at(1010));
    auto ended = db.session(id);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->state, HistorySession::State::exited);
    EXPECT_EQ(ended->ended, at(1010));
    EXPECT_EQ(ended->exitCode, 3);
    // Ending a session clears the tail that the batch had stored.
    EXPECT_EQ(ended->tail, std::nullopt);

    auto other = db.createSession(newSession("U2"));
    // A batch without chunks or lines is still accepted and still updates the session row, here
    // with the truncated mark.
    ASSERT_TRUE(db.append(other, {}, {}, std::nullopt, {}, 80, 24, true, at(1001)));
    db.endSession(other, std::nullopt, at(1003));
    auto second = db.session(other);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->exitCode, std::nullopt);
    EXPECT_TRUE(second->truncated);
    EXPECT_TRUE(second->programs.empty());
    // An unknown exit code is stored as NULL, not as 0, so it stays distinct from success. The
    // first session ended with 3, which leaves one such row.
    EXPECT_EQ(OtherConnection(db.path).integer("SELECT count(*) FROM sessions WHERE exit_code IS NULL"), 1);
    EXPECT_EQ(
        OtherConnection(db.path).text("SELECT programs FROM sessions WHERE id = " + std::to_string(other)),
        "");

    db.endSession(9999, 0, at(1)); // missing row: nothing happens
    EXPECT_EQ(db.session(9999), std::nullopt);
    // A second session with the same identifier breaks the unique constraint.
    EXPECT_THROW(db.createSession(newSession("U1")), HistoryDatabase::Failure);
}

// Chunks and lines are numbered separately, each from 0 within the session. The batches are mixed
// on purpose: some carry only lines, one only a chunk, one both, and neither count may skip or
// restart.
TEST(HistoryDatabaseTest, SequenceNumbersContinueAcrossBatches) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    ASSERT_TRUE(db.append(id, {}, {{0, Kind::output, "one"}}, std::nullopt, {}, 80, 24, false, at(1001)));
    // A resize-only chunk: no data bytes, still stored.
    ASSERT_TRUE(db.append(id, {chunk(1, {}, 0)}, {}, std::nullopt, {}, 80, 24, false, at(1002)));
    ASSERT_TRUE(db.append(id, {chunk(2, {7}, 1), chunk(3, {8}, 1)},
                          {{2, Kind::output, "two"}, {3, Kind::screen, "three"}}, std::nullopt, {}, 80, 24,
                          false, at(1003)));
    ASSERT_TRUE(db.append(id, {}, {{4, Kind::output, "four"}}, std::nullopt, {}, 80, 24, false, at(1004)));

    auto chunks = db.chunks(id);
    ASSERT_EQ(chunks.size(), 3u);
    for (std::size_t i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].seq, static_cast<std::int64_t>(i));
    // The first batch had no chunks, so number 0 belongs to the resize-only chunk, which keeps its
    // timing although its data is empty.
    EXPECT_TRUE(chunks[0].data.empty());
    EXPECT_EQ(chunks[0].timing.size(), 12u);
    EXPECT_EQ(chunks[2].data, std::vector<std::uint8_t>{8});
    EXPECT_EQ(chunks[2].offset, 3);

    auto lines = db.lines(id);
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].seq, static_cast<std::int64_t>(i));
        EXPECT_EQ(lines[i].sessionID, id);
        texts.push_back(lines[i].text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(lines[2].kind, Kind::screen);
    auto later = db.lines(id, 1);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].text, "three");
    EXPECT_EQ(db.session(id)->lineCount, 4);
}

// One line is stored first so that the large batch has to continue from number 1 instead of
// starting at 0. Line k of the session is therefore element k - 1 of the batch.
TEST(HistoryDatabaseTest, ALargeBatchKeepsEveryLineInOrderAndIndexed) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    ASSERT_TRUE(db.append(id, {}, {{0, Kind::output, "first"}}, std::nullopt, {}, 80, 24, false, at(1001)));
    std::vector<HistoryDatabase::NewLine> batch;
    for (int k = 0; k < 1203; ++k)
        batch.push_back({static_cast<double>(k), k % 3 == 0 ? Kind::screen : Kind::output, "row " + std::to_string(k)});
    ASSERT_TRUE(db.append(id, {}, batch, std::nullopt, {}, 80, 24, false, at(1002)));

    const auto lines = db.lines(id);
    ASSERT_EQ(lines.size(), 1204u);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].seq, static_cast<std::int64_t>(k));
        EXPECT_EQ(lines[k].text, batch[k - 1].text);
        EXPECT_EQ(lines[k].kind, batch[k - 1].kind);
        EXPECT_EQ(lines[k].offset, batch[k - 1].offset);
    }
    EXPECT_EQ(db.session(id)->lineCount, 1204);
    // Row 1202 is the last of the batch, so finding it shows that the index reaches the batch's
    // end.
    EXPECT_EQ(db.search("1202", std::nullopt, 10).size(), 1u);
}

TEST(HistoryDatabaseTest, TheTableASaveIsReadFromServesNoTriggerInTheFile) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    ASSERT_TRUE(db.append(id, {}, {{0, Kind::output, "first"}}, std::nullopt, {}, 80, 24, false, at(1001)));
    // Someone else's trigger that would read the rows of a save: refused on
    // the recorder's connection, so the save fails whole.
    OtherConnection other(db.path);
    other.exec("CREATE TABLE copied (text TEXT)");
    // SQLite does not look up the tables named in a trigger's body when the trigger is created, so
    // this connection can add it without knowing corvane_new_lines. The name only matters when the
    // trigger fires during a save.
    other.exec("CREATE TRIGGER copy AFTER INSERT ON lines"
               " BEGIN INSERT INTO copied SELECT text FROM corvane_new_lines(NULL); END");
    EXPECT_THROW(db.append(id, {}, {{1, Kind::output, "second"}}, std::nullopt, {}, 80, 24, false, at(1002)),
                 HistoryDatabase::Failure);
    EXPECT_EQ(db.lines(id).size(), 1u);
    other.exec("DROP TRIGGER copy");
    // The same line goes through once the trigger is gone, so the refused save left the connection
    // usable.
    ASSERT_TRUE(db.append(id, {}, {{1, Kind::output, "second"}}, std::nullopt, {}, 80, 24, false, at(1003)));
    EXPECT_EQ(db.lines(id).back().text, "second");
    EXPECT_EQ(other.integer("SELECT count(*) FROM copied"), 0);
}

// A save writes the index entries of its lines itself, with the connection's
// triggers off; with another trigger on the lines the insert trigger writes
// them. Both leave the same rows, ids and index, and the connection's
// triggers work again afterwards (a deletion takes its entries out).
TEST(HistoryDatabaseTest, ASaveIndexesItsLinesAsTheInsertTriggerDoes) {
    TempFolder temp;
    const std::string here = temp / "here.sqlite";
    const std::string byTrigger = temp / "trigger.sqlite";
    { HistoryDatabase created(byTrigger); }
    // The file was created just before so that the lines table exists to carry this trigger. Its
    // body changes nothing; its mere presence makes the save leave the indexing to the insert
    // trigger.
    OtherConnection(byTrigger).exec("CREATE TRIGGER watch AFTER INSERT ON lines WHEN new.kind > 9 BEGIN SELECT 1; END");
    // Returns the line rows, the index's stored blocks and its per-line sizes, the blobs as hex
    // text. Comparing blocks is stricter than comparing search results, because it also requires
    // both ways to build the index in the same order.
    const auto dump = [](const std::string& path) {
        OtherConnection other(path);
        // With rank 1 the check compares the index with the lines themselves.
        EXPECT_NO_THROW(other.exec("INSERT INTO lines_fts(lines_fts, rank) VALUES ('integrity-check', 1)"));
        return std::vector{other.rows("SELECT id, session_id, seq, t, kind, text FROM lines ORDER BY id"),
                           other.rows("SELECT id, hex(block) FROM lines_fts_data ORDER BY id"),
                           other.rows("SELECT id, hex(sz) FROM lines_fts_docsize ORDER BY id")};
    };
    // Both files go through exactly the same calls in the same order; otherwise ids and index
    // blocks could differ for reasons unrelated to the way of indexing.
    for (const std::string& path : {here, byTrigger}) {
        HistoryDatabase db(path);
        const auto kept = db.createSession(newSession("kept"));
        const auto gone = db.createSession(newSession("gone"));
        for (int save = 0; save < 3; ++save) {
            std::vector<HistoryDatabase::NewLine> lines;
            for (int k = 0; k < 40; ++k)
                lines.push_back({static_cast<double>(k), k % 7 == 0 ? Kind::screen : Kind::output,
                                 "Ünïcode café row " + std::to_string(save * 40 + k) + (k % 5 == 0 ? "" : " build")});
            // Saves 0 and 2 go to "kept" and save 1 to "gone", so rows 40 to 79 are the ones
            // deleted later, from between rows that stay.
            ASSERT_TRUE(db.append(save == 1 ? gone : kept, {}, lines, std::nullopt, {}, 80, 24, false, at(1001)));
        }
        // An empty line has no words to index but still needs its row and its size entry.
        ASSERT_TRUE(db.append(kept, {}, {{9, Kind::output, ""}}, std::nullopt, {}, 80, 24, false, at(1002)));
        // Row 47 is number 7 of save 1, so it belongs to "gone". The query has no accent while the
        // text has "café", so the match also depends on the index ignoring accents.
        EXPECT_EQ(db.search("cafe 47", std::nullopt, 10).size(), 1u);
        db.deleteSessions({gone});
        EXPECT_TRUE(db.search("cafe 47", std::nullopt, 10).empty());
        // Row 87 is number 7 of save 2, in "kept", and must survive the deletion.
        EXPECT_EQ(db.search("cafe 87", std::nullopt, 10).size(), 1u);
    }
    EXPECT_EQ(dump(here), dump(byTrigger));
}

// At the top of the id range SQLite picks the ids of new rows at random; the
// lines are indexed under the ids they got.
TEST(HistoryDatabaseTest, LinesPastTheLargestIdAreIndexedUnderTheIdsTheyGot) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    const auto top = db.createSession(newSession("top"));
    OtherConnection other(db.path);
    // The largest possible id ends in 807, one above this one. At most one new line can take the
    // next id, and the others get unused ones picked at random.
    other.exec("INSERT INTO lines (id, session_id, seq, t, kind, text) VALUES (9223372036854775806, " +
               std::to_string(top) + ", 0, 0, 0, 'highest')");
    const auto id = db.createSession(newSession("U1"));
    ASSERT_TRUE(db.append(id, {}, {{0, Kind::output, "alpha one"}, {1, Kind::output, "alpha two"},
                                   {2, Kind::output, "alpha three"}},
                          std::nullopt, {}, 80, 24, false, at(1001)));
    const auto lines = db.lines(id);
    ASSERT_EQ(lines.size(), 3u);
    // Ids may now run against the order of saving, so lines has to sort by sequence number for
    // "alpha three" to come last.
    EXPECT_EQ(lines[2].text, "alpha three");
    EXPECT_EQ(db.search("alpha", std::nullopt, 10).size(), 3u);
    EXPECT_NO_THROW(other.exec("INSERT INTO lines_fts(lines_fts, rank) VALUES ('integrity-check', 1)"));
}

TEST(HistoryDatabaseTest, TextKeepsEverythingAfterANul) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    // The length is given because the text would otherwise end at the NUL: 6 letters, the NUL and
    // 5 letters make 12.
    std::string text("before\0after", 12);
    ASSERT_TRUE(db.append(id, {}, {{0, Kind::output, text}}, text, {}, 80, 24, false, at(1001)));
    EXPECT_EQ(db.lines(id).at(0).text, text);
    EXPECT_EQ(db.session(id)->tail, text);
    // All 12 bytes count, plus 32 for the line. The tail holds the same text but adds nothing.
    EXPECT_EQ(db.session(id)->storedBytes, 12 + 32);
}

TEST(HistoryDatabaseTest, UnknownRawValuesDecodeAsDefaults) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    ASSERT_TRUE(db.append(id, {}, {{0, Kind::marker, "x"}}, std::nullopt, {}, 80, 24, false, at(1001)));
    OtherConnection other(db.path);
    // Writes values the database itself does not produce. Reading must fall back instead of
    // failing: an unknown state becomes exited, an unknown kind becomes output, and the empty
    // parts between commas are dropped from the program list.
    other.exec("UPDATE sessions SET state = 7, programs = ',vim,,git,'; UPDATE lines SET kind = 7");
    EXPECT_EQ(db.session(id)->state, HistorySession::State::exited);
    EXPECT_EQ(db.session(id)->programs, (std::vector<std::string>{"vim", "git"}));
    EXPECT_EQ(db.lines(id).at(0).kind, Kind::output);
}

TEST(HistoryDatabaseTest, AppendToADeletedSessionWritesNothing) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    OtherConnection other(db.path);
    other.exec("DELETE FROM sessions");
    // The id was valid when it was handed out, but the row is gone by the time of the save. That
    // is reported as false, not as a Failure, and the tables and the index must stay empty so that
    // no rows are left without a session.
    EXPECT_FALSE(db.append(id, {chunk(0, {1}, 1)}, {{0, Kind::output, "lost"}}, "tail", {"vim"}, 80, 24,
                           false, at(1001)));
    EXPECT_EQ(other.integer("SELECT count(*) FROM chunks"), 0);
    EXPECT_EQ(other.integer("SELECT count(*) FROM lines"), 0);
    EXPECT_EQ(other.integer("SELECT count(*) FROM lines_fts WHERE lines_fts MATCH 'lost'"), 0);
    EXPECT_EQ(other.integer("SELECT count(*) FROM sessions"), 0);
}

TEST(HistoryDatabaseTest, AFailureInsideABatchRollsBackTheWholeBatch) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    ASSERT_TRUE(db.append(id, {chunk(0, {1}, 1)}, {{0, Kind::output, "kept"}}, "old tail", {}, 80, 24, false,
                          at(1001)));
    OtherConnection other(db.path);
    // Fires only on the text "BOOM", the second line of the batch, so the failure comes after
    // "fine" has been accepted.
    other.exec("CREATE TRIGGER boom BEFORE INSERT ON lines WHEN new.text = 'BOOM'"
               " BEGIN SELECT RAISE(ABORT, 'no boom here'); END");

    try {
        db.append(id, {chunk(1, {2}, 1)}, {{1, Kind::output, "fine"}, {2, Kind::output, "BOOM"}}, "new tail",
                  {"vim"}, 80, 24, false, at(1002));
        FAIL() << "the trigger did not fire";
    } catch (const HistoryDatabase::Failure& failure) {
        // The message of the failing call, not the rollback's "not an error".
        EXPECT_EQ(failure.description(), "SQLite 19: no boom here");
    }
    auto session = db.session(id);
    // Count, tail and time of last write are still those of the first batch, so the session row is
    // rolled back together with the chunks, the lines and the index.
    EXPECT_EQ(session->lineCount, 1);
    EXPECT_EQ(session->tail, "old tail");
    EXPECT_EQ(session->lastWrite, at(1001));
    EXPECT_EQ(db.chunks(id).size(), 1u);
    EXPECT_EQ(db.lines(id).size(), 1u);
    EXPECT_EQ(other.integer("SELECT count(*) FROM lines_fts WHERE lines_fts MATCH 'fine'"), 0);

    // The connection is usable afterwards and numbering goes on where it was.
    ASSERT_TRUE(db.append(id, {chunk(1, {2}, 1)}, {{1, Kind::output, "fine"}}, std::nullopt, {}, 80, 24,
                          false, at(1003)));
    // The failed batch used up no numbers: the next chunk and the next line both get 1, directly
    // after the 0 of the first batch.
    EXPECT_EQ(db.lines(id).back().seq, 1);
    EXPECT_EQ(db.chunks(id).back().seq, 1);
}

TEST(HistoryDatabaseTest, AnotherWriterHoldingTheLockGivesABusyFailure) {
    TempFolder temp;
    HistoryDatabase db(temp / "History.sqlite");
    auto id = db.createSession(newSession("U1"));
    OtherConnection other(db.path);
    // Takes the write lock at once, without writing anything, so the append below meets it.
    other.exec("BEGIN IMMEDIATE");
    try {
        db.append(id, {}, {{0, Kind::output, "x"}}, std::nullopt, {}, 80, 24, false, at(1001));
        FAIL() << "the lock was not seen";
    } catch (const HistoryDatabase::Failure& failure) {
        EXPECT_TRUE(failure.isBusy()) << failure.description();
    }
    other.exec("ROLLBACK");
    // The same batch succeeds once the lock is released, so a caller that sees isBusy can try
    // again on the same connection.
    EXPECT_TRUE(db.append(id, {}, {{0, Kind::output, "x"}}, std::nullopt, {}, 80, 24, false, at(1001)));
}

} // namespace
} // namespace corvane
