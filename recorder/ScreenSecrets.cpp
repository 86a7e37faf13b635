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
    // The bytes before the piece first, so that a secret is learned in order.
    if (before > 0) maskTail(stream, static_cast<std::size_t>(before), true);
    knownRuns_.clear();
    // Masked bytes are masks now; a mask that was there already is passed over.
    const bool oneBytePerCell = text.size() == piece.line->cells.size();
    const auto colOf = [&](std::size_t byte) { return oneBytePerCell ? byte : ScreenText::cellAt(*piece.line, byte); };
    if (!known_.empty())
        findKnown(stream, text, piece.begin, piece.end, [&](std::size_t byte) {
            return std::pair<const ScreenLine*, std::size_t>(piece.line.get(), colOf(byte));
        });
    auto known = knownRuns_.begin();
    for (const char* at = text.data() + piece.begin; size > 0;) {
        at = static_cast<const char*>(std::memchr(at, '*', static_cast<std::size_t>(text.data() + piece.end - at)));
        if (!at) break;
        const auto byte = static_cast<std::size_t>(at++ - text.data());
        const std::size_t col = colOf(byte);
        const char shown = maskByte(*piece.line, byte, col);
        while (known != knownRuns_.end() && piece.begin + known->end <= byte) ++known;
        const bool ofKnown = known != knownRuns_.end() && piece.begin + known->begin <= byte;
        if (shown && !ofKnown)
            foundByte(stream, stream.fed + (byte - piece.begin), shown, byte > 0 ? text[byte - 1] : stream.lastByte,
                      *piece.line, col);
    }
    stream.fed += length;
    if (size > 0) stream.lastByte = text[piece.end - 1];

    if (breaks) {
        stream.lastByte = '\n';
        stream.window.reset();
        stream.capture.end(known_);
        // Nothing before a line break is ever masked after the fact.
        stream.tail.clear();
        stream.tailBytes = 0;
        return;
    }
    keepInReach(stream, std::move(piece), false);
}

template <typename ShownIn>
std::uint64_t ScreenSecrets::shownBefore(const Stream& stream, std::size_t at, ShownIn shownIn) const {
    std::uint64_t before = 0;
    std::size_t j = at;
    std::size_t tail = stream.tail.size();
    std::size_t tailByte = 0;
    for (std::size_t count = 0; count + 1 < KnownSecrets::span; ++count) {
        char shown = 0;
        if (j > 0) {
            shown = shownIn(--j);
        } else if (tail > 0 || tailByte > 0) {
            // Back into the rows fed before, which run on into this one.
            if (tailByte == 0) {
                --tail;
                tailByte = stream.tail[tail].end - stream.tail[tail].begin;
            }
            const Piece& piece = stream.tail[tail];
            shown = shownAt(*piece.line, ScreenText::cellAt(*piece.line, piece.begin + --tailByte));
        }
        if (!shown) return 0;
        before |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(shown)) << (8 * count);
    }
    return before;
}

template <typename CellOf>
void ScreenSecrets::findKnown(Stream& stream, std::string& text, std::size_t begin, std::size_t end, CellOf cellOf) {
    const std::string_view read = std::string_view(text).substr(begin, end - begin);
    // Secret characters right after masks may go on what those stood for.
    resumed_.clear();
    const char mask = static_cast<char>(SecretRedactor::mask);
    const auto resumes = [&](std::size_t at) {
        if (at >= read.size() || !KnownSecrets::inSecret(static_cast<std::uint8_t>(read[at]))) return;
        const std::uint64_t before = shownBefore(stream, at, [&](std::size_t j) {
            const auto [line, col] = cellOf(begin + j);
            return read[j] == mask ? shownAt(*line, col) : '\0';
        });
        if (before != 0) resumed_.push_back({at, before});
    };
    if (!masked_.empty() && stream.lastByte == mask && !stream.tail.empty()) resumes(0);
    for (std::size_t k = read.find(mask); !masked_.empty() && k != std::string_view::npos; k = read.find(mask, k + 1))
        resumes(k + 1);
    const std::size_t earlier = known_.find(read, stream.window, knownRuns_, resumed_);
    if (earlier > 0) maskTail(stream, earlier, false);
    for (const KnownSecrets::Run& run : knownRuns_)
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(begin + run.begin),
                  text.begin() + static_cast<std::ptrdiff_t>(begin + run.end),
                  static_cast<char>(SecretRedactor::mask));
}

char ScreenSecrets::shownAt(const ScreenLine& line, std::size_t col) const {
    if (col >= line.cells.size() || line.cells[col].ch != SecretRedactor::mask) return 0;
    return masked_.shown(line.cells[col].origin);
}

void ScreenSecrets::foundByte(Stream& stream, std::uint64_t position, char shown, char before, const ScreenLine& line,
                              std::size_t col) {
    found_ = true;
    // After a mask an earlier reading made: the secret goes on one found
    // then, whose last characters on the row it is learned with.
    if (before == static_cast<char>(SecretRedactor::mask) && !stream.capture.extends(position)) {
        continued_.clear();
        for (std::size_t c = col; c > 0 && continued_.size() + 1 < KnownSecrets::span; --c) {
            const char earlier = shownAt(line, c - 1);
            if (!earlier) break;
            continued_.insert(continued_.begin(), earlier);
        }
        if (!continued_.empty()) stream.capture.continues(position, continued_, known_);
    }
    stream.capture.masked(position, shown, before, known_);
}

void ScreenSecrets::release(Piece& piece) {
    // A held row gives its cells back when its hold ends.
    if (piece.index >= 0 && !piece.line->held) released_.push_back(std::move(piece.line));
}

void ScreenSecrets::maskTail(Stream& stream, std::size_t count, bool found) {
    // From the first byte it reaches on, so that a secret is learned in order.
    std::size_t k = stream.tail.size();
    std::size_t reached = 0;
    while (k > 0 && reached < count) {
        --k;
        reached += stream.tail[k].end - stream.tail[k].begin;
    }
    if (k == stream.tail.size()) return;
    std::size_t from = stream.tail[k].begin + (reached > count ? reached - count : 0);
    std::uint64_t position = stream.fed - std::min(count, reached);
    for (; k < stream.tail.size(); ++k) {
        Piece& piece = stream.tail[k];
        for (std::size_t byte = std::max(from, piece.begin); byte < piece.end; ++byte, ++position) {
            const std::size_t col = ScreenText::cellAt(*piece.line, byte);
            const char shown = maskByte(*piece.line, byte, col);
            if (shown && found) foundByte(stream, position, shown, tailByteBefore(stream, k, byte), *piece.line, col);
        }
        from = 0;
    }
}

char ScreenSecrets::tailByteBefore(const Stream& stream, std::size_t k, std::size_t byte) const {
    const ScreenLine* line = stream.tail[k].line.get();
    if (byte == stream.tail[k].begin) {
        if (k == 0) return 0;
        line = stream.tail[k - 1].line.get();
        byte = stream.tail[k - 1].end;
    }
    const std::size_t col = ScreenText::cellAt(*line, byte - 1);
    if (col >= line->cells.size() || line->cells[col].ch >= 0x80) return 0;
    return static_cast<char>(line->cells[col].ch);
}

char ScreenSecrets::maskByte(ScreenLine& line, std::size_t byte, std::size_t col) {
    if (line.isFrozen && byte < line.frozenText.size()) line.frozenText[byte] = static_cast<char>(SecretRedactor::mask);
    const char32_t shown = col < line.cells.size() ? line.cells[col].ch : 0;
    if (!maskCell(line, col)) return 0;
    masked_.remember(line.cells[col].origin, static_cast<char>(shown));
    return static_cast<char>(shown);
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
    readLeftRegions();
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
    if (before > 0) maskTail(main_, static_cast<std::size_t>(before), true);
    knownRuns_.clear();
    if (!known_.empty())
        findKnown(main_, batch_, 0, batch_.size(), [&](std::size_t position) {
            const auto after = std::upper_bound(parts_.begin(), parts_.end(), position,
                                                [](std::size_t at, const Part& part) { return at < part.at; });
            const auto k = static_cast<std::size_t>(after - parts_.begin()) - 1;
            const std::size_t byte = position - parts_[k].at;
            const ScreenLine& line = *left_[k].line;
            return std::pair<const ScreenLine*, std::size_t>(
                &line, parts_[k].oneBytePerCell ? byte : ScreenText::cellAt(line, byte));
        });
    std::size_t part = 0;
    auto known = knownRuns_.begin();
    for (const char* at = batch_.data(); (at = static_cast<const char*>(std::memchr(
                                              at, '*', static_cast<std::size_t>(batch_.data() + batch_.size() - at))));
         ++at) {
        const auto position = static_cast<std::size_t>(at - batch_.data());
        while (part + 1 < parts_.size() && parts_[part + 1].at <= position) ++part;
        const Piece& piece = left_[part];
        if (position >= parts_[part].at + piece.end) continue;
        const std::size_t byte = position - parts_[part].at;
        const std::size_t col = parts_[part].oneBytePerCell ? byte : ScreenText::cellAt(*piece.line, byte);
        const char shown = maskByte(*piece.line, byte, col);
        while (known != knownRuns_.end() && known->end <= position) ++known;
        const bool ofKnown = known != knownRuns_.end() && known->begin <= position;
        if (shown && !ofKnown)
            foundByte(main_, main_.fed + position, shown, position > 0 ? batch_[position - 1] : main_.lastByte,
                      *piece.line, col);
    }
    main_.fed += batch_.size();
    if (!batch_.empty()) main_.lastByte = batch_.back();
    if (parts_.back().breaks) main_.capture.end(known_);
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
    main_.window.reset();
    main_.capture.end(known_);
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
        const bool keyOpen = stream.redactor.inPrivateKey();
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
        if (!keyOpen && SecretRedactor::holdsKeyEndLine(row->readText)) maskKeyAbove(rows, k);
    }
    stream.capture.end(known_);
    readRegions(rows);
    ++readings_;
    follow(rows, alternate, cursorRow, cursorCol, moment, drawnFrom);
}

void ScreenSecrets::readRegions(std::span<const std::shared_ptr<ScreenLine>> rows) {
    // Most readings read a row or two of a screen with no regions: only a
    // row read now that stands in one needs the regions found.
    bool regions = false;
    for (std::size_t k = readFirst_; k < rows.size() && k <= readLast_ && !regions; ++k)
        regions = readNow_[k] && ScreenRegions::mayStandInOne(rows, k, rows[k]->readText);
    if (!regions) {
        regions_.clear();
        return;
    }
    regions_.find(rows);
    for (std::size_t k = 0; k < regions_.chainCount(); ++k) {
        const std::span<const ScreenRegions::Part> parts = regions_.chain(k);
        // A chain none of whose rows changed was read as it is.
        if (std::none_of(parts.begin(), parts.end(), [&](const auto& part) { return readNow_[part.row]; })) continue;
        maskChain(regions_, rows, k, [&](ScreenLine& row, std::size_t col) {
            if (!maskByte(row, ScreenText::byteAt(row, col), col)) return;
            found_ = true;
            // What followers and later readings read of the row.
            ScreenText::write(row, row.readText);
            row.readGeneration = row.generation;
        });
    }
}

void ScreenSecrets::readLeftRegions() {
    // Each run of rows that left one after the other, as the screen showed
    // them, with the text they left with.
    for (std::size_t begin = 0; begin < left_.size();) {
        std::size_t end = begin + 1;
        while (end < left_.size() && left_[end].index == left_[end - 1].index + 1) ++end;
        leftRows_.clear();
        for (std::size_t k = begin; k < end; ++k) leftRows_.push_back(left_[k].line);
        begin = end;
        bool regions = false;
        for (std::size_t k = 0; k < leftRows_.size() && !regions; ++k)
            regions = ScreenRegions::mayStandInOne(leftRows_, k, leftRows_[k]->frozenText);
        if (!regions) continue;
        leftRegions_.find(leftRows_);
        for (std::size_t k = 0; k < leftRegions_.chainCount(); ++k)
            maskChain(leftRegions_, leftRows_, k, [&](ScreenLine& row, std::size_t col) {
                const bool oneBytePerCell = row.frozenText.size() == row.cells.size();
                maskByte(row, oneBytePerCell ? col : ScreenText::byteAt(row, col), col);
            });
    }
}

template <typename MaskCell>
void ScreenSecrets::maskChain(const ScreenRegions& regions, std::span<const std::shared_ptr<ScreenLine>> rows,
                              std::size_t chain, MaskCell maskAt) {
    const std::span<const ScreenRegions::Part> parts = regions.chain(chain);
    regions.text(rows, chain, regionText_, starts_);
    joined_ = regionText_;
    SecretRedactor redactor;
    redactor.redact(std::span(reinterpret_cast<std::uint8_t*>(joined_.data()), joined_.size()));
    maskKeysEndingIn(joined_);
    std::size_t part = 0;
    // What the region shows of a secret is learned too, as a stream's is.
    KnownSecrets::Capture capture;
    for (std::size_t at = 0; at < joined_.size(); ++at) {
        if (joined_[at] == regionText_[at]) continue;
        while (part + 1 < starts_.size() && starts_[part + 1] <= at) ++part;
        maskAt(*rows[parts[part].row], parts[part].from + (at - starts_[part]));
        capture.masked(at, regionText_[at], at > 0 ? regionText_[at - 1] : '\n', known_);
    }
    capture.end(known_);
}

void ScreenSecrets::maskKeysEndingIn(std::string& text) {
    if (text.find(SecretRedactor::endKey) == std::string::npos) return;
    lines_.clear();
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines_.push_back({at, end});
        at = end + 1;
    }
    const auto line = [&](std::size_t k) {
        return std::string_view(text).substr(lines_[k].first, lines_[k].second - lines_[k].first);
    };
    for (std::size_t end = 0; end < lines_.size(); ++end) {
        if (!SecretRedactor::holdsKeyEndLine(line(end))) continue;
        // As on the screen's rows: two loose lines at most right above the end.
        std::size_t first = end;
        for (std::size_t k = end, loose = 0; k > 0; --k) {
            if (SecretRedactor::isKeyLine(line(k - 1))) {
                first = k - 1;
            } else if (first != end || loose++ == 2 || trimmedSize(line(k - 1)) == 0) {
                break;
            }
        }
        SecretRedactor block = SecretRedactor::insideKeyBlock();
        block.redact(std::span(reinterpret_cast<std::uint8_t*>(text.data()) + lines_[first].first,
                               lines_[end].first - lines_[first].first));
    }
}

void ScreenSecrets::maskKeyAbove(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t end) {
    // Up to two rows right above the end line need not be a key's lines on
    // their own (the body's short last line, an armour checksum); the key's
    // lines go on above them.
    std::size_t first = end;
    for (std::size_t k = end, loose = 0; k > 0; --k) {
        const std::string& text = rows[k - 1]->readText;
        if (SecretRedactor::isKeyLine(text)) {
            first = k - 1;
        } else if (first != end || loose++ == 2 || trimmedSize(text) == 0) {
            break;
        }
    }
    // Read as a block reads its lines, and masked as it masks them.
    Stream block;
    block.redactor = SecretRedactor::insideKeyBlock();
    for (std::size_t k = first; k < end; ++k) {
        ScreenLine& row = *rows[k];
        ScreenText::write(row, text_);
        const bool full = runsOn(text_);
        feed(block, Piece{rows[k], 0, full ? text_.size() : trimmedSize(text_)}, text_, !full);
        row.readText.assign(text_);
        row.readGeneration = row.generation;
    }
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

std::span<const ScreenSecrets::LinePart> ScreenSecrets::wholeRows(std::span<const std::shared_ptr<ScreenLine>> rows,
                                                                   std::size_t first, std::size_t last) {
    line_.clear();
    for (std::size_t k = first; k <= last; ++k) line_.push_back({k, 0, rows[k]->cells.size()});
    return line_;
}

void ScreenSecrets::cursorLine(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t cursor,
                               std::size_t cursorCol, std::size_t& first, std::size_t& last) {
    // Its row and those that run on into it or from it; or, in a region
    // narrower than the screen, the region's rows that do.
    first = cursor;
    last = cursor;
    if (const std::optional<std::size_t> chain = regions_.chainAt(cursor, cursorCol)) {
        const std::span<const ScreenRegions::Part> parts = regions_.chain(*chain);
        std::size_t at = 0;
        while (parts[at].row != cursor) ++at;
        std::size_t begin = at;
        std::size_t end = at;
        while (begin > 0 && parts[begin - 1].runsOn) --begin;
        while (end + 1 < parts.size() && parts[end].runsOn) ++end;
        line_.clear();
        for (std::size_t k = begin; k <= end; ++k) {
            // The cursor's part goes on to its region's edge: it may stand past the text.
            const std::size_t to = parts[k].row == cursor ? parts[k].right : parts[k].to;
            line_.push_back({parts[k].row, parts[k].from, to});
        }
        first = parts[begin].row;
        last = parts[end].row;
        return;
    }
    while (first > 0 && runsOn(rows[first - 1]->readText)) --first;
    while (last + 1 < rows.size() && runsOn(rows[last]->readText)) ++last;
    wholeRows(rows, first, last);
}

void ScreenSecrets::follow(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                           std::size_t cursorCol, Moment moment, GlyphOrigins::Origin drawnFrom) {
    const std::size_t n = rows.size();
    if (n == 0) return;
    const std::size_t cursor = std::min(static_cast<std::size_t>(std::max(cursorRow, 0)), n - 1);
    std::size_t first = cursor;
    std::size_t last = cursor;
    followedRows_.clear();
    cursorBytes_ = possibleSecret_;
    cursorLine(rows, cursor, cursorCol, first, last);
    cursorAt_ = {cursor, cursorCol};
    followLine(rows, line_, std::nullopt, cursorBytes_, true);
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
            followLine(rows, wholeRows(rows, k, end), followed ? std::nullopt : std::optional(drawnFrom), otherBytes_,
                       false);
        k = end + 1;
    }
    if ((found_ || (moment == Moment::atRest && foundInOutput_)) && !followed_.empty()) {
        // What is masked now needs no following.
        maskCopies(rows, first, last, cursorBytes_);
        std::erase_if(otherBytes_, [&](const Mask& byte) { return maskedNow_.contains(byte.origin); });
    }
    found_ = false;
    if (moment == Moment::atRest) foundInOutput_ = false;
    // A full-screen program at rest with its cursor in or after a possible
    // key: typed there, it may be moved away from, deleted and put back.
    // Elsewhere on its cursor's line (where a pager or an editor left the
    // cursor) a possible key is only shown there.
    const bool typedThere = moment == Moment::atRest && (!possibleSecret_.empty() || cursorInKey_);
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

void ScreenSecrets::followLine(std::span<const std::shared_ptr<ScreenLine>> rows, std::span<const LinePart> line,
                               std::optional<GlyphOrigins::Origin> drawnFrom, std::vector<Mask>& into, bool wholeLine) {
    // The line's text: whole rows as they were read, run together; a
    // region's parts one byte a cell.
    starts_.clear();
    const bool wholeRows =
        std::all_of(line.begin(), line.end(), [&](const LinePart& part) { return part.whole(*rows[part.row]); });
    std::string_view text;
    if (wholeRows && line.size() == 1) {
        starts_.push_back(0);
        text = rows[line.front().row]->readText;
    } else {
        lineText_.clear();
        for (const LinePart& part : line) {
            starts_.push_back(lineText_.size());
            const ScreenLine& row = *rows[part.row];
            if (wholeRows) {
                lineText_ += row.readText;
                continue;
            }
            for (std::size_t col = part.from; col < part.to && col < row.cells.size(); ++col) {
                const ScreenCell& cell = row.cells[col];
                lineText_.push_back(cell.ch == ScreenCell::blank                ? ' '
                                    : cell.ch < 0x80 && cell.cluster == 0 ? static_cast<char>(cell.ch)
                                                                          : '\x80');
            }
        }
        text = lineText_;
    }
    text = text.substr(0, trimmedSize(text));
    // The size of a part's text, and the cell that holds a byte of it.
    const auto sizeOf = [&](const LinePart& part) {
        return wholeRows ? rows[part.row]->readText.size() : part.to - part.from;
    };
    const auto cellOf = [&](const LinePart& part, std::size_t byte) {
        const ScreenLine& row = *rows[part.row];
        if (!wholeRows) return part.from + byte;
        return row.readText.size() == row.cells.size() ? byte : ScreenText::cellAt(row, byte);
    };
    tokens_.clear();
    SecretRedactor::findShortTokens(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    tokens_);
    if (wholeLine) {
        // Whether the cursor stands in a possible key or right after it,
        // where what is typed goes on it.
        cursorInKey_ = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k].row != cursorAt_.first) continue;
            const ScreenLine& row = *rows[line[k].row];
            const std::size_t col = std::max(cursorAt_.second, line[k].from);
            const std::size_t at = starts_[k] + (wholeRows ? ScreenText::byteAt(row, col) : col - line[k].from);
            cursorInKey_ = std::ranges::any_of(
                tokens_, [&](const SecretRedactor::ShortToken& token) { return at > token.prefix && at <= token.end; });
        }
    }
    for (const SecretRedactor::ShortToken& token : tokens_) {
        // What follows the prefix as long as it may be part of a key: the
        // body, and whatever else an edit could make body (a character of
        // another class); on the line being edited, up to its end, since
        // rubbing out what stands between joins any word after to the key.
        std::size_t end = token.body;
        if (wholeLine) {
            end = text.size();
        } else {
            while (end < text.size() && (ScreenLine::maySecret(static_cast<std::uint8_t>(text[end])) ||
                                         text[end] == static_cast<char>(SecretRedactor::mask)))
                ++end;
        }
        const std::size_t before = into.size();
        const std::size_t rowsBefore = followedRows_.size();
        bool drawnSince = !drawnFrom;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const LinePart& part = line[k];
            const std::size_t begin = starts_[k];
            const std::size_t size = sizeOf(part);
            if (begin >= end || begin + size <= token.body) continue;
            ScreenLine& row = *rows[part.row];
            const std::size_t fromCol = cellOf(part, token.body > begin ? token.body - begin : 0);
            const std::size_t toCol = cellOf(part, std::min(end - begin, size));
            for (std::size_t c = fromCol; c < toCol && c < row.cells.size(); ++c) {
                const ScreenCell& cell = row.cells[c];
                if (cell.origin == 0 || !ScreenLine::maySecret(cell.ch)) continue;
                into.push_back({cell.origin, static_cast<std::uint8_t>(cell.ch)});
                drawnSince = drawnSince || static_cast<std::int32_t>(cell.origin - *drawnFrom) >= 0 ||
                             c >= row.pendingFrom;
            }
            for (const OverdrawnCell& old : row.overdrawn)
                if (old.origin != 0 && old.col >= fromCol && old.col < toCol) into.push_back({old.origin, old.byte});
            followedRows_.push_back(&row);
        }
        // The rest of the line is followed already.
        if (wholeLine) break;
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
