/*
 * Works out what the session-history window shows from the view model and the history manager each
 * time it is asked, and hands the user's actions on to them. sidebar() decides which of the three
 * contents applies, and hitsBySession(), groupedByDay() or emptyState() then supplies it. A change
 * of the manager's revision starts a reload, so the next reading sees the new list. Deleting one
 * session goes through an alert here and then the view model, while deleting a range is left to
 * the manager.
 */
#include "app/history/HistoryView.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace corvane {

const LabeledControl HistoryView::deleteMenu{"Delete", "trash", "Delete session history"};

HistoryView::HistoryView(HistoryViewModel& viewModel, SessionHistory& history, Alerts& alerts,
                         Environment environment)
    : viewModel_(viewModel), history_(history), alerts_(alerts), environment_(std::move(environment)) {
    // Deletions, pruning and repair made anywhere raise the revision.
    revisionWatch_ = history_.revision().observe([this](std::int64_t) { viewModel_.startReload(); });
}

HistoryView::~HistoryView() = default;

HistoryView::Sidebar HistoryView::sidebar() const {
    // The query is tested first, so a search shows its results even when no session is loaded. It
    // switches as soon as there is text, before the delayed search has run.
    if (!viewModel_.query().get().empty()) return Sidebar::searchResults;
    if (!viewModel_.sessions().get().empty()) return Sidebar::sessionList;
    return Sidebar::emptyState;
}

HistoryView::EmptyState HistoryView::emptyState() const {
    // Not "no sessions": none can be recorded or read.
    if (const auto& problem = history_.unavailable().get())
        return {std::string(errorSymbol), std::string(unavailableHeadline), unavailableMessage(*problem),
                false, std::nullopt};
    if (history_.isEnabled().get()) {
        return {"text.page.badge.magnifyingglass", "No sessions yet",
                "Open a new terminal window. Its session appears here as you work.", false, std::nullopt};
    }
    // This is the one case that offers the button and carries the manager's last error.
    return {"text.page.badge.magnifyingglass", "Session history is off",
            "Save a searchable transcript of every terminal session, kept only on this Mac.", true,
            history_.lastError().get()};
}

std::string HistoryView::unavailableMessage(const FolderProblem& problem) {
    return problem.sentence() +
           " Until then, new terminals aren't recorded and saved sessions can't be shown.";
}

std::vector<HistoryView::DayGroup> HistoryView::groupedByDay() const {
    return groupedByDay(viewModel_.sessions().get(), environment_.formats, environment_.clock());
}

std::vector<HistoryView::HitGroup> HistoryView::hitsBySession() const {
    return hitsBySession(viewModel_.sessions().get(), viewModel_.hits().get());
}

std::vector<HistoryView::DayGroup> HistoryView::groupedByDay(const std::vector<HistorySession>& sessions,
                                                             const HistoryFormats& formats, Date now) {
    // Keyed by the start of the day, so sessions from 09:00 and 23:00 on one date share a group.
    // std::greater puts the latest day first; within a day the sessions keep the order of the
    // input.
    std::map<Date, std::vector<HistorySession>, std::greater<>> byDay;
    for (const HistorySession& session : sessions) byDay[formats.startOfDay(session.started)].push_back(session);
    const Date today = formats.startOfDay(now);
    const Date yesterday = formats.startOfPreviousDay(now);
    std::vector<DayGroup> groups;
    for (auto& [day, members] : byDay) {
        // Compared as exact dates, which works because day, today and yesterday all come from the
        // same formats and so share a time zone.
        std::string title = day == today       ? "Today"
                            : day == yesterday ? "Yesterday"
                                               : formats.weekdayDayMonth(day);
        groups.push_back({day, std::move(title), std::move(members)});
    }
    return groups;
}

std::vector<HistoryView::HitGroup> HistoryView::hitsBySession(const std::vector<HistorySession>& sessions,
                                                              const std::vector<SearchHit>& hits) {
    // The pointers lead into sessions, which must not change while this runs. If an ID occurs
    // twice, the first session is kept.
    std::unordered_map<std::int64_t, const HistorySession*> index;
    for (const HistorySession& session : sessions) index.emplace(session.id, &session);
    std::vector<HitGroup> groups;
    std::unordered_map<std::int64_t, std::size_t> groupOf;
    for (const SearchHit& hit : hits) {
        const auto session = index.find(hit.sessionID);
        if (session == index.end()) continue; // not in the loaded list
        // groups.size() is the place a new group is about to take. Hits of sessions 7, 3, 7 give
        // two groups: 7 with two hits, then 3 with one. An index is stored because push_back can
        // move the groups in memory.
        auto [group, isNew] = groupOf.emplace(hit.sessionID, groups.size());
        if (isNew) groups.push_back({*session->second, {}});
        groups[group->second].hits.push_back(hit);
    }
    return groups;
}

std::optional<std::string> HistoryView::searchNote() const {
    // Tested before the hits, since a search that gave up may have none and would otherwise read
    // as "No matches".
    if (viewModel_.searchGaveUp().get()) return std::string(searchTookTooLong);
    if (viewModel_.hits().get().empty()) return std::string(noMatches);
    return std::nullopt;
}

std::string HistoryView::hitGroupTitle(const HistorySession& session) const {
    return SessionTexts::hitSectionTitle(session, environment_.homeFolder, environment_.formats);
}

SessionRowContent HistoryView::row(const HistorySession& session) const {
    return SessionRowContent::of(session, environment_.homeFolder, environment_.formats);
}

std::optional<std::string> HistoryView::detailPlaceholder() const {
    if (viewModel_.selected().get()) return std::nullopt;
    // An empty string means a blank detail column, while nullopt above means that a session is
    // there to show.
    return viewModel_.sessions().get().empty() ? std::string() : std::string(selectPrompt);
}

std::optional<SessionHeaderContent> HistoryView::header() const {
    const auto& selected = viewModel_.selected().get();
    if (!selected) return std::nullopt;
    return SessionHeaderContent::of(*selected, viewModel_.isExporting().get(), environment_.homeFolder,
                                    environment_.formats);
}

HistoryView::Transcript HistoryView::transcript() const {
    Transcript transcript;
    // Points at the view model's own lines, so the result is for immediate use; ask for a new one
    // after the lines change.
    transcript.lines = &viewModel_.lines().get();
    const auto& selected = viewModel_.selected().get();
    // A finished or interrupted session never shows an on-screen tail.
    if (selected && selected->state == HistorySession::State::recording) transcript.tail = selected->tail;
    transcript.highlight = viewModel_.query().get();
    transcript.focusSeq = viewModel_.focusSeq().get();
    return transcript;
}

std::optional<LabeledControl> HistoryView::pauseButton() const {
    if (!history_.isEnabled().get()) return std::nullopt;
    if (history_.isPaused().get()) {
        return LabeledControl{"Resume Recording", "record.circle", "Resume recording new and open terminals"};
    }
    return LabeledControl{"Pause Recording", "pause.circle", "Pause recording all terminals"};
}

const std::vector<HistoryView::DeleteItem>& HistoryView::deleteItems() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The order is that of allCases().
    static const std::vector<DeleteItem> items = [] {
        std::vector<DeleteItem> result;
        for (const auto& range : SessionHistory::DeleteRange::allCases()) {
            result.push_back({"Delete " + range.title() + "\u2026", range});
        }
        return result;
    }();
    return items;
}

void HistoryView::pickHit(const SearchHit& hit) {
    // Selecting the same session again would start no load, and the load is what applies the
    // pending line, so here the focus is set directly.
    if (viewModel_.selection().get() == hit.sessionID) {
        viewModel_.setFocusSeq(hit.seq);
        return;
    }
    // The selection change reads the pending line, so it goes first.
    viewModel_.setPendingScroll(hit.seq);
    viewModel_.setSelection(hit.sessionID);
}

void HistoryView::confirmDelete(const HistorySession& session) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = "Delete this session?";
    alert.informativeText = "Its transcript is removed from this Mac and can't be recovered.";
    alert.buttons = {{"Delete", true}, {"Cancel", false}};
    // The session is captured by value because the answer comes later, when a reload may have
    // replaced the list it came from. Button 0 is "Delete", the first in the list above.
    confirmation_ = alerts_.show(std::move(alert), [this, session](std::size_t button) {
        if (button == 0) viewModel_.delete_(session);
    });
}

void HistoryView::deleteCommand() {
    if (const auto& selected = viewModel_.selected().get()) confirmDelete(*selected);
}

void HistoryView::togglePause() {
    history_.setPaused(!history_.isPaused().get());
}

void HistoryView::deleteHistory(SessionHistory::DeleteRange range) {
    history_.confirmAndDelete(range, [this] { viewModel_.startReload(); });
}

} // namespace corvane
