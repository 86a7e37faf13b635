#include "recorder/ScreenSecrets.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/history/TranscriptScreen.hpp"

namespace corvane {

namespace {

// A row's text without its trailing spaces (blank cells are spaces).
std::size_t trimmedSize(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return end;
}

} // namespace

void ScreenSecrets::feed(Stream& stream, Piece piece, std::string& text, bool breaks) {
    const std::size_t size = piece.end - piece.begin;
    // The line break takes the place of the first blank after the text.
    const std::size_t length = size + (breaks ? 1 : 0);
    const bool grown = breaks && piece.end == text.size();
    if (grown) text.push_back(' ');
    const char after = breaks ? std::exchange(text[piece.end], '\n') : 0;
    const std::int64_t before =
        stream.redactor.redact(std::span(reinterpret_cast<std::uint8_t*>(text.data() + piece.begin), length));
    if (breaks) text[piece.end] = after;
    if (grown) text.pop_back();
    // Masked bytes are masks now; a mask that was there already is passed over.
    const bool oneBytePerCell = text.size() == piece.line->cells.size();
    for (const char* at = text.data() + piece.begin; size > 0;) {
        at = static_cast<const char*>(std::memchr(at, '*', static_cast<std::size_t>(text.data() + piece.end - at)));
        if (!at) break;
        maskByte(*piece.line, static_cast<std::size_t>(at - text.data()), oneBytePerCell);
        ++at;
    }
    if (before > 0) maskTail(stream, static_cast<std::size_t>(before));

    if (breaks) {
        // Nothing before a line break is ever masked after the fact.
        stream.tail.clear();
        stream.tailBytes = 0;
        return;
    }
    keepInReach(stream, std::move(piece), false);
}

void ScreenSecrets::release(Piece& piece) {
    // A held row gives its cells back when its hold ends.
    if (piece.index >= 0 && !piece.line->held) released_.push_back(std::move(piece.line));
}

void ScreenSecrets::maskTail(const Stream& stream, std::size_t count) {
    for (auto piece = stream.tail.rbegin(); piece != stream.tail.rend() && count > 0; ++piece) {
        const std::size_t take = std::min(count, piece->end - piece->begin);
        for (std::size_t k = piece->end - take; k < piece->end; ++k) maskByte(*piece->line, k, false);
        count -= take;
    }
}

void ScreenSecrets::maskByte(ScreenLine& line, std::size_t byte, bool oneBytePerCell) {
    if (line.isFrozen && byte < line.frozenText.size()) line.frozenText[byte] = static_cast<char>(SecretRedactor::mask);
    if (maskCell(line, oneBytePerCell ? byte : ScreenText::cellAt(line, byte))) found_ = true;
}

bool ScreenSecrets::maskCell(ScreenLine& line, std::size_t col) {
    if (col >= line.cells.size()) return false;
    ScreenCell& cell = line.cells[col];
    if (cell.ch == SecretRedactor::mask || cell.ch >= 0x80) return false;
    if (cell.origin != 0) masks_.push_back({cell.origin, static_cast<std::uint8_t>(cell.ch)});
    // What was drawn there before and may be the same secret drawn again.
    for (OverdrawnCell& old : line.overdrawn) {
        if (old.col != col || old.origin == 0) continue;
        masks_.push_back({old.origin, old.byte});
        old.origin = 0;
    }
    cell.ch = SecretRedactor::mask;
    if (cell.cluster != 0 && cell.cluster <= line.clusters.size() && !line.clusters[cell.cluster - 1].empty())
        line.clusters[cell.cluster - 1][0] = SecretRedactor::mask;
    if (!line.isFrozen) line.generation = generations_++;
    return true;
}

bool ScreenSecrets::rowLeft(const std::shared_ptr<ScreenLine>& row, std::int64_t index) {
    // Its followed characters are decided with the possible keys still on
    // the screen: until then the row stays unsettled.
    if (showsFollowed(*row)) {
        row->held = true;
        held_.push_back({row, 0, 0, index});
    }
    if (!followed_.empty()) ++rowsLeftFollowing_;
    // So that no row is trimmed before the transcript reads it, the oldest
    // hold gives way once too many rows left after it.
    while (!held_.empty() && index - held_.front().index > mostRowsBehindHeld) {
        maskHeld(*held_.front().line);
        endHold(0);
    }
    // Read already on the screen, as it is, with nothing before or after it
    // depending on it: nothing more to find.
    if (!row->held && left_.empty() && main_.tail.empty() && main_.redactor.holdsNothing() && wasQuiet(*row))
        return false;
    left_.push_back({row, 0, 0, index});
    if (left_.size() >= mostLeftRows) readLeftRows();
    return true;
}

void ScreenSecrets::readLeftRows() {
    if (left_.empty()) return;
    // One text for all of them, which the redactor reads in one pass.
    batch_.clear();
    parts_.clear();
    for (Piece& piece : left_) {
        const std::string& text = piece.line->frozenText;
        const bool full = runsOn(text);
        piece.end = full ? text.size() : trimmedSize(text);
        parts_.push_back({batch_.size(), !full, text.size() == piece.line->cells.size()});
        batch_.append(text, 0, piece.end);
        if (!full) batch_.push_back('\n');
    }
    const std::int64_t before =
        main_.redactor.redact(std::span(reinterpret_cast<std::uint8_t*>(batch_.data()), batch_.size()));
    if (before > 0) maskTail(main_, static_cast<std::size_t>(before));
    std::size_t part = 0;
    for (const char* at = batch_.data(); (at = static_cast<const char*>(std::memchr(
                                              at, '*', static_cast<std::size_t>(batch_.data() + batch_.size() - at))));
         ++at) {
        const auto position = static_cast<std::size_t>(at - batch_.data());
        while (part + 1 < parts_.size() && parts_[part + 1].at <= position) ++part;
        const Piece& piece = left_[part];
        if (position < parts_[part].at + piece.end)
            maskByte(*piece.line, position - parts_[part].at, parts_[part].oneBytePerCell);
    }
    // Nothing before a line break is ever masked after the fact: only the
    // rows after the last one stay within reach.
    std::size_t first = 0;
    for (std::size_t k = parts_.size(); k > 0; --k) {
        if (!parts_[k - 1].breaks) continue;
        first = k;
        for (Piece& old : main_.tail) release(old);
        main_.tail.clear();
        main_.tailBytes = 0;
        break;
    }
    for (std::size_t k = 0; k < first; ++k) release(left_[k]);
    for (std::size_t k = first; k < left_.size(); ++k) keepInReach(main_, std::move(left_[k]), true);
    left_.clear();
}

void ScreenSecrets::keepInReach(Stream& stream, Piece piece, bool releases) {
    const std::size_t size = piece.end - piece.begin;
    if (size == 0) {
        if (releases) release(piece);
        return;
    }
    stream.tail.push_back(std::move(piece));
    stream.tailBytes += size;
    std::size_t drop = 0;
    while (drop + 1 < stream.tail.size() &&
           stream.tailBytes - (stream.tail[drop].end - stream.tail[drop].begin) >= reach) {
        stream.tailBytes -= stream.tail[drop].end - stream.tail[drop].begin;
        if (releases) release(stream.tail[drop]);
        ++drop;
    }
    stream.tail.erase(stream.tail.begin(), stream.tail.begin() + static_cast<std::ptrdiff_t>(drop));
}

std::int64_t ScreenSecrets::firstUnsettledRow() const {
    std::int64_t first = -1;
    for (const std::vector<Piece>* pieces : {&left_, &main_.tail, &held_})
        if (!pieces->empty() && (first < 0 || pieces->front().index < first)) first = pieces->front().index;
    return first;
}

std::vector<std::shared_ptr<ScreenLine>> ScreenSecrets::takeReleased() { return std::exchange(released_, {}); }

void ScreenSecrets::scrollbackCleared() {
    readLeftRows();
    for (Piece& piece : main_.tail) release(piece);
    main_.tail.clear();
    main_.tailBytes = 0;
    // Rows held are gone: what they showed of possible keys stays followed.
    while (!held_.empty()) endHold(held_.size() - 1);
}

void ScreenSecrets::scanVisible(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                                std::size_t cursorCol, Moment moment, GlyphOrigins::Origin drawnFrom) {
    readLeftRows();
    // A copy: these rows are read again once they change or leave the screen.
    Stream stream = alternate ? alternateStream(rows) : main_;
    possibleSecret_.clear();
    readNow_.assign(rows.size(), false);
    readFirst_ = rows.size();
    readLast_ = rows.size();
    const auto quiet = [](const Stream& s) { return s.tail.empty() && s.redactor.holdsNothing(); };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::shared_ptr<ScreenLine>& row = rows[k];
        const bool quietBefore = quiet(stream);
        if (quietBefore && static_cast<int>(k) != cursorRow && wasQuiet(*row)) {
            row->quietReading = readings_ + 1;
            continue;
        }
        readNow_[k] = true;
        if (readFirst_ == rows.size()) readFirst_ = k;
        readLast_ = k;
        ScreenText::write(*row, text_);
        const bool full = runsOn(text_);
        const std::size_t end = full ? text_.size() : trimmedSize(text_);
        const std::uint64_t unmasked = row->generation;
        std::size_t begin = 0;
        if (static_cast<int>(k) == cursorRow) {
            // What the cursor follows may be a secret still being written.
            begin = std::min(ScreenText::byteAt(*row, cursorCol), text_.size());
            if (begin > 0) feed(stream, Piece{row, 0, begin}, text_, false);
            if (stream.redactor.mightBeInsideSecret())
                collectDrawn(stream, stream.redactor.carriedBody(), possibleSecret_);
        }
        feed(stream, Piece{row, begin, std::max(begin, end)}, text_, !full);
        if (alternate && stream.redactor.inPrivateKey()) keyOnAlternate_ = true;
        // A secret found after the cursor may have masked cells before it,
        // which the text read so far still shows: the cells tell.
        if (row->generation != unmasked && begin > 0) ScreenText::write(*row, text_);
        row->readText.assign(text_);
        row->readGeneration = row->generation;
        row->pendingAtRead = !quiet(stream);
        // What the redactor carries on into the next row may still be masked.
        const std::size_t carried = full ? std::min(stream.redactor.carriedBytes(), end) : 0;
        row->pendingFrom = carried == 0 ? ScreenLine::noColumn
                                        : static_cast<std::uint16_t>(text_.size() == row->cells.size()
                                                                         ? end - carried
                                                                         : ScreenText::cellAt(*row, end - carried));
        if (quietBefore && !row->pendingAtRead) row->quietReading = readings_ + 1;
    }
    ++readings_;
    follow(rows, alternate, cursorRow, moment, drawnFrom);
}

ScreenSecrets::Stream ScreenSecrets::alternateStream(std::span<const std::shared_ptr<ScreenLine>> rows) {
    Stream stream;
    if (!keyOnAlternate_) return stream;
    std::string begin = std::string(SecretRedactor::beginKey) + std::string(SecretRedactor::privateKeyMarker) + "\n";
    SecretRedactor inKey;
    inKey.redact(std::span(reinterpret_cast<std::uint8_t*>(begin.data()), begin.size()));
    // The top line, as the reading will read it, read inside the block: it
    // goes on the key when it shows key bytes and leaves the block open
    // (neither the key's end line nor a line of words).
    joined_.clear();
    for (const std::shared_ptr<ScreenLine>& row : rows) {
        ScreenText::write(*row, text_);
        const bool full = runsOn(text_);
        joined_.append(text_, 0, full ? text_.size() : trimmedSize(text_));
        if (!full) break;
    }
    joined_.push_back('\n');
    SecretRedactor probe = inKey;
    probe.redact(std::span(reinterpret_cast<std::uint8_t*>(joined_.data()), joined_.size()));
    if (probe.inPrivateKey() && joined_.find(static_cast<char>(SecretRedactor::mask)) != std::string::npos)
        stream.redactor = inKey;
    return stream;
}

bool ScreenSecrets::wasQuiet(const ScreenLine& row) const {
    return row.quietReading == readings_ && row.readGeneration == row.generation;
}

void ScreenSecrets::collectDrawn(const Stream& stream, std::size_t count, std::vector<Mask>& into) const {
    for (auto piece = stream.tail.rbegin(); piece != stream.tail.rend() && count > 0; ++piece) {
        const ScreenLine& line = *piece->line;
        const std::size_t take = std::min(count, piece->end - piece->begin);
        for (std::size_t k = piece->end - take; k < piece->end; ++k) {
            const std::size_t col = ScreenText::cellAt(line, k);
            if (col >= line.cells.size()) continue;
            const ScreenCell& cell = line.cells[col];
            if (cell.origin != 0 && ScreenLine::maySecret(cell.ch))
                into.push_back({cell.origin, static_cast<std::uint8_t>(cell.ch)});
            for (const OverdrawnCell& old : line.overdrawn)
                if (old.col == col && old.origin != 0) into.push_back({old.origin, old.byte});
        }
        count -= take;
    }
}

std::vector<ScreenSecrets::Mask> ScreenSecrets::takeMasks() { return std::exchange(masks_, {}); }

void ScreenSecrets::follow(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                           Moment moment, GlyphOrigins::Origin drawnFrom) {
    const std::size_t n = rows.size();
    if (n == 0) return;
    // The cursor's line: its row and those that run on into it or from it.
    const std::size_t cursor = std::min(static_cast<std::size_t>(std::max(cursorRow, 0)), n - 1);
    std::size_t first = cursor;
    std::size_t last = cursor;
    while (first > 0 && runsOn(rows[first - 1]->readText)) --first;
    while (last + 1 < n && runsOn(rows[last]->readText)) ++last;
    followedRows_.clear();
    cursorBytes_ = possibleSecret_;
    followLine(rows, first, last, std::nullopt, cursorBytes_);
    // The rows of the cursor's line that hold possible keys, in the middle
    // of output too: the key may be rubbed out before the output is at rest.
    const std::size_t typed = followedRows_.size();
    // Lines that hold followed characters, and in the middle of output
    // possible keys just drawn anywhere: the output may take them away
    // before the screen is at rest.
    otherBytes_.clear();
    const bool readElsewhere = readFirst_ < first || (readLast_ > last && readLast_ < n);
    const bool others = !followed_.empty() || (moment == Moment::midOutput && readElsewhere);
    for (std::size_t k = 0; others && k < n;) {
        std::size_t end = k;
        while (end + 1 < n && runsOn(rows[end]->readText)) ++end;
        bool followed = false;
        bool read = false;
        for (std::size_t j = k; j <= end; ++j) {
            followed = followed || showsFollowed(*rows[j]);
            read = read || readNow_[j];
        }
        // Lines are whole rows run together: the cursor's is one of them.
        if (k != first && (followed || (read && moment == Moment::midOutput)))
            followLine(rows, k, end, followed ? std::nullopt : std::optional(drawnFrom), otherBytes_);
        k = end + 1;
    }
    if (found_ && !followed_.empty()) {
        // What is masked now needs no following.
        maskCopies(rows, first, last, cursorBytes_);
        std::erase_if(otherBytes_, [&](const Mask& byte) { return maskedNow_.contains(byte.origin); });
    }
    found_ = false;
    // A full-screen program at rest with its cursor in or after a possible
    // key: typed there, it may be moved away from, deleted and put back.
    // Elsewhere on its cursor's line (where a pager or an editor left the
    // cursor) a possible key is only shown there.
    const bool typedThere = moment == Moment::atRest && !possibleSecret_.empty();
    if (alternate && typedThere) typedOnAlternate_ = true;
    addFollowed(cursorBytes_, !alternate || typedThere);
    addFollowed(otherBytes_, false);
    for (ScreenLine* row : followedRows_) row->followedIn = following_;
    for (std::size_t k = 0; k < typed; ++k) followedRows_[k]->typedIn = following_;
    boundFollowed(rows);
    if (moment == Moment::atRest) decideAtRest(rows.subspan(first), alternate);
}

void ScreenSecrets::decideAtRest(std::span<const std::shared_ptr<ScreenLine>> fromCursorLine,
                                 bool alternate) {
    if (followed_.empty()) return;
    if (cursorBytes_.empty() && !stillEdited(fromCursorLine, alternate)) {
        stopFollowing();
        return;
    }
    // What never stood on the cursor's line (a page a program drew, a word
    // on a row that held followed characters) is decided as any reading at
    // rest decides what is not on the cursor's line; only what was typed
    // there stays followed. A reading due in a flood counts rows afresh.
    if (rowsLeftFollowing_ >= restAfterRows) rowsLeftFollowing_ = 0;
    if (typed_.size() == followed_.size()) return;
    std::erase_if(followed_, [&](const Mask& byte) {
        if (typed_.contains(byte.origin)) return false;
        followedOrigins_.erase(byte.origin);
        return true;
    });
    if (followed_.empty()) {
        stopFollowing();
        return;
    }
    // Held rows that show nothing followed any more are settled.
    for (std::size_t k = held_.size(); k > 0; --k)
        if (!showsAnyFollowed(*held_[k - 1].line)) endHold(k - 1);
}

bool ScreenSecrets::showsAnyFollowed(const ScreenLine& row) const {
    return std::ranges::any_of(row.cells, [&](const ScreenCell& cell) {
        return cell.origin != 0 && followedOrigins_.contains(cell.origin);
    });
}

bool ScreenSecrets::stillEdited(std::span<const std::shared_ptr<ScreenLine>> fromCursorLine, bool alternate) const {
    // At rest, with no possible key on the cursor's line, the line was
    // entered: the cursor left it downwards. Unless, on the main screen
    // (where line editors are), a row from the cursor's line down held
    // followed characters on the cursor's line: the line is still being
    // edited, and a key rubbed out of it may come back (yanked, typed again,
    // drawn again after a resize); or a screen was cleared with the line on
    // it, which the line editor is about to draw again.
    // On the alternate screen a possible key typed at rest stays followed
    // until it is decided or the screen is left.
    if (alternate) return typedOnAlternate_;
    return std::ranges::any_of(fromCursorLine, [&](const std::shared_ptr<ScreenLine>& row) {
        return showsFollowed(*row) && row->typedIn == following_;
    });
}

void ScreenSecrets::followLine(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t first, std::size_t last,
                               std::optional<GlyphOrigins::Origin> drawnFrom, std::vector<Mask>& into) {
    // The rows' texts as they were read, run together.
    starts_.clear();
    std::string_view text;
    if (first == last) {
        starts_.push_back(0);
        text = rows[first]->readText;
    } else {
        joined_.clear();
        for (std::size_t k = first; k <= last; ++k) {
            starts_.push_back(joined_.size());
            joined_ += rows[k]->readText;
        }
        text = joined_;
    }
    text = text.substr(0, trimmedSize(text));
    tokens_.clear();
    SecretRedactor::findShortTokens(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    tokens_);
    for (const SecretRedactor::ShortToken& token : tokens_) {
        // What follows the prefix as long as it may be part of a key: the
        // body, and whatever else an edit could make body (a character of
        // another class).
        std::size_t end = token.body;
        while (end < text.size() && (ScreenLine::maySecret(static_cast<std::uint8_t>(text[end])) ||
                                     text[end] == static_cast<char>(SecretRedactor::mask)))
            ++end;
        const std::size_t before = into.size();
        const std::size_t rowsBefore = followedRows_.size();
        bool drawnSince = !drawnFrom;
        for (std::size_t k = first; k <= last; ++k) {
            ScreenLine& line = *rows[k];
            const std::size_t begin = starts_[k - first];
            if (begin >= end || begin + line.readText.size() <= token.body) continue;
            const bool oneBytePerCell = line.readText.size() == line.cells.size();
            const std::size_t from = token.body > begin ? token.body - begin : 0;
            const std::size_t to = std::min(end - begin, line.readText.size());
            const std::size_t fromCol = oneBytePerCell ? from : ScreenText::cellAt(line, from);
            const std::size_t toCol = oneBytePerCell ? to : ScreenText::cellAt(line, to);
            for (std::size_t c = fromCol; c < toCol && c < line.cells.size(); ++c) {
                const ScreenCell& cell = line.cells[c];
                if (cell.origin == 0 || !ScreenLine::maySecret(cell.ch)) continue;
                into.push_back({cell.origin, static_cast<std::uint8_t>(cell.ch)});
                drawnSince = drawnSince || static_cast<std::int32_t>(cell.origin - *drawnFrom) >= 0 ||
                             c >= line.pendingFrom;
            }
            for (const OverdrawnCell& old : line.overdrawn)
                if (old.origin != 0 && old.col >= fromCol && old.col < toCol) into.push_back({old.origin, old.byte});
            followedRows_.push_back(&line);
        }
        // In the middle of output only a key just drawn, which no reading saw.
        if (drawnSince) continue;
        into.resize(before);
        followedRows_.resize(rowsBefore);
    }
}

void ScreenSecrets::maskCopies(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t first, std::size_t last,
                               const std::vector<Mask>& kept) {
    std::unordered_set<GlyphOrigins::Origin> keep;
    for (const Mask& byte : kept) keep.insert(byte.origin);
    for (std::size_t k = first; k <= last; ++k)
        for (const ScreenCell& cell : rows[k]->cells)
            if (cell.origin != 0) keep.insert(cell.origin);
    maskedNow_.clear();
    for (const Mask& byte : followed_) {
        if (keep.contains(byte.origin)) continue;
        masks_.push_back(byte);
        maskedNow_.insert(byte.origin);
    }
    if (!maskedNow_.empty()) {
        for (const std::shared_ptr<ScreenLine>& row : rows)
            if (showsFollowed(*row)) maskShown(*row, maskedNow_);
        for (Piece& held : held_) maskShown(*held.line, maskedNow_);
    }
    stopFollowing();
}

void ScreenSecrets::maskShown(ScreenLine& row, const std::unordered_set<GlyphOrigins::Origin>& origins) {
    const bool oneBytePerCell = row.frozenText.size() == row.cells.size();
    for (std::size_t col = 0; col < row.cells.size(); ++col) {
        const ScreenCell& cell = row.cells[col];
        if (cell.origin == 0 || !ScreenLine::maySecret(cell.ch) || !origins.contains(cell.origin)) continue;
        if (row.isFrozen) {
            const std::size_t byte = oneBytePerCell ? col : ScreenText::byteAt(row, col);
            if (byte < row.frozenText.size()) row.frozenText[byte] = static_cast<char>(SecretRedactor::mask);
        }
        maskCell(row, col);
    }
}

void ScreenSecrets::maskHeld(ScreenLine& row) { maskShown(row, followedOrigins_); }

void ScreenSecrets::addFollowed(const std::vector<Mask>& bytes, bool typed) {
    for (const Mask& byte : bytes) {
        if (followedOrigins_.insert(byte.origin).second) followed_.push_back(byte);
        if (typed) typed_.insert(byte.origin);
    }
}

void ScreenSecrets::boundFollowed(std::span<const std::shared_ptr<ScreenLine>> rows) {
    if (followed_.size() <= mostFollowed) return;
    // The oldest quarter is masked rather than forgotten, and so are the
    // cells that show it: a reading would follow them again otherwise.
    const std::size_t drop = followed_.size() - mostFollowed * 3 / 4;
    maskedNow_.clear();
    for (std::size_t k = 0; k < drop; ++k) {
        masks_.push_back(followed_[k]);
        maskedNow_.insert(followed_[k].origin);
    }
    for (const std::shared_ptr<ScreenLine>& row : rows)
        if (showsFollowed(*row)) maskShown(*row, maskedNow_);
    for (Piece& held : held_) maskShown(*held.line, maskedNow_);
    for (std::size_t k = 0; k < drop; ++k) {
        followedOrigins_.erase(followed_[k].origin);
        typed_.erase(followed_[k].origin);
    }
    followed_.erase(followed_.begin(), followed_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void ScreenSecrets::alternateClosing() {
    if (typedOnAlternate_ && cursorBytes_.empty()) stopFollowing();
}

void ScreenSecrets::stopFollowing() {
    typedOnAlternate_ = false;
    followed_.clear();
    followedOrigins_.clear();
    typed_.clear();
    rowsLeftFollowing_ = 0;
    ++following_;
    while (!held_.empty()) endHold(held_.size() - 1);
}

void ScreenSecrets::endHold(std::size_t at) {
    std::shared_ptr<ScreenLine> row = std::move(held_[at].line);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(at));
    row->held = false;
    // Rows still to be read, or within reach of a secret, are given back later.
    const auto same = [&](const Piece& piece) { return piece.line == row; };
    if (std::none_of(left_.begin(), left_.end(), same) && std::none_of(main_.tail.begin(), main_.tail.end(), same))
        released_.push_back(std::move(row));
}

void ScreenSecrets::maskFollowed(const ScreenLine& row, std::string& text) const {
    if (!showsFollowed(row)) return;
    const bool oneBytePerCell = text.size() == row.cells.size();
    for (std::size_t col = 0; col < row.cells.size(); ++col) {
        const ScreenCell& cell = row.cells[col];
        if (cell.origin == 0 || !ScreenLine::maySecret(cell.ch) || !followedOrigins_.contains(cell.origin)) continue;
        const std::size_t byte = oneBytePerCell ? col : ScreenText::byteAt(row, col);
        if (byte < text.size()) text[byte] = static_cast<char>(SecretRedactor::mask);
    }
}

} // namespace corvane
