#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One row of the recorder's terminal screen and the text a reader sees in
// it. Each cell remembers which byte of the output drew its glyph, and a row
// remembers the characters drawn over in it that a secret may be made of, so
// that a secret found in what the screen shows can be masked in the output
// that drew it, redraws included. How long a row remembers them is the
// screen's rule (`EmulatorScreen.hpp`): the row only keeps them.

// One cell: a code point, blank (0) or the second half of a wide character.
// A base with marks keeps them in its line's clusters.
struct ScreenCell {
    static constexpr char32_t blank = 0;
    static constexpr char32_t continuation = 0xFFFFFFFF;

    char32_t ch = blank;
    // 1 + index into ScreenLine::clusters, or 0. A row holds fewer clusters
    // than one more than its cells, and no row is wider than 1000 cells.
    std::uint16_t cluster = 0;
    // Drawn while recording was paused: the transcript reads it blank.
    bool hidden = false;
    // The low 32 bits of 1 + the output offset of the byte that began the
    // glyph; 0 when no byte of the output drew it.
    std::uint32_t origin = 0;

    bool operator==(const ScreenCell&) const = default;
};
// A screen holds many cells: the flag takes room the cluster index left.
static_assert(sizeof(ScreenCell) == 12);

// A character drawn again (or erased) in a row, while its bytes may still
// be masked: its origin, its column and the byte it was.
struct OverdrawnCell {
    std::uint32_t origin = 0;
    std::uint16_t col = 0;
    std::uint8_t byte = 0;
};

struct ScreenLine {
    std::vector<ScreenCell> cells;        // empty once frozen, unless a secret may still reach it
    std::vector<std::u32string> clusters; // code points of cells with marks
    std::string frozenText;               // the text of a row in the scrollback
    // The text as it was last read for secrets, at generation `readGeneration`:
    // a row that leaves the screen unchanged since keeps it.
    std::string readText;
    std::uint64_t readGeneration = 0;
    // Oldest first, at most `maxOverdrawn`; origin 0 for one masked already.
    // Once full (and until `forget` makes room), a ring: the newest goes
    // where the oldest was, at `nextOverdrawn`.
    std::vector<OverdrawnCell> overdrawn;
    std::size_t nextOverdrawn = 0;
    bool isFrozen = false;
    bool wrapped = false;
    // At the last reading for secrets, something was still undecided at the
    // row's end (a possible secret that may go on past it).
    bool pendingAtRead = false;
    // Some cell may be hidden (`ScreenCell::hidden`); once the row gave back
    // its cells, its `frozenText` shows them blank already.
    bool hasHidden = false;
    // The screen's reading after which the row's full memory of characters
    // drawn over still held nothing to forget: until the next one, its
    // oldest go.
    std::uint32_t crowdedAt = 0;
    // The reading that last found the row as it is with nothing pending
    // before or after it.
    std::uint64_t quietReading = 0;
    std::uint64_t generation = 0;

    // Characters of a secret are ASCII letters, digits and "-", "_", "+",
    // "/", "=": only those are remembered when drawn over.
    static bool maySecret(char32_t c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
               c == '+' || c == '/' || c == '=';
    }
    // Whether drawing `ch` over the cell at `col` remembers what it holds.
    bool redrawKeeps(std::size_t col, char32_t ch) const {
        const ScreenCell& cell = cells[col];
        return cell.origin != 0 && cell.ch == ch && maySecret(ch);
    }
    // Whether erasing the cell at `col` remembers what it holds.
    bool eraseKeeps(std::size_t col) const {
        const ScreenCell& cell = cells[col];
        return cell.origin != 0 && maySecret(cell.ch);
    }
    // Before the cell at `col` is drawn over with `ch`: the same character
    // drawn again (a redraw, a highlighted paste drawn plain) is remembered.
    // Something else drawn there shows the old character no more.
    void redraw(std::size_t col, char32_t ch) {
        if (redrawKeeps(col, ch))
            remember({cells[col].origin, static_cast<std::uint16_t>(col), static_cast<std::uint8_t>(ch)});
    }
    // Before the cell at `col` is erased: it may be drawn again.
    void erase(std::size_t col) {
        if (eraseKeeps(col))
            remember({cells[col].origin, static_cast<std::uint16_t>(col),
                      static_cast<std::uint8_t>(cells[col].ch)});
    }
    std::size_t maxOverdrawn() const { return 4 * cells.size() + 16; }
    bool hasRoomFor(std::size_t count) const { return overdrawn.size() + count <= maxOverdrawn(); }
    // Out of the way of drawing: seldom needed.
    [[gnu::noinline]] void remember(const OverdrawnCell& cell);
    // Drops the characters drawn over that are masked already or that
    // `decided(cell)` says need no keeping; keeps the rest in order.
    template <typename Decided> void forget(Decided decided) {
        // The ring, oldest first again.
        if (nextOverdrawn < overdrawn.size())
            std::rotate(overdrawn.begin(), overdrawn.begin() + static_cast<std::ptrdiff_t>(nextOverdrawn),
                        overdrawn.end());
        nextOverdrawn = 0;
        std::erase_if(overdrawn,
                      [&](const OverdrawnCell& cell) { return cell.origin == 0 || decided(cell); });
    }
};

namespace ScreenText {

// The row's text cell by cell, written over `out` (its storage reused): wide
// character halves add nothing, blank cells and impossible code points a
// space; trailing spaces are kept.
void write(const ScreenLine& line, std::string& out);
// The row's text as the transcript reads it: `text`, laid out as `write`
// lays it out (masks made since included), with each hidden cell a space,
// the halves of a hidden wide character one each, as if nothing had been
// drawn there. Written over `out`.
void writeShown(const ScreenLine& line, std::string_view text, std::string& out);
// Writes the UTF-8 form of a code point (U+FFFD for one that has none) and
// returns the position after it.
char* encodeUtf8(char* p, char32_t c);
// The cell whose text holds byte `byte` of the row's text (the size of the
// row when the byte lies past its end).
std::size_t cellAt(const ScreenLine& line, std::size_t byte);
// Where cell `col`'s text begins in the row's text.
std::size_t byteAt(const ScreenLine& line, std::size_t col);

} // namespace ScreenText

} // namespace corvane
