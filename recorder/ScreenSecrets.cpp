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
    if (piece.index >= 0) released_.push_back(std::move(piece.line));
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
    const std::size_t col = oneBytePerCell ? byte : ScreenText::cellAt(line, byte);
    if (col >= line.cells.size()) return;
    ScreenCell& cell = line.cells[col];
    if (cell.ch == SecretRedactor::mask || cell.ch >= 0x80) return;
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
}

bool ScreenSecrets::rowLeft(const std::shared_ptr<ScreenLine>& row, std::int64_t index) {
    // Read already on the screen, as it is, with nothing before or after it
    // depending on it: nothing more to find.
    if (left_.empty() && main_.tail.empty() && main_.redactor.holdsNothing() && wasQuiet(*row)) return false;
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
    if (!left_.empty()) return left_.front().index;
    return main_.tail.empty() ? -1 : main_.tail.front().index;
}

std::vector<std::shared_ptr<ScreenLine>> ScreenSecrets::takeReleased() { return std::exchange(released_, {}); }

void ScreenSecrets::scrollbackCleared() {
    readLeftRows();
    for (Piece& piece : main_.tail) release(piece);
    main_.tail.clear();
    main_.tailBytes = 0;
}

void ScreenSecrets::scanVisible(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                                std::size_t cursorCol) {
    readLeftRows();
    // A copy: these rows are read again once they change or leave the screen.
    Stream stream = alternate ? Stream{} : main_;
    possibleSecret_.clear();
    const auto quiet = [](const Stream& s) { return s.tail.empty() && s.redactor.holdsNothing(); };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::shared_ptr<ScreenLine>& row = rows[k];
        const bool quietBefore = quiet(stream);
        if (quietBefore && static_cast<int>(k) != cursorRow && wasQuiet(*row)) {
            row->quietReading = readings_ + 1;
            continue;
        }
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
                collectOrigins(stream, stream.redactor.carriedBody(), possibleSecret_);
        }
        feed(stream, Piece{row, begin, std::max(begin, end)}, text_, !full);
        // A secret found after the cursor may have masked cells before it,
        // which the text read so far still shows: the cells tell.
        if (row->generation != unmasked && begin > 0) ScreenText::write(*row, text_);
        row->readText.assign(text_);
        row->readGeneration = row->generation;
        row->pendingAtRead = !quiet(stream);
        if (quietBefore && !row->pendingAtRead) row->quietReading = readings_ + 1;
    }
    ++readings_;
}

bool ScreenSecrets::wasQuiet(const ScreenLine& row) const {
    return row.quietReading == readings_ && row.readGeneration == row.generation;
}

void ScreenSecrets::collectOrigins(const Stream& stream, std::size_t count,
                                   std::vector<GlyphOrigins::Origin>& into) const {
    for (auto piece = stream.tail.rbegin(); piece != stream.tail.rend() && count > 0; ++piece) {
        const ScreenLine& line = *piece->line;
        const std::size_t take = std::min(count, piece->end - piece->begin);
        for (std::size_t k = piece->end - take; k < piece->end; ++k) {
            const std::size_t col = ScreenText::cellAt(line, k);
            if (col >= line.cells.size()) continue;
            if (line.cells[col].origin != 0) into.push_back(line.cells[col].origin);
            for (const OverdrawnCell& old : line.overdrawn)
                if (old.col == col && old.origin != 0) into.push_back(old.origin);
        }
        count -= take;
    }
}

std::vector<ScreenSecrets::Mask> ScreenSecrets::takeMasks() { return std::exchange(masks_, {}); }

} // namespace corvane
