#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

// The secrets a recording session decided, remembered for the rest of the
// session so that a later draw of one without its prefix is masked too: a
// pager or an editor scrolled sideways, a pane made narrower, a half page
// that begins inside a key. They are kept in memory only, never stored and
// never logged. The screen's readings (`ScreenSecrets`) teach it what the
// redactor masks there (`Capture`) and ask it about every text they read;
// the session's other stored texts (its program list, its tail) are masked
// by it as well.
//
// A secret is remembered as its pieces of `span` consecutive characters: a
// text shows part of a known secret where it holds such a piece, and every
// character of every piece found there is masked. Eight characters of a key
// in a row give it away; fewer do not, and a shorter run is not masked.
// What is learned:
// - a token's body (what follows a token's prefix), whatever its length;
// - a run of a private key's block of at least `shortestKeyRun` key bytes
//   that holds an upper-case letter, a lower-case letter and a digit: a
//   line of base64. The block's other masked runs (its header's words, a
//   short last line, the words of a line that ends it) may be ordinary
//   words, and are not learned.
// A piece is remembered only when no ordinary text is likely to hold it:
// five different characters at least (so "aaaaaaaa", "abababab", "========"
// or "00000000" are not), not digits only (a number), and a digit or both
// upper- and lower-case letters among them (so no word, no name in one case
// and no path of such: "function", "hub_down", "usr/loca", "EXAMPLEK"). A
// random key's body has such pieces almost everywhere; a piece left out
// costs at most the characters that only it would have covered.
// Edge cases:
// - a secret learned again, whole or in part, adds nothing;
// - the memory holds at most `mostPieces` pieces (a few hundred tokens or a
//   few private keys, in about 250 KiB); beyond that the oldest quarter is
//   forgotten (a key shown lately is the likeliest to be drawn again);
// - a text that merely holds a known piece inside a longer run is masked
//   over that piece, whatever stands around it ("_" + a body, a body in
//   the middle of a word);
// - with nothing learned, a scan costs nothing; else it looks at a text
//   four characters at a time (every run of eight holds four from a
//   multiple of four on), and looks up the runs around them only where
//   those four may stand in a known piece.
class KnownSecrets {
public:
    static constexpr std::size_t span = 8;
    static constexpr std::size_t shortestKeyRun = 16;
    static constexpr std::size_t mostPieces = 8192;
    // A secret gathered longer than this is learned in parts that overlap
    // by `span - 1` characters, so no piece is lost.
    static constexpr std::size_t mostSecretBytes = 4096;

    // What a run of masked characters was.
    enum class Kind { tokenBody, keyBlockRun };

    // The characters a secret is made of (letters, digits, "-", "_", "+",
    // "/", "="): a piece is a run of them.
    static bool inSecret(std::uint8_t byte);

    // Learns the secret, by the rules above.
    void learn(std::string_view secret, Kind kind);
    bool empty() const { return count_ == 0; }
    // Pieces remembered.
    std::size_t size() const { return count_; }

    // Where a scan stands after a text: the characters at its end that a
    // piece may begin with, carried into the text that follows it.
    class Window {
    public:
        void reset() { run_ = 0; }

    private:
        friend class KnownSecrets;
        std::uint64_t bytes_ = 0;
        std::size_t run_ = 0;
    };
    // A range [begin, end) of a text.
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Run&) const = default;
    };
    // Where a text goes on, after masks, a known secret those masks stood
    // for: from `at` on, after the `span - 1` characters of `before` (the
    // last of them in its lowest byte).
    struct Resumed {
        std::size_t at = 0;
        std::uint64_t before = 0;
    };
    // The ranges of `text` that show known pieces, in order, merged where
    // they touch, added to `into`. `window` carries on from the text read
    // right before (nothing between them) and on to the next one; each of
    // `resumed` (in order) goes on a secret masked before. Returns how many
    // bytes at the end of that earlier text a piece found here covers as
    // well (fewer than `span`).
    std::size_t find(std::string_view text, Window& window, std::vector<Run>& into,
                     std::span<const Resumed> resumed = {}) const;
    // Masks what the text shows of known secrets, in place: a text on its own.
    void mask(std::string& text) const;

    // A secret as a redactor masks it, gathered byte by byte in the order of
    // a stream of text until no more can join it; then it is learned.
    class Capture {
    public:
        // The byte at `position` of the stream, which showed `shown`, was
        // masked; `before` is the byte the stream showed right before it:
        // after a token's prefix, the secret is the token's body.
        void masked(std::uint64_t position, char shown, char before, KnownSecrets& into);
        // The secret masked from `position` on goes on one masked before,
        // whose last characters were `shownBefore` (fewer than `span`): it is
        // learned with them, as its continuation.
        void continues(std::uint64_t position, std::string_view shownBefore, KnownSecrets& into);
        // Whether a byte masked at `position` goes on the secret gathered.
        bool extends(std::uint64_t position) const { return !secret_.empty() && position == next_; }
        // Nothing more can join the secret gathered so far.
        void end(KnownSecrets& into);

    private:
        std::string secret_;
        std::uint64_t next_ = 0;
        Kind kind_ = Kind::keyBlockRun;
    };

    // What the glyphs a screen's readings masked showed, by the output byte
    // that drew each (its origin, `GlyphOrigins.hpp`): a mask read again
    // stands for what it showed, so a secret drawn a few characters at a
    // time is followed from one reading to the next. At most `most` glyphs
    // are remembered, the oldest forgotten first.
    class Masked {
    public:
        static constexpr std::size_t most = 4096;
        void remember(std::uint32_t origin, char shown);
        // What the glyph showed; 0 when it is not remembered.
        char shown(std::uint32_t origin) const;
        bool empty() const { return shown_.empty(); }

    private:
        std::unordered_map<std::uint32_t, char> shown_;
        std::deque<std::uint32_t> order_;
    };

private:
    // `find` a character at a time.
    std::size_t findSlowly(std::string_view text, Window& window, std::vector<Run>& into,
                           std::span<const Resumed> resumed) const;
    bool contains(std::uint64_t piece) const;
    void insert(std::uint64_t piece);
    // Into the table and the filter.
    void place(std::uint64_t piece);
    static std::size_t filterBit(std::uint64_t piece) {
        return static_cast<std::size_t>((piece * 0xD6E8FEB86659FD93ULL) >> 49);
    }
    // Whether the four characters at `at` may stand in a known piece.
    bool mayHoldQuad(const char* at) const;
    static std::size_t quadBit(const char* at);
    static constexpr int quadBits = 18;
    static constexpr std::size_t quadWords = (std::size_t{1} << quadBits) / 64;
    // Makes room for `count` more pieces in the table, forgetting the oldest
    // beyond `mostPieces`.
    void makeRoom(std::size_t count);
    void rebuild(std::size_t slots);

    // Open addressing over the pieces (eight bytes in a word, never 0), a
    // bit per hash of them that most pieces of a text not known miss at
    // once, and the pieces in the order they were learned.
    std::vector<std::uint64_t> slots_;
    std::array<std::uint64_t, 512> filter_{};
    // A bit per hash of each four characters of the pieces (32 KiB).
    std::vector<std::uint64_t> quads_;
    std::vector<std::uint64_t> learned_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

} // namespace corvane
