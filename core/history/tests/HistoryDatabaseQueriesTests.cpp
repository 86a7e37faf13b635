/*
 * Exercises listing, searching, deleting, pruning and repairing on real database files in
 * temporary folders. Sessions are usually written through the store under test, and a second
 * connection then plants states the store's calls don't produce, installs failing triggers or
 * reads the tables directly. Search and batched pruning are also compared with simpler reference
 * versions that must give the same result. The size of the write-ahead log tells whether an
 * operation compacted the file: it is zero after a compaction and grows with later writes.
 */
#include "core/history/HistoryDatabase.hpp"

#include "core/history/tests/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace corvane {
namespace {

using testing::OtherConnection;
using testing::TempFolder;
using Kind = HistoryLine::Kind;
using State = HistorySession::State;

Date at(double unixTime) {
    return Date::fromUnixTime(unixTime);
}

// A database with helpers to write whole sessions in one call.
class Store {
public:
    // The write-ahead log lies beside this file, under the same name with "-wal" added.
    Store() : db(temp / "History.sqlite") {}

    // A session started at `started` with the given lines; ended at `ended`
    // when given, else still recording with its last write at started + 1.
    std::int64_t add(double started, std::vector<std::string> texts,
                     std::optional<double> ended = std::nullopt, std::vector<std::uint8_t> chunkData = {}) {
        HistoryDatabase::NewSession session;
        session.uuid = "S" + std::to_string(++count_);
        session.started = at(started);
        session.recorderVersion = "test";
        auto id = db.createSession(session);
        std::vector<HistoryDatabase::NewLine> lines;
        // A line's offset is its index in seconds, so the third text lies 2 seconds after the
        // start.
        for (std::size_t i = 0; i < texts.size(); ++i)
            lines.push_back({static_cast<double>(i), Kind::output, texts[i]});
        std::vector<HistoryDatabase::NewChunk> chunks;
        // The chunk's timing is 12 zero bytes whatever the data, a fixed amount that the size test
        // counts on.
        if (!chunkData.empty())
            chunks.push_back(
                {0, static_cast<std::int64_t>(chunkData.size()), chunkData, std::vector<std::uint8_t>(12)});
        // The last write is always one second after the start. It stands in for the end time when
        // a session has none.
        EXPECT_TRUE(db.append(id, chunks, lines, std::nullopt, {}, 80, 24, false, at(started + 1)));
        if (ended) db.endSession(id, 0, at(*ended));
        return id;
    }

    std::vector<std::int64_t> ids() {
        std::vector<std::int64_t> result;
        // The limit of 1000 is far above what these tests store, and sorting by id makes the
        // result independent of the listing order, which is newest first.
        for (const auto& session : db.sessions(std::nullopt, std::nullopt, 1000))
            result.push_back(session.id);
        std::sort(result.begin(), result.end());
        return result;
    }

    std::vector<std::string> hits(const std::string& text, std::optional<Date> since = std::nullopt) {
        std::vector<std::string> result;
        for (const auto& hit : db.search(text, since, 100)) {
            auto line = db.lines(hit.sessionID, hit.seq - 1);
            result.push_back(line.empty() ? "?" : line.front().text);
        }
        return result;
    }

    // Throws if the log file does not exist, so a zero means an existing but emptied log.
    long long walBytes() { return static_cast<long long>(std::filesystem::file_size(db.path + "-wal")); }

    // Must be declared before db: the folder has to exist when the database opens, and the
    // database must close before the folder goes away.
    TempFolder temp;
    HistoryDatabase db;

private:
    int count_ = 0;
};

TEST(HistoryDatabaseQueriesTest, SessionsBetweenBounds) {
    Store store;
    auto a = store.add(100, {});
    auto b = store.add(200, {});
    auto c = store.add(300, {});
    auto ids = [](const std::vector<HistorySession>& sessions) {
        std::vector<std::int64_t> result;
        for (const auto& s : sessions)
            result.push_back(s.id);
        return result;
    };
    // The lower bound is inclusive and the upper one exclusive: from 200 keeps the session started
    // at 200, and before 200 leaves it out. The limit applies after ordering newest first, so a
    // limit of 2 drops the oldest.
    EXPECT_EQ(ids(store.db.sessions(std::nullopt, std::nullopt, 10)), (std::vector<std::int64_t>{c, b, a}));
    EXPECT_EQ(ids(store.db.sessions(std::nullopt, std::nullopt, 2)), (std::vector<std::int64_t>{c, b}));
    EXPECT_EQ(ids(store.db.sessions(at(200), std::nullopt, 10)), (std::vector<std::int64_t>{c, b}));
    EXPECT_EQ(ids(store.db.sessions(std::nullopt, at(200), 10)), (std::vector<std::int64_t>{a}));
    EXPECT_EQ(ids(store.db.sessions(at(100), at(300), 10)), (std::vector<std::int64_t>{b, a}));
}

TEST(HistoryDatabaseQueriesTest, QueryBuilding) {
    struct Case {
        std::string text;
        std::optional<std::string> query;
    };
    // Each word becomes a quoted string, with quotes inside it doubled, so that no character acts
    // as an operator of the full-text query language; only the last word gets the prefix star.
    // Control characters separate words just as white space does, and a text with no words gives
    // no query at all. Texts containing a zero byte are built with an explicit length because a
    // plain literal would end there.
    const Case cases[] = {
        {"", std::nullopt},
        {" \t\r\n\xe2\x80\x83", std::nullopt}, // an em space is white space too
        {std::string("\0\x01", 2), std::nullopt},
        {"dog", "\"dog\"*"},
        {"  git   push origin ", "\"git\" \"push\" \"origin\"*"},
        {"say \"hi\"", "\"say\" \"\"\"hi\"\"\"*"},
        {std::string("dog\0cat", 7), "\"dog\" \"cat\"*"},
        {"a\xe2\x80\xa8"
         "b",
         "\"a\" \"b\"*"}, // line separator
        {"caf\xc3\xa9", "\"caf\xc3\xa9\"*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryDatabase::ftsQuery(c.text), c.query) << c.text;
}

TEST(HistoryDatabaseQueriesTest, SearchTable) {
    Store store;
    // All lines share one session, so the hits come in the order the lines are written here.
    store.add(100,
              {"Café au lait", "the DOG barked", "make build -j8", "build dog house", "grep -n AND foo",
               "price: $5 (five) NEAR(x)", "say \"hi\" there", "col:value here", "----", "ünïcödé"},
              200);
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Matching ignores case and accents. Punctuation is dropped when a word is split into tokens,
    // so "----" leaves nothing to find, "-n" acts as the prefix n and also finds NEAR, and "^the"
    // finds "there" as well. Words like AND are searched for literally.
    const Case cases[] = {
        {"cafe", {"Café au lait"}},
        {"CAFÉ", {"Café au lait"}},
        {"dog", {"the DOG barked", "build dog house"}},
        {"bui", {"make build -j8", "build dog house"}}, // the last word is a prefix
        {"bui dog", {}},                                // an earlier word is not
        {"build do", {"build dog house"}},
        {"AND", {"grep -n AND foo"}},
        {"NEAR(x)", {"price: $5 (five) NEAR(x)"}},
        {"\"hi\"", {"say \"hi\" there"}},
        {"say \"hi", {"say \"hi\" there"}},
        {"col:value", {"col:value here"}},
        {"^the", {"the DOG barked", "say \"hi\" there"}}, // not a start-of-column anchor
        {"*", {}},
        {"----", {}},
        {"-n", {"grep -n AND foo", "price: $5 (five) NEAR(x)"}}, // not a negation
        {"unicode", {"ünïcödé"}},
        {std::string("build\0house", 11), {"build dog house"}},
        {"\t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.hits(c.text), c.lines) << c.text;
}

TEST(HistoryDatabaseQueriesTest, SearchOrderSinceAndSnippets) {
    Store store;
    auto old = store.add(100, {"deploy one"}, 150);
    auto recent = store.add(300, {"nothing", "deploy two", "deploy three"}, 350);
    // Added last but started between the other two, so ordering by insertion or id would give a
    // different result from ordering by start time.
    auto live = store.add(200, {"deploy live"}); // recording, last write 201

    auto hits = store.db.search("deploy", std::nullopt, 10);
    std::vector<std::pair<std::int64_t, std::int64_t>> order;
    for (const auto& hit : hits)
        order.emplace_back(hit.sessionID, hit.seq);
    EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                         {recent, 1}, {recent, 2}, {live, 0}, {old, 0}}));
    // The bytes 2 and 3 enclose the matched word. The literal is split after the first marker
    // because the letters d and e would otherwise be read as part of the hexadecimal escape.
    EXPECT_EQ(hits[0].snippet, "\x02"
                               "deploy\x03 two");
    EXPECT_EQ(store.db.search("deploy", std::nullopt, 2).size(), 2u);

    // A session that ended before `since` drops out; one still recording never does.
    EXPECT_EQ(store.hits("deploy", at(350)),
              (std::vector<std::string>{"deploy two", "deploy three", "deploy live"}));
    // One second later the session that ended at 350 is out as well. The recording one stays
    // although its last write was at 201.
    EXPECT_EQ(store.hits("deploy", at(351)), (std::vector<std::string>{"deploy live"}));

    // Long lines are cut to 16 tokens around the match.
    store.add(400, {"a b c d e f g h i j k l m n o p q r s t u v w x y z needle"}, 401);
    auto cut = store.db.search("needle", std::nullopt, 1);
    ASSERT_EQ(cut.size(), 1u);
    // Searching backwards from position 0 finds the ellipsis only at the very start, which shows
    // that the words before the match were cut.
    EXPECT_EQ(cut[0].snippet.rfind("…", 0), 0u) << cut[0].snippet;
    EXPECT_NE(cut[0].snippet.find("\x02needle\x03"), std::string::npos);
}

// Search reads matches newest line first and stops early; its hits must be
// exactly those of one ordered query over every match, for sessions whose
// lines interleave, that share start times, and that are still recording.
TEST(HistoryDatabaseQueriesTest, SearchAgreesWithOneOrderedQuery) {
    Store store;
    // The fixed seed makes each run produce the same data, so a mismatch can be reproduced.
    std::mt19937 random(7);
    const std::vector<std::string> words{"alpha", "beta", "gamma", "delta", "build", "builder", "rare"};
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 12; ++i) {
        HistoryDatabase::NewSession session;
        session.uuid = "R" + std::to_string(i);
        // Twelve sessions share five start times: indexes 0, 5 and 10 all start at 1000. Ties must
        // then be broken by id, as in the reference query.
        session.started = at(1000 + (i % 5) * 10); // some share a start
        ids.push_back(store.db.createSession(session));
    }
    for (int batch = 0; batch < 150; ++batch) {
        auto id = ids[random() % ids.size()];
        std::vector<HistoryDatabase::NewLine> lines;
        for (int n = 0; n < 3; ++n) {
            std::string text;
            for (int w = 0; w < 4; ++w) {
                // Picks from 28 values: 0 to 5 give a common word, 6 gives "rare" one time in
                // eight, and the rest give the filler "x". This yields words with many matches and
                // one with very few, so the search meets both early stops and long scans.
                std::size_t pick = random() % (words.size() * 4);
                text += (pick < words.size() - 1                         ? words[pick]
                         : pick == words.size() - 1 && random() % 8 == 0 ? "rare"
                                                                         : "x") +
                        " ";
            }
            lines.push_back({0, Kind::output, text});
        }
        // Batches go to randomly chosen sessions, so the line ids of different sessions interleave
        // and id order differs from the order of the hits.
        ASSERT_TRUE(store.db.append(id, {}, lines, std::nullopt, {}, 80, 24, false, at(1100 + batch)));
    }
    // Ends sessions 0, 3, 6 and 9 at 1100, 1130, 1160 and 1190. With since at 1150 the first two
    // drop out, while the eight still recording stay.
    for (std::size_t i = 0; i < ids.size(); i += 3)
        store.db.endSession(ids[i], 0, at(1100 + i * 10));

    OtherConnection other(store.db.path);
    for (std::string text : {"alpha", "bui", "build", "alpha beta", "rare", "gam"}) {
        // The limits run from a single hit to more than the 450 stored lines; -1 means no limit to
        // SQLite.
        for (std::int64_t limit : {1, 2, 5, 17, 60, 1000, -1}) {
            for (double since : {0.0, 1150.0}) {
                auto query = *HistoryDatabase::ftsQuery(text);
                // The reference joins every match with its session and sorts the whole set before
                // limiting. The line id and the snippet are compared too, so a right order with
                // wrong marking also fails.
                auto expected = other.rows(
                    "SELECT l.id, l.session_id, l.seq, snippet(lines_fts, 0, char(2), char(3), '…', 16)"
                    " FROM lines_fts JOIN lines l ON l.id = lines_fts.rowid JOIN sessions s ON s.id = "
                    "l.session_id"
                    " WHERE lines_fts MATCH '" +
                    query +
                    "' AND (s.state = 0 OR COALESCE(s.ended, s.last_write) >= " + std::to_string(since) +
                    ") ORDER BY s.started DESC, s.id DESC, l.seq ASC LIMIT " + std::to_string(limit));
                auto hits = store.db.search(text, at(since), limit);
                std::vector<std::vector<std::string>> found;
                for (const auto& hit : hits)
                    found.push_back({std::to_string(hit.lineID), std::to_string(hit.sessionID),
                                     std::to_string(hit.seq), hit.snippet});
                EXPECT_EQ(found, expected) << text << " limit " << limit << " since " << since;
            }
        }
    }
}

// The snippets of a search for a pasted text took seconds a line.
TEST(HistoryDatabaseQueriesTest, ALongSearchTextFindsItsLinesAndMarksItsFirstWords) {
    Store store;
    std::string line;
    std::string pasted;
    for (int i = 0; i < 200; ++i) {
        line += "w" + std::to_string(i) + " ";
        pasted = "w" + std::to_string(i) + " " + pasted; // the last words first
    }
    // The second line lacks most of the words, and all words are required, so just the first line
    // is a hit.
    store.add(1000, {line, "w0 w1 w2 w199"}, 1010);
    const auto hits = store.db.search(pasted, std::nullopt, 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].seq, 0);
    // Marked: only words among the first of the text, w199 down to w184.
    const std::string& snippet = hits[0].snippet;
    int marked = 0;
    for (auto at = snippet.find('\x02'); at != std::string::npos; at = snippet.find('\x02', at + 1)) {
        // Skips the marker and the letter w; the conversion then stops at the first character that
        // isn't a digit.
        const int number = std::stoi(snippet.substr(at + 2));
        EXPECT_GE(number, 200 - static_cast<int>(HistoryDatabase::highlightedWords)) << snippet;
        ++marked;
    }
    EXPECT_GT(marked, 0) << snippet;
}

// A pasted text of thousands of words held the connection for minutes.
TEST(HistoryDatabaseQueriesTest, ASearchGivesUpAfterItsTimeBudget) {
    Store store;
    const std::vector<std::string> words{"make", "build", "error", "the", "test", "path", "config", "server"};
    // Each of the 2000 lines holds at most three different words from the list, while the pasted
    // text asks for all eight. The search thus has much to read but can never find a hit.
    for (int s = 0; s < 40; ++s) {
        std::vector<std::string> texts;
        for (int l = 0; l < 50; ++l)
            texts.push_back(words[(s + l) % 8] + " " + words[(s * l) % 8] + " " + words[l % 8] + " line");
        store.add(1000 + s, texts, 1000 + s + 1);
    }
    std::string pasted;
    // Stepping by 5 through 8 words visits them all before repeating. Every third separator is a
    // slash, which keeps two words in one quoted string, to be matched as a phrase: the text
    // begins "make/path error server/".
    for (int i = 0; i < 3000; ++i)
        pasted += words[(i * 5) % 8] + (i % 3 == 0 ? "/" : " ");

    // With no time at all, the search stops at its first check.
    store.db.setSearchTimeBudget(std::chrono::milliseconds(0));
    try {
        store.db.search(pasted, std::nullopt, 500);
        ADD_FAILURE() << "the search did not give up";
    } catch (const HistoryDatabase::SearchGaveUp& failure) {
        EXPECT_EQ(failure.code, 9); // SQLITE_INTERRUPT
        EXPECT_EQ(failure.message, "the search gave up after 0 ms, its time budget");
    }
    // The budget binds searches only, and the connection is left as it was.
    EXPECT_EQ(store.db.sessions(std::nullopt, std::nullopt, 100).size(), 40u);
    store.db.deleteSessions({store.db.sessions(std::nullopt, std::nullopt, 1).front().id});
    // Taking the write lock from another connection succeeds only if neither the abandoned search
    // nor the deletion left a transaction open.
    OtherConnection(store.db.path).exec("BEGIN IMMEDIATE; COMMIT");

    // A budget shorter than the search (about half a second here) stops it
    // while it reads, well before it would have ended.
    store.db.setSearchTimeBudget(std::chrono::milliseconds(20));
    EXPECT_THROW(store.db.search(pasted, std::nullopt, 500), HistoryDatabase::SearchGaveUp);

    // With the usual budget the same search returns or gives up; either way it ends.
    store.db.setSearchTimeBudget(HistoryDatabase::searchTimeBudget);
    try {
        EXPECT_TRUE(store.db.search(pasted, std::nullopt, 500).empty());
    } catch (const HistoryDatabase::Failure& failure) {
        EXPECT_EQ(failure.code, 9) << failure.message;
    }
    // The count is the cap of 100 that hits passes as its limit; more lines than that contain the
    // word. It shows that ordinary searches still work after the ones that gave up.
    EXPECT_EQ(store.hits("build").size(), 100u);
}

TEST(HistoryDatabaseQueriesTest, DeletingSessions) {
    Store store;
    auto a = store.add(100, {"alpha"}, 110, {1, 2, 3});
    auto b = store.add(200, {"beta"}, 210, {4});
    auto c = store.add(300, {"gamma"});
    // The writes so far sit in the log. This size is the baseline for telling a call that did
    // nothing from one that compacted.
    const long long walBefore = store.walBytes();
    ASSERT_GT(walBefore, 0);

    store.db.deleteSessions({}); // nothing runs, not even a compaction
    EXPECT_EQ(store.walBytes(), walBefore);

    store.db.deleteSessions({b});
    EXPECT_EQ(store.ids(), (std::vector<std::int64_t>{a, c}));
    // Deleting the session must also take its lines, its chunks and their entries in the search
    // index.
    EXPECT_TRUE(store.db.lines(b).empty());
    EXPECT_TRUE(store.db.chunks(b).empty());
    EXPECT_TRUE(store.hits("beta").empty());
    EXPECT_EQ(store.walBytes(), 0); // compacted

    // Puts data in the log again, so that the zero expected next can't be left over from the
    // previous compaction.
    store.add(400, {"delta"});
    store.db.deleteSessionsStartedSince(at(1000)); // matches nothing, still compacts
    EXPECT_EQ(store.walBytes(), 0);
    // The bound is inclusive: the session started at exactly 300 goes, together with the one from
    // 400.
    store.db.deleteSessionsStartedSince(at(300)); // the recording session goes too
    EXPECT_EQ(store.ids(), (std::vector<std::int64_t>{a}));

    OtherConnection other(store.db.path);
    other.exec("PRAGMA integrity_check; INSERT INTO lines_fts(lines_fts) VALUES ('integrity-check')");
}

TEST(HistoryDatabaseQueriesTest, DeletingStopsAtAFailureAndKeepsWhatWasDone) {
    Store store;
    auto a = store.add(100, {"a"}, 110);
    auto b = store.add(200, {"b"}, 210);
    auto c = store.add(300, {"c"}, 310);
    // The trigger makes SQLite refuse to delete the middle session, so the three ids meet a
    // success, a failure and one never reached.
    OtherConnection(store.db.path)
        .exec("CREATE TRIGGER keep BEFORE DELETE ON sessions WHEN old.id = " + std::to_string(b) +
              " BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_THROW(store.db.deleteSessions({a, b, c}), HistoryDatabase::Failure);
    // The first deletion stays committed, the second is undone with its line still there, and the
    // third is not attempted.
    EXPECT_EQ(store.ids(), (std::vector<std::int64_t>{b, c}));
    EXPECT_EQ(store.db.lines(b).size(), 1u);
}

TEST(HistoryDatabaseQueriesTest, DeleteAllAndCompact) {
    Store store;
    // Two chunks of 200,000 bytes make the file large enough for the shrinking to be measurable
    // afterwards.
    std::vector<std::uint8_t> big(200000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    store.add(100, {"one", "two"}, 110, big);
    store.add(200, {"three"}, std::nullopt, big);
    const auto before = store.db.fileBytes();

    store.db.deleteAll();
    OtherConnection other(store.db.path);
    EXPECT_EQ(other.integer("SELECT (SELECT count(*) FROM sessions) + (SELECT count(*) FROM lines)"
                            " + (SELECT count(*) FROM chunks)"),
              0);
    // Looks into the index's own table: emptying the lines alone would not prove that their words
    // are gone from the file.
    EXPECT_EQ(other.integer("SELECT count(*) FROM lines_fts_idx"), 0);
    EXPECT_TRUE(store.hits("one").empty());
    // No free pages means that the file was rebuilt, not just marked as reusable.
    EXPECT_EQ(other.integer("PRAGMA freelist_count"), 0);
    EXPECT_EQ(store.walBytes(), 0);
    EXPECT_LT(store.db.fileBytes(), before / 4);
    EXPECT_EQ(store.db.storedBytes(), 0);
}

TEST(HistoryDatabaseQueriesTest, Sizes) {
    Store store;
    EXPECT_EQ(store.db.storedBytes(), 0);
    store.add(100, {"abc"}, 110, {1, 2}); // 3 + 32 + 2 + 12
    store.add(200, {"de", "f"});          // 2 + 32 + 1 + 32
    // Each line counts its text plus 32 bytes, and each chunk its data plus its timing. The first
    // session gives 3 + 32 + 2 + 12 = 49, the second 2 + 32 + 1 + 32 = 67.
    EXPECT_EQ(store.db.storedBytes(), 49 + 67);
    EXPECT_EQ(store.db.fileBytes(),
              static_cast<std::int64_t>(std::filesystem::file_size(store.db.path)) + store.walBytes());
    // Both files are removed while the database is open, to show that a missing file counts as
    // zero bytes instead of raising an error.
    HistoryDatabase missing(store.temp / "other/History.sqlite");
    std::filesystem::remove(missing.path + "-wal");
    std::filesystem::remove(missing.path);
    EXPECT_EQ(missing.fileBytes(), 0);
}

// Each session stores 10 + 32 = 42 bytes: one line of ten letters.
TEST(HistoryDatabaseQueriesTest, Prune) {
    struct Case {
        const char* name;
        std::optional<double> olderThan;
        std::optional<std::int64_t> maxBytes;
        std::vector<int> survivors; // indexes into the sessions below
    };
    // 0: recording, oldest; 1..4 finished at 150, 250, 350, 450; 5: interrupted, ended 550.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, {0, 1, 2, 3, 4, 5}},
        {"by age", 300, std::nullopt, {0, 3, 4, 5}},
        {"by age, end exactly at the cut-off stays", 250, std::nullopt, {0, 2, 3, 4, 5}},
        {"by size, total at the limit", std::nullopt, 6 * 42, {0, 1, 2, 3, 4, 5}},
        {"by size, oldest finished first", std::nullopt, 4 * 42, {0, 3, 4, 5}},
        {"by size, the recording session stays", std::nullopt, 0, {0}},
        {"both, age victims not counted twice", 200, 4 * 42, {0, 3, 4, 5}},
        {"both, size adds to age", 200, 3 * 42, {0, 4, 5}},
        {"interrupted sessions go by age too", 600, std::nullopt, {0}},
    };
    for (const auto& c : cases) {
        Store store;
        std::vector<std::int64_t> ids;
        ids.push_back(store.add(50, {"0123456789"}));
        for (int i = 1; i <= 4; ++i)
            ids.push_back(store.add(i * 100, {"0123456789"}, i * 100 + 50));
        ids.push_back(store.add(500, {"0123456789"}));
        // The store has no call here that leaves a session interrupted at a chosen time, so the
        // last one is changed directly.
        OtherConnection(store.db.path)
            .exec("UPDATE sessions SET state = 2, ended = 550 WHERE id = " + std::to_string(ids[5]));

        auto removed =
            store.db.prune(c.olderThan ? std::optional<Date>(at(*c.olderThan)) : std::nullopt, c.maxBytes);
        std::vector<std::int64_t> expected;
        for (int index : c.survivors)
            expected.push_back(ids[index]);
        EXPECT_EQ(store.ids(), expected) << c.name;
        EXPECT_EQ(removed, static_cast<std::int64_t>(6 - c.survivors.size())) << c.name;
        // Pruning that deletes nothing must leave the log as it is, while any deletion must end
        // with a compaction.
        if (removed == 0) {
            EXPECT_GT(store.walBytes(), 0) << c.name << ": compacted without deleting";
        } else {
            EXPECT_EQ(store.walBytes(), 0) << c.name << ": not compacted";
        }
    }
}

// A history of `count` sessions written in one transaction: started 10 s apart,
// each with three indexed lines and a chunk; every 17th still recording, every
// 13th interrupted without an end time, the rest ended at scattered times;
// every 50th counts 3 MiB, so batches end by size too.
void writeHistory(const std::string& path, int count) {
    // The temporary object creates the tables and closes again before the second connection fills
    // them.
    HistoryDatabase(path).compact(); // the schema
    OtherConnection db(path);
    db.exec("BEGIN");
    // Session 1 starts at 1010, ends at 1047 and counts 101 bytes. A number divisible by both 17
    // and 13, such as 221, becomes a recording session because that case is tested first. The byte
    // counts are made up and need not match the lines and chunks.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) +
            ") INSERT INTO sessions (id, uuid, started, ended, last_write, state, stored_bytes, line_count)"
            " SELECT i, 'S' || i, 1000 + i * 10,"
            " CASE WHEN i % 17 = 0 OR i % 13 = 0 THEN NULL ELSE 1000 + i * 10 + (i * 37) % 500 END,"
            " 1000 + i * 10 + 5, CASE WHEN i % 17 = 0 THEN 0 WHEN i % 13 = 0 THEN 2 ELSE 1 END,"
            " CASE WHEN i % 50 = 0 THEN 3145728 ELSE 100 + i % 7 END, 3 FROM n");
    // Pairs each session with the sequence numbers 0 to 2, giving texts such as "make word1 step0
    // id1". The word repeats every seven sessions, so a search for it has hits spread over the
    // whole history.
    db.exec("INSERT INTO lines (session_id, seq, t, kind, text)"
            " SELECT id, k.seq, k.seq, 0, 'make word' || (id % 7) || ' step' || k.seq || ' id' || id"
            " FROM sessions, (SELECT 0 AS seq UNION ALL SELECT 1 UNION ALL SELECT 2) k");
    db.exec("INSERT INTO chunks (session_id, seq, t, raw_length, data, timing)"
            " SELECT id, 0, 0, 20, randomblob(20), randomblob(12) FROM sessions");
    db.exec("COMMIT");
    // Moves everything from the log into the main file, so that copying that one file copies the
    // whole history.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Pruning as one transaction per session did it: the victims by age in the
// order read, then by size oldest first, each deleted on its own.
std::int64_t pruneOneByOne(const std::string& path, std::optional<double> olderThan,
                           std::optional<std::int64_t> maxBytes) {
    OtherConnection db(path);
    db.exec("PRAGMA synchronous = NORMAL"); // as the store's own connection commits
    std::vector<std::string> victims;
    std::set<std::string> chosen;
    if (olderThan) {
        // An interrupted session without an end time is judged by its last write.
        for (const auto& row : db.rows("SELECT id FROM sessions WHERE state <> 0"
                                       " AND COALESCE(ended, last_write) < " +
                                       std::to_string(*olderThan))) {
            victims.push_back(row[0]);
            chosen.insert(row[0]);
        }
    }
    if (maxBytes) {
        std::int64_t total = db.integer("SELECT COALESCE(SUM(stored_bytes), 0) FROM sessions");
        const auto candidates =
            db.rows("SELECT id, stored_bytes FROM sessions WHERE state <> 0 ORDER BY started");
        // Sessions already chosen by age are taken off the total first, so size pruning doesn't
        // remove more than needed to make up for them.
        for (const auto& row : candidates)
            if (chosen.count(row[0]) > 0) total -= std::stoll(row[1]);
        for (const auto& row : candidates) {
            if (total <= *maxBytes) break;
            // A session already chosen by age is passed over without subtracting its bytes a
            // second time.
            if (!chosen.insert(row[0]).second) continue;
            victims.push_back(row[0]);
            total -= std::stoll(row[1]);
        }
    }
    for (const std::string& id : victims)
        db.exec("BEGIN IMMEDIATE; DELETE FROM sessions WHERE id = " + id + "; COMMIT");
    return static_cast<std::int64_t>(victims.size());
}

// Every row that pruning can delete or must keep, and what the index finds.
std::vector<std::vector<std::string>> contents(const std::string& path) {
    OtherConnection db(path);
    // Has the full-text index check its own structure before its search results are compared.
    db.exec("INSERT INTO lines_fts(lines_fts) VALUES ('integrity-check')");
    std::vector<std::vector<std::string>> rows;
    for (const char* sql :
         {"SELECT * FROM sessions ORDER BY id", "SELECT * FROM lines ORDER BY id",
          "SELECT session_id, seq, hex(data) FROM chunks ORDER BY session_id, seq",
          "SELECT rowid FROM lines_fts WHERE lines_fts MATCH 'word3' ORDER BY rowid",
          "SELECT rowid FROM lines_fts WHERE lines_fts MATCH 'step1 AND id4*' ORDER BY rowid"}) {
        auto some = db.rows(sql);
        // A heading row with the query and its row count goes before each result, so rows can't be
        // mistaken for those of another query and a mismatch shows where it lies.
        rows.push_back({sql, std::to_string(some.size())});
        rows.insert(rows.end(), some.begin(), some.end());
    }
    return rows;
}

TEST(HistoryDatabaseQueriesTest, PruningInBatchesDeletesWhatOneTransactionPerSessionDid) {
    TempFolder temp;
    constexpr int sessionCount = 600; // several batches of victims
    writeHistory(temp / "template.sqlite", sessionCount);
    // The small sessions count 100 to 106 bytes, 103 on average, and the 12 sessions divisible by
    // 50 count 3 MiB instead: 588 * 103 + 12 * 3145728 = 37809300 bytes.
    const std::int64_t total = sessionCount * 103 + (sessionCount / 50) * (3145728 - 103);
    struct Case {
        const char* name;
        std::optional<double> olderThan;
        std::optional<std::int64_t> maxBytes;
    };
    const Case cases[] = {
        {"by age", 1000 + 500 * 10, std::nullopt},
        {"by size", std::nullopt, total / 3},
        {"both", 1000 + 300 * 10, total / 4},
        {"everything that may go", 1e12, 0},
    };
    for (const Case& c : cases) {
        const std::string batched = temp / "batched.sqlite";
        const std::string oneByOne = temp / "one-by-one.sqlite";
        // Both ways of pruning start from identical copies, and each case overwrites what the
        // previous one left.
        std::filesystem::copy_file(temp / "template.sqlite", batched,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(temp / "template.sqlite", oneByOne,
                                   std::filesystem::copy_options::overwrite_existing);

        const std::int64_t expected = pruneOneByOne(oneByOne, c.olderThan, c.maxBytes);
        std::int64_t removed = 0;
        {
            // The inner block closes the database before its file is opened again for the
            // comparison.
            HistoryDatabase db(batched);
            removed =
                db.prune(c.olderThan ? std::optional<Date>(at(*c.olderThan)) : std::nullopt, c.maxBytes);
        }
        // With no more victims than fit in one batch, the case would not test how batches follow
        // one another.
        EXPECT_GT(expected, static_cast<std::int64_t>(HistoryDatabase::pruneBatchSessions)) << c.name;
        EXPECT_EQ(removed, expected) << c.name;
        EXPECT_EQ(contents(batched), contents(oneByOne)) << c.name;
    }
}

// A failure rolls back its own batch only; pruning again finishes the work.
TEST(HistoryDatabaseQueriesTest, PruningStopsAtAFailedBatchAndKeepsTheBatchesBefore) {
    TempFolder temp;
    const std::string path = temp / "History.sqlite";
    writeHistory(path, 700);
    const std::int64_t batch = HistoryDatabase::pruneBatchSessions;
    HistoryDatabase db(path);
    OtherConnection other(path);
    // The victims by age, in the order pruning reads them.
    const auto victims = other.rows("SELECT id, stored_bytes FROM sessions WHERE state <> 0");
    ASSERT_GT(static_cast<std::int64_t>(victims.size()), 2 * batch);
    // Works out how many victims the first batch takes. It ends at the session limit or before the
    // session that would push it over the byte limit, but takes its first session whatever the
    // size, so a huge one can't stall the pruning.
    std::int64_t inFirstBatch = 0;
    std::int64_t bytes = 0;
    for (const auto& row : victims) {
        if (inFirstBatch == batch ||
            (inFirstBatch > 0 && bytes + std::stoll(row[1]) > HistoryDatabase::pruneBatchBytes))
            break;
        bytes += std::stoll(row[1]);
        ++inFirstBatch;
    }
    // The fourth victim of the second batch fails, so three deletions in that batch come before it
    // and must be undone.
    const std::string failing = victims[static_cast<std::size_t>(inFirstBatch) + 3][0];
    other.exec("CREATE TRIGGER keep BEFORE DELETE ON sessions WHEN old.id = " + failing +
               " BEGIN SELECT RAISE(ABORT, 'kept'); END");

    EXPECT_THROW(db.prune(at(1e12), std::nullopt), HistoryDatabase::Failure);
    // What is gone is exactly the first batch.
    EXPECT_EQ(other.integer("SELECT count(*) FROM sessions WHERE state <> 0"),
              static_cast<long long>(victims.size()) - inFirstBatch);
    EXPECT_EQ(other.integer("SELECT count(*) FROM sessions WHERE id = " + victims[0][0]), 0);
    EXPECT_EQ(other.integer("SELECT count(*) FROM sessions WHERE id = " + failing), 1);

    other.exec("DROP TRIGGER keep");
    // The return value counts just the sessions removed by this call, not those from the failed
    // attempt.
    EXPECT_EQ(db.prune(at(1e12), std::nullopt), static_cast<std::int64_t>(victims.size()) - inFirstBatch);
    EXPECT_EQ(other.integer("SELECT count(*) FROM sessions WHERE state <> 0"), 0);
    // Three lines for each remaining session shows that no lines were lost or left behind.
    EXPECT_EQ(other.integer("SELECT count(*) FROM lines"),
              3 * other.integer("SELECT count(*) FROM sessions"));
}

TEST(HistoryDatabaseQueriesTest, RepairOfInterruptedSessions) {
    Store store;
    EXPECT_EQ(store.db.closeInterruptedSessions([](std::int32_t) { return false; }), 0);

    auto dead = store.add(1000, {"one", "two"});
    auto alive = store.add(1100, {"x"});
    auto noTail = store.add(1200, {});
    auto finished = store.add(1300, {"y"}, 1310);
    OtherConnection other(store.db.path);
    // Using the id as the process id lets the callback below recognise each session. The last
    // write 7.5 seconds after the start becomes the expected end time and line offset.
    other.exec("UPDATE sessions SET pid = id, last_write = started + 7.5");
    // The blank line in the middle checks that an empty row of the saved screen is kept as a line
    // of its own.
    other.exec("UPDATE sessions SET tail = 'top' || char(10) || char(10) || 'bottom' WHERE id = " +
               std::to_string(dead));
    other.exec("UPDATE sessions SET tail = 'still here' WHERE id = " + std::to_string(alive));
    other.exec("UPDATE sessions SET tail = '' WHERE id = " + std::to_string(noTail));

    std::vector<std::int32_t> asked;
    auto repaired = store.db.closeInterruptedSessions([&](std::int32_t pid) {
        asked.push_back(pid);
        return pid == alive;
    });
    EXPECT_EQ(repaired, 2);
    // Just the three recording sessions are asked about, in id order; the finished one is not.
    EXPECT_EQ(asked,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(dead), static_cast<std::int32_t>(alive),
                                         static_cast<std::int32_t>(noTail)}));

    auto session = store.db.session(dead);
    EXPECT_EQ(session->state, State::interrupted);
    // The moment of the interruption is unknown, so the last write, 1000 + 7.5, serves as the end.
    EXPECT_EQ(session->ended, at(1007.5));
    EXPECT_EQ(session->tail, std::nullopt);
    // The two stored lines are joined by three from the saved screen, numbered on from 2, and the
    // saved screen is then cleared so that it can't be added twice.
    EXPECT_EQ(session->lineCount, 5);
    auto lines = store.db.lines(dead);
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(lines[i].kind, Kind::screen);
        EXPECT_EQ(lines[i].seq, i);
        EXPECT_DOUBLE_EQ(lines[i].offset, 7.5);
    }
    EXPECT_EQ(lines[2].text, "top");
    EXPECT_EQ(lines[3].text, "");
    EXPECT_EQ(lines[4].text, "bottom");
    // Lines taken from the saved screen can be searched like the recorded ones.
    EXPECT_EQ(store.hits("bottom"), (std::vector<std::string>{"bottom"}));

    // A session whose process still runs keeps its state and its saved screen.
    EXPECT_EQ(store.db.session(alive)->state, State::recording);
    EXPECT_EQ(store.db.session(alive)->tail, "still here");
    EXPECT_EQ(store.db.session(noTail)->state, State::interrupted);
    EXPECT_EQ(store.db.session(noTail)->lineCount, 0);
    EXPECT_EQ(store.db.session(finished)->ended, at(1310));
}

// The recorder ends its session between the read of the list and the repair.
TEST(HistoryDatabaseQueriesTest, RepairSkipsASessionEndedMeanwhile) {
    Store store;
    auto id = store.add(1000, {"one"});
    OtherConnection other(store.db.path);
    other.exec("UPDATE sessions SET tail = 'screen'");
    // The callback writes through another connection, so the repair must not hold the write lock
    // while it asks. Its answer is that the process is gone, yet the session must be left alone
    // because its state has changed by then.
    auto repaired = store.db.closeInterruptedSessions([&](std::int32_t) {
        other.exec("UPDATE sessions SET state = 1, ended = 1500, exit_code = 0, tail = NULL");
        return false;
    });
    EXPECT_EQ(repaired, 0);
    auto session = store.db.session(id);
    EXPECT_EQ(session->state, State::exited);
    // The recorder's own end time survives, and the saved screen was not added as a line.
    EXPECT_EQ(session->ended, at(1500));
    EXPECT_EQ(session->lineCount, 1);
    EXPECT_EQ(store.db.lines(id).size(), 1u);
}

} // namespace
} // namespace corvane
