/*
 * Cuts each screen row at its vertical frame glyphs into side by side regions, then joins equal
 * regions of consecutive rows into chains, so that text wrapped inside a pane or under an indent
 * can be read as one piece. find does this and replaces the former result; chain, chainAt and text
 * only look up what the last find left, so text needs the same rows that find was given. Glyph
 * columns are kept between calls for rows whose generation has not changed.
 */
#include "recorder/ScreenRegions.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvane {

namespace {

bool isBlank(char32_t c) {
    return c == ScreenCell::blank || c == ' ';
}
bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// The binary search needs ascending columns, which glyphsOf gives by scanning from left to right.
bool holds(const std::vector<std::uint16_t>& columns, std::uint16_t col) {
    return std::binary_search(columns.begin(), columns.end(), col);
}

} // namespace

// Accepts only glyphs with a stroke both up and down. Corners and horizontal lines fall to the
// default, so the top and bottom borders of a box do not count as its sides.
bool ScreenRegions::isLineGlyph(char32_t c) {
    switch (c) {
    case '|':
    case 0x2502: // light vertical
    case 0x2503: // heavy vertical
    case 0x2551: // double vertical
    case 0x2506:
    case 0x2507:
    case 0x250A:
    case 0x250B:
    case 0x254E:
    case 0x254F: // dashed verticals
    case 0x251C:
    case 0x2524:
    case 0x253C: // light junctions that go on up and down
    case 0x2520:
    case 0x2528:
    case 0x2542:
    case 0x2523:
    case 0x252B:
    case 0x254B: // heavy ones
    case 0x255F:
    case 0x2562:
    case 0x256B:
    case 0x2560:
    case 0x2563:
    case 0x256C: // double ones
        return true;
    default:
        return false;
    }
}

// A cheap test of row k against its direct neighbours, without building regions. `text` has to be
// the UTF-8 text of that same row, since its bytes decide whether the cells are searched for
// frames at all.
bool ScreenRegions::mayStandInOne(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t k,
                                  const std::string& text) {
    const auto fullTo = [&](std::size_t row) {
        const std::vector<ScreenCell>& cells = rows[row]->cells;
        return !cells.empty() && !isBlank(cells.back().ch);
    };
    // Text after an indent or a number column.
    const auto indented = [&](std::size_t row) {
        const std::vector<ScreenCell>& cells = rows[row]->cells;
        std::size_t col = 0;
        while (col < cells.size() && isDigit(cells[col].ch)) ++col;
        // Blanks must follow the digits: "12  foo" counts as indented, "12foo" does not, and
        // neither does a row with nothing after the blanks.
        const std::size_t lead = col;
        while (col < cells.size() && isBlank(cells[col].ch)) ++col;
        return col > lead && col < cells.size();
    };
    if ((fullTo(k) && k + 1 < rows.size() && indented(k + 1)) || (k > 0 && fullTo(k - 1) && indented(k)))
        return true;
    // A frame glyph with another above or below it. Most rows hold neither a
    // bar nor the first byte of a line glyph.
    if (!std::memchr(text.data(), '|', text.size()) && !std::memchr(text.data(), 0xE2, text.size())) return false;
    const auto frameAt = [&](std::size_t row, std::size_t col) {
        const std::vector<ScreenCell>& cells = rows[row]->cells;
        return col < cells.size() && isFrame(cells[col].ch);
    };
    const std::vector<ScreenCell>& cells = rows[k]->cells;
    for (std::size_t col = 0; col < cells.size(); ++col)
        if (isFrame(cells[col].ch) &&
            ((k > 0 && frameAt(k - 1, col)) || (k + 1 < rows.size() && frameAt(k + 1, col))))
            return true;
    return false;
}

// Takes over the columns found by the previous find when the row's generation is the same, and
// scans the cells otherwise. A change to the cells without a new generation would leave stale
// columns here.
const std::vector<std::uint16_t>& ScreenRegions::glyphsOf(const ScreenLine& row) {
    Glyphs& kept = seen_[&row];
    if (const auto before = glyphs_.find(&row);
        before != glyphs_.end() && before->second.generation == row.generation) {
        kept = std::move(before->second);
        return kept.columns;
    }
    kept.generation = row.generation;
    kept.columns.clear();
    // The comparison with '|', the lowest line glyph, spares letters and digits the full test.
    for (std::size_t col = 0; col < row.cells.size(); ++col)
        if (row.cells[col].ch >= '|' && isFrame(row.cells[col].ch))
            kept.columns.push_back(static_cast<std::uint16_t>(col));
    return kept.columns;
}

// The right bound is exclusive and the frame column belongs to no region. With 80 columns and
// frames at 20 and 60 the regions are 0 to 20, 21 to 60 and 61 to 80; without frames there is one,
// 0 to 80. Two adjacent frames leave no empty region between them.
void ScreenRegions::regionsOf(std::size_t k, std::size_t cols, std::vector<Region>& into) const {
    into.clear();
    const std::vector<std::uint16_t>* above = k > 0 ? rowGlyphs_[k - 1] : nullptr;
    const std::vector<std::uint16_t>* below = k + 1 < rowGlyphs_.size() ? rowGlyphs_[k + 1] : nullptr;
    std::uint16_t left = 0;
    for (const std::uint16_t col : *rowGlyphs_[k]) {
        // A frame goes on up or down; a lone bar is text.
        if (!(above && holds(*above, col)) && !(below && holds(*below, col))) continue;
        if (col > left) into.push_back({left, col});
        left = static_cast<std::uint16_t>(col + 1);
    }
    if (left < cols) into.push_back({left, static_cast<std::uint16_t>(cols)});
}

// Narrows the region to its text. For "  12  foo" in a region starting at 0, the first blanks end
// at 2, the number at 4 and the next blanks at 6, so the part is 6 to 9. A row holding just a
// number ends with from equal to to, like a blank one.
ScreenRegions::Part ScreenRegions::partOf(const ScreenLine& row, std::size_t k, Region region,
                                          std::size_t cols) const {
    const auto at = [&](std::size_t col) {
        return col < row.cells.size() ? row.cells[col].ch : ScreenCell::blank;
    };
    std::size_t from = region.left;
    while (from < region.right && isBlank(at(from)))
        ++from;
    // A number column: the line's number, repeated or left blank where it wraps.
    std::size_t digits = from;
    while (digits < region.right && isDigit(at(digits)))
        ++digits;
    if (digits > from && digits < region.right && isBlank(at(digits))) {
        from = digits;
        while (from < region.right && isBlank(at(from)))
            ++from;
    }
    std::size_t to = region.right;
    while (to > from && isBlank(at(to - 1)))
        --to;
    const bool framedRight = region.right < cols;
    // Before a frame one blank column of padding is allowed: in the region 21 to 60, text ending
    // at 59 still runs on. At the screen's right edge the text must reach the last column.
    const bool runsOn = to > from && (to == region.right || (framedRight && to + 1 == region.right));
    return {
        k,     region.left, region.right, static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to),
        runsOn};
}

void ScreenRegions::find(std::span<const std::shared_ptr<ScreenLine>> rows) {
    parts_.clear();
    starts_.clear();
    seen_.clear();
    rowGlyphs_.clear();
    for (const std::shared_ptr<ScreenLine>& row : rows)
        rowGlyphs_.push_back(&glyphsOf(*row));
    // Only the rows on the screen now are kept: their entries stay where they are.
    std::swap(glyphs_, seen_);
    const std::size_t cols = rows.empty() ? 0 : rows.front()->cells.size();

    // The chains still open at the row before, one per region.
    struct Open {
        std::vector<Part> parts;
        bool framed = false;
        bool indented = false;
    };
    std::vector<Open> open;
    std::vector<Open> next;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        regionsOf(k, cols, regions_);
        next.clear();
        for (const Region region : regions_) {
            const Part part = partOf(*rows[k], k, region, cols);
            const bool framed = region.left > 0 || region.right < cols;
            // Both borders must match, so a pane that changes its width or place starts a new
            // chain.
            auto same = std::find_if(open.begin(), open.end(), [&](const Open& chain) {
                return chain.parts.back().left == region.left && chain.parts.back().right == region.right;
            });
            // The whole width goes on only where a row runs on; a framed
            // region is read as a text of lines.
            if (same != open.end() && (framed || same->parts.back().runsOn)) {
                Open chain = std::move(*same);
                // Taken out of the open list, so that what remains there after the row is exactly
                // the chains that ended.
                open.erase(same);
                // Set before the part is added, while the last part is still that of the row
                // above.
                chain.indented = chain.indented || (chain.parts.back().runsOn && part.from > region.left);
                chain.parts.push_back(part);
                next.push_back(std::move(chain));
            } else {
                next.push_back({{part}, framed, false});
            }
        }
        for (Open& chain : open)
            close(chain.parts, chain.framed, chain.indented);
        std::swap(open, next);
    }
    for (Open& chain : open)
        close(chain.parts, chain.framed, chain.indented);
}

void ScreenRegions::close(std::vector<Part>& parts, bool framed, bool indented) {
    // Trailing rows with no text tell nothing.
    while (!parts.empty() && parts.back().from == parts.back().to)
        parts.pop_back();
    // One row needs no joining, and a full-width chain without an indent is plain wrapping, so
    // neither is kept.
    if (parts.size() < 2 || !(framed || indented)) return;
    // Chains lie end to end in one list: lengths 3 and 2 give starts 0 and 3, and the last chain
    // ends where the list does.
    starts_.push_back(parts_.size());
    parts_.insert(parts_.end(), parts.begin(), parts.end());
}

// Requires k to be below the number of chains. The span points into the list that the next find
// clears.
std::span<const ScreenRegions::Part> ScreenRegions::chain(std::size_t k) const {
    const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : parts_.size();
    return std::span(parts_).subspan(starts_[k], end - starts_[k]);
}

// Compares with the region's bounds, not the trimmed text, so indents and number columns belong to
// the chain too. Frame columns and chains that close dropped give nothing.
std::optional<std::size_t> ScreenRegions::chainAt(std::size_t row, std::size_t col) const {
    for (std::size_t k = 0; k < starts_.size(); ++k)
        for (const Part& part : chain(k))
            if (part.row == row && col >= part.left && col < part.right) return k;
    return std::nullopt;
}

void ScreenRegions::text(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t k, std::string& out,
                         std::vector<std::size_t>& partStarts) const {
    out.clear();
    partStarts.clear();
    for (const Part& part : chain(k)) {
        partStarts.push_back(out.size());
        const std::vector<ScreenCell>& cells = rows[part.row]->cells;
        for (std::size_t col = part.from; col < part.to && col < cells.size(); ++col) {
            const char32_t c = cells[col].ch;
            // One byte per cell, whatever the character, so byte b of a part that starts at s
            // stands in column from + b - s.
            out.push_back(c == ScreenCell::blank ? ' ' : c < 0x80 ? static_cast<char>(c) : '\x80');
        }
        // A row that runs on joins the next without a separator, which keeps a token split by the
        // wrap in one piece.
        if (!part.runsOn) out.push_back('\n');
    }
}

} // namespace corvane
