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
// that drew it, redraws included. What a row remembers and for how long is
// the row memory's rule (`RowMemory.hpp`): the row only keeps it.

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
    // The characters drawn over or erased that no reading has decided yet,
    // oldest first; origin 0 for one masked already. What goes in and when
    // it goes is the row memory's rule (`RowMemory.hpp`).
    std::vector<OverdrawnCell> overdrawn;
    // The origin of the glyph drawn last into the row (or moved into it), 0
    // for none: a row whose glyphs a reading has all seen holds nothing unread.
    std::uint32_t newestOrigin = 0;
    // The row held characters of possible keys the screen follows when the
    // following that has this number began or went on (`ScreenSecrets.hpp`);
    // and held them on the cursor's line.
    std::uint32_t followedIn = 0;
    std::uint32_t typedIn = 0;
    bool isFrozen = false;
    bool wrapped = false;
    // At the last reading for secrets, something was still undecided at the
    // row's end (a possible secret that may go on past it).
    bool pendingAtRead = false;
    // Then the cells from this column on were that possible secret's start,
    // whose bytes stay undecided; `noColumn` when none was.
    static constexpr std::uint16_t noColumn = 0xFFFF;
    std::uint16_t pendingFrom = noColumn;
    // Some cell may be hidden (`ScreenCell::hidden`); once the row gave back
    // its cells, its `frozenText` shows them blank already.
    bool hasHidden = false;
    // Left the screen holding followed characters: it keeps its cells and
    // stays unsettled until the possible keys are decided.
    bool held = false;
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
    std::size_t maxOverdrawn() const { return 4 * cells.size() + 16; }
    bool hasRoomFor(std::size_t count) const { return overdrawn.size() + count <= maxOverdrawn(); }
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
