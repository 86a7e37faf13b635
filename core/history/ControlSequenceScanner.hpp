#pragma once

// Finds, in raw terminal output, the few escape sequences that destroy rows
// not yet saved (screen wipes, scrollback clears, resets, alternate-screen
// switches), so the transcript can be saved before the emulator applies them.
// Sequences split across chunks are found too: the unfinished start of one is
// carried to the next chunk.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace corvane {

class ControlSequenceScanner {
public:
    enum class Kind { wipeScreen, clearScrollback, reset, enterAlternateScreen, leaveAlternateScreen };

    struct Sequence {
        std::string_view bytes;
        Kind kind;
    };

    // Earlier entries win at the same position.
    static constexpr std::array<Sequence, 11> sequences{{
        {"\x1b[2J", Kind::wipeScreen},
        {"\x1b[H\x1b[2K", Kind::wipeScreen},
        {"\x1b[1;1H\x1b[2K", Kind::wipeScreen},
        {"\x1b[3J", Kind::clearScrollback},
        {"\x1b"
         "c",
         Kind::reset},
        {"\x1b[?1049h", Kind::enterAlternateScreen},
        {"\x1b[?1047h", Kind::enterAlternateScreen},
        {"\x1b[?47h", Kind::enterAlternateScreen},
        {"\x1b[?1049l", Kind::leaveAlternateScreen},
        {"\x1b[?1047l", Kind::leaveAlternateScreen},
        {"\x1b[?47l", Kind::leaveAlternateScreen},
    }};

    static constexpr std::size_t longest =
        std::ranges::max(sequences, {}, [](const Sequence& s) { return s.bytes.size(); }).bytes.size();

    struct Match {
        // Position in the chunk where the sequence starts; 0 when it began in
        // an earlier chunk.
        std::size_t offset;
        Kind kind;

        bool operator==(const Match&) const = default;
    };

    // The unfinished start of a sequence left by the previous chunk.
    std::vector<std::uint8_t> carry;

    // The sequences completed in this chunk, in order of position. Each
    // sequence is reported once, in the chunk where its last byte arrives.
    std::vector<Match> scan(std::span<const std::uint8_t> chunk);
};

} // namespace corvane
