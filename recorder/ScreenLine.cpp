#include "recorder/ScreenLine.hpp"

#include <algorithm>
#include <span>

namespace corvane {

namespace {

// Bytes of the UTF-8 form of a code point (U+FFFD for one that has none).
inline std::size_t utf8Length(char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 3;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

bool hasCluster(const ScreenLine& line, const ScreenCell& cell) {
    return cell.cluster != 0 && cell.cluster <= line.clusters.size();
}

// How many bytes of the row's text the cell gives.
[[gnu::always_inline]] inline std::size_t textBytes(const ScreenLine& line, const ScreenCell& cell) {
    const char32_t c = cell.ch;
    if (c < 0x80 && c != ScreenCell::blank && cell.cluster == 0) return 1;
    if (c == ScreenCell::continuation) return 0;
    if (hasCluster(line, cell)) {
        std::size_t size = 0;
        for (const char32_t m : line.clusters[cell.cluster - 1]) size += utf8Length(m);
        return size;
    }
    if (c == ScreenCell::blank || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 1;
    return utf8Length(c);
}

// Writes the UTF-8 form of a code point (U+FFFD for one that has none) and
// returns the position after it.
[[gnu::always_inline]] inline char* writeUtf8(char* p, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | c >> 6);
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | c >> 12);
        *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | c >> 18);
        *p++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

} // namespace

namespace ScreenText {

char* encodeUtf8(char* p, char32_t c) { return writeUtf8(p, c); }

void write(const ScreenLine& line, std::string& out) {
    const std::span<const ScreenCell> cells(line.cells);
    const std::size_t n = cells.size();
    // Rows are mostly ASCII: one byte per cell, written straight in.
    out.resize(n);
    char* const ascii = out.data();
    std::size_t k = 0;
    // Eight cells at a time while every one holds ASCII without marks (or
    // is blank): one test a block instead of two a cell.
    for (; k + 8 <= n; k += 8) {
        char32_t chars = 0;
        std::uint32_t clusters = 0;
        for (std::size_t j = k; j < k + 8; ++j) {
            const char32_t ch = cells[j].ch;
            chars |= ch;
            clusters |= cells[j].cluster;
            ascii[j] = ch == ScreenCell::blank ? ' ' : static_cast<char>(ch);
        }
        if (chars >= 0x80 || clusters != 0) break;
    }
    for (; k < n; ++k) {
        const ScreenCell cell = cells[k];
        if (cell.ch != ScreenCell::blank && (cell.ch >= 0x80 || cell.cluster != 0)) break;
        ascii[k] = cell.ch == ScreenCell::blank ? ' ' : static_cast<char>(cell.ch);
    }
    if (k == n) return;
    // Otherwise measure the rest first, so the text grows once.
    std::size_t size = k;
    for (const ScreenCell& cell : cells.subspan(k)) size += textBytes(line, cell);
    out.resize(size);
    char* p = out.data() + k;
    for (const ScreenCell& cell : cells.subspan(k)) {
        const char32_t c = cell.ch;
        if (c < 0x80 && c != ScreenCell::blank && cell.cluster == 0) {
            *p++ = static_cast<char>(c);
        } else if (c == ScreenCell::continuation) {
            continue;
        } else if (hasCluster(line, cell)) {
            for (const char32_t m : line.clusters[cell.cluster - 1]) p = writeUtf8(p, m);
        } else if (c == ScreenCell::blank || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            *p++ = ' ';
        } else {
            p = writeUtf8(p, c);
        }
    }
}

void writeShown(const ScreenLine& line, std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t at = 0;
    for (const ScreenCell& cell : line.cells) {
        const std::size_t size = std::min(textBytes(line, cell), text.size() - at);
        if (cell.hidden)
            out.push_back(' ');
        else
            out.append(text, at, size);
        at += size;
    }
    out.append(text, at);
}

std::size_t cellAt(const ScreenLine& line, std::size_t byte) {
    std::size_t at = 0;
    for (std::size_t col = 0; col < line.cells.size(); ++col) {
        const std::size_t size = textBytes(line, line.cells[col]);
        if (byte < at + size) return col;
        at += size;
    }
    return line.cells.size();
}

std::size_t byteAt(const ScreenLine& line, std::size_t col) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < std::min(col, line.cells.size()); ++k) at += textBytes(line, line.cells[k]);
    return at;
}

} // namespace ScreenText

} // namespace corvane
