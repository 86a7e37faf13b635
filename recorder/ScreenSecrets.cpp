#include "recorder/ScreenSecrets.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvane {

namespace {

// A row's text without its trailing spaces (blank cells are spaces).
std::size_t trimmedSize(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return end;
}

// A row filled to its last column runs on into the next one.
bool runsOn(std::string_view text) { return !text.empty() && text.back() != ' '; }

} // namespace

void ScreenSecrets::feed(Stream& stream, Piece piece, std::string_view text, bool breaks, bool releases) {
    const std::size_t size = piece.end - piece.begin;
    scratch_.assign(text.substr(piece.begin, size));
    if (breaks) scratch_.push_back('\n');
    const std::int64_t before =
        stream.redactor.redact(std::span(reinterpret_cast<std::uint8_t*>(scratch_.data()), scratch_.size()));
    if (size > 0 && std::memcmp(scratch_.data(), text.data() + piece.begin, size) != 0) {
        for (std::size_t k = 0; k < size; ++k)
            if (scratch_[k] != text[piece.begin + k]) maskByte(*piece.line, piece.begin + k);
    }
    if (before > 0) maskTail(stream, static_cast<std::size_t>(before));

    if (breaks) {
        // Nothing before a line break is ever masked after the fact.
        if (releases)
            for (Piece& old : stream.tail) release(old);
        stream.tail.clear();
        stream.tailBytes = 0;
        return;
    }
    if (size == 0) return;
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

void ScreenSecrets::release(Piece& piece) {
    if (piece.index >= 0) released_.push_back(std::move(piece.line));
}

void ScreenSecrets::maskTail(const Stream& stream, std::size_t count) {
    for (auto piece = stream.tail.rbegin(); piece != stream.tail.rend() && count > 0; ++piece) {
        const std::size_t take = std::min(count, piece->end - piece->begin);
        for (std::size_t k = piece->end - take; k < piece->end; ++k) maskByte(*piece->line, k);
        count -= take;
    }
}

void ScreenSecrets::maskByte(ScreenLine& line, std::size_t byte) {
    if (line.isFrozen && byte < line.frozenText.size()) line.frozenText[byte] = static_cast<char>(SecretRedactor::mask);
    const std::size_t col = ScreenText::cellAt(line, byte);
    if (col >= line.cells.size()) return;
    ScreenCell& cell = line.cells[col];
    if (cell.ch == SecretRedactor::mask || cell.ch >= 0x80) return;
    if (cell.origin != 0) masks_.push_back({cell.origin, static_cast<std::uint8_t>(cell.ch)});
    // What was drawn there before and may be the same secret drawn again.
    std::erase_if(line.overdrawn, [&](const OverdrawnCell& old) {
        if (old.col != col) return false;
        masks_.push_back({old.origin, old.byte});
        return true;
    });
    cell.ch = SecretRedactor::mask;
    if (cell.cluster != 0 && cell.cluster <= line.clusters.size() && !line.clusters[cell.cluster - 1].empty())
        line.clusters[cell.cluster - 1][0] = SecretRedactor::mask;
    if (!line.isFrozen) line.generation = generations_++;
}

bool ScreenSecrets::rowLeft(const std::shared_ptr<ScreenLine>& row, std::int64_t index) {
    const std::string_view text = row->frozenText;
    const bool full = runsOn(text);
    feed(main_, Piece{row, 0, full ? text.size() : trimmedSize(text), index}, text, !full, true);
    return !main_.tail.empty() && main_.tail.back().line == row;
}

std::vector<std::shared_ptr<ScreenLine>> ScreenSecrets::takeReleased() { return std::exchange(released_, {}); }

void ScreenSecrets::scrollbackCleared() {
    for (Piece& piece : main_.tail) release(piece);
    main_.tail.clear();
    main_.tailBytes = 0;
}

void ScreenSecrets::scanVisible(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                                std::size_t cursorCol) {
    // A copy: these rows are read again once they change or leave the screen.
    Stream stream = alternate ? Stream{} : main_;
    possibleSecret_.clear();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::shared_ptr<ScreenLine>& row = rows[k];
        ScreenText::write(*row, text_);
        const bool full = runsOn(text_);
        const std::size_t end = full ? text_.size() : trimmedSize(text_);
        std::size_t begin = 0;
        if (static_cast<int>(k) == cursorRow) {
            // What the cursor follows may be a secret still being written.
            begin = std::min(ScreenText::byteAt(*row, cursorCol), text_.size());
            if (begin > 0) feed(stream, Piece{row, 0, begin}, text_, false, false);
            if (stream.redactor.mightBeInsideSecret())
                collectOrigins(stream, stream.redactor.carriedBody(), possibleSecret_);
        }
        feed(stream, Piece{row, begin, std::max(begin, end)}, text_, !full, false);
    }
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
                if (old.col == col) into.push_back(old.origin);
        }
        count -= take;
    }
}

std::vector<ScreenSecrets::Mask> ScreenSecrets::takeMasks() { return std::exchange(masks_, {}); }

} // namespace corvane
