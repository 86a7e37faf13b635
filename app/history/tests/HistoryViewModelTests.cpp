/*
 * Checks the history window's view model against real database files: sessions are written through
 * a separate connection, the view model reads them, and the tests look at its observable values,
 * the clipboard, the save panel and the alerts. Two clocks are at work. Timers, such as the search
 * delay and the refresh, move only with loop.advance, while results from the store need loop turns
 * in real time, which settle and reloadAndWait provide. A value read before such a wait is still
 * the old one. Where something must not happen, the loop runs for a fixed time and the value is
 * checked afterwards.
 */
#include "app/history/HistoryViewModel.hpp"

#include "app/history/tests/BrowserTestSupport.hpp"
#include "app/support/tests/TaskTesting.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/tests/PtySupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace corvane {
namespace {

using testing::browserNow;
using testing::line;
using testing::SessionFixture;
using Format = HistoryViewModel::ExportFormat;
using State = HistorySession::State;

// GoogleTest builds a new object for each test, so each starts with its own home, database, loop
// and fakes.
class HistoryViewModelTest : public ::testing::Test, public testing::BrowserFixture {
protected:
    HistoryViewModel& vm() { return *viewModel; }
};

TEST_F(HistoryViewModelTest, WithoutAnyHistoryEverythingIsEmpty) {
    // The fixture's constructor made this folder; it is taken away again so that reading meets no
    // folder and no database.
    std::filesystem::remove_all(home.historyFolder());
    reloadAndWait();
    EXPECT_TRUE(vm().sessions().get().empty());
    EXPECT_EQ(vm().selection().get(), std::nullopt);
    EXPECT_EQ(vm().selected().get(), std::nullopt);
    vm().setQuery("anything");
    // Moves the clock just far enough for the search to fall due. The hits were empty before, so
    // the wait is for the timer to be gone, not for a change of the hits.
    loop.advance(HistoryViewModel::searchDelay);
    EXPECT_TRUE(settle([&] { return loop.timers().empty(); }));
    EXPECT_TRUE(vm().hits().get().empty());
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(std::filesystem::exists(home.historyFolder())) << "reading creates nothing";
}

TEST_F(HistoryViewModelTest, ReloadKeepsTheSelectionOrSelectsTheNewest) {
    // at() sets both times: the start as given and the end 600 seconds later. The list is ordered
    // by start, so the order of adding does not matter.
    const auto older = add(SessionFixture().at(browserNow - 7200).with({line("old line")}));
    const auto newer = add(SessionFixture().at(browserNow - 60).with({line("new line")}));
    reloadAndWait();
    ASSERT_EQ(vm().sessions().get().size(), 2u);
    EXPECT_EQ(vm().sessions().get()[0].id, newer) << "newest first";
    EXPECT_EQ(vm().selection().get(), newer);
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"new line"});

    vm().setSelection(older);
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"old line"});
    // The list is now newest (-10), newer (-60), older (-7200). The selection sits at its end, so
    // a reload that simply picked the first row would be caught.
    const auto newest = add(SessionFixture().at(browserNow - 10));
    reloadAndWait();
    EXPECT_EQ(vm().selection().get(), older) << "a selection still in the list is kept";
    EXPECT_EQ(vm().sessions().get()[0].id, newest);
}

// A transcript left is let go whole, so that a long one does not stay in
// memory behind a short one: only a copy made meanwhile (an export's) keeps it.
TEST_F(HistoryViewModelTest, LeavingALargeSessionLetsGoOfItsLines) {
    std::vector<HistoryDatabase::NewLine> many;
    // Each text is more than 100 bytes long, which gives the lower bound of 20000 * 100 =
    // 2,000,000 held bytes below.
    for (int i = 0; i < 20000; ++i)
        many.push_back(line("line " + std::to_string(i) + " " + std::string(100, 'x')));
    const auto large = add(SessionFixture().at(browserNow - 600).with(std::move(many)));
    const auto small = add(SessionFixture().at(browserNow - 60).with({line("one"), line("two")}));
    reloadAndWait();
    ASSERT_EQ(vm().selection().get(), small);
    vm().setSelection(large);
    ASSERT_TRUE(settle([&] { return vm().lines().get().size() == 20000; }));
    // The copy shares the view model's storage. Once it is the last holder, isShared turns false,
    // and that is how the test sees that the view model let go.
    const TranscriptLines copy = vm().lines().get();
    EXPECT_GE(copy.heldBytes(), 20000u * 100);

    vm().setSelection(small);
    ASSERT_TRUE(settle([&] { return vm().lines().get().size() == 2; }));
    EXPECT_FALSE(copy.isShared()) << "the view model keeps nothing of the large transcript";
    // Two short lines need far less than 1024 bytes. Clearing the large list and filling it again
    // could keep its capacity, and this bound would then fail.
    EXPECT_LT(vm().lines().get().heldBytes(), 1024u) << "nor room it took";
    vm().setSelection(std::nullopt);
    EXPECT_EQ(vm().lines().get().heldBytes(), 0u);
}

TEST_F(HistoryViewModelTest, ALateLoadOfAnEarlierSelectionIsDropped) {
    const auto a = add(SessionFixture().at(browserNow - 200).with({line("from a")}));
    const auto b = add(SessionFixture().at(browserNow - 100).with({line("from b")}));
    std::vector<std::int64_t> loadedIDs;
    // The Token has to be kept: the observation lasts as long as it does. The observer also hears
    // of an empty selection, hence the check.
    const Token watch = vm().selected().observe([&](const auto& session) {
        if (session) loadedIDs.push_back(session->id);
    });
    vm().setSelection(a);
    // No loop turn runs between the two calls, so the result for a can only arrive when b is
    // already selected.
    vm().setSelection(b); // before the load of a has come back
    ASSERT_TRUE(settle([&] { return loaded() && vm().selected().get().has_value(); }));
    // The condition never holds, so the loop runs for the whole 0.3 seconds. Without this a stale
    // result that came later than b's would go unseen.
    loop.runUntil([] { return false; }, 0.3); // anything late arrives now
    EXPECT_EQ(loadedIDs, std::vector<std::int64_t>{b});
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"from b"});

    vm().setSelection(b);
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(loadedIDs, std::vector<std::int64_t>{b}) << "the same id again loads nothing";
}

TEST_F(HistoryViewModelTest, TheSearchWaitsForTheLastKeystroke) {
    add(SessionFixture().with({line("abc"), line("ab"), line("a")}));
    reloadAndWait();
    int changes = 0;
    // Observers hear of changes, not of the value at the time they register; the count of 0
    // further down relies on that.
    const Token watch = vm().hits().observe([&](const auto&) { ++changes; });
    // On the manual clock the texts change at 0, 0.05 and 0.10. The last delay ends at 0.25, and
    // the first advance after it stops at 0.24. Delays that were not restarted would have ended at
    // 0.15 and 0.20, so a search from either would already show in the count.
    vm().setQuery("a");
    loop.advance(0.05);
    vm().setQuery("ab");
    loop.advance(0.05);
    vm().setQuery("abc");
    loop.advance(HistoryViewModel::searchDelay - 0.01);
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(changes, 0) << "nothing before 0.15 s after the last change";
    loop.advance(0.01);
    ASSERT_TRUE(settle([&] { return changes > 0; }));
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(changes, 1) << "one search, for the last text";
    ASSERT_EQ(vm().hits().get().size(), 1u);
    // The bytes 2 and 3 enclose the matched part. The literal is split in two because a, b and c
    // are hex digits and would be read as part of the \x02 escape. The lines "ab" and "a" do not
    // contain the whole query, so there is one hit.
    EXPECT_EQ(vm().hits().get()[0].snippet, "\x02" "abc\x03");

    // This path does not wait for the delay: the hits are emptied inside the call, so the checks
    // need no loop turn.
    vm().setQuery(" \t ");
    EXPECT_TRUE(vm().hits().get().empty()) << "only spaces clear the hits at once";
    EXPECT_TRUE(loop.timers().empty()) << "without a search";
}

TEST_F(HistoryViewModelTest, SearchTextsWithQueryLanguageOrPunctuationAreJustText) {
    add(SessionFixture().with({line("say \"hi\" AND bye"), line("a (b) c* d:e"), line("---")}));
    reloadAndWait();
    // Quotes, operators, brackets, stars and colons that a full-text query would take as syntax,
    // some of them left open. The length 3 keeps the NUL inside its string. This round asks only
    // that each search ends without an alert; what is found is checked after it.
    const std::vector<std::string> queries{"\"hi", "AND", "NEAR(", "(b)", "c*", "d:e", "---", "'", "\"\"",
                                           std::string("h\0i", 3), "^a"};
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        vm().setQuery(query);
        loop.advance(HistoryViewModel::searchDelay);
        ASSERT_TRUE(settle([&] { return loop.timers().empty() && vm().hits().get().size() < 100; }));
        loop.runUntil([] { return false; }, 0.1);
    }
    // As an operator, AND would lack its right side here. Taken as plain words, the query finds
    // the one line that holds both.
    vm().setQuery("\"hi\" AND");
    loop.advance(HistoryViewModel::searchDelay);
    ASSERT_TRUE(settle([&] { return vm().hits().get().size() == 1; }));
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(HistoryViewModelTest, DeletingTheSelectedSessionSelectsTheNewestLeft) {
    // Newest first the list is c, b, a. Deleting c must move the selection to b, the new first
    // row; deleting a, then at index 1, must leave it there.
    const auto a = add(SessionFixture().at(browserNow - 300));
    const auto b = add(SessionFixture().at(browserNow - 200));
    const auto c = add(SessionFixture().at(browserNow - 100));
    reloadAndWait();
    ASSERT_EQ(vm().selection().get(), c);
    const auto revision = history->revision().get();

    vm().delete_(*vm().selected().get());
    // The shorter list, the new selection and its transcript may arrive on different turns, so all
    // three are waited for together.
    ASSERT_TRUE(settle([&] { return vm().sessions().get().size() == 2 && vm().selection().get() == b && loaded(); }));
    EXPECT_GT(history->revision().get(), revision) << "the manager's statistics were refreshed";

    vm().delete_(vm().sessions().get()[1]); // a, not selected
    ASSERT_TRUE(settle([&] { return vm().sessions().get().size() == 1; }));
    EXPECT_EQ(vm().selection().get(), b);
    (void)a;
}

// A deletion that stays locked out is told, and the session stays, selected.
TEST_F(HistoryViewModelTest, ADeletionThatFailsIsToldAndTheSessionStays) {
    const auto kept = add(SessionFixture().at(browserNow - 100));
    reloadAndWait();
    ASSERT_EQ(vm().selection().get(), kept);
    testing::OtherConnection recorder(databasePath());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, with nothing written yet. The deletion
    // waits for the lock and gives up while it is still held.
    recorder.exec("BEGIN IMMEDIATE");
    vm().delete_(*vm().selected().get());
    ASSERT_TRUE(settle([&] { return !alerts.shown().empty(); }));
    // The lock is released before the reload, so that what is read next shows the outcome of the
    // deletion and not the lock.
    recorder.exec("ROLLBACK");
    const Alert& told = alerts.shown().back();
    EXPECT_EQ(told.style, Alert::Style::critical);
    EXPECT_EQ(told.message, "Couldn't delete this session.");
    EXPECT_NE(told.informativeText.find("locked"), std::string::npos) << told.informativeText;
    reloadAndWait();
    EXPECT_EQ(vm().selection().get(), kept);
    EXPECT_EQ(vm().sessions().get().size(), 1u);
}

TEST_F(HistoryViewModelTest, ALiveSessionGrowsInBatchesUntilItEnds) {
    const auto id = add(SessionFixture().recording().with({line("one")}).showing("$ "));
    reloadAndWait();
    ASSERT_EQ(vm().selected().get()->state, State::recording);
    int batches = 0;
    // Registered after the first load, so that load does not count as a batch.
    const Token watch = vm().lines().observe([&](const auto&) { ++batches; });

    vm().armRefreshTimer();
    // Arming twice must leave one timer; two would read the same new lines twice in each interval.
    vm().armRefreshTimer();
    EXPECT_EQ(loop.repeatingTimerCount(), 1u) << "armed once";
    // No raw chunks, two lines and a new tail: the refresh has to add the lines as one change and
    // not one by one.
    ASSERT_TRUE(db().append(id, {}, {line("two"), line("three")}, std::string("$ ls"), {}, 80, 24, false,
                            Date::fromUnixTime(browserNow)));
    loop.advance(HistoryViewModel::refreshInterval);
    ASSERT_TRUE(settle([&] { return lineTexts().size() == 3; }));
    EXPECT_EQ(batches, 1) << "one change for the whole batch";
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"one", "two", "three"}));
    // Lines and session record reach the view model separately, so the new tail gets a wait of its
    // own.
    ASSERT_TRUE(settle([&] { return vm().selected().get()->tail == "$ ls"; })) << "the record follows too";

    // The end is written to the database alone; the view model learns of it through the next
    // refresh.
    db().endSession(id, 0, Date::fromUnixTime(browserNow + 5));
    loop.advance(HistoryViewModel::refreshInterval);
    ASSERT_TRUE(settle([&] { return vm().selected().get()->state == State::exited; }));
    EXPECT_EQ(vm().selected().get()->ended, Date::fromUnixTime(browserNow + 5));

    vm().clearRefreshTimer();
    EXPECT_EQ(loop.repeatingTimerCount(), 0u);
}

TEST_F(HistoryViewModelTest, AnAppendThatFindsTheTranscriptReplacedIsDropped) {
    const auto live = add(SessionFixture().recording().with({line("live 1")}));
    const auto other = add(SessionFixture().at(browserNow - 7200).with({line("other 1")}));
    reloadAndWait();
    ASSERT_EQ(vm().selection().get(), live);
    vm().armRefreshTimer();
    ASSERT_TRUE(db().append(live, {}, {line("live 2")}, std::nullopt, {}, 80, 24, false, Date::fromUnixTime(browserNow)));
    // The refresh asks for lines after "live 1" of the live session. By the time "live 2" comes
    // back, the transcript belongs to the other session, and adding it there would mix the two.
    loop.advance(HistoryViewModel::refreshInterval); // the refresh starts on this turn...
    vm().setSelection(other);                         // ...and the user picks another session
    ASSERT_TRUE(settle([&] { return loaded() && vm().selected().get()->id == other; }));
    loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"other 1"});
}

TEST_F(HistoryViewModelTest, CopyPutsEveryLineOnTheClipboard) {
    add(SessionFixture().with({line("first"), line("paused", HistoryLine::Kind::marker), line("last")}));
    // Before a load there is no transcript, and the call must leave the clipboard alone instead of
    // putting an empty text on it.
    vm().copyTranscript();
    EXPECT_TRUE(clipboard.texts.empty()) << "nothing is loaded yet";
    reloadAndWait();
    vm().copyTranscript();
    // Lines are joined by newlines with none after the last, and a marker is copied as its bare
    // text, without the dashes the view draws around it.
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"first\npaused\nlast"});
}

// A small reader of the asciicast v2 format: a JSON header line, then one
// [time, "o", text] array per event.
struct Cast {
    nlohmann::json header;
    std::vector<nlohmann::json> events;
};
// Text that is not JSON makes parse throw, which fails the calling test. Empty rows, such as one
// after a final newline, are passed over.
Cast readCast(const std::string& text) {
    Cast cast;
    std::istringstream in(text);
    std::string row;
    std::getline(in, row);
    cast.header = nlohmann::json::parse(row);
    while (std::getline(in, row)) {
        if (!row.empty()) cast.events.push_back(nlohmann::json::parse(row));
    }
    return cast;
}

TEST_F(HistoryViewModelTest, ExportsWriteTheChosenFormatToTheChosenFile) {
    add(SessionFixture().in(home.home()).on("Ghostty").with({line("$ echo hi"), line("hi")}));
    reloadAndWait();
    const testing::TempFolder out;
    for (const Format format : Format::allCases()) {
        SCOPED_TRACE(std::string(format.extension()));
        vm().export_(format);
        ASSERT_TRUE(savePanel.isOpen());
        // A reference into the panel's list of requests, good until the next panel is shown and
        // the list may move; it is fetched anew in each round.
        const auto& request = savePanel.requests().back();
        EXPECT_EQ(request.extension, format.extension());
        // rfind with position 0 can match at the very start only, so this is a prefix check.
        EXPECT_EQ(request.defaultName.rfind("Terminal Home ", 0), 0u) << request.defaultName;
        EXPECT_FALSE(vm().isExporting().get()) << "not before the user confirmed";
        const std::string path = out / request.defaultName;
        savePanel.answer(path);
        // Answering the panel starts the export inside the call, so the flag is up before the loop
        // has turned.
        EXPECT_TRUE(vm().isExporting().get());
        ASSERT_TRUE(settle([&] { return !vm().isExporting().get(); }));
        const std::string text = testing::readText(path);
        if (format == Format::asciicast) {
            const Cast cast = readCast(text);
            EXPECT_EQ(cast.header["version"], 2);
            EXPECT_EQ(cast.header["width"], 80);
            EXPECT_EQ(cast.header["height"], 24);
            ASSERT_FALSE(cast.events.empty());
            EXPECT_TRUE(cast.events[0].is_array() && cast.events[0].size() == 3u);
            EXPECT_EQ(cast.events[0][1], "o");
            // These values come from writeSession: a resize to 80 by 24 at 0, then the five bytes
            // "hello" at 0.5. The opening size is found in the header, so the first event is the
            // output.
            EXPECT_EQ(cast.events[0][0], 0.5);
            EXPECT_EQ(cast.events[0][2], "hello");
        } else {
            EXPECT_NE(text.find("$ echo hi\nhi"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(HistoryViewModelTest, ACancelledOrFailedExportLeavesNothingHalfWritten) {
    add(SessionFixture().with({line("x")}));
    vm().export_(Format::text);
    EXPECT_FALSE(savePanel.isOpen()) << "nothing selected: no panel";
    reloadAndWait();

    vm().export_(Format::text);
    savePanel.answer(std::nullopt);
    EXPECT_FALSE(vm().isExporting().get());

    vm().export_(Format::markdown);
    // Neither parent folder exists. The export must report the system's error and must not create
    // the folders to make the path work.
    savePanel.answer(home.home() + "/missing/folder/out.md");
    ASSERT_TRUE(settle([&] { return !vm().isExporting().get(); }));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "The transcript couldn't be saved as \u201Cout.md\u201D.");
    EXPECT_EQ(alerts.shown()[0].informativeText, "No such file or directory.");
    EXPECT_FALSE(std::filesystem::exists(home.home() + "/missing"));
}

// A replay whose raw chunks could not be read was written as its header
// alone and reported as saved.
TEST_F(HistoryViewModelTest, AReplayWhoseOutputCannotBeReadFailsAndLeavesNoFile) {
    {
        HistoryDatabase recorder(databasePath());
        testing::writeSession(recorder, SessionFixture().with({line("$ make"), line("ok")}));
    } // closed, so the file holds everything
    // Damages the table of raw chunks alone. The lines are stored apart from it, which is why the
    // transcript still loads and only the replay fails.
    testing::damageTable(databasePath(), "chunks");
    reloadAndWait();
    ASSERT_EQ(lineTexts(), (std::vector<std::string>{"$ make", "ok"})) << "the transcript still reads";

    const testing::TempFolder out;
    // The panel opens within export_, so it can be answered on the next line. A failed ASSERT in
    // here leaves the lambda, not the test.
    const auto exportTo = [&](Format format, const std::string& path) {
        vm().export_(format);
        savePanel.answer(path);
        ASSERT_TRUE(settle([&] { return !vm().isExporting().get(); }));
    };
    exportTo(Format::asciicast, out / "replay.cast");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].style, Alert::Style::critical);
    EXPECT_EQ(alerts.shown()[0].message, "The transcript couldn't be saved as \u201Creplay.cast\u201D.");
    EXPECT_EQ(alerts.shown()[0].informativeText, "Its recorded output couldn't be read.");
    EXPECT_FALSE(std::filesystem::exists(out / "replay.cast"));
    alerts.answer(0);

    // A file chosen to be replaced stays as it was.
    testing::writeText(out / "earlier.cast", "earlier");
    exportTo(Format::asciicast, out / "earlier.cast");
    EXPECT_EQ(alerts.shown().size(), 2u);
    // The old content survives only if the chosen file is left untouched until the replay's output
    // has been read.
    EXPECT_EQ(testing::readText(out / "earlier.cast"), "earlier");
    alerts.answer(0);
    // Counts the entries of the folder: earlier.cast alone, so neither the failed replay nor a
    // temporary file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1)
        << "nothing left beside it";

    // The transcript formats read no chunks and still export.
    exportTo(Format::text, out / "transcript.txt");
    // Still the two alerts of the failed replays: the text export adds none.
    EXPECT_EQ(alerts.shown().size(), 2u);
    EXPECT_NE(testing::readText(out / "transcript.txt").find("$ make\nok"), std::string::npos);
}

TEST_F(HistoryViewModelTest, ADamagedOrBusyDatabaseShowsLessButNoError) {
    add(SessionFixture().with({line("kept")}));
    // A recorder in the middle of a save holds the write lock.
    auto recorder = std::make_unique<testing::OtherConnection>(databasePath());
    // The view model has not opened the database yet, and its first open cannot get past a held
    // write lock. The failure must not stick, as the reload after the rollback shows.
    recorder->exec("BEGIN IMMEDIATE");
    reloadAndWait();
    EXPECT_TRUE(vm().sessions().get().empty()) << "the first open waits out the lock, then gives up for now";
    recorder->exec("ROLLBACK");
    reloadAndWait();
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"kept"}) << "the next read opens it";
    recorder->exec("BEGIN IMMEDIATE");
    // With the selection cleared, the reload has to select the newest session and load its lines
    // again, so the check does not pass on lines that were still there.
    vm().setSelection(std::nullopt);
    reloadAndWait();
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"kept"}) << "once open, reading goes on beside a writer";
    recorder.reset();

    // A second fixture with its own home, whose database file is filled with bytes that are no
    // database. It shows an empty list, and no alert is raised.
    testing::BrowserFixture damaged;
    testing::writeText(damaged.databasePath(), std::string(8192, '\x5a'));
    damaged.reloadAndWait();
    EXPECT_TRUE(damaged.viewModel->sessions().get().empty());
    EXPECT_TRUE(damaged.alerts.shown().empty());
}

TEST_F(HistoryViewModelTest, OddTextIsLoadedAsStored) {
    const std::string invalid = "bad \xFF\xFE bytes";
    // The length 10 covers the NUL: 3 characters, the NUL and 6 more. Without it the string would
    // end after "nul".
    const std::string withNul("nul\0inside", 10);
    const std::string huge(2'000'000, 'x');
    add(SessionFixture().with({line(invalid), line(withNul), line(huge)}));
    reloadAndWait();
    ASSERT_EQ(vm().lines().get().size(), 3u);
    // The bytes stay as they are here, invalid UTF-8 included; replacing them for display is left
    // to the transcript view.
    EXPECT_EQ(vm().lines().get()[0].text, invalid);
    EXPECT_EQ(vm().lines().get()[2].text.size(), huge.size());
}

// A real recorder writes the session while the window refreshes: lines that
// scrolled off its screen arrive as transcript lines, the screen as the tail.
TEST_F(HistoryViewModelTest, ARealRecordingAppearsLiveAndEnds) {
    const std::string work = home.home() + "/work";
    std::filesystem::create_directories(work);
    // The manager never turns history on in this test, so the file is put in the recorder's
    // history folder by hand before the recorder starts.
    testing::writeText(home.historyFolder() + "/enabled", "");
    // The script stops after each batch of 40 lines until a file appears in its working folder:
    // "go" lets the second batch run, "end" lets it finish. This way the test decides when output
    // comes and does not depend on timing.
    const std::string script =
        "for i in $(seq 1 40); do echo first-$i; done; while [ ! -e go ]; do sleep 0.05; done; "
        "for i in $(seq 1 40); do echo second-$i; done; while [ ! -e end ]; do sleep 0.05; done";
    testing::Terminal terminal;
    const pid_t pid = testing::spawnOn(
        terminal, {testing::builtRecorder, "record", "--history", home.historyFolder(), "--", "/bin/sh", "-c", script},
        {"HOME=" + home.home(), "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"}, work);
    ASSERT_TRUE(terminal.waitForText("first-40")) << terminal.shown();

    vm().armRefreshTimer();
    // The recorder saves in real time, about once a second.
    const auto until = [&](const std::function<bool()>& done) {
        // Each turn sleeps 0.1 seconds, so the 300 turns give the recorder at least 30 seconds.
        // The sleep lets it save in real time, and the advance then makes the refresh timer fire.
        // The terminal is drained all along, because a full terminal buffer would block the
        // recorder's output.
        for (int turn = 0; turn < 300 && !done(); ++turn) {
            terminal.drainFor(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            loop.advance(HistoryViewModel::refreshInterval);
            settle([&] { return loaded(); });
            // The recorder may not have written its session when the first turns run. Until one is
            // selected a refresh has nothing to follow, so the list is reloaded.
            if (!vm().selection().get()) reloadAndWait();
        }
        return done();
    };
    const auto shows = [&](const std::string& text) {
        const auto texts = lineTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    const auto onScreen = [&](const std::string& text) {
        const auto& selected = vm().selected().get();
        return selected && selected->tail && selected->tail->find(text) != std::string::npos;
    };
    // The two conditions look at different places: "first-1" has left the screen and is a stored
    // line, while "first-40" is still on the screen and so in the tail.
    ASSERT_TRUE(until([&] { return shows("first-1") && onScreen("first-40"); }))
        << ::testing::PrintToString(lineTexts());
    EXPECT_EQ(vm().selected().get()->state, State::recording);
    EXPECT_EQ(vm().selected().get()->cwd, work);
    int batches = 0;
    const Token watch = vm().lines().observe([&](const auto&) { ++batches; });

    testing::writeText(work + "/go", "");
    // The second batch pushes "first-40" off the screen, so it moves from the tail into the lines,
    // and "second-40" takes its place in the tail.
    ASSERT_TRUE(until([&] { return shows("first-40") && onScreen("second-40"); }))
        << ::testing::PrintToString(lineTexts());
    EXPECT_GE(batches, 1);
    EXPECT_EQ(lineTexts().front(), "first-1") << "appended to, not reloaded";

    testing::writeText(work + "/end", "");
    // The exit is read from the session's record in the database, not from the process; the child
    // is reaped only after that.
    ASSERT_TRUE(until([&] { return vm().selected().get()->state == State::exited; }));
    ::waitpid(pid, nullptr, 0);
}

} // namespace
} // namespace corvane
