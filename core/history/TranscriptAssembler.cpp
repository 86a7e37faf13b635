#include "core/history/TranscriptAssembler.hpp"

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

bool sameObject(const std::weak_ptr<const void>& saved, const std::shared_ptr<const void>& object) {
    return !saved.owner_before(object) && !object.owner_before(saved);
}

} // namespace

TranscriptAssembler::TranscriptAssembler(std::int64_t rememberRows) : rememberRows_(std::max<std::int64_t>(rememberRows, 0)) {
    savedRows_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(rememberRows_, 1 << 20)) + 1);
}

std::string TranscriptAssembler::trimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return std::string(text.substr(0, end));
}

std::string TranscriptAssembler::join(const std::vector<TranscriptRow>& rows) {
    if (rows.empty()) return {};
    if (rows.size() == 1) return trimRight(rows.front().text);
    std::string all;
    for (const TranscriptRow& row : rows) all += row.text;
    return trimRight(all);
}

bool TranscriptAssembler::markSaved(const LogicalRow& row) {
    const auto evict = [&] {
        const auto remember = static_cast<std::size_t>(rememberRows_);
        while (savedRowOrder_.size() - savedRowOrderStart_ > remember) {
            savedRows_.erase(savedRowOrder_[savedRowOrderStart_]);
            ++savedRowOrderStart_;
        }
        if (savedRowOrderStart_ > remember) {
            savedRowOrder_.erase(savedRowOrder_.begin(),
                                 savedRowOrder_.begin() + static_cast<std::ptrdiff_t>(savedRowOrderStart_));
            savedRowOrderStart_ = 0;
        }
    };
    if (row.size() == 1) {
        // One lookup for the common case of a line on one row.
        const TranscriptRow& r = row.front();
        const auto [it, inserted] = savedRows_.try_emplace(r.object.get());
        if (!inserted && it->second.generation == r.generation && !it->second.object.expired() &&
            sameObject(it->second.object, r.object))
            return false;
        it->second = SavedRow{r.object, r.generation};
        if (inserted) savedRowOrder_.push_back(it->first);
        evict();
        return true;
    }
    const auto isSaved = [&](const TranscriptRow& r) {
        const auto it = savedRows_.find(r.object.get());
        return it != savedRows_.end() && it->second.generation == r.generation && !it->second.object.expired() &&
               sameObject(it->second.object, r.object);
    };
    if (std::all_of(row.begin(), row.end(), isSaved)) return false;

    for (const TranscriptRow& r : row) {
        const auto [it, inserted] = savedRows_.try_emplace(r.object.get());
        it->second = SavedRow{r.object, r.generation};
        if (inserted) savedRowOrder_.push_back(it->first);
    }
    evict();
    return true;
}

void TranscriptAssembler::flushRepeats(std::vector<Line>& lines) {
    if (skippedRepeats_ == 0) return;
    lines.push_back({skippedRepeats_ == 1 ? std::string("Previous line repeated 1 more time")
                                          : "Previous line repeated " + std::to_string(skippedRepeats_) + " more times",
                     HistoryLine::Kind::marker});
    skippedRepeats_ = 0;
}

void TranscriptAssembler::save(LogicalRow& row, std::vector<Line>& lines) {
    if (!markSaved(row)) return;
    std::string text;
    if (row.size() == 1) {
        // The row is the caller's to give away: trim its text in place.
        text = std::move(row.front().text);
        text.resize(trimRight(text).size());
    } else {
        text = join(row);
    }
    const bool blank = text.empty();
    if (blank || text != lastSavedText_) {
        flushRepeats(lines);
        repeats_ = 0;
    } else {
        ++repeats_;
        if (repeats_ > 2) {
            ++skippedRepeats_;
            return;
        }
    }
    if (!recent_.accept(text)) return;
    if (blank) {
        if (lastSavedBlank_) return;
        lastSavedBlank_ = true;
    } else {
        lastSavedBlank_ = false;
        lastSavedText_ = text;
    }
    lines.push_back({std::move(text), HistoryLine::Kind::output});
}

std::vector<TranscriptAssembler::LogicalRow>
TranscriptAssembler::logicalRows(const TranscriptScreen& screen, std::int64_t from, std::int64_t end) const {
    std::vector<LogicalRow> groups;
    for (std::int64_t i = from; i < end; ++i) {
        std::optional<TranscriptRow> row = screen.row(i);
        if (!row) break;
        if (row->isWrapped && !groups.empty())
            groups.back().push_back(std::move(*row));
        else
            groups.push_back(LogicalRow{std::move(*row)});
    }
    return groups;
}

std::vector<TranscriptAssembler::LogicalRow>
TranscriptAssembler::visibleLogicalRows(const TranscriptScreen& screen) const {
    const std::int64_t top = screen.firstVisibleRow();
    return logicalRows(screen, std::max(nextRow_, top), top + screen.visibleRowCount());
}

std::vector<TranscriptAssembler::LogicalRow>
TranscriptAssembler::unreadLogicalRows(const TranscriptScreen& screen) const {
    // After a collection `nextRow_` is above the screen only at a line that
    // reaches into it; starting there keeps that line whole instead of
    // saving its visible part and losing or repeating its first rows.
    return logicalRows(screen, std::min(nextRow_, screen.firstVisibleRow()),
                       screen.firstVisibleRow() + screen.visibleRowCount());
}

std::vector<std::string> TranscriptAssembler::visibleLogicalLines(const TranscriptScreen& screen) const {
    const std::int64_t top = screen.firstVisibleRow();
    std::vector<std::string> lines;
    for (const LogicalRow& group : logicalRows(screen, top, top + screen.visibleRowCount())) {
        std::string text;
        for (const TranscriptRow& row : group) text += row.text;
        lines.push_back(trimRight(text));
    }
    return lines;
}

void TranscriptAssembler::dropTrailingEmpty(std::vector<LogicalRow>& rows) {
    while (!rows.empty() && join(rows.back()).empty()) rows.pop_back();
}

TranscriptAssembler::Collected TranscriptAssembler::collect(const TranscriptScreen& screen) {
    Collected collected = collectRows(screen);
    collected.droppedRows = collected.droppedRows || droppedUnreported_;
    droppedUnreported_ = false;
    return collected;
}

TranscriptAssembler::Collected TranscriptAssembler::collectRows(const TranscriptScreen& screen) {
    Collected collected;
    const std::int64_t top = screen.firstVisibleRow();
    if (nextRow_ < screen.firstAvailableRow()) {
        // A long line that lost its first rows goes on from the first one held.
        const bool inPending = nextRow_ == pendingStart_ && screen.firstAvailableRow() < pendingEnd_;
        nextRow_ = screen.firstAvailableRow();
        pendingStart_ = inPending ? nextRow_ : -1;
        collected.droppedRows = true;
    }
    if (nextRow_ > top) nextRow_ = top;

    if (recent_.isReprinting && clock - recent_.reprintStartedAt > reprintTimeout) {
        // Reprinted rows still on screen must never be saved later.
        if (!screen.isAlternateScreen()) {
            for (const LogicalRow& group : visibleLogicalRows(screen)) {
                const std::string n = ReprintFilter::normalize(join(group));
                if (ReprintFilter::hasContent(n) && ReprintFilter::find(n, recent_.stream, 0)) markSaved(group);
            }
        }
        recent_.isReprinting = false;
    }

    std::int64_t i = nextRow_;
    collected.lines.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(top - i, 0, 4096)));
    LogicalRow& group = scratch_;
    std::optional<TranscriptRow> next = i < top ? screen.row(i) : std::nullopt;
    while (i < top) {
        if (!next) {
            ++i;
            if (i < top) next = screen.row(i);
            continue;
        }
        if (i == pendingStart_ && pendingEnd_ > i + 1) {
            // A long line read before up to `pendingEnd_`: its rows above the
            // screen never change, so only the rest needs reading again.
            std::int64_t end = pendingEnd_;
            while ((next = screen.row(end)) && next->isWrapped) ++end;
            if (end - 1 >= top) {
                pendingEnd_ = std::min(end, top);
                break;
            }
            group.clear();
            for (std::int64_t k = i; k < end; ++k)
                if (auto r = screen.row(k)) group.push_back(std::move(*r));
            save(group, collected.lines);
            pendingStart_ = -1;
            i = end;
            continue;
        }
        group.clear();
        group.push_back(std::move(*next));
        std::int64_t end = i + 1;
        // The row after the group is read once: it starts the next group.
        while ((next = screen.row(end)) && next->isWrapped) {
            group.push_back(std::move(*next));
            ++end;
        }
        // Its continuation is still visible: read it whole later.
        if (end - 1 >= top) {
            pendingStart_ = i;
            pendingEnd_ = std::min(end, top);
            break;
        }
        save(group, collected.lines);
        i = end;
    }
    group.clear();
    nextRow_ = i;
    return collected;
}

std::vector<TranscriptAssembler::Line> TranscriptAssembler::screenWillBeWiped(const TranscriptScreen& screen) {
    Collected collected = collectRows(screen);
    droppedUnreported_ = droppedUnreported_ || collected.droppedRows;
    if (!screen.isAlternateScreen()) {
        for (LogicalRow& group : unreadLogicalRows(screen))
            if (!join(group).empty()) save(group, collected.lines);
    }
    return std::move(collected.lines);
}

void TranscriptAssembler::screenWiped(const TranscriptScreen& screen, bool scrollbackCleared) {
    pendingStart_ = -1;
    if (scrollbackCleared) nextRow_ = screen.firstVisibleRow();
    if (!recent_.stream.empty()) {
        recent_.isReprinting = true;
        recent_.reprintStartedAt = clock;
        recent_.cursor = 0;
    }
}

std::vector<TranscriptAssembler::Line> TranscriptAssembler::alternateScreenWillOpen(const TranscriptScreen& screen) {
    Collected collected = collectRows(screen);
    droppedUnreported_ = droppedUnreported_ || collected.droppedRows;
    if (screen.isAlternateScreen()) return std::move(collected.lines);
    std::vector<LogicalRow> groups = logicalRows(screen, nextRow_, screen.cursorRow());
    // The last group goes on in the cursor's row: it is not complete yet.
    const std::optional<TranscriptRow> cursor = screen.row(screen.cursorRow());
    if (cursor && cursor->isWrapped && !groups.empty()) groups.pop_back();
    dropTrailingEmpty(groups);
    for (LogicalRow& group : groups) save(group, collected.lines);
    return std::move(collected.lines);
}

std::vector<TranscriptAssembler::Line> TranscriptAssembler::snapshotAlternateScreen(const TranscriptScreen& screen) {
    std::vector<Line> lines;
    if (!screen.isAlternateScreen()) return lines;
    for (std::string& text : visibleLogicalLines(screen)) {
        std::string n = ReprintFilter::normalize(text);
        if (!ReprintFilter::hasContent(n) || !rememberAlternate(std::move(n))) continue;
        lines.push_back({std::move(text), HistoryLine::Kind::screen});
    }
    return lines;
}

bool TranscriptAssembler::rememberAlternate(std::string normalized) {
    if (alternateSeen_.contains(normalized)) return false;
    alternateSeen_.insert(normalized);
    alternateSeenOrder_.push_back(std::move(normalized));
    if (alternateSeenOrder_.size() > alternateMemory) {
        alternateSeen_.erase(alternateSeenOrder_.front());
        alternateSeenOrder_.pop_front();
    }
    return true;
}

std::vector<TranscriptAssembler::Line> TranscriptAssembler::finish(const TranscriptScreen& screen) {
    // Ends any reprint mode in the collection, marking visible reprints saved.
    clock = std::numeric_limits<double>::infinity();
    Collected collected = collectRows(screen);
    if (screen.isAlternateScreen()) {
        flushRepeats(collected.lines);
        for (Line& line : snapshotAlternateScreen(screen)) collected.lines.push_back(std::move(line));
    } else {
        std::vector<LogicalRow> groups = unreadLogicalRows(screen);
        dropTrailingEmpty(groups);
        for (LogicalRow& group : groups) save(group, collected.lines);
        flushRepeats(collected.lines);
    }
    return std::move(collected.lines);
}

std::string TranscriptAssembler::visibleText(const TranscriptScreen& screen) const {
    std::vector<std::string> lines = visibleLogicalLines(screen);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += '\n';
        text += lines[k];
    }
    return text;
}

void TranscriptAssembler::skipToNow(const TranscriptScreen& screen) {
    pendingStart_ = -1;
    nextRow_ = screen.firstVisibleRow();
}

std::vector<TranscriptAssembler::SavedRow> TranscriptAssembler::visibleRows(const TranscriptScreen& screen) const {
    std::vector<SavedRow> rows;
    const std::int64_t top = screen.firstVisibleRow();
    for (std::int64_t i = top; i < top + screen.visibleRowCount(); ++i)
        if (std::optional<TranscriptRow> row = screen.row(i)) rows.push_back({row->object, row->generation});
    return rows;
}

void TranscriptAssembler::skipShownRows(const TranscriptScreen& screen, const std::vector<SavedRow>& unchanged) {
    skipToNow(screen);
    const auto isUnchanged = [&](const LogicalRow& group) {
        return std::all_of(group.begin(), group.end(), [&](const TranscriptRow& row) {
            return std::any_of(unchanged.begin(), unchanged.end(), [&](const SavedRow& saved) {
                return !saved.object.expired() && sameObject(saved.object, row.object) &&
                       saved.generation == row.generation;
            });
        });
    };
    const std::int64_t top = screen.firstVisibleRow();
    for (const LogicalRow& group : logicalRows(screen, top, top + screen.visibleRowCount())) {
        if (isUnchanged(group)) continue;
        if (!screen.isAlternateScreen()) {
            markSaved(group);
            continue;
        }
        std::string n = ReprintFilter::normalize(join(group));
        if (ReprintFilter::hasContent(n)) rememberAlternate(std::move(n));
    }
}

} // namespace corvane
