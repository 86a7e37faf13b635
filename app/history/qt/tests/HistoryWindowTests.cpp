// The history window offscreen over a real database on the manual loop:
// selecting, searching, exporting, copying, deleting, the empty state and
// the toolbar; and a picture of the window with a session recorded by the
// real recorder, under the build folder for a person to look at.
#include "app/history/qt/HistoryWindow.hpp"

#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/SessionHeaderBar.hpp"
#include "app/history/qt/SidebarList.hpp"
#include "app/history/qt/TranscriptView.hpp"
#include "app/history/tests/BrowserTestSupport.hpp"
#include "app/model/tests/ModelTestSupport.hpp"
#include "app/shell/qt/QtPresenterWindows.hpp"
#include "app/support/qt/QtClipboard.hpp"
#include "app/support/qt/QtSavePanel.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/tests/PtySupport.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>

namespace corvane {
namespace {

using testing::browserNow;
using testing::line;
using testing::SessionFixture;

// The folder is made with its parents when it is not there yet; the picture is written by the
// caller, so a second run with the same name writes over the first picture.
QString screenshot(const char* name) {
    const QString folder = QString(CORVANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

// The tests run over the store, fake alerts, save panel, clipboard and manual loop that the base
// fixture supplies. A test first adds sessions or changes the home folder, then calls
// openWindow(). Nothing moves on by itself after that: a test advances the loop or pumps it before
// it looks at the window.
class HistoryWindowTest : public ::testing::Test, public testing::BrowserFixture {
protected:
    // Built at the first call, so what a test sets up before that is there when the window opens.
    // The view comes first because the window is built on a reference to it.
    HistoryWindow& window() {
        if (!window_) {
            // Locale and time zone are fixed so that the expected texts do not depend on the
            // machine. The closure reads clock at each call, so a test may still change the time
            // after the view exists.
            view_ = std::make_unique<HistoryView>(
                *viewModel, *history, alerts,
                HistoryView::Environment{home.home(), HistoryFormats("en_US", "UTC"),
                                         [this] { return Date::fromUnixTime(clock); }});
            window_ = std::make_unique<HistoryWindow>(*view_);
            window_->resize(980, 640);
            window_->show();
        }
        return *window_;
    }
    // Lets the store answer, then draws.
    void pump(const std::function<bool()>& done = [] { return true; }) {
        // ASSERT_TRUE needs a function returning void, and a failure leaves only pump(): drawing
        // is skipped, but the calling test goes on.
        ASSERT_TRUE(settle(done));
        // Queued Qt events are delivered before the drawing, so that it shows what they changed.
        // Tests that check whether the window redraws by itself call processEvents() without
        // pump(), since renderNow() would hide a missing watch.
        QCoreApplication::processEvents();
        window().renderNow();
    }
    void openWindow() {
        // Called for its effect: the view and the window have to exist before the reload, so that
        // they receive its result.
        window();
        reloadAndWait();
        pump();
    }
    // Types as a person would and waits for the search to end. Select-all and Backspace remove the
    // old query first, so an empty text is a valid argument: type("") clears the field and ends
    // the search.
    void type(const QString& text) {
        window().searchField().setFocus();
        QTest::keyClick(&window().searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window().searchField(), Qt::Key_Backspace);
        QTest::keyClicks(&window().searchField(), text);
        // The search waits for searchDelay after the last key. On the manual loop that time passes
        // only by advancing it; without this line the query would stay pending.
        loop.advance(HistoryViewModel::searchDelay);
        pump([&] { return loop.timers().empty(); });
        // The condition is never true, so this runs the loop for the whole 0.2 limit and lets late
        // work arrive before the last drawing.
        loop.runUntil([] { return false; }, 0.2);
        pump();
    }
    void click(QListView& list, int row) {
        // visualRect() answers in the viewport's coordinates, so the click below goes to the
        // viewport and not to the list around it.
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }
    QString transcriptText() { return window().transcript().text().toPlainText(); }

    double clock = browserNow;
    // Members are destroyed in reverse order: the window, then the view it refers to, then the
    // clock that the view's closure reads. Moving these lines would leave a reference to something
    // already gone.
    std::unique_ptr<HistoryView> view_;
    std::unique_ptr<HistoryWindow> window_; // last: goes first
};

TEST_F(HistoryWindowTest, SelectingASessionShowsItsTranscript) {
    const auto older = add(SessionFixture().at(browserNow - 7200).in("/srv/api").with({line("older output")}));
    add(SessionFixture().at(browserNow - 600).with({line("newer output")}));
    openWindow();
    EXPECT_EQ(window().sidebarStack().currentWidget(), &window().sessionList());
    const auto& rows = window().sessionModel().rows();
    // Two sessions on the same day share one heading: row 0 is "Today", row 1 the newer session
    // and row 2 the older one.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "Today");
    EXPECT_EQ(rows[2].session->title, "api");
    EXPECT_TRUE(transcriptText().contains("newer output")) << "the newest opens first";

    click(window().sessionList(), 2);
    // The selection follows the click at once, but the transcript is read from the store, hence
    // the pump until it is loaded.
    EXPECT_EQ(viewModel->selection().get(), older);
    pump([&] { return loaded(); });
    EXPECT_TRUE(transcriptText().startsWith("older output"));
    EXPECT_EQ(window().header().detailsLabel().text().toStdString(), "/srv/api \u00B7 10 minutes");
}

TEST_F(HistoryWindowTest, TypingASearchListsHitsAndAHitOpensItsLine) {
    add(SessionFixture().at(browserNow - 7200).with({line("alpha"), line("beta"), line("needle in older")}));
    add(SessionFixture().at(browserNow - 600).with({line("needle in newer")}));
    openWindow();
    type("needle");
    EXPECT_EQ(viewModel->query().get(), "needle");
    EXPECT_EQ(window().sidebarStack().currentWidget(), &window().searchList());
    const auto& rows = window().searchModel().rows();
    ASSERT_EQ(rows.size(), 4u) << "two sessions, each a heading and a hit";
    // Rows 0 and 1 are the newer session's heading and hit, rows 2 and 3 the older one's. The
    // hit's text begins with the matching word, so its first run is the highlighted one.
    EXPECT_EQ(rows[3].runs[0], (SessionTexts::SnippetRun{"needle", true}));

    click(window().searchList(), 3); // the older session's hit
    // Being loaded is not enough, as the session opened before was loaded too. The focus on 2, the
    // third line counted from 0, tells that the clicked hit has arrived.
    pump([&] { return loaded() && viewModel->focusSeq().get() == 2; });
    EXPECT_TRUE(transcriptText().contains("needle in older"));
    const int focused = window().transcript().text().document()->findBlockByNumber(2).position();
    EXPECT_EQ(window().transcript().text().textCursor().position(), focused);

    type("zzz-nothing");
    ASSERT_EQ(window().searchModel().rows().size(), 1u);
    EXPECT_EQ(window().searchModel().rows()[0].text, "No matches");
    type("");
    EXPECT_EQ(window().sidebarStack().currentWidget(), &window().sessionList());
}

// Giving up leaves the hits as empty as finding nothing did, so the list
// follows whether the search gave up, not only its hits.
TEST_F(HistoryWindowTest, ASearchThatTookTooLongSaysSoInTheList) {
    // Twenty sessions of ten lines give 200 lines with the word "build". The second search thus
    // has plenty to find, and an empty list can only come from giving up.
    for (int s = 0; s < 20; ++s) {
        std::vector<HistoryDatabase::NewLine> lines;
        for (int l = 0; l < 10; ++l)
            lines.push_back(line("build step " + std::to_string(l)));
        add(SessionFixture().at(browserNow - 1000 * (s + 1)).with(lines));
    }
    openWindow();
    // This leaves the list without hits. The next search ends without hits too, so only the flag
    // for giving up differs between the two results.
    type("zzz-nothing");
    ASSERT_EQ(window().searchModel().rows().size(), 1u);
    EXPECT_EQ(window().searchModel().rows()[0].text, "No matches");

    history->store().setSearchTimeBudget(std::chrono::milliseconds(0));
    // The keys are sent without type(), whose pump would draw the window in any case. Typing over
    // the selected text replaces it, so no Backspace is needed.
    QTest::keyClick(&window().searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&window().searchField(), "build");
    QCoreApplication::processEvents(); // the new query is drawn before its search ends
    loop.advance(HistoryViewModel::searchDelay);
    ASSERT_TRUE(settle([&] { return viewModel->searchGaveUp().get(); }));
    QCoreApplication::processEvents(); // only what the window watches is drawn again
    ASSERT_EQ(window().searchModel().rows().size(), 1u) << "no hits, no sections";
    EXPECT_EQ(window().searchModel().rows()[0].text, "The search took too long");
}

TEST_F(HistoryWindowTest, TheHeaderExportsAndCopies) {
    add(SessionFixture().in(home.home()).with({line("$ make"), line("ok")}));
    openWindow();
    QMenu* menu = window().header().exportButton().menu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[2]->text(), "Replay File (asciicast)\u2026");
    menu->actions()[1]->trigger();
    ASSERT_TRUE(savePanel.isOpen());
    // Stays in scope until the end of the test, as the export writes into this folder after the
    // panel has been answered.
    const testing::TempFolder out;
    const std::string path = out / savePanel.requests().back().defaultName;
    // rfind() from position 0 can match only at the start, so this checks the prefix and leaves
    // the rest of the name open.
    EXPECT_EQ(savePanel.requests().back().defaultName.rfind("Terminal Home ", 0), 0u);
    savePanel.answer(path);
    // Waits for no particular result, so the window is drawn while the export is still running.
    // The three checks below hold only in that state; the pump after them waits for its end.
    pump();
    EXPECT_TRUE(window().header().spinner().isVisibleTo(&window()));
    EXPECT_FALSE(window().header().exportButton().isEnabled());
    EXPECT_TRUE(window().header().copyButton().isEnabled());
    pump([&] { return !viewModel->isExporting().get(); });
    EXPECT_FALSE(window().header().spinner().isVisibleTo(&window()));
    EXPECT_NE(testing::readText(path).find("$ make\nok"), std::string::npos) << testing::readText(path);

    QTest::mouseClick(&window().header().copyButton(), Qt::LeftButton);
    // Comparing the whole list also proves that one click copies once, and that the lines are
    // joined without a line break at the end.
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"$ make\nok"});
}

TEST_F(HistoryWindowTest, TheDeleteKeyAsksAboutTheSelectedSession) {
    add(SessionFixture());
    openWindow();
    window().sessionList().setFocus();
    QTest::keyClick(&window().sessionList(), Qt::Key_Delete);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "Delete this session?");
    // Button 0 confirms the deletion. The session leaves the list only when the store has
    // answered, so the pump waits for the list to be empty.
    alerts.answer(0);
    pump([&] { return viewModel->sessions().get().empty(); });
    EXPECT_EQ(window().sidebarStack().currentWidget(), &window().emptyState());
}

TEST_F(HistoryWindowTest, EmptyStateAndToolbarFollowTheManager) {
    openWindow();
    EXPECT_EQ(window().sidebarStack().currentWidget(), &window().emptyState());
    EXPECT_EQ(window().emptyHeadline().text(), "Session history is off");
    // isVisibleTo() tells whether the button would show with the window, so the result depends on
    // the window's own hiding and showing, not on the screen.
    EXPECT_TRUE(window().turnOnButton().isVisibleTo(&window()));
    EXPECT_FALSE(window().pauseButton().isVisibleTo(&window()));
    EXPECT_EQ(window().detailStack().currentWidget(), &window().placeholder());
    EXPECT_EQ(window().placeholder().text(), "");
    ASSERT_EQ(window().deleteButton().menu()->actions().size(), 4);

    QTest::mouseClick(&window().turnOnButton(), Qt::LeftButton);
    pump();
    ASSERT_TRUE(history->isEnabled().get());
    EXPECT_EQ(window().emptyHeadline().text(), "No sessions yet");
    EXPECT_FALSE(window().turnOnButton().isVisibleTo(&window()));
    EXPECT_EQ(window().pauseButton().text(), "Pause Recording");
    QTest::mouseClick(&window().pauseButton(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(history->isPaused().get());
    EXPECT_EQ(window().pauseButton().text(), "Resume Recording");
    EXPECT_EQ(window().pauseButton().toolTip(), "Resume recording new and open terminals");

    // The last of the four entries deletes everything. The alert is left unanswered: the test
    // checks that the question comes first.
    window().deleteButton().menu()->actions()[3]->trigger();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "Delete all session history?");
}

// A history folder others can change: the sidebar says so, why and what to
// do, and the pause stays as it is on disk while the failure is told. The
// picture is for a person to look at.
TEST_F(HistoryWindowTest, HistoryThatCannotBeUsedIsSaidAndAPauseFailsAloud) {
    openWindow();
    // History is turned on before the folder's mode changes, so the test covers a history that was
    // in use and then became unusable.
    QTest::mouseClick(&window().turnOnButton(), Qt::LeftButton);
    pump();
    ASSERT_TRUE(history->isEnabled().get());
    ::chmod(home.data().c_str(), 0777);
    // Taken before cameForward(), which has the folder looked at again. Read afterwards, it might
    // already include the change, and the wait for a higher revision would not end.
    const std::int64_t revision = history->revision().get();
    view_->cameForward();
    pump([&] { return history->revision().get() > revision; });
    reloadAndWait();
    pump();
    EXPECT_EQ(window().sidebarStack().currentWidget(), &window().emptyState());
    EXPECT_EQ(window().emptyHeadline().text(), "Session history can't be used");
    EXPECT_FALSE(window().turnOnButton().isVisibleTo(&window()));
    ASSERT_TRUE(window().grab().save(screenshot("history-window-unavailable.png")));

    QTest::mouseClick(&window().pauseButton(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(history->isPaused().get());
    EXPECT_EQ(window().pauseButton().text(), "Pause Recording") << "no flag was made";
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "Couldn't pause recording.");
    alerts.answer(0);
    ::chmod(home.data().c_str(), 0700);
}

// A failed turn-on showed nothing in the window; the error now stands under
// the button, as in the settings section, until history is on. The picture
// is for a person to look at: a long error wraps beside its symbol.
TEST_F(HistoryWindowTest, AFailedTurnOnShowsTheErrorUnderTheButton) {
    // The byte E9 opens a three-byte sequence in UTF-8, but a line break follows it, so the file
    // cannot be read as UTF-8 and turning history on fails.
    testing::writeText(home.zshrc(), "export NAME=caf\xE9\n"); // Latin-1, not UTF-8
    openWindow();
    EXPECT_FALSE(window().emptyError().isVisibleTo(&window()));

    QTest::mouseClick(&window().turnOnButton(), Qt::LeftButton);
    QCoreApplication::processEvents(); // drawn because the window watches the error
    ASSERT_FALSE(history->isEnabled().get());
    EXPECT_EQ(window().emptyHeadline().text(), "Session history is off");
    EXPECT_TRUE(window().turnOnButton().isVisibleTo(&window()));
    ASSERT_TRUE(window().emptyError().isVisibleTo(&window()));
    EXPECT_EQ(window().emptyErrorText().text().toStdString(), history->lastError().get().value_or(""));
    EXPECT_EQ(window().emptyErrorText().palette().color(QPalette::WindowText), HistoryStyle::red());
    // Laid out for the new text once the layouts' turns have come.
    const QLabel& text = window().emptyErrorText();
    // A wrapped label's needed height depends on its width, and layouts settle over several turns
    // of the event loop. Until then the geometry checked below would still be that of the old
    // text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text.height() >= text.heightForWidth(text.width()); }, 5000))
        << "every line shows";
    EXPECT_GE(window().emptyError().geometry().top(), window().turnOnButton().geometry().bottom())
        << "below the button";
    EXPECT_LE(window().emptyError().geometry().right(), window().emptyState().width()) << "wrapped, not cut";
    // More than two lines' height proves that the error is long enough to wrap; with a short one
    // the checks above would prove little.
    EXPECT_GT(text.heightForWidth(text.width()), text.fontMetrics().height() * 2) << "a long error wraps";
    ASSERT_TRUE(window().grab().save(screenshot("history-window-off-error.png")));

    // With the file readable again the same button succeeds, which shows that the earlier error
    // does not block another try and disappears once history is on.
    testing::writeText(home.zshrc(), "export NAME=cafe\n");
    QTest::mouseClick(&window().turnOnButton(), Qt::LeftButton);
    pump();
    ASSERT_TRUE(history->isEnabled().get()) << history->lastError().get().value_or("");
    EXPECT_EQ(window().emptyHeadline().text(), "No sessions yet");
    EXPECT_FALSE(window().emptyError().isVisibleTo(&window()));
}

TEST(QtPortsTest, TheClipboardAndTheSavePanelAnswerOnTheEventLoop) {
    QtClipboard clipboard;
    // The three bytes are the UTF-8 form of U+2014. Comparing with the QString below shows that
    // the text is converted as UTF-8 on its way to the clipboard.
    clipboard.setText("copied \xE2\x80\x94 text");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied \u2014 text");

    QtSavePanel panel;
    // The outer optional tells whether the callback has run, the inner one what it was given. A
    // single optional could not tell "not answered yet" from an answer without a path.
    std::optional<std::optional<std::string>> answer;
    Token open = panel.show({"Terminal 2026.txt", "txt", "Plain Text"},
                            [&](std::optional<std::string> path) { answer = std::move(path); });
    EXPECT_FALSE(answer) << "never inside show()";
    QFileDialog* dialog = nullptr;
    // The panel does not hand out its dialog, so it is looked up among the application's top-level
    // widgets; hidden dialogs are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->nameFilters().front().contains("*.txt"));
    const testing::TempFolder out;
    dialog->setDirectory(QString::fromStdString(out.path()));
    dialog->selectFile("chosen.txt");
    // QFileDialog::accept() is protected, while QDialog's is public. The call is virtual, so the
    // file dialog's own version still runs, with its handling of the chosen file.
    static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, out / "chosen.txt");

    Token cancelled = panel.show({"x.md", "md", "Markdown"}, [&](std::optional<std::string> path) { answer = path; });
    // The first answer is still in here and would make the last check fail. It has to go before
    // the cancelling, so that an answer caused by that would be seen.
    answer.reset();
    cancelled.cancel();
    // Gives an answer that was merely queued the chance to arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer) << "closed by its owner: no answer";
}

// One run of the application that opens the history window.
struct Launch {
    // The members are built in the order of their declaration: windows has to come before model,
    // whose context refers to it, and is destroyed after it. The world belongs to the caller and
    // has to outlive the launch.
    Launch(testing::ModelWorld& world, const QString& frames)
        : windows({}, frames), model(AppContext{world.desktop.platform(), world.documents(), windows, world.defaults,
                                                world.alerts, world.history}) {
        model.presenter().showHistory(model);
    }
    QtPresenterWindows windows;
    AppModel model;
};

TEST(HistoryPresenterTest, TheOneWindowOpensFromTheApplicationAndRemembersItsFrame) {
    testing::ModelWorld world;
    const testing::TempFolder settings;
    // Both launches share this file in a temporary folder, so the second one finds what the first
    // one saved and no real settings are touched.
    const QString frames = QString::fromStdString(settings / "frames.ini");
    const auto windowTitled = [](const QString& title) -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == title && widget->isVisible()) return widget;
        }
        return nullptr;
    };
    {
        // The block ends the first launch, window and model included, before the second begins.
        // The size can then reach the second only through the frames file.
        Launch first(world, frames);
        QWidget* window = windowTitled("Corvane Session History");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->size(), QSize(980, 640));
        EXPECT_EQ(window->minimumSize(), QSize(720, 420));
        EXPECT_NE(window->findChild<HistoryWindow*>(), nullptr);
        EXPECT_EQ(world.loop.repeatingTimerCount(), 1u) << "the live refresh runs while it is open";

        // Differs from the default 980 by 640 and lies above the minimum of 720 by 420, so the
        // size found later can be neither the default nor a corrected value.
        window->resize(800, 500);
        window->close();
        EXPECT_FALSE(window->isVisible()) << "hidden, not destroyed";
        EXPECT_EQ(world.loop.repeatingTimerCount(), 0u);
        first.model.presenter().showHistory(first.model);
        EXPECT_EQ(windowTitled("Corvane Session History"), window) << "the same window again";
        window->close();
    }
    Launch second(world, frames);
    QWidget* window = windowTitled("Corvane Session History");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(800, 500)) << "the next launch opens with the remembered frame";
}

// A session recorded by the real recorder, beside a few written directly.
TEST_F(HistoryWindowTest, PictureOfTheWindowWithARecordedSession) {
    const std::string project = home.home() + "/src/corvane";
    std::filesystem::create_directories(project);
    testing::writeText(project + "/notes.txt",
                       "Release checklist\n- run the test suite\n- update the changelog\n- tag the release\n");
    // Turned on directly, as there is no window yet, and before the recorder starts writing into
    // the history folder.
    history->enable();
    ASSERT_TRUE(history->isEnabled().get()) << history->lastError().get().value_or("");
    testing::Terminal terminal(100, 30);
    // The shell runs with -f, so it skips the user's startup files, and with a fixed prompt ending
    // in "$ ", which the waits below look for. HOME is the test's folder, not the real one.
    const pid_t pid = testing::spawnOn(
        terminal,
        {testing::builtRecorder, "record", "--history", home.historyFolder(), "--", "/bin/zsh", "-f", "-i"},
        {"HOME=" + home.home(), "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "PS1=%~ $ ",
         "TERM_PROGRAM=Ghostty"},
        project);
    ASSERT_TRUE(terminal.waitForText("$ ")) << terminal.shown();
    for (const char* command : {"echo 'Building the release'\r", "ls -l\r", "cat notes.txt\r",
                                "printf 'checking %s ... ok\\n' parser store window\r"}) {
        // What was shown so far ends in a prompt. Forgetting it first keeps the wait from taking
        // that prompt for the one after the command.
        terminal.forget();
        terminal.type(command);
        ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
            // The first line break ends the echoed command, so a "$ " after it is the next prompt:
            // the command has finished and the shell is ready for another.
            return shown.find("\n") != std::string::npos && shown.find("$ ", shown.find("\n")) != std::string::npos;
        })) << terminal.shown();
    }
    terminal.type("exit\r");
    // The terminal closes when the shell has ended. Waiting for the process afterwards makes sure
    // that the recorder has exited before its session is read.
    ASSERT_TRUE(terminal.waitForClose()) << terminal.shown();
    ::waitpid(pid, nullptr, 0);

    // The other sessions date from the recorded one's day.
    clock = Date::now().unixTime();
    // Five minutes, a little over a day and three days back, so the picture shows sessions of
    // different days, one of them still recording.
    add(SessionFixture().at(clock - 300).recording().in(home.home() + "/src/api").on("Ghostty").running({"claude"})
            .with({line("Reading the failing test"), line("Edited store.cpp")}).showing("> fix the flaky test"));
    add(SessionFixture().at(clock - 86400 - 4000).in(home.home()).running({"codex", "git"})
            .with({line("git log --oneline")}));
    add(SessionFixture().at(clock - 3 * 86400).in("/var/log").with({line("tail -f syslog")}));

    openWindow();
    // The recorder runs as its own process and does not report the session's id, so the session is
    // found by its folder, which none of the added ones uses.
    std::optional<std::int64_t> recorded;
    for (const HistorySession& session : viewModel->sessions().get()) {
        if (session.cwd == project) recorded = session.id;
    }
    ASSERT_TRUE(recorded) << "the recorder wrote the session";
    // Headings take up rows as well, so the model is asked for the session's row.
    click(window().sessionList(), window().sessionModel().rowOfSession(*recorded));
    pump([&] { return loaded(); });
    EXPECT_TRUE(transcriptText().contains("Release checklist"));
    // The typed command holds "%s" in place of the word, so this text can come only from the
    // output of printf and not from the echoed command line.
    EXPECT_TRUE(transcriptText().contains("checking window ... ok"));
    ASSERT_TRUE(window().grab().save(screenshot("history-window.png")));

    type("release");
    EXPECT_FALSE(window().searchModel().rows().empty());
    ASSERT_TRUE(window().grab().save(screenshot("history-window-search.png")));
}

} // namespace
} // namespace corvane
