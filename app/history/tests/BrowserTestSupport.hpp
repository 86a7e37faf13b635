#pragma once

// Shared by the history window's tests, logic and widgets alike: a session-
// history manager in a private home on the manual loop, a database written
// by the project's own HistoryDatabase, and recording fakes of the save
// panel and the clipboard.

#include "app/history/HistoryView.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/sessions/SessionHistory.hpp"
#include "app/sessions/tests/HistorySideTestSupport.hpp"
#include "app/support/Clipboard.hpp"
#include "app/support/ManualLoop.hpp"
#include "app/support/SavePanel.hpp"
#include "app/support/tests/AnsweringAlerts.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/HistoryDatabase.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// Remembers every request; the test answers the open one.
class AnsweringSavePanel final : public SavePanel {
public:
    Token show(Request request, Answer answer) override {
        requests_.push_back(std::move(request));
        auto open = std::make_shared<Answer>(std::move(answer));
        open_ = open;
        return Token([this, weak = std::weak_ptr<Answer>(open)] {
            if (weak.lock() == open_) open_.reset();
        });
    }
    const std::vector<Request>& requests() const { return requests_; }
    bool isOpen() const { return static_cast<bool>(open_); }
    // Chooses a file (or cancels with none).
    void answer(std::optional<std::string> path) {
        auto open = std::exchange(open_, nullptr);
        ASSERT_TRUE(open) << "no save panel is open";
        (*open)(std::move(path));
    }

private:
    std::vector<Request> requests_;
    std::shared_ptr<Answer> open_;
};

class RecordingClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Unix seconds of the tests' wall clock: 2023-11-14 22:13:20 UTC.
inline constexpr double browserNow = 1'700'000'000;

// A line as a recorder writes it.
inline HistoryDatabase::NewLine line(std::string text, HistoryLine::Kind kind = HistoryLine::Kind::output) {
    return {0, kind, std::move(text)};
}

// A session with the description fields the window shows; by default it
// started an hour ago and ran ten minutes.
struct SessionFixture {
    double started = browserNow - 3600;
    std::optional<double> ended = browserNow - 3000; // none: still recording
    std::int32_t pid = 0;
    std::optional<std::string> cwd;
    std::optional<std::string> terminalName;
    std::vector<std::string> programs;
    std::vector<HistoryDatabase::NewLine> lines;
    std::optional<std::string> tail;

    SessionFixture& at(double unixTime) {
        started = unixTime;
        ended = unixTime + 600;
        return *this;
    }
    SessionFixture& recording() {
        ended.reset();
        return *this;
    }
    SessionFixture& in(std::string folder) {
        cwd = std::move(folder);
        return *this;
    }
    SessionFixture& on(std::string terminal) {
        terminalName = std::move(terminal);
        return *this;
    }
    SessionFixture& running(std::vector<std::string> names) {
        programs = std::move(names);
        return *this;
    }
    SessionFixture& with(std::vector<HistoryDatabase::NewLine> texts) {
        lines = std::move(texts);
        return *this;
    }
    SessionFixture& showing(std::string screen) {
        tail = std::move(screen);
        return *this;
    }
};

inline std::int64_t writeSession(HistoryDatabase& db, const SessionFixture& description) {
    static int count = 0;
    HistoryDatabase::NewSession session;
    session.uuid = "browser-" + std::to_string(++count);
    session.started = Date::fromUnixTime(description.started);
    session.pid = description.pid;
    session.cwd = description.cwd;
    session.terminalName = description.terminalName;
    session.recorderVersion = "test";
    const std::int64_t id = db.createSession(session);
    // One raw chunk: the terminal's size, then "hello" half a second in.
    const std::vector<ChunkCodec::Event> events{ChunkCodec::Event::resize(0, 80, 24),
                                                ChunkCodec::Event::output(0.5, 5)};
    const std::vector<HistoryDatabase::NewChunk> chunks{
        {0, 5, {'h', 'e', 'l', 'l', 'o'}, ChunkCodec::encodeTiming(events, 0)}};
    EXPECT_TRUE(db.append(id, chunks, description.lines, description.tail, description.programs, 80, 24, false,
                          Date::fromUnixTime(description.started + 1)));
    if (description.ended) db.endSession(id, 0, Date::fromUnixTime(*description.ended));
    return id;
}

// The manager and the window's view model on the manual loop, in a private
// home whose history folder exists (history itself is off unless turned on).
class BrowserFixture {
public:
    BrowserFixture() {
        std::filesystem::create_directories(home.historyFolder());
        SessionHistory::Configuration configuration;
        configuration.recorderPath = builtRecorder;
        configuration.zshrcPath = [zshrc = home.zshrc()] { return zshrc; };
        configuration.loginShell = [] { return std::optional<std::string>("/bin/zsh"); };
        configuration.clock = [] { return Date::fromUnixTime(browserNow); };
        history = std::make_unique<SessionHistory>(loop, defaults, alerts, configuration);
        viewModel = std::make_unique<HistoryViewModel>(
            HistoryViewModel::Context{loop, *history, savePanel, clipboard, alerts, home.home()});
    }
    ~BrowserFixture() {
        viewModel.reset();
        history.reset();
    }

    std::string databasePath() const { return home.historyFolder() + "/History.sqlite"; }
    // A connection of the test's own, as a recorder would hold one.
    HistoryDatabase& db() {
        if (!database_) database_ = std::make_unique<HistoryDatabase>(databasePath());
        return *database_;
    }
    std::int64_t add(SessionFixture description) { return writeSession(db(), description); }

    // Runs loop turns, waiting in real time for the store, until it holds.
    bool settle(const std::function<bool()>& done) { return loop.runUntil(done, 60); }
    // Reloads and waits for the list and the selected transcript.
    void reloadAndWait() {
        bool finished = false;
        TaskScope scope;
        scope.start(loop, viewModel->reload(), [&] { finished = true; });
        ASSERT_TRUE(settle([&] { return finished; }));
        ASSERT_TRUE(settle([&] { return loaded(); }));
    }
    // The selected session (if any) is the loaded one.
    bool loaded() const {
        const auto& selection = viewModel->selection().get();
        const auto& selected = viewModel->selected().get();
        return !selection || (selected && selected->id == *selection);
    }
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> texts;
        for (const HistoryLine& l : viewModel->lines().get()) texts.push_back(l.text);
        return texts;
    }

    TemporaryHome home;
    ManualLoop loop{0};
    InMemoryUserDefaults defaults;
    AnsweringAlerts alerts;
    AnsweringSavePanel savePanel;
    RecordingClipboard clipboard;
    std::unique_ptr<SessionHistory> history;
    std::unique_ptr<HistoryViewModel> viewModel;

private:
    std::unique_ptr<HistoryDatabase> database_;
};

} // namespace corvane::testing
