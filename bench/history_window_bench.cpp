// The history window's three speed figures, on the real window offscreen
// with the application's own main loop, each the median of several runs:
//
//   open     selecting a session of 100,000 lines until it is drawn (store
//            read, then the transcript built, highlighted and painted)
//   append   200 new lines of a live session, with search words highlighted,
//            until drawn (what the main thread spends on the update)
//   search   a query over 1,000,000 stored lines, from the end of the 0.15 s
//            wait until the hits are drawn in the list, with a transcript of
//            100,000 lines open; beside it, the database's search alone
//
//   history_window_bench [--db FOLDER] [--runs N]
//
// With --db the history folder is kept and reused by later runs; without it
// it is built in a temporary folder (which takes a while) and removed.

#include "app/history/HistoryView.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/history/qt/HistoryWindow.hpp"
#include "app/history/qt/TranscriptView.hpp"
#include "app/sessions/SessionHistory.hpp"
#include "app/support/qt/QtMainLoop.hpp"
#include "bench/TerminalLines.hpp"
#include "core/history/HistoryDatabase.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using namespace corvane;

constexpr int sessionCount = 1000;
constexpr int linesPerSession = 1000;
constexpr int bigLines = 100000;
constexpr int appended = 200;

struct Quiet final : Alerts, SavePanel, Clipboard {
    Token show(Alert, Alerts::Answer) override { return {}; }
    Token show(Request, SavePanel::Answer) override { return {}; }
    void setText(const std::string&) override {}
};

std::int64_t addSession(HistoryDatabase& db, const std::string& uuid, double started, int lines,
                        bench::TerminalLines& maker, bool ends) {
    HistoryDatabase::NewSession session;
    session.uuid = uuid;
    session.started = Date::fromUnixTime(started);
    session.cwd = "/home/bob/src";
    session.recorderVersion = "bench";
    const std::int64_t id = db.createSession(session);
    for (int done = 0; done < lines; done += 500) {
        std::vector<HistoryDatabase::NewLine> batch;
        for (int i = done; i < std::min(lines, done + 500); ++i)
            batch.push_back({static_cast<double>(i), HistoryLine::Kind::output, maker.line()});
        db.append(id, {}, batch, std::string("bob@devbox ~/src % "), {"zsh"}, 120, 40, false,
                  Date::fromUnixTime(started + done));
    }
    if (ends) db.endSession(id, 0, Date::fromUnixTime(started + 1800));
    return id;
}

void build(const std::string& path) {
    HistoryDatabase db(path);
    bench::TerminalLines maker(42);
    const auto began = std::chrono::steady_clock::now();
    for (int s = 0; s < sessionCount; ++s)
        addSession(db, "bench-" + std::to_string(s), 1.7e9 + s * 3600.0, linesPerSession, maker, true);
    addSession(db, "big-finished", 1.7e9 + sessionCount * 3600.0, bigLines, maker, true);
    addSession(db, "big-live", 1.7e9 + (sessionCount + 1) * 3600.0, bigLines, maker, false);
    db.compact();
    std::fprintf(stderr, "built %d lines in %.0f s\n", sessionCount * linesPerSession + 2 * bigLines,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

// Runs the event loop until the condition holds (at most a minute).
bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char* name, const std::vector<double>& total, const std::vector<double>& part,
            const char* partName) {
    std::printf("%-8s median %7.1f ms (min %7.1f, max %7.1f)", name, median(total),
                *std::min_element(total.begin(), total.end()), *std::max_element(total.begin(), total.end()));
    if (!part.empty()) std::printf("; %s %.1f ms", partName, median(part));
    std::printf("\n");
}

struct Bench {
    std::string folder;
    int runs = 7;
    QtMainLoop loop;
    InMemoryUserDefaults defaults;
    Quiet quiet;
    std::unique_ptr<SessionHistory> history;
    std::unique_ptr<HistoryViewModel> viewModel;
    std::unique_ptr<HistoryView> view;
    std::unique_ptr<TranscriptView> transcript; // alone, for the transcript's own figures
    std::unique_ptr<HistoryWindow> window;

    void open() {
        SessionHistory::Configuration configuration;
        configuration.historyFolder = folder;
        configuration.zshrcPath = [] { return std::string("/nonexistent/.zshrc"); };
        history = std::make_unique<SessionHistory>(loop, defaults, quiet, configuration);
        viewModel = std::make_unique<HistoryViewModel>(
            HistoryViewModel::Context{loop, *history, quiet, quiet, quiet, "/home/bob"});
        view = std::make_unique<HistoryView>(*viewModel, *history, quiet,
                                             HistoryView::Environment{"/home/bob", HistoryFormats::current(),
                                                                      [] { return Date::now(); }});
        transcript = std::make_unique<TranscriptView>();
        transcript->resize(680, 540);
        transcript->show();
        viewModel->startReload();
        spinUntil([&] { return viewModel->sessions().get().size() == sessionCount + 2; });
    }

    void showTranscript() {
        transcript->update(view->transcript());
        transcript->repaint();
    }

    std::int64_t idOf(std::size_t newest) const { return viewModel->sessions().get()[newest].id; }
    void draw() {
        window->renderNow();
        window->repaint();
    }

    void openLargeTranscripts() {
        std::vector<double> total, reading;
        for (int run = 0; run < runs; ++run) {
            const std::int64_t id = idOf((run + 1) % 2); // the two large sessions in turn: a rebuild each time
            QElapsedTimer clock;
            clock.start();
            viewModel->setSelection(id);
            spinUntil([&] { return viewModel->selected().get() && viewModel->selected().get()->id == id &&
                                   viewModel->lines().get().size() >= bigLines; });
            reading.push_back(clock.nsecsElapsed() / 1e6);
            showTranscript();
            total.push_back(clock.nsecsElapsed() / 1e6);
        }
        report("open", total, reading, "of which reading the store");
    }

    void appendLiveLines() {
        const std::int64_t live = idOf(0);
        viewModel->setSelection(live);
        viewModel->setQuery("error build");
        spinUntil([&] { return viewModel->selected().get()->id == live && viewModel->lines().get().size() >= bigLines; });
        showTranscript();
        HistoryDatabase writer(folder + "/History.sqlite");
        bench::TerminalLines maker(99);
        viewModel->armRefreshTimer();
        std::vector<double> drawing;
        for (int run = 0; run < runs; ++run) {
            std::vector<HistoryDatabase::NewLine> batch;
            for (int i = 0; i < appended; ++i) batch.push_back({0, HistoryLine::Kind::output, maker.line()});
            writer.append(live, {}, batch, std::string("bob@devbox ~/src % make"), {"zsh"}, 120, 40, false,
                          Date::now());
            const std::size_t target = viewModel->lines().get().size() + appended;
            spinUntil([&] { return viewModel->lines().get().size() == target; }); // the 2 s refresh
            QElapsedTimer clock;
            clock.start();
            showTranscript();
            drawing.push_back(clock.nsecsElapsed() / 1e6);
        }
        viewModel->clearRefreshTimer();
        if (transcript->planner().renderedCount() != viewModel->lines().get().size())
            std::fprintf(stderr, "append: the transcript is behind\n");
        report("append", drawing, {}, "");
    }

    void search() {
        transcript.reset();
        window = std::make_unique<HistoryWindow>(*view);
        window->resize(980, 640);
        window->show();
        draw();
        HistoryDatabase reader(folder + "/History.sqlite");
        for (const char* query : {"error", "kerberos", "bu", "server request", "xylophone"}) {
            std::vector<double> total, drawing, store;
            for (int run = 0; run < runs; ++run) { // the database's own share, alone
                QElapsedTimer clock;
                clock.start();
                reader.search(query, std::nullopt, HistoryViewModel::hitLimit);
                store.push_back(clock.nsecsElapsed() / 1e6);
            }
            std::size_t hits = 0;
            for (int run = 0; run < runs; ++run) {
                viewModel->setQuery("");
                draw();
                QElapsedTimer clock;
                clock.start();
                double arrived = 0;
                const Token watch = viewModel->hits().observe([&](const auto&) { arrived = clock.nsecsElapsed() / 1e6; });
                viewModel->setQuery(query);
                spinUntil([&] { return !viewModel->hits().get().empty(); });
                draw();
                hits = viewModel->hits().get().size();
                total.push_back(clock.nsecsElapsed() / 1e6 - HistoryViewModel::searchDelay * 1000);
                drawing.push_back(clock.nsecsElapsed() / 1e6 - arrived);
            }
            const std::string name = std::string("search \"") + query + "\" (" + std::to_string(hits) + " hits)";
            std::printf("%-36s median %6.1f ms after the wait; of which drawing the list %.1f ms; the store alone %.1f ms\n",
                        name.c_str(), median(total), median(drawing), median(store));
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    std::string kept;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--db") kept = argv[++i];
        else if (std::string(argv[i]) == "--runs") bench.runs = std::max(1, std::atoi(argv[++i]));
    }
    std::string temporary;
    if (kept.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-window-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        temporary = pattern;
    }
    bench.folder = kept.empty() ? temporary : kept;
    std::filesystem::create_directories(bench.folder);
    if (!std::filesystem::exists(bench.folder + "/History.sqlite")) build(bench.folder + "/History.sqlite");

    bench.open();
    bench.openLargeTranscripts();
    bench.appendLiveLines();
    bench.search();

    bench.window.reset();
    bench.transcript.reset();
    bench.view.reset();
    bench.viewModel.reset();
    bench.history.reset();
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    return 0;
}
