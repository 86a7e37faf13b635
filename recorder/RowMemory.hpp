#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recorder/GlyphOrigins.hpp"
#include "recorder/ScreenLine.hpp"

namespace corvane {

// What the rows of the recorder's screen remember of the bytes that drew
// characters they no longer show, until a reading for secrets decides them.
// `EmulatorScreen.hpp` states the whole rule of the raw output's masking;
// this is its memory.
//
// A byte is undecided from when it draws a glyph until the next reading of
// the visible rows, and longer at the end of a row that runs on into the
// next while what stands there may begin a token (`ScreenLine::pendingFrom`).
// Only undecided bytes are remembered: the earlier bytes of a character
// drawn again over itself (a line editor going back to draw a row's first
// character again, a return and the line again, the cursor moved back, a
// highlighted paste drawn plain) and those of an erased character. A
// reading decides them all (a secret in their cell masks them, a possible
// key the screen follows takes them along, the rest were harmless), and the
// row forgets them. So a row remembers little, and nothing once read, which
// keeps what moves and erasures cost as low as before there was a memory.
// Edge cases:
// - cells the engine moves take what their row remembers of them along; what
//   the cells written over remember is decided by a reading first (and
//   masked if it stays pending);
// - a full memory forgets what was decided, then has the screen read, then
//   (only in a row whose end stayed pending over the reading) gives its
//   oldest to be masked rather than forget them undecided;
// - origins compare as positions within the last 2 GiB of output.
class RowMemory {
public:
    using Origin = GlyphOrigins::Origin;

    // The screen, which reads and masks for the memory.
    class Owner {
    public:
        // Reads the visible rows for secrets if they changed since they were
        // last read; `RowMemory::read` comes with the reading.
        virtual void readBeforeLoss() = 0;
        // A byte the memory has no room to keep undecided: it is masked.
        virtual void giveWay(const OverdrawnCell& cell) = 0;

    protected:
        ~Owner() = default;
    };

    explicit RowMemory(Owner& owner) : owner_(owner) {}

    // A reading of the visible rows decided every glyph drawn before `next`.
    void read(Origin next) { undecidedFrom_ = next; }
    // Glyphs of this origin or later were drawn since the last reading.
    Origin drawnFrom() const { return undecidedFrom_; }
    // After that reading: what the row remembers is decided, except at its
    // end while that stays pending.
    static void settle(ScreenLine& line) {
        if (line.overdrawn.empty()) return;
        if (line.pendingFrom == ScreenLine::noColumn)
            line.overdrawn.clear();
        else
            std::erase_if(line.overdrawn, [&](const OverdrawnCell& cell) { return cell.col < line.pendingFrom; });
    }

    // Whether no reading has decided the byte at `origin` that drew (or drew
    // what was) in column `col` of this row yet.
    bool undecided(const ScreenLine& line, Origin origin, std::size_t col) const {
        return static_cast<std::int32_t>(origin - undecidedFrom_) >= 0 || col >= line.pendingFrom;
    }
    // Whether losing the cell at `col` (drawn over with something else,
    // erased, moved, or its row dropped without going to the scrollback) may
    // lose a character of a secret no reading saw.
    bool unread(const ScreenLine& line, std::size_t col) const {
        const ScreenCell& cell = line.cells[col];
        return cell.origin != 0 && ScreenLine::maySecret(cell.ch) && undecided(line, cell.origin, col);
    }
    // Whether some cell of the row may be unread: false once a reading saw
    // every glyph drawn into it, and nothing at its end stayed pending.
    bool mayHoldUnread(const ScreenLine& line) const {
        return line.pendingFrom != ScreenLine::noColumn ||
               (line.newestOrigin != 0 && static_cast<std::int32_t>(line.newestOrigin - undecidedFrom_) >= 0);
    }

    // Before the cell at `col` is drawn over with `ch`: the same character
    // drawn again over an unread one is remembered (when that needs room,
    // the screen may be read first).
    void redraw(ScreenLine& line, std::size_t col, char32_t ch) {
        if (line.cells[col].ch == ch && unread(line, col)) keep(line, col);
    }
    // Before the cells [left, right) are erased, once the screen read them if
    // any was unread: those still undecided are remembered.
    void erase(ScreenLine& line, int left, int right);
    // Cells [fromCol, fromCol + width) of the rows `from` are copied to
    // [toCol, toCol + width) of the rows `to` (row by row; null for a row off
    // the screen): what is remembered of them goes with them.
    void move(std::span<ScreenLine* const> from, std::span<ScreenLine* const> to, int fromCol, int toCol, int width,
              int cols);

private:
    // Remembers the cell at `col`, making room first.
    [[gnu::noinline]] void keep(ScreenLine& line, std::size_t col);
    void makeRoom(ScreenLine& line, std::size_t count);
    void forgetDecided(ScreenLine& line) const;

    Owner& owner_;
    Origin undecidedFrom_ = 0;
};

} // namespace corvane
