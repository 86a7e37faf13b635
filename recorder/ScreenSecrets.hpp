#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/SecretRedactor.hpp"
#include "recorder/GlyphOrigins.hpp"
#include "recorder/ScreenLine.hpp"

namespace corvane {

// Finds secrets in what the recorder's screen shows, masks them on the
// screen (so every line, tail and snapshot read from it is masked) and
// tells which bytes of the output drew them (so the raw output is masked
// too, whatever stood between those bytes). The text it reads is the one
// `SecretRedactor.hpp` describes for a screen: rows in order, a row filled
// to its last column running on into the next.
//
// Rows that leave the main screen for the scrollback are read once, in
// order, by one redactor; the visible rows are read after output by a copy
// of it, so a secret that begins above the screen goes on being masked on
// it. The alternate screen is read on its own. A visible row read before,
// unchanged since, that began and ended the text with nothing pending is
// not read again.
// Edge cases:
// - a secret that goes on into the next row may still mask the end of a row
//   that already left the screen: those rows keep their cells until no
//   secret can reach them, and count as unsettled meanwhile;
// - a character drawn over with itself (a redraw, a highlighted paste drawn
//   again) is masked in the output every time it was drawn, through what
//   its row remembers (`EmulatorScreen.hpp` says for how long);
// - a possible secret that ends at the cursor (a prefix with a body still
//   too short) is reported with its earliest byte, so the output that drew
//   it can be kept back until it is decided.
class ScreenSecrets {
public:
    // A byte of the output that drew a character of a secret, and that byte.
    struct Mask {
        GlyphOrigins::Origin origin = 0;
        std::uint8_t byte = 0;
        bool operator==(const Mask&) const = default;
    };

    // Rows it masks get a new generation from `generations`.
    explicit ScreenSecrets(std::uint64_t& generations) : generations_(generations) {}

    // A row of the main screen leaves it for the scrollback, at absolute
    // index `index`, with its final text in `frozenText` and its cells still
    // there. True when the row must keep its cells (and clusters) for now:
    // until it is read, and while a secret may still reach it after.
    bool rowLeft(const std::shared_ptr<ScreenLine>& row, std::int64_t index);
    // Reads the rows that left since, in order (the rows read last come
    // first when the visible rows are read).
    void readLeftRows();
    // Rows that kept their cells and no longer need them; taken by the screen.
    std::vector<std::shared_ptr<ScreenLine>> takeReleased();
    // The scrollback was cleared: its rows are gone.
    void scrollbackCleared();

    // Reads the visible rows (top to bottom) with the cursor at `cursorCol`
    // of row `cursorRow` (its column count when a glyph waits to wrap).
    // `alternate` reads them on their own.
    void scanVisible(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                     std::size_t cursorCol);

    // Bytes to mask since the last call.
    std::vector<Mask> takeMasks();
    // The origins of the possible secret at the cursor at the last reading
    // (empty when there is none).
    const std::vector<GlyphOrigins::Origin>& possibleSecret() const { return possibleSecret_; }
    // The first row that left the screen and may still be masked (not read
    // yet, or within reach of a secret); -1 when none.
    std::int64_t firstUnsettledRow() const;

    // Bytes of the text a later mask may still reach, at least: more than
    // the redactor ever carries.
    static constexpr std::size_t reach = SecretRedactor::maxCarry + 32;
    // Rows that left and wait to be read, at most (they keep their cells).
    static constexpr std::size_t mostLeftRows = 256;

private:
    // The bytes [begin, end) of a row's text.
    struct Piece {
        std::shared_ptr<ScreenLine> line;
        std::size_t begin = 0;
        std::size_t end = 0;
        std::int64_t index = -1; // of a row in the scrollback
    };
    // A redactor over rows, and the pieces since its last line break.
    struct Stream {
        SecretRedactor redactor;
        std::vector<Piece> tail;
        std::size_t tailBytes = 0;
    };

    // Feeds the piece of the row's `text` (masked in place), followed by a
    // line break when `breaks`.
    void feed(Stream& stream, Piece piece, std::string& text, bool breaks);
    // The piece joins the bytes a later mask may reach; the oldest beyond
    // reach leave them (and give back their cells when `releases`).
    void keepInReach(Stream& stream, Piece piece, bool releases);
    // Masks the last `count` bytes fed before the current piece.
    void maskTail(const Stream& stream, std::size_t count);
    void maskByte(ScreenLine& line, std::size_t byte, bool oneBytePerCell);
    // Whether the row, as it is, was read last without anything pending before or after it.
    bool wasQuiet(const ScreenLine& row) const;
    // The origins of the last `count` bytes fed.
    void collectOrigins(const Stream& stream, std::size_t count, std::vector<GlyphOrigins::Origin>& into) const;
    void release(Piece& piece);

    std::uint64_t& generations_;
    Stream main_;
    std::vector<std::shared_ptr<ScreenLine>> released_;
    std::vector<Mask> masks_;
    std::vector<GlyphOrigins::Origin> possibleSecret_;
    // The visible rows read last that nothing before or after depended on
    // carry the number of that reading (`ScreenLine::quietReading`).
    std::uint64_t readings_ = 1;
    std::string text_; // a row's text, masked as it is read
    // Rows that left, waiting to be read; and the text they are read as,
    // with where each begins in it.
    std::vector<Piece> left_;
    struct Part {
        std::size_t at = 0;
        bool breaks = false;
        bool oneBytePerCell = false;
    };
    std::string batch_;
    std::vector<Part> parts_;
};

} // namespace corvane
