/*
 * Checks the texts, states and alerts that a HistoryView hands out for the sessions in a store. A
 * test writes sessions with add(), brings them into the view model with a reload, and then reads
 * the view; a session added without a reload isn't in the lists yet. A search goes a longer way:
 * the query waits out a delay on the loop before its hits arrive. The grouping functions are
 * static and are tested first, on plain lists without a fixture. The fixture sets texts and dates
 * to en_US and UTC, so the expected strings don't follow the machine's own settings.
 */
#include "app/history/HistoryView.hpp"

#include "app/history/tests/BrowserTestSupport.hpp"
#include "app/support/tests/TaskTesting.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::browserNow;
using testing::line;
using testing::SessionFixture;
using Sidebar = HistoryView::Sidebar;
using DeleteRange = SessionHistory::DeleteRange;

// The loop, home folder, history, view model and alerts come from BrowserFixture. Members of a
// derived class are destroyed before its bases, so view_ goes before the objects it was built on.
class HistoryViewTest : public ::testing::Test, public testing::BrowserFixture {
protected:
    // The view is made on the first call, so a test can prepare files and sessions before it
    // exists. Later calls return the same view. The time function reads clock each time it is
    // called, not once at creation.
    HistoryView& view() {
        if (!view_) {
            view_ = std::make_unique<HistoryView>(
                *viewModel, *history, alerts,
                HistoryView::Environment{home.home(), HistoryFormats("en_US", "UTC"),
                                         [this] { return Date::fromUnixTime(clock); }});
        }
        return *view_;
    }
    // Setting the query only starts a timer, so the loop is advanced by the search delay to make
    // it due. Once no timers are left, the loop runs for a further 0.2 with a condition that is
    // never true, which gives the hits time to arrive. The function returns void because
    // ASSERT_TRUE can't be used in one that returns a value.
    void search(const std::string& query) {
        view().setQuery(query);
        loop.advance(HistoryViewModel::searchDelay);
        ASSERT_TRUE(settle([&] { return loop.timers().empty(); }));
        loop.runUntil([] { return false; }, 0.2);
    }

    double clock = browserNow; // 2023-11-14 22:13:20 UTC, a Tuesday
    std::unique_ptr<HistoryView> view_;
};

// Sets only the id and the start and leaves the other fields at their defaults, which is enough
// for the grouping functions.
HistorySession sessionAt(std::int64_t id, double unixTime) {
    HistorySession session;
    session.id = id;
    session.started = Date::fromUnixTime(unixTime);
    return session;
}

TEST(HistoryViewGroupingTest, SessionsAreGroupedByTheirLocalDay) {
    const HistoryFormats formats("en_US", "UTC");
    const double midnight = 1699920000; // 2023-11-14 00:00 UTC
    // In UTC the sessions start on the 14th at 00:01:00 and 00:00:10, on the 13th at 23:59:00, on
    // the 12th at 00:00:00, and on the 14th again at 00:00:30. Session 5 stands after older days
    // on purpose: it must join the first group, not open a second one for the same day.
    const std::vector<HistorySession> sessions{sessionAt(1, midnight + 60), sessionAt(2, midnight + 10),
                                               sessionAt(3, midnight - 60), sessionAt(4, midnight - 2 * 86400),
                                               sessionAt(5, midnight + 30)};
    // Midnight plus 80000 seconds is 22:13:20 on the same day, so the 14th is "Today".
    const auto groups = HistoryView::groupedByDay(sessions, formats, Date::fromUnixTime(midnight + 80000));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "Today");
    EXPECT_EQ(groups[0].day, Date::fromUnixTime(midnight));
    std::vector<std::int64_t> today;
    for (const auto& s : groups[0].sessions) today.push_back(s.id);
    // By start time the order would be 1, 5, 2 or its reverse, so this fails if grouping sorts the
    // sessions.
    EXPECT_EQ(today, (std::vector<std::int64_t>{1, 2, 5})) << "in the list's order";
    EXPECT_EQ(groups[1].title, "Yesterday");
    EXPECT_EQ(groups[2].title, "Sunday, November 12");

    // In Tokyo it is already the next morning, and the sessions either side
    // of midnight in London share a day.
    const auto tokyo = HistoryView::groupedByDay(sessions, HistoryFormats("en_US", "Asia/Tokyo"),
                                                 Date::fromUnixTime(midnight + 80000));
    // Tokyo is nine hours ahead, so now is 07:13 on the 15th. Sessions 1, 2, 3 and 5 fall between
    // 08:59 and 09:01 on the 14th, which is yesterday there, and session 4 at 09:00 on the 12th.
    // The 13th has no session and so gets no group.
    ASSERT_EQ(tokyo.size(), 2u);
    EXPECT_EQ(tokyo[0].title, "Yesterday");
    EXPECT_EQ(tokyo[0].sessions.size(), 4u);
    EXPECT_EQ(tokyo[1].title, "Sunday, November 12");
}

TEST(HistoryViewGroupingTest, HitsAreGroupedBySessionInTheOrderOfTheirFirstHit) {
    const std::vector<HistorySession> sessions{sessionAt(1, 10), sessionAt(2, 20), sessionAt(3, 30)};
    const auto hit = [](std::int64_t session, std::int64_t seq) {
        // The hit's id is made from session and seq, so hit(1, 5) is 105 and hit(1, 7) is 107. Ids
        // stay distinct as long as seq is below 100.
        return SearchHit{session * 100 + seq, session, seq, "x"};
    };
    // The second hit of session 1 comes after hits of other sessions and must still land in the
    // first group. Session 9 isn't in the list, so five hits give three groups.
    const std::vector<SearchHit> hits{hit(1, 5), hit(2, 1), hit(9, 1), hit(1, 7), hit(3, 2)};
    const auto groups = HistoryView::hitsBySession(sessions, hits);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].session.id, 1);
    EXPECT_EQ(groups[0].hits, (std::vector<SearchHit>{hit(1, 5), hit(1, 7)}));
    EXPECT_EQ(groups[1].session.id, 2);
    EXPECT_EQ(groups[2].session.id, 3) << "a hit of a session not in the list is left out";
}

TEST_F(HistoryViewTest, EmptyStatesFollowWhetherHistoryIsOn) {
    reloadAndWait();
    EXPECT_EQ(view().sidebar(), Sidebar::emptyState);
    EXPECT_EQ(view().emptyState().headline, "Session history is off");
    EXPECT_TRUE(view().emptyState().offersTurnOn);
    EXPECT_EQ(view().detailPlaceholder(), "") << "no sessions: an empty text, not \"Select a session\"";
    // There is nothing to pause while history is off, so there is no button at all rather than a
    // disabled one.
    EXPECT_EQ(view().pauseButton(), std::nullopt);

    view().turnOn();
    // The loop isn't run in between: turnOn() has to be finished when it returns. If it failed,
    // the message prints the reason.
    ASSERT_TRUE(history->isEnabled().get()) << history->lastError().get().value_or("");
    EXPECT_EQ(view().emptyState().headline, "No sessions yet");
    EXPECT_EQ(view().emptyState().message, "Open a new terminal window. Its session appears here as you work.");
    EXPECT_FALSE(view().emptyState().offersTurnOn);
    EXPECT_EQ(view().pauseButton(), (LabeledControl{"Pause Recording", "pause.circle", "Pause recording all terminals"}));
    view().togglePause();
    EXPECT_TRUE(history->isPaused().get());
    EXPECT_EQ(view().pauseButton()->title, "Resume Recording");
    EXPECT_EQ(view().pauseButton()->help, "Resume recording new and open terminals");
}

// The button did nothing visible when turning history on failed: only the
// log said why.
TEST_F(HistoryViewTest, AFailedTurnOnIsShownUnderTheButtonUntilHistoryIsOn) {
    // In UTF-8 the byte E9 starts a three-byte sequence, and the newline after it can't continue
    // one. The start-up file therefore can't be read as text, and turning history on fails.
    testing::writeText(home.zshrc(), "export NAME=caf\xE9\n"); // Latin-1, not UTF-8
    reloadAndWait();
    EXPECT_EQ(view().emptyState().error, std::nullopt);

    view().turnOn();
    ASSERT_FALSE(history->isEnabled().get());
    // One state is kept for all the checks below, so they describe the same moment.
    const HistoryView::EmptyState off = view().emptyState();
    EXPECT_EQ(off.headline, "Session history is off");
    EXPECT_TRUE(off.offersTurnOn);
    ASSERT_TRUE(off.error);
    EXPECT_EQ(off.error, history->lastError().get());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix.
    EXPECT_EQ(off.error->rfind("Couldn't turn on session history: ", 0), 0u) << *off.error;
    EXPECT_NE(off.error->find("isn't UTF-8"), std::string::npos) << *off.error;

    testing::writeText(home.zshrc(), "export NAME=cafe\n");
    // The same button is the way to try again: with the file readable, this call succeeds and also
    // removes the error of the first one.
    view().turnOn();
    ASSERT_TRUE(history->isEnabled().get()) << history->lastError().get().value_or("");
    EXPECT_EQ(view().emptyState().error, std::nullopt) << "cleared once history is on";
}

// A history folder others can change is not "no sessions yet": the sidebar
// says why nothing is there and what to do, until the window finds it fixed.
TEST_F(HistoryViewTest, HistoryThatCannotBeUsedIsSaidInsteadOfTheEmptyState) {
    // History is turned on first, because while it is off the sidebar would offer to turn it on.
    view().turnOn();
    ASSERT_TRUE(history->isEnabled().get()) << history->lastError().get().value_or("");
    ::chmod(home.data().c_str(), 0777);
    // The revision is noted before cameForward() starts the check. Read afterwards, it could
    // already include the change, and the wait below would then never end well.
    const std::int64_t revision = history->revision().get();
    view().cameForward();
    ASSERT_TRUE(settle([&] { return history->revision().get() > revision; }));
    reloadAndWait();
    EXPECT_EQ(view().sidebar(), Sidebar::emptyState);
    const HistoryView::EmptyState state = view().emptyState();
    EXPECT_EQ(state.symbol, "exclamationmark.triangle");
    EXPECT_EQ(state.headline, "Session history can't be used");
    EXPECT_EQ(state.message,
              home.data() + " can be changed by other users. Make it writable only by you (chmod go-w " +
                  home.data() +
                  "). Until then, new terminals aren't recorded and saved sessions can't be shown.");
    // History is still on here, so a button to turn it on would not help.
    EXPECT_FALSE(state.offersTurnOn);

    ::chmod(home.data().c_str(), 0700);
    view().cameForward();
    ASSERT_TRUE(settle([&] { return !history->unavailable().get(); }));
    // Once the folder is private again the usual empty state returns, and history didn't have to
    // be turned on a second time.
    EXPECT_EQ(view().emptyState().headline, "No sessions yet");
}

TEST_F(HistoryViewTest, TheSidebarShowsSessionsOrSearchResults) {
    add(SessionFixture().at(browserNow - 100).in(home.home()).with({line("make all"), line("done")}));
    add(SessionFixture().at(browserNow - 200).in("/srv/app").with({line("make test")}));
    reloadAndWait();
    EXPECT_EQ(view().sidebar(), Sidebar::sessionList);
    // Both sessions started within the last 200 seconds before 22:13:20, so they share one day.
    EXPECT_EQ(view().groupedByDay().size(), 1u);

    search("make");
    EXPECT_EQ(view().sidebar(), Sidebar::searchResults);
    const auto groups = view().hitsBySession();
    ASSERT_EQ(groups.size(), 2u);
    // "Nov 14, 2023" is exactly 12 characters, so only the date at the start of the title is
    // compared.
    EXPECT_EQ(view().hitGroupTitle(groups[0].session).substr(0, 12), "Nov 14, 2023");
    // The first group belongs to the newer session, whose folder is the home folder. The title
    // says "Home" for it instead of giving the path.
    EXPECT_NE(view().hitGroupTitle(groups[0].session).find("\u00B7 Home"), std::string::npos);
    EXPECT_EQ(view().searchNote(), std::nullopt);
    ASSERT_TRUE(view().header());
    EXPECT_EQ(view().transcript().highlight, "make") << "the transcript stays, highlighted";

    search("nothing-like-this");
    EXPECT_EQ(view().sidebar(), Sidebar::searchResults);
    EXPECT_EQ(view().searchNote(), "No matches");
    search("");
    EXPECT_EQ(view().sidebar(), Sidebar::sessionList);
}

// A search that gave up at its time budget read "No matches", and hits of
// the search before it must not stand for its result either.
TEST_F(HistoryViewTest, ASearchThatTookTooLongSaysSoAndShowsNoHits) {
    // Twenty sessions of ten lines give 200 lines that contain both "build" and "step", so either
    // query has hits in all twenty sessions when it runs to its end.
    for (int s = 0; s < 20; ++s) {
        std::vector<HistoryDatabase::NewLine> lines;
        for (int l = 0; l < 10; ++l)
            lines.push_back(line("build step " + std::to_string(l)));
        add(SessionFixture().at(browserNow - 1000 * (s + 1)).with(lines));
    }
    reloadAndWait();
    search("build");
    EXPECT_EQ(view().searchNote(), std::nullopt);
    EXPECT_EQ(view().hitsBySession().size(), 20u);

    // With a budget of zero a search gives up at once, whatever the speed of the machine.
    history->store().setSearchTimeBudget(std::chrono::milliseconds(0));
    search("build");
    EXPECT_TRUE(viewModel->searchGaveUp().get());
    EXPECT_EQ(view().searchNote(), "The search took too long");
    EXPECT_TRUE(view().hitsBySession().empty()) << "no hits, not those of an earlier search";
    // A different query, which would also match, has to report the same: giving up belongs to each
    // search, not to one query text.
    search("step");
    EXPECT_EQ(view().searchNote(), "The search took too long");

    // With the usual budget back, a search that finishes without hits must read "No matches"
    // again, so the note can't be left over from the search before.
    history->store().setSearchTimeBudget(HistoryDatabase::searchTimeBudget);
    search("nothing-like-this");
    EXPECT_FALSE(viewModel->searchGaveUp().get());
    EXPECT_EQ(view().searchNote(), "No matches");
    // The next search gives up again, so that clearing the query has something to reset.
    history->store().setSearchTimeBudget(std::chrono::milliseconds(0));
    search("build");
    search("");
    EXPECT_FALSE(viewModel->searchGaveUp().get()) << "a cleared query clears it";
    EXPECT_EQ(view().sidebar(), Sidebar::sessionList);
}

TEST_F(HistoryViewTest, PickingAHitFocusesItsLine) {
    const auto a = add(SessionFixture().at(browserNow - 100).with({line("alpha"), line("needle one")}));
    const auto b = add(SessionFixture().at(browserNow - 200).with({line("beta"), line("gamma"), line("needle two")}));
    reloadAndWait();
    // After a reload the newest session is selected, here the one started 100 seconds ago.
    ASSERT_EQ(viewModel->selection().get(), a);
    search("needle");
    const auto groups = view().hitsBySession();
    ASSERT_EQ(groups.size(), 2u);

    view().pickHit(groups[0].hits[0]);
    EXPECT_EQ(viewModel->focusSeq().get(), groups[0].hits[0].seq) << "the shown session only moves the focus";

    // The selection changes at once but the transcript is loaded later, so the test waits until
    // session b is the one shown before it reads the focus.
    view().pickHit(groups[1].hits[0]);
    EXPECT_EQ(viewModel->selection().get(), b);
    ASSERT_TRUE(settle([&] { return loaded() && viewModel->selected().get()->id == b; }));
    // Lines are counted from 0: "beta" is 0, "gamma" is 1 and "needle two" is 2.
    EXPECT_EQ(viewModel->focusSeq().get(), 2) << "the other session opens at the hit's line";
}

TEST_F(HistoryViewTest, TheTranscriptGetsATailOnlyWhileRecording) {
    add(SessionFixture().recording().with({line("x")}).showing("$ "));
    reloadAndWait();
    EXPECT_EQ(view().transcript().tail, "$ ");
    // The tail is kept apart from the recorded lines, so "$ " doesn't add to their number.
    EXPECT_EQ(view().transcript().lines->size(), 1u);
    EXPECT_EQ(view().detailPlaceholder(), std::nullopt);
    history->store(); // an interrupted session keeps its tail in the record, but shows none
    testing::runToEnd(loop, history->store().closeInterruptedSessions());
    reloadAndWait();
    // Without a selection the next reload has to choose the session again, so the checks below see
    // its state after it was closed.
    viewModel->setSelection(std::nullopt);
    reloadAndWait();
    EXPECT_EQ(viewModel->selected().get()->state, HistorySession::State::interrupted);
    EXPECT_EQ(view().transcript().tail, std::nullopt);
}

TEST_F(HistoryViewTest, DeletingASessionAsksFirst) {
    add(SessionFixture().at(browserNow - 200));
    const auto b = add(SessionFixture().at(browserNow - 100));
    view().deleteCommand();
    EXPECT_TRUE(alerts.shown().empty()) << "nothing loaded: the Delete key does nothing";
    reloadAndWait();

    view().deleteCommand();
    // The newer session b is selected after the reload, so the command now has something to ask
    // about.
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "Delete this session?");
    EXPECT_EQ(alerts.shown()[0].informativeText, "Its transcript is removed from this Mac and can't be recovered.");
    EXPECT_EQ(alerts.shown()[0].buttons, (std::vector<Alert::Button>{{"Delete", true}, {"Cancel", false}}));
    // Answers are positions in the button list: 1 is Cancel and 0 is Delete.
    alerts.answer(1);
    // A deletion that must not happen gives nothing to wait for, so the loop runs for a fixed time
    // and the count is checked afterwards.
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(viewModel->sessions().get().size(), 2u);

    view().confirmDelete(*viewModel->selected().get());
    alerts.answer(0);
    // The list shrinks and the selection moves on to the remaining session, which has to load as
    // well, so both are waited for.
    ASSERT_TRUE(settle([&] { return viewModel->sessions().get().size() == 1 && loaded(); }));
    EXPECT_NE(viewModel->selection().get(), b);
}

TEST_F(HistoryViewTest, TheToolbarDeletesRangesAndReloadsWhateverTheAnswer) {
    std::vector<std::string> titles;
    for (const auto& item : HistoryView::deleteItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Delete Last Hour\u2026", "Delete Last 24 Hours\u2026",
                                                "Delete Last 7 Days\u2026", "Delete All History\u2026"}));
    EXPECT_EQ(HistoryView::deleteMenu, (LabeledControl{"Delete", "trash", "Delete session history"}));

    // The start lies 600 seconds back, within the 3600 of the last hour, so deleting that range
    // empties the list.
    add(SessionFixture().at(browserNow - 600));
    view();
    int reads = 0;
    // Counts each time the list is set. Observing alone reports nothing, as the check for 0 below
    // relies on.
    const Token watch = viewModel->sessions().observe([&](const auto&) { ++reads; });
    view().deleteHistory(DeleteRange::hour);
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(reads, 0) << "not before the answer";
    alerts.answer(1);
    ASSERT_TRUE(settle([&] { return reads == 1; })) << "Cancel still reloads the list once";

    view().deleteHistory(DeleteRange::hour);
    alerts.answer(0);
    ASSERT_TRUE(settle([&] { return viewModel->sessions().get().empty(); }));
}

TEST_F(HistoryViewTest, ARevisionChangeReloads) {
    // The view is made before anything is added, and reloadAndWait() isn't called. The list can
    // fill only through the revision change that refreshStats() brings.
    view();
    add(SessionFixture());
    testing::runToEnd(loop, history->refreshStats());
    ASSERT_TRUE(settle([&] { return viewModel->sessions().get().size() == 1; }));
}

TEST_F(HistoryViewTest, RowsCarryTheirTexts) {
    add(SessionFixture().recording().in("/srv/api").running({"claude"}));
    reloadAndWait();
    const SessionRowContent row = view().row(viewModel->sessions().get()[0]);
    // The program "claude" gives the row its title, and the badge takes the letter C.
    EXPECT_EQ(row.title, "Claude Code");
    EXPECT_TRUE(row.isRecording);
    EXPECT_EQ(row.badge.letter, "C");
    // Only the last part of the folder is looked for in the subtitle, while the header below shows
    // the whole path.
    EXPECT_NE(row.subtitle.find("api"), std::string::npos);
    ASSERT_TRUE(view().header());
    EXPECT_EQ(view().header()->details, "/srv/api \u00B7 Claude Code \u00B7 Recording now");
}

} // namespace
} // namespace corvane
