#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "recorder/ScreenLine.hpp"

namespace corvane {

// The regions of a screen narrower than it, where a text breaks at the
// region's edge and goes on in the region's next row: panes side by side,
// an editor's windows split by a column of bars, a table's cells, a number
// column in front of the text. The screen's own text shows them:
// - a frame is a column where a vertical line glyph ("|", "│", their heavy
//   and double forms, and the junctions that go on up and down) stands on
//   two consecutive rows or more; frames part a row into regions, and a
//   region goes on into the next row when that row has the same frames on
//   both its sides;
// - a region's text in a row starts after its leading blanks and after a
//   number column there (digits, then blanks): a number repeated or left
//   blank on the rows a long line wraps over;
// - the text runs on into the region's next row when it reaches the
//   region's right edge: its last cell, or the one before a frame when the
//   table pads its cells with a blank.
// A chain is a region's text over consecutive rows, top to bottom. Only
// chains that tell something the rows read whole don't are kept: those in a
// framed region (two rows or more), and those of the whole width where a
// row runs on into one whose text is indented.
// Edge cases:
// - a bar that only lines up by chance ("a | b" on two rows) makes a frame
//   too: a text broken there is read both whole and in its regions;
// - wide characters and other characters beyond ASCII read as one byte
//   that is neither a word's nor a key's, so a chain's text has one byte a
//   cell and maps back to columns as it is.
class ScreenRegions {
public:
    // One row's part of a chain: its region is the cells [left, right), its
    // text the cells [from, to).
    struct Part {
        std::size_t row = 0;
        std::uint16_t left = 0;
        std::uint16_t right = 0;
        std::uint16_t from = 0;
        std::uint16_t to = 0;
        bool runsOn = false; // the text goes on in the next part
    };

    // Finds the chains of consecutive rows, top to bottom.
    void find(std::span<const std::shared_ptr<ScreenLine>> rows);
    // No chain: the rows hold no region.
    void clear() {
        parts_.clear();
        starts_.clear();
    }
    std::size_t chainCount() const { return starts_.size(); }
    std::span<const Part> chain(std::size_t k) const;
    // The chain whose region holds the cell, if a chain does.
    std::optional<std::size_t> chainAt(std::size_t row, std::size_t col) const;
    // A chain's text, one byte a cell (line breaks between parts that do
    // not run on), and where each part begins in it.
    void text(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t chain, std::string& out,
              std::vector<std::size_t>& partStarts) const;

    static bool isFrame(char32_t c) { return c == '|' || (c >= 0x2502 && c <= 0x256C && isLineGlyph(c)); }
    // Whether row `k`, whose text is `text`, may belong to a chain: it shows
    // a frame glyph, or it runs on into an indented row or from one above;
    // false tells for sure that it does not, quickly.
    static bool mayStandInOne(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t k,
                              const std::string& text);

private:
    // The frame glyphs' columns of a row, kept while the row is unchanged.
    struct Glyphs {
        std::uint64_t generation = 0;
        std::vector<std::uint16_t> columns;
    };
    // A region of a row, between frames (or the screen's edges).
    struct Region {
        std::uint16_t left = 0;
        std::uint16_t right = 0;
        bool operator==(const Region&) const = default;
    };

    static bool isLineGlyph(char32_t c);
    const std::vector<std::uint16_t>& glyphsOf(const ScreenLine& row);
    void regionsOf(std::size_t k, std::size_t cols, std::vector<Region>& into) const;
    Part partOf(const ScreenLine& row, std::size_t k, Region region, std::size_t cols) const;
    void close(std::vector<Part>& open, bool framed, bool indented);

    std::unordered_map<const ScreenLine*, Glyphs> glyphs_;
    std::unordered_map<const ScreenLine*, Glyphs> seen_;
    std::vector<const std::vector<std::uint16_t>*> rowGlyphs_;
    std::vector<Part> parts_;
    std::vector<std::size_t> starts_;
    std::vector<Region> regions_;
    std::vector<Region> below_;
};

} // namespace corvane
