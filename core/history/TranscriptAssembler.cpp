/*
 * Turns the rows of a terminal screen into transcript lines, joining wrapped rows and leaving out
 * what was saved before. Collection reads from nextRow_ up to the first row that may still change
 * and passes each finished line to save(), which filters by row identity, repeated text, reprinted
 * text and runs of blanks. The calls made around screen events collect first, then add what is
 * still visible or, on the alternate screen, a snapshot of unseen text. Because rows may be read
 * more than once, savedRows_ remembers them by object and generation through weak references.
 * screenWillBeWiped() belongs before a wipe and screenWiped() after it; finish() comes last, since
 * it sets the clock to infinity.
 */
#include "core/history/TranscriptAssembler.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace corvane {

namespace {

// The length of the text without its trailing spaces and tabs.
std::size_t trimmedSize(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return end;
}

// Compares owners, not addresses, so a new row allocated where a freed one stood is not mistaken
// for it. This also works when the weak reference has expired.
bool sameObject(const std::weak_ptr<const void>& saved, const std::shared_ptr<const void>& object) {
    return !saved.owner_before(object) && !object.owner_before(saved);
}

// Whether `row` is, unchanged, the row that `saved` stands for.
bool isSaved(const TranscriptAssembler::SavedRow& saved, const TranscriptRow& row) {
    // The generation tells a row rewritten in place from the one saved. The expired() test also
    // rejects rows without an object: an empty weak pointer and an empty shared pointer have equal
    // owners and would otherwise match.
    return saved.generation == row.generation && !saved.object.expired() && sameObject(saved.object, row.object);
}

// Whether `row` is still, unchanged, one of `rows`.
bool holds(const std::vector<TranscriptAssembler::SavedRow>& rows, const TranscriptRow& row) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const TranscriptAssembler::SavedRow& saved) { return isSaved(saved, row); });
}

} // namespace

// A negative limit counts as 0, with which each row is forgotten as soon as its line is stored.
// The extra place in the reservation is for the row that markSaved() inserts before it forgets the
// oldest.
TranscriptAssembler::TranscriptAssembler(std::int64_t rememberRows) : rememberRows_(std::max<std::int64_t>(rememberRows, 0)) {
    // Room for every remembered row from the start, so the table is not
    // copied while it fills (up to a size that any session may use).
    savedRows_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(rememberRows_, 1 << 16)) + 1);
}

std::uint64_t TranscriptAssembler::SavedRows::hash(const void* key) {
    // Fibonacci hashing: row objects are aligned, so their low bits say little.
    return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL) &
           0xFFFFFFFF00000000ULL;
}

std::size_t TranscriptAssembler::SavedRows::find(const void* key) const {
    // This also covers a table that has no index yet, where size() - 1 would wrap around.
    if (count_ == 0) return none;
    const std::uint64_t h = hash(key);
    const std::size_t mask = index_.size() - 1;
    // Probing ends at an empty slot, and there is one: the index has twice as many slots as the
    // ring has entries.
    for (std::size_t at = home(h);; at = (at + 1) & mask) {
        const std::uint64_t slot = index_[at];
        if (slot == 0) return none;
        const std::size_t position = static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1;
        // Comparing the hash bits first avoids reading the entry for most slots of other keys. The
        // key itself still decides, as two keys can share those bits.
        if ((slot & 0xFFFFFFFF00000000ULL) == h && entries_[position].key == key) return position;
    }
}

void TranscriptAssembler::SavedRows::place(std::uint64_t slot) {
    const std::size_t mask = index_.size() - 1;
    std::size_t at = home(slot);
    while (index_[at] != 0) at = (at + 1) & mask;
    index_[at] = slot;
}

// The key must not be in the table yet; markSaved() looks it up first. Entries form a ring in
// order of insertion, so with a capacity of 8, head_ 6 and count_ 3 the new entry goes to position
// 9 & 7 = 1. A full ring is rebuilt at twice the size before the position is computed.
void TranscriptAssembler::SavedRows::insert(const void* key, SavedRow row) {
    if (count_ == entries_.size()) rebuild(entries_.empty() ? minCapacity : entries_.size() * 2);
    const std::size_t position = (head_ + count_) & (entries_.size() - 1);
    entries_[position] = Entry{key, std::move(row)};
    ++count_;
    place(hash(key) | (position + 1));
}

void TranscriptAssembler::SavedRows::forgetOldest() {
    if (count_ == 0) return;
    const std::size_t position = head_;
    // Rebuilds the exact slot value that insert() or rebuild() placed, so the search below can
    // compare whole slots without looking at entries.
    const std::uint64_t slot = hash(entries_[position].key) | (position + 1);
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = home(slot);
    while (index_[hole] != slot) hole = (hole + 1) & mask;
    // Linear probing: entries after the hole that may sit in it move back,
    // so every entry stays reachable from its home slot.
    for (std::size_t next = (hole + 1) & mask; index_[next] != 0; next = (next + 1) & mask) {
        const std::size_t wanted = home(index_[next]);
        // Tells whether the home slot lies after the hole and up to `next`, going around the end
        // of the index. With the hole at 3 and `next` at 5, a home of 4 stays, but a home of 3
        // moves back. With the hole at 7 and `next` at 1, a home of 0 stays and a home of 6 moves.
        const bool staysAfterHole = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (staysAfterHole) continue;
        index_[hole] = index_[next];
        hole = next;
    }
    index_[hole] = 0;
    // Releases the weak reference now; otherwise it would last until the ring reuses this
    // position.
    entries_[position] = Entry{};
    head_ = (head_ + 1) & (entries_.size() - 1);
    --count_;
    // The next to go was saved long ago: fetch its slot and its row early.
    if (count_ != 0) {
        const void* next = entries_[head_].key;
        __builtin_prefetch(&index_[home(hash(next))]);
        __builtin_prefetch(next);
    }
}

void TranscriptAssembler::SavedRows::reserve(std::size_t count) {
    if (count > entries_.size()) rebuild(std::bit_ceil(count));
}

// Shrinks the ring and does not grow it. Room for twice the entries is left so that the next
// inserts don't force a rebuild at once: 5 entries ask for bit_ceil(10) = 16 places, unless
// minCapacity is larger.
void TranscriptAssembler::SavedRows::fit() {
    const std::size_t wanted = std::max(minCapacity, std::bit_ceil(2 * count_));
    if (wanted < entries_.size()) rebuild(wanted);
}

// The capacity must be a power of two, as positions are masked with size - 1, and at least count_.
// Entries move to the front in age order, so their positions change and the whole index is built
// anew.
void TranscriptAssembler::SavedRows::rebuild(std::size_t capacity) {
    std::vector<Entry> entries(capacity);
    for (std::size_t k = 0; k < count_; ++k)
        entries[k] = std::move(entries_[(head_ + k) & (entries_.size() - 1)]);
    entries_ = std::move(entries);
    head_ = 0;
    // For a power of two bit_width gives one more than its exponent: a capacity of 8 gives 4 bits,
    // hence 16 slots.
    indexBits_ = std::bit_width(capacity); // an index twice the ring's size
    index_.assign(std::size_t{1} << indexBits_, 0);
    for (std::size_t k = 0; k < count_; ++k) place(hash(entries_[k].key) | (k + 1));
}

std::string TranscriptAssembler::trimRight(std::string_view text) { return std::string(text.substr(0, trimmedSize(text))); }

// Trims the end of the whole line and not of each row, so spaces at a wrap stay: "ab  " and "cd "
// give "ab  cd".
std::string TranscriptAssembler::join(const std::vector<TranscriptRow>& rows) {
    if (rows.empty()) return {};
    if (rows.size() == 1) return trimRight(rows.front().text);
    std::string all;
    for (const TranscriptRow& row : rows) all += row.text;
    return trimRight(all);
}

// Returns false when every row of the line is already stored unchanged. One new or changed row
// makes the whole line count as new, and all its rows are stored again.
bool TranscriptAssembler::markSaved(const LogicalRow& row) {
    // Store every row; rows new to the table join it last. The oldest are
    // forgotten only after the whole logical row is in.
    const auto store = [&](const TranscriptRow& r, std::size_t position) {
        // An object already in the table is overwritten where it stands, so it keeps its old place
        // in the order of forgetting.
        if (position == SavedRows::none)
            savedRows_.insert(r.object.get(), SavedRow{r.object, r.generation});
        else
            savedRows_.at(position) = SavedRow{r.object, r.generation};
    };
    if (row.size() == 1) {
        // One lookup for the common case of a line on one row.
        const TranscriptRow& r = row.front();
        const std::size_t position = savedRows_.find(r.object.get());
        if (position != SavedRows::none && isSaved(savedRows_.at(position), r)) return false;
        store(r, position);
    } else {
        const bool saved = std::all_of(row.begin(), row.end(), [&](const TranscriptRow& r) {
            const std::size_t position = savedRows_.find(r.object.get());
            return position != SavedRows::none && isSaved(savedRows_.at(position), r);
        });
        if (saved) return false;
        for (const TranscriptRow& r : row) store(r, savedRows_.find(r.object.get()));
    }
    // Rows dropped early by forgetGoneRows() still count towards the limit, so dropping them
    // doesn't make the others last longer. With a limit of 100, 60 rows held and 41 gone, the sum
    // of 101 uses up one gone row and forgets no held one.
    while (static_cast<std::int64_t>(savedRows_.size()) + goneRows_ > rememberRows_) {
        // The rows forgotten early were the oldest.
        if (goneRows_ > 0)
            --goneRows_;
        else
            savedRows_.forgetOldest();
    }
    return true;
}

// Works from the oldest entry and stops at the first that is not gone, because the ring gives up
// entries at that end alone. Gone rows behind it wait for their turn.
void TranscriptAssembler::forgetGoneRows() {
    // A row that is gone is never read again: its entry can match no row.
    while (savedRows_.oldestGone()) {
        savedRows_.forgetOldest();
        ++goneRows_;
    }
    savedRows_.fit();
}

void TranscriptAssembler::flushRepeats(std::vector<Line>& lines) {
    if (skippedRepeats_ == 0) return;
    lines.push_back({skippedRepeats_ == 1 ? std::string("Previous line repeated 1 more time")
                                          : "Previous line repeated " + std::to_string(skippedRepeats_) + " more times",
                     HistoryLine::Kind::marker});
    skippedRepeats_ = 0;
}

// Row identity is checked first, so reading the same unchanged rows again doesn't count as a
// repeat of their text. The row's text may be moved out, so callers must not use it afterwards.
void TranscriptAssembler::save(LogicalRow& row, std::vector<Line>& lines) {
    if (!markSaved(row)) return;
    std::string text;
    if (row.size() == 1) {
        // The row is the caller's to give away: trim its text in place.
        text = std::move(row.front().text);
        text.resize(trimmedSize(text));
    } else {
        text = join(row);
    }
    const bool blank = text.empty();
    // A blank line resets the count but leaves lastSavedText_ as it is, so the text after it is
    // still compared with the last text saved.
    if (blank || text != lastSavedText_) {
        flushRepeats(lines);
        repeats_ = 0;
    } else {
        ++repeats_;
        // The first showing and two repeats are kept. The same text five times in a row gives
        // three lines, and the next flush adds "Previous line repeated 2 more times".
        if (repeats_ > 2) {
            ++skippedRepeats_;
            return;
        }
    }
    if (!recent_.accept(text)) return;
    if (blank) {
        // A run of blank lines is saved as one.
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
    // Groups rows into lines and stops at the first row the screen doesn't hold. A wrapped row at
    // `from` has no group to join and starts one, so a line entered in its middle comes back as
    // its remaining part.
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

// Starts at the top of the screen whatever nextRow_ says, so it includes rows already collected.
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

// Blank lines between lines with text stay; just the run at the end goes.
void TranscriptAssembler::dropTrailingEmpty(std::vector<LogicalRow>& rows) {
    while (!rows.empty() && join(rows.back()).empty()) rows.pop_back();
}

// Reports dropped rows once, including those noticed by the calls that return lines alone and
// leave the news in droppedUnreported_.
TranscriptAssembler::Collected TranscriptAssembler::collect(const TranscriptScreen& screen) {
    Collected collected = collectRows(screen);
    collected.droppedRows = collected.droppedRows || droppedUnreported_;
    droppedUnreported_ = false;
    return collected;
}

TranscriptAssembler::Collected TranscriptAssembler::collectRows(const TranscriptScreen& screen) {
    Collected collected;
    // Rows between nextRow_ and the first one held were discarded before they could be read. If a
    // pending line covers rows 10 to 29 and the screen now holds rows from 15 on, the line goes on
    // from 15; if it holds them from 30 on, nothing of the line is left and it is no longer
    // pending.
    if (nextRow_ < screen.firstAvailableRow()) {
        // A long line that lost its first rows goes on from the first one held.
        const bool inPending = nextRow_ == pendingStart_ && screen.firstAvailableRow() < pendingEnd_;
        nextRow_ = screen.firstAvailableRow();
        pendingStart_ = inPending ? nextRow_ : -1;
        collected.droppedRows = true;
    }
    // The screen can begin above the reading position, for instance when row numbers fall back.
    // Rows on it must remain to be read.
    if (nextRow_ > screen.firstVisibleRow()) nextRow_ = screen.firstVisibleRow();
    // Rows that left the screen but may still change (a secret that goes on
    // into the screen masks them) are read with the visible ones.
    const std::int64_t top = std::max(nextRow_, std::min(screen.firstVisibleRow(), screen.firstUnsettledRow()));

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
    // A size hint, capped so that a long backlog doesn't reserve memory for every row in advance.
    collected.lines.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(top - i, 0, 4096)));
    LogicalRow& group = scratch_;
    std::optional<TranscriptRow> next = i < top ? screen.row(i) : std::nullopt;
    while (i < top) {
        if (!next) {
            ++i;
            if (i < top) next = screen.row(i);
            continue;
        }
        // Suppose a line starts at row 100 while `top` is 120: it is noted as pending with 120 as
        // its end. When `top` is later 135 and the line ends at row 130, the search goes on from
        // row 120, then rows 100 to 130 are read and saved as one line. This spares a very long
        // line a full reading at each call.
        if (i == pendingStart_ && pendingEnd_ > i + 1) {
            // A long line read before up to `pendingEnd_`: its rows above the
            // screen never change, so only the rest needs reading again.
            std::int64_t end = pendingEnd_;
            while ((next = screen.row(end)) && next->isWrapped) ++end;
            if (end - 1 >= top) {
                // Rows from `top` on may still change, so the next call must check them again.
                pendingEnd_ = std::min(end, top);
                break;
            }
            group.clear();
            // The rows are read again here because a pending line keeps its range, not its
            // content.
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
            // Leaving `i` at the line's first row makes nextRow_ stay there, so the next call
            // finds the line by pendingStart_.
            pendingStart_ = i;
            pendingEnd_ = std::min(end, top);
            break;
        }
        save(group, collected.lines);
        i = end;
    }
    // The scratch group keeps its memory for the next call but must let go of its rows: holding
    // them would keep their objects alive and the weak references to them from expiring.
    group.clear();
    // Either `top` or, when a line reaches past it, the first row of that line.
    nextRow_ = i;
    return collected;
}

// Must run while the old content is still on the screen. nextRow_ isn't moved past the visible
// lines saved here; savedRows_ keeps them from being saved twice if they are read again.
std::vector<TranscriptAssembler::Line> TranscriptAssembler::screenWillBeWiped(const TranscriptScreen& screen) {
    Collected collected = collectRows(screen);
    droppedUnreported_ = droppedUnreported_ || collected.droppedRows;
    if (!screen.isAlternateScreen()) {
        for (LogicalRow& group : unreadLogicalRows(screen))
            if (!join(group).empty()) save(group, collected.lines);
    }
    return std::move(collected.lines);
}

// To be called once the wipe is done, as it takes the new position from the screen. If earlier
// output is remembered, what follows is treated as a possible reprint of it, compared from the
// start, until reprintTimeout has passed.
void TranscriptAssembler::screenWiped(const TranscriptScreen& screen, bool scrollbackCleared) {
    pendingStart_ = -1;
    if (scrollbackCleared) nextRow_ = screen.firstVisibleRow();
    if (!recent_.stream.empty()) {
        recent_.isReprinting = true;
        recent_.reprintStartedAt = clock;
        recent_.cursor = 0;
    }
}

// Saves the finished lines above the cursor. The cursor's own line is left for later, since it may
// still be written to.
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

std::vector<TranscriptAssembler::Line> TranscriptAssembler::linesBeforeMarker(const TranscriptScreen& screen) {
    Collected collected = collectRows(screen);
    droppedUnreported_ = droppedUnreported_ || collected.droppedRows;
    if (screen.isAlternateScreen()) {
        flushRepeats(collected.lines);
        for (Line& line : snapshotAlternateScreen(screen)) collected.lines.push_back(std::move(line));
        return std::move(collected.lines);
    }
    std::int64_t end = screen.cursorRow();
    // Moves the cut up to the start of the line the cursor is in, so that the marker doesn't split
    // it. If rows 8 to 10 are one wrapped line and the cursor is on row 10, `end` goes to 8, and
    // further if runsOn() holds for the row above.
    while (end > nextRow_) {
        const std::optional<TranscriptRow> above = screen.row(end - 1);
        const std::optional<TranscriptRow> row = screen.row(end);
        if (!above || !((row && row->isWrapped) || runsOn(above->text))) break;
        --end;
    }
    std::vector<LogicalRow> groups = logicalRows(screen, nextRow_, end);
    dropTrailingEmpty(groups);
    for (LogicalRow& group : groups) save(group, collected.lines);
    // The count of skipped repeats must come before the marker, next to the lines it speaks of.
    flushRepeats(collected.lines);
    return std::move(collected.lines);
}

std::vector<TranscriptAssembler::Line> TranscriptAssembler::snapshotAlternateScreen(const TranscriptScreen& screen) {
    std::vector<Line> lines;
    if (!screen.isAlternateScreen()) return lines;
    for (std::string& text : visibleLogicalLines(screen)) {
        std::string n = ReprintFilter::normalize(text);
        // The normalized form serves for comparison alone; the line saved keeps the text as shown.
        if (!ReprintFilter::hasContent(n) || !rememberAlternate(std::move(n))) continue;
        lines.push_back({std::move(text), HistoryLine::Kind::screen});
    }
    return lines;
}

// Returns false for text already remembered. The set answers the lookup and the queue gives the
// order of forgetting; seeing a text again doesn't renew its age.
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
        // Unlike the other calls this includes the cursor's line, as nothing more will be added to
        // it.
        std::vector<LogicalRow> groups = unreadLogicalRows(screen);
        dropTrailingEmpty(groups);
        for (LogicalRow& group : groups) save(group, collected.lines);
        flushRepeats(collected.lines);
    }
    return std::move(collected.lines);
}

std::string TranscriptAssembler::visibleText(const TranscriptScreen& screen, const std::vector<SavedRow>& leaveOut) const {
    const std::int64_t top = screen.firstVisibleRow();
    std::vector<std::string> lines;
    for (const LogicalRow& group : logicalRows(screen, top, top + screen.visibleRowCount())) {
        // A line is left out when all its rows are unchanged. One changed row keeps the whole
        // line, so no line appears in part.
        if (!leaveOut.empty() && std::all_of(group.begin(), group.end(), [&](const TranscriptRow& row) { return holds(leaveOut, row); }))
            continue;
        lines.push_back(join(group));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += '\n';
        text += lines[k];
    }
    return text;
}

// Collection ends the reprint mode when the clock is past this time, not exactly at it.
std::optional<double> TranscriptAssembler::reprintTimeoutAt() const {
    if (!recent_.isReprinting) return std::nullopt;
    return recent_.reprintStartedAt + reprintTimeout;
}

// Gives up the unread rows above the screen without saving them. The visible ones can still be
// collected later.
void TranscriptAssembler::skipToNow(const TranscriptScreen& screen) {
    pendingStart_ = -1;
    nextRow_ = screen.firstVisibleRow();
}

// The result identifies the rows without keeping them alive. A row that later changes or goes away
// no longer matches.
std::vector<TranscriptAssembler::SavedRow> TranscriptAssembler::visibleRows(const TranscriptScreen& screen) const {
    std::vector<SavedRow> rows;
    const std::int64_t top = screen.firstVisibleRow();
    for (std::int64_t i = top; i < top + screen.visibleRowCount(); ++i)
        if (std::optional<TranscriptRow> row = screen.row(i)) rows.push_back({row->object, row->generation});
    return rows;
}

std::vector<TranscriptAssembler::SavedRow> TranscriptAssembler::stillShown(const TranscriptScreen& screen,
                                                                            const std::vector<SavedRow>& rows) const {
    std::vector<SavedRow> shown;
    if (rows.empty()) return shown;
    const std::int64_t top = screen.firstVisibleRow();
    for (std::int64_t i = top; i < top + screen.visibleRowCount(); ++i)
        if (std::optional<TranscriptRow> row = screen.row(i); row && holds(rows, *row))
            shown.push_back({row->object, row->generation});
    return shown;
}

// Treats what is on the screen now as already saved without producing lines, and returns those
// rows. Lines made up wholly of `unchanged` rows are passed over, so they can still be saved
// later. If one row of a three-row line has changed, all three are skipped.
std::vector<TranscriptAssembler::SavedRow> TranscriptAssembler::skipShownRows(const TranscriptScreen& screen,
                                                                               const std::vector<SavedRow>& unchanged) {
    skipToNow(screen);
    const auto isUnchanged = [&](const LogicalRow& group) {
        return std::all_of(group.begin(), group.end(), [&](const TranscriptRow& row) { return holds(unchanged, row); });
    };
    std::vector<SavedRow> skipped;
    const std::int64_t top = screen.firstVisibleRow();
    for (const LogicalRow& group : logicalRows(screen, top, top + screen.visibleRowCount())) {
        if (isUnchanged(group)) continue;
        for (const TranscriptRow& row : group) skipped.push_back({row.object, row.generation});
        // The main screen recognizes saved lines by their rows, the alternate screen by its
        // remembered text, so each needs its own mark.
        if (!screen.isAlternateScreen()) {
            markSaved(group);
            continue;
        }
        std::string n = ReprintFilter::normalize(join(group));
        if (ReprintFilter::hasContent(n)) rememberAlternate(std::move(n));
    }
    return skipped;
}

} // namespace corvane
