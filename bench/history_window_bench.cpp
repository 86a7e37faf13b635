// The history window's figures, on the real window offscreen with the
// application's own main loop; the speed figures are each the median of
// several runs:
//
//   memory   this process's resident memory with the window open before a
//            large transcript (a recorded `cat` of 300,004 lines, about 14 MB)
//            is shown, with it shown (and the peak on the way), and after a
//            small session is selected instead; one line per run
//   export   the large session exported as asciicast, text and Markdown
//            through the view model (from the save panel's answer until the
//            file is written), and the asciicast's text made alone
//   open     selecting a session of 100,000 lines until it is drawn (store
//            read, then the transcript built, highlighted and painted)
//   append   200 new lines of a live session, with search words highlighted,
//            until drawn (what the main thread spends on the update)
//   search   a query over 1,000,000 stored lines, from the end of the 0.15 s
//            wait until the hits are drawn in the list, with a transcript of
//            100,000 lines open; beside it, the database's search alone
//
//   history_window_bench [--db FOLDER] [--runs N] [--only memory|export|speed]
//                        [--heaps per-thread]
//
// With --db the history folder is kept and reused by later runs; without it
// it is built in a temporary folder (which takes a while) and removed.
// --heaps per-thread leaves the allocator's heaps as the C library sets them,
// to compare with the application's one heap.

#include "app/history/HistoryView.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/history/qt/HistoryWindow.hpp"
#include "app/history/qt/TranscriptView.hpp"
#include "app/sessions/SessionHistory.hpp"
#include "app/support/qt/QtMainLoop.hpp"
#include "bench/TerminalLines.hpp"
#include "core/base/FreedMemory.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/TranscriptExport.hpp"
#include "recorder/TranscriptProcessor.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
constexpr int largeLines = 300004;
constexpr const char* largeUUID = "large-cat";

// The save panel answers with `exportPath` when one is set.
struct Quiet final : Alerts, SavePanel, Clipboard {
    Token show(Alert, Alerts::Answer) override { return {}; }
    Token show(Request, SavePanel::Answer answer) override {
        if (!exportPath.empty()) answer(exportPath);
        return {};
    }
    void setText(const std::string&) override {}
    std::string exportPath;
};

std::int64_t createSession(HistoryDatabase& db, const std::string& uuid, double started) {
    HistoryDatabase::NewSession session;
    session.uuid = uuid;
    session.started = Date::fromUnixTime(started);
    session.cwd = "/home/bob/src";
    session.recorderVersion = "bench";
    return db.createSession(session);
}

std::int64_t addSession(HistoryDatabase& db, const std::string& uuid, double started, int lines,
                        bench::TerminalLines& maker, bool ends) {
    const std::int64_t id = createSession(db, uuid, started);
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

// A text file of `largeLines` lines printed with cat, saved as the recorder
// saves it: read from the terminal 4 KiB at a time, turned into lines by the
// transcript processor, stored every 512 KiB with its compressed chunk.
void addLargeSession(HistoryDatabase& db, double started) {
    bench::TerminalLines maker(7);
    std::string shown;
    for (int i = 0; i < largeLines; ++i)
        shown += maker.line() + "\r\n";
    const std::int64_t id = createSession(db, largeUUID, started);
    TranscriptProcessor processor(120, 40);
    constexpr std::size_t readBytes = 4096, saveBytes = 512 * 1024;
    double time = 0;
    for (std::size_t at = 0; at < shown.size(); at += saveBytes) {
        const std::size_t end = std::min(shown.size(), at + saveBytes);
        HistoryDatabase::Batch save;
        std::vector<std::uint8_t> raw(shown.begin() + static_cast<std::ptrdiff_t>(at),
                                      shown.begin() + static_cast<std::ptrdiff_t>(end));
        std::vector<ChunkCodec::Event> events;
        const double chunkTime = time;
        for (std::size_t read = 0; read < raw.size(); read += readBytes) {
            const std::size_t length = std::min(readBytes, raw.size() - read);
            time += 0.0005;
            events.push_back(ChunkCodec::Event::output(time, static_cast<std::int64_t>(length)));
            for (auto& line : processor.consume(std::span(raw).subspan(read, length), time))
                save.lines.push_back({time, line.kind, line.text});
        }
        save.chunks.push_back({chunkTime, static_cast<std::int64_t>(raw.size()), ChunkCodec::compress(raw),
                               ChunkCodec::encodeTiming(events, chunkTime)});
        save.tail = "bob@devbox ~/src % ";
        save.programs = {"zsh", "cat"};
        save.cols = 120;
        save.rows = 40;
        save.at = Date::fromUnixTime(started + time);
        db.append(id, {&save});
    }
    db.endSession(id, 0, Date::fromUnixTime(started + time + 1));
}

// A folder built before the large session was added gets it now.
void addLargeSessionIfMissing(const std::string& path) {
    HistoryDatabase db(path);
    for (const HistorySession& session : db.sessions(std::nullopt, std::nullopt, sessionCount + 3))
        if (session.uuid == largeUUID) return;
    addLargeSession(db, 1.7e9 - 3600.0);
    db.compact();
}

void build(const std::string& path) {
    HistoryDatabase db(path);
    bench::TerminalLines maker(42);
    const auto began = std::chrono::steady_clock::now();
    for (int s = 0; s < sessionCount; ++s)
        addSession(db, "bench-" + std::to_string(s), 1.7e9 + s * 3600.0, linesPerSession, maker, true);
    addSession(db, "big-finished", 1.7e9 + sessionCount * 3600.0, bigLines, maker, true);
    addSession(db, "big-live", 1.7e9 + (sessionCount + 1) * 3600.0, bigLines, maker, false);
    // Older than the others, so that the newest two stay the large ones above.
    addLargeSession(db, 1.7e9 - 3600.0);
    db.compact();
    std::fprintf(stderr, "built %d lines in %.0f s\n",
                 sessionCount * linesPerSession + 2 * bigLines + largeLines,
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

// This process's resident memory now and at its peak, in MB.
struct Memory {
    double resident = 0;
    double peak = 0;
};

Memory memory() {
    std::ifstream status("/proc/self/status");
    Memory result;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) result.resident = std::atof(line.c_str() + 6) / 1024;
        if (line.starts_with("VmHWM:")) result.peak = std::atof(line.c_str() + 6) / 1024;
    }

    return result;
}

// From here on the peak counts anew.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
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
        spinUntil([&] { return viewModel->sessions().get().size() == sessionCount + 3; });
    }

    std::int64_t largeID() const {
        for (const HistorySession& session : viewModel->sessions().get())
            if (session.uuid == largeUUID) return session.id;
        return 0;
    }

    // Selects the session and waits until the window has drawn its transcript.
    void showInWindow(std::int64_t id) {
        viewModel->setSelection(id);
        spinUntil([&] {
            const auto& selected = viewModel->selected().get();
            return selected && selected->id == id &&
                   static_cast<std::int64_t>(viewModel->lines().get().size()) == selected->lineCount;
        });
        draw();
        // Whatever the window does on the next turns (nothing is highlighted
        // without a query).
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    void largeTranscriptMemory() {
        window = std::make_unique<HistoryWindow>(*view);
        window->resize(980, 640);
        window->show();
        const std::int64_t large = largeID();
        const std::int64_t small = idOf(2);
        showInWindow(small);
        for (int run = 0; run < std::max(3, runs / 2); ++run) {
            const Memory before = memory();
            resetPeak();
            showInWindow(large);
            const Memory with = memory();
            const std::size_t largeCount = viewModel->lines().get().size();
            showInWindow(small);
            const Memory after = memory();
            std::printf(
                "memory   before %5.1f MB, with %zu lines %5.1f MB (peak %5.1f MB), after a session of %zu "
                "lines %5.1f MB\n",
                before.resident, largeCount, with.resident, with.peak, viewModel->lines().get().size(),
                after.resident);
        }
        window.reset();
    }

    // The large session's exports through the view model, as the user starts
    // them, and the asciicast's text made alone.
    void exportLarge() {
        const std::int64_t large = largeID();
        viewModel->setSelection(large);
        spinUntil([&] { return viewModel->selected().get() && viewModel->selected().get()->id == large; });
        quiet.exportPath = folder + "/export-bench.out";
        using Format = HistoryViewModel::ExportFormat;
        for (const Format format : {Format::asciicast, Format::text, Format::markdown}) {
            std::vector<double> seconds, rates;
            std::uintmax_t bytes = 0;
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer clock;
                clock.start();
                viewModel->export_(format);
                spinUntil([&] { return !viewModel->isExporting().get(); });
                seconds.push_back(clock.nsecsElapsed() / 1e9);
                bytes = std::filesystem::file_size(quiet.exportPath);
                rates.push_back(static_cast<double>(bytes) / 1e6 / seconds.back());
            }
            std::printf("export %-9s %5.1f MB in median %5.2f s: median %6.1f MB/s (min %6.1f, max %6.1f)\n",
                        std::string(format.extension()).c_str(), static_cast<double>(bytes) / 1e6,
                        median(seconds), median(rates), *std::min_element(rates.begin(), rates.end()),
                        *std::max_element(rates.begin(), rates.end()));
        }
        std::filesystem::remove(quiet.exportPath);
        quiet.exportPath.clear();

        HistoryDatabase reader(folder + "/History.sqlite");
        const auto chunks = reader.chunks(large);
        std::vector<double> rates;
        for (int run = 0; run < runs; ++run) {
            std::size_t bytes = 0;
            QElapsedTimer clock;
            clock.start();
            bytes = TranscriptExport::asciicast(*viewModel->selected().get(), chunks).size();
            rates.push_back(static_cast<double>(bytes) / 1e6 / (clock.nsecsElapsed() / 1e9));
        }
        std::printf("export cast, the text alone: median %6.1f MB/s\n", median(rates));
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
    std::string kept, only, heaps;
    int runCount = 7;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--db") kept = argv[++i];
        else if (std::string(argv[i]) == "--runs") runCount = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--only") only = argv[++i];
        else if (std::string(argv[i]) == "--heaps") heaps = argv[++i];
    }
    // As the application does, before any thread starts.
    if (heaps != "per-thread") FreedMemory::configure();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    bench.runs = runCount;
    const auto runs = [&](const char* part) { return only.empty() || only == part; };
    std::string temporary;
    if (kept.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-window-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        temporary = pattern;
    }
    bench.folder = kept.empty() ? temporary : kept;
    std::filesystem::create_directories(bench.folder);
    if (!std::filesystem::exists(bench.folder + "/History.sqlite"))
        build(bench.folder + "/History.sqlite");
    else
        addLargeSessionIfMissing(bench.folder + "/History.sqlite");

    bench.open();
    if (runs("memory")) bench.largeTranscriptMemory();
    if (runs("export")) bench.exportLarge();
    if (runs("speed")) {
        bench.openLargeTranscripts();
        bench.appendLiveLines();
        bench.search();
    }

    bench.window.reset();
    bench.transcript.reset();
    bench.view.reset();
    bench.viewModel.reset();
    bench.history.reset();
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    return 0;
}
