#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

// Which byte of the output began each glyph the terminal engine places. The
// engine reports glyphs, not the bytes they came from, but it takes the
// text of its input in order: the n-th code point of text is the n-th glyph
// (a base and its marks make one). So this follows the engine's parser
// closely enough to tell text from controls and sequences, and hands out the
// text's code points in order as the engine places glyphs.
//
// An origin is the low 32 bits of 1 + the byte's offset in the output, 0
// for none; its owner turns it back into an offset near the output's end.
// Edge cases:
// - a sequence or a UTF-8 character split between two runs is followed into
//   the next run; the state at a run's end is found from its last escape
//   byte, so text the engine drew nothing for costs no work;
// - bytes of the screen's own (a repeat it carries out, a cancelled
//   sequence) have no origin and take none;
// - where the engine's decoding and this one part (invalid UTF-8, a run of
//   more marks than a cell holds), origins are off until the run ends; an
//   owner that masks a byte by its origin checks the byte first.
class GlyphOrigins {
public:
    using Origin = std::uint32_t;

    static Origin originOf(std::uint64_t offset) { return static_cast<Origin>(offset + 1); }
    // The output offset of an origin, for output that ends at `end`; none
    // (returns false) for no origin or one not before `end`.
    static bool offsetOf(Origin origin, std::uint64_t end, std::uint64_t& offset);

    // The engine is about to take `run`, which begins `offset` bytes into
    // the output.
    void beginRun(std::span<const std::uint8_t> run, std::uint64_t offset);
    // After the engine took it.
    void endRun();
    // Bytes of the screen's own go to the engine: one cancel (CAN) or one
    // escape byte moves the parser as in the engine; other bytes leave it as
    // it was (the screen restores the engine's state after them).
    void ownByte(std::uint8_t byte);
    void beginOwn() {
        own_ = true;
        settle();
    }
    void endOwn() {
        own_ = false;
        settle();
    }

    // During a run: the origin of the next byte not yet taken; every glyph
    // placed from now on has this origin or a later one.
    Origin next() const { return originOf(offset_ + position_); }

    // The origin of the glyph the engine places now, made of `codePoints`
    // code points of the run.
    Origin take(int codePoints) {
        // Plain ASCII text: the next byte is the glyph.
        if (codePoints == 1 && position_ < plainEnd_) {
            const std::uint8_t b = data_[position_];
            if (static_cast<std::uint8_t>(b - 0x20) < 0x5F) return firstOrigin_ + static_cast<Origin>(position_++);
        }
        return takeSlowly(codePoints);
    }

private:
    enum class State : std::uint8_t { ground, escape, csi };

    Origin takeSlowly(int codePoints);
    // The next code point of text from the current position: its origin, or
    // 0 when the run has no more.
    Origin nextCodePoint();
    void step(std::uint8_t byte);
    // After the state changed: whether the next glyph may take the short way.
    void settle() { plainEnd_ = !own_ && pending_ == 0 && state_ == State::ground ? size_ : 0; }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    std::uint64_t offset_ = 0;
    State state_ = State::ground;
    bool own_ = false;
    // A character whose UTF-8 bytes were split between two runs: the engine
    // places it in the second.
    Origin pending_ = 0;
    // The run's end while the next glyph may take the short way, else 0;
    // and the origin of the run's first byte.
    std::size_t plainEnd_ = 0;
    Origin firstOrigin_ = 0;
};

} // namespace corvane
