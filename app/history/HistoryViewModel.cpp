/*
 * Holds the state behind the session-history window and changes it from coroutines that wait for
 * the store. Choosing a session starts a load; a reload may move the selection and repeats the
 * search; a timer refreshes the list and adds new lines to a session that is recording. The
 * selection can change during a wait, so a load or live update compares it with its own session ID
 * before publishing. Searches have their own task group, so a new query can cancel them without
 * stopping loads, deletions or exports.
 */
#include "app/history/HistoryViewModel.hpp"

#include "core/base/Files.hpp"
#include "core/base/Unicode.hpp"
#include "core/history/PathText.hpp"
#include "core/history/TranscriptExport.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <system_error>

namespace corvane {

namespace {

// The refresh may run this late to share a wake-up with other work.
constexpr double refreshTolerance = 0.1;

// 2026-03-07T141502: the start in UTC, without separators in the time.
std::string compactUTCTimestamp(Date date) {
    // Rounds down rather than toward zero, so half a second before the epoch belongs to second -1,
    // not 0.
    const double seconds = std::floor(date.unixTime());
    std::tm parts{};
    // Times no calendar can show fall back to the epoch rather than fail.
    const auto time = std::isfinite(seconds) && std::fabs(seconds) < 1e15 ? static_cast<std::time_t>(seconds) : 0;
    if (gmtime_r(&time, &parts) == nullptr) parts = std::tm{};
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%S", &parts);
    return text;
}

// Writes the export file piece by piece: a long transcript is never held whole as text.
void writeExportFile(const std::string& path, const HistorySession& session, const TranscriptLines& lines,
                     const std::vector<HistoryChunk>& chunks, HistoryViewModel::ExportFormat format) {
    using Format = HistoryViewModel::ExportFormat;
    AtomicFileWriter file(path);
    const auto output = [&file](std::string_view piece) { file.write(piece); };
    // Markdown and plain text are written from the lines, an asciicast from the recorded chunks;
    // the caller leaves chunks empty for the first two.
    if (format == Format::markdown) {
        TranscriptExport::writeMarkdown(session, lines, session.terminalName, output);
    } else if (format == Format::asciicast) {
        TranscriptExport::writeAsciicast(session, chunks, output);
    } else {
        TranscriptExport::writePlainText(session, lines, session.terminalName, output);
    }
    // Reached only if no write threw, so an export that failed midway is not committed.
    file.commit();
}

} // namespace

// The numbers are indexes into the tables in extension() and typeName(), so a new format needs the
// next number and an entry in both.
const HistoryViewModel::ExportFormat HistoryViewModel::ExportFormat::text{0};
const HistoryViewModel::ExportFormat HistoryViewModel::ExportFormat::markdown{1};
const HistoryViewModel::ExportFormat HistoryViewModel::ExportFormat::asciicast{2};

const std::vector<HistoryViewModel::ExportFormat>& HistoryViewModel::ExportFormat::allCases() {
    static const std::vector<ExportFormat> cases{text, markdown, asciicast};
    return cases;
}

std::string_view HistoryViewModel::ExportFormat::extension() const {
    static constexpr std::string_view extensions[] = {"txt", "md", "cast"};
    return extensions[raw_];
}

std::string_view HistoryViewModel::ExportFormat::typeName() const {
    static constexpr std::string_view names[] = {"Plain Text", "Markdown", "Asciicast Recording"};
    return names[raw_];
}

HistoryViewModel::HistoryViewModel(Context context) : context_(std::move(context)) {}

HistoryViewModel::~HistoryViewModel() = default;

std::string HistoryViewModel::exportFileName(const HistorySession& session, ExportFormat format,
                                             std::string_view home) {
    std::string folder;
    // A session in the home folder gives "Terminal Home 2026-03-07T141502.md" rather than the
    // folder's own name. Without a folder name the middle part is left out.
    if (session.cwd && *session.cwd == home) {
        folder = "Home ";
    } else if (auto name = session.folderName()) {
        folder = *name + " ";
    }
    return "Terminal " + folder + compactUTCTimestamp(session.started) + "." + std::string(format.extension());
}

// ---- Reading ----

Task<void> HistoryViewModel::reload() {
    sessions_.set(co_await store().sessions(sessionLimit));
    const auto& list = sessions_.get();
    // Read after the wait, so a choice the user made while the store was working counts.
    const auto current = selection_.get();
    const bool kept = current && std::any_of(list.begin(), list.end(),
                                             [&](const HistorySession& session) { return session.id == *current; });
    // A selection missing from the list, whether deleted or beyond sessionLimit, moves to the
    // first session, or to none if the list is empty.
    if (!kept) setSelection(list.empty() ? std::nullopt : std::optional(list.front().id));
    // The hits may belong to sessions that are gone, so an active query is run again.
    if (!query_.get().empty()) scheduleSearch();
}

void HistoryViewModel::startReload() {
    tasks_.start(context_.loop, reload());
}

void HistoryViewModel::setQuery(std::string query) {
    query_.set(std::move(query));
    scheduleSearch();
}

void HistoryViewModel::scheduleSearch() {
    // Cancels before looking at the text, so that clearing the field also stops a running search
    // that would fill the hits again.
    searchTasks_.cancelAll();
    // A query of only spaces and tabs counts as empty: it clears the results and asks the store
    // nothing.
    if (trimmingSpacesAndTabs(query_.get()).empty()) {
        hits_.set({});
        searchGaveUp_.set(false);
        return;
    }
    searchTasks_.start(context_.loop, search(query_.get()));
}

Task<void> HistoryViewModel::search(std::string query) {
    // Each change of the query cancels the task still waiting here, so quick typing leads to one
    // search, for the last text.
    co_await sleep(context_.loop, searchDelay);
    // A newer query cancels this task at one of its waits, so a result that
    // arrives here is still wanted.
    HistoryStore::SearchResult result = co_await store().search(std::move(query), hitLimit);
    hits_.set(std::move(result.hits));
    searchGaveUp_.set(result.gaveUp);
}

void HistoryViewModel::setSelection(std::optional<std::int64_t> selection) {
    // Choosing the current session again stops here: nothing is loaded and pendingScroll_ stays as
    // it is.
    if (!selection_.set(selection)) return;
    // The pending line is passed by value and then cleared, so it applies to this load alone and
    // the next selection doesn't jump to it.
    loadSelected(pendingScroll_, false);
    pendingScroll_.reset();
}

void HistoryViewModel::loadSelected(std::optional<std::int64_t> scrollTo, bool keepFocus) {
    const auto id = selection_.get();
    // With nothing selected there is nothing to wait for, so the detail is cleared at once. A load
    // still under way finds a different selection and publishes nothing.
    if (!id) {
        selected_.set(std::nullopt);
        lines_.set({});
        return;
    }
    tasks_.start(context_.loop, load(*id, scrollTo, keepFocus));
}

Task<void> HistoryViewModel::load(std::int64_t id, std::optional<std::int64_t> scrollTo, bool keepFocus) {
    std::optional<HistorySession> session = co_await store().session(id);
    TranscriptLines lines;
    // If the session no longer exists, the lines stay empty and the selected session becomes none.
    if (session) lines = co_await store().lines(id);
    if (selection_.get() != id) co_return; // another session was chosen meanwhile
    selected_.set(std::move(session));
    lines_.set(std::move(lines));
    // Set after the lines, so whoever reacts to the focus finds the line already in the
    // transcript.
    if (!keepFocus) focusSeq_.set(scrollTo);
}

// ---- Live refresh ----

void HistoryViewModel::armRefreshTimer() {
    // Calling this again while a timer is held changes nothing, so there is one timer at most.
    if (refreshTimer_) return;
    refreshTimer_ = context_.loop.every(refreshInterval, refreshTolerance, [this] { refreshLive(); });
}

void HistoryViewModel::refreshLive() {
    // A slow store must not pile up refreshes behind it.
    if (refreshing_) return;
    refreshing_ = true;
    tasks_.start(context_.loop, refreshLiveTask());
}

Task<void> HistoryViewModel::refreshLiveTask() {
    sessions_.set(co_await store().sessions(sessionLimit));
    const auto& selected = selected_.get();
    // The ID is passed by value, since the selected session can be replaced while the call waits.
    if (selected && selected->state == HistorySession::State::recording) co_await appendLiveLines(selected->id);
    // The early returns of appendLiveLines() lead back here too, so the flag is cleared and the
    // next tick can refresh again.
    refreshing_ = false;
}

Task<void> HistoryViewModel::appendLiveLines(std::int64_t id) {
    // An empty transcript counts as -1, so the request for newer lines and the later comparison
    // need no special case.
    const auto lastSeq = [this] { return lines_.get().empty() ? std::int64_t{-1} : lines_.get().back().seq; };
    const std::int64_t shown = lastSeq();
    // The session is read before its lines on purpose. If it ends between the two reads, it still
    // counts as recording here and the next tick fetches the rest; the other way round, its last
    // lines could be missed because refreshing stops once it is finished.
    std::optional<HistorySession> session = co_await store().session(id);
    if (selection_.get() != id || !session) co_return;
    std::vector<HistoryLine> added = co_await store().lines(id, shown);
    // The selection changed, or the transcript was replaced by a load.
    if (selection_.get() != id || lastSeq() != shown) co_return;
    if (!added.empty()) lines_.modify([&](TranscriptLines& lines) { lines.append(added); });
    selected_.set(std::move(session));
}

// ---- Deleting ----

void HistoryViewModel::delete_(const HistorySession& session) {
    tasks_.start(context_.loop, deleteTask(session.id));
}

Task<void> HistoryViewModel::deleteTask(std::int64_t id) {
    std::vector<std::int64_t> ids{id};
    const std::optional<std::string> failure = co_await store().deleteSessionIDs(std::move(ids));
    // Runs whether or not the deletion worked, and before whyNotDone() is asked for the reason.
    co_await context_.history.refreshStats();
    if (failure) {
        Alert alert;
        alert.style = Alert::Style::critical;
        alert.message = "Couldn't delete this session.";
        alert.informativeText = context_.history.whyNotDone(*failure);
        alert.buttons = {{"OK", false}};
        deleteFailure_ = context_.alerts.show(std::move(alert), [](std::size_t) {});
    } else if (selection_.get() == id) {
        // Done only if the user has not moved on meanwhile. The reload below then finds no
        // selection and picks the first session left.
        setSelection(std::nullopt);
    }
    // Also after a failure, so the list again shows what the store really holds.
    startReload();
}

void HistoryViewModel::refreshHistory() {
    tasks_.start(context_.loop, context_.history.refreshStats());
}

// ---- Export and copy ----

void HistoryViewModel::export_(ExportFormat format) {
    if (!selected_.get()) return;
    const HistorySession session = *selected_.get();
    SavePanel::Request request{exportFileName(session, format, context_.homeFolder), std::string(format.extension()),
                               std::string(format.typeName())};
    savePanel_ = context_.savePanel.show(std::move(request), [this, session, format](std::optional<std::string> path) {
        if (!path) return;
        // The transcript as shown, live lines included.
        isExporting_.set(true);
        tasks_.start(context_.loop, writeExport(session, lines_.get(), format, std::move(*path)));
    });
}

Task<void> HistoryViewModel::writeExport(HistorySession session, TranscriptLines lines, ExportFormat format,
                                         std::string path) {
    std::vector<HistoryChunk> chunks;
    if (format == ExportFormat::asciicast) {
        std::optional<std::vector<HistoryChunk>> read = co_await store().chunks(session.id);
        // No value means the read failed, unlike an empty list of chunks. The exporting flag has
        // to be cleared on this way out as well.
        if (!read) {
            isExporting_.set(false);
            showExportFailure(path, "Its recorded output couldn't be read");
            co_return;
        }
        chunks = std::move(*read);
    }
    // The work owns all its data and doesn't touch this object, because it runs on the export
    // queue while the loop goes on changing the state. path is copied, not moved, since a failure
    // message needs it afterwards.
    auto work = [session = std::move(session), lines = std::move(lines), chunks = std::move(chunks), format,
                 path]() -> std::optional<std::string> {
        // Errors come back as text so that the alert can be shown after the wait.
        // std::system_error is caught before its base class, and its code's message leaves out the
        // context that what() may add.
        try {
            writeExportFile(path, session, lines, chunks, format);
            return std::nullopt;
        } catch (const std::system_error& e) {
            return e.code().message();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    const std::optional<std::string> failure = co_await runOn(exportQueue_, context_.loop, std::move(work));
    isExporting_.set(false);
    if (failure) showExportFailure(path, *failure);
}

void HistoryViewModel::showExportFailure(const std::string& path, const std::string& reason) {
    Alert alert;
    alert.style = Alert::Style::critical;
    alert.message = "The transcript couldn't be saved as \u201C" + PathText::lastComponent(path) + "\u201D.";
    // An empty reason stays empty instead of becoming a lone full stop.
    alert.informativeText = reason.empty() ? std::string() : reason + ".";
    alert.buttons = {{"OK", false}};
    exportFailure_ = context_.alerts.show(std::move(alert), [](std::size_t) {});
}

void HistoryViewModel::copyTranscript() {
    if (!selected_.get()) return;
    const TranscriptLines& lines = lines_.get();
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Line breaks go between lines only: "a" and "b" give "a\nb", with none at the end.
        if (index > 0) text += '\n';
        text += lines[index].text;
    }
    context_.clipboard.setText(text);
}

} // namespace corvane
