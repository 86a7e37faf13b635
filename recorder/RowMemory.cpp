/*
 * Carries a row's remembered, still undecided bytes through redraws, erasures and moves. Room is
 * secured in the row before entries are added, and securing it may call back to the owner to have
 * the screen read. Such a reading can decide bytes, so keep and erase test their cells again
 * afterwards. An entry with origin 0 is masked already: it matches no column range and goes at the
 * next clean-up.
 */
#include "recorder/RowMemory.hpp"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

bool inside(const OverdrawnCell& cell, int from, int count) {
    return cell.origin != 0 && cell.col >= from && cell.col < from + count;
}

std::size_t countInside(const ScreenLine& line, int from, int count) {
    return static_cast<std::size_t>(
        std::count_if(line.overdrawn.begin(), line.overdrawn.end(),
                      [&](const OverdrawnCell& cell) { return inside(cell, from, count); }));
}

} // namespace

void RowMemory::keep(ScreenLine& line, std::size_t col) {
    if (!line.hasRoomFor(1)) {
        makeRoom(line, 1);
        // A reading that made room decided this byte too.
        if (!unread(line, col)) return;
    }
    // The character fits a byte: redraw calls this only for an unread cell, and unread accepts
    // ASCII characters only.
    const ScreenCell& cell = line.cells[col];
    line.overdrawn.push_back({cell.origin, static_cast<std::uint16_t>(col), static_cast<std::uint8_t>(cell.ch)});
}

// Counts first, so that room is made once for the whole range and never between two additions.
void RowMemory::erase(ScreenLine& line, int left, int right) {
    if (left >= right || !mayHoldUnread(line)) return;
    std::size_t count = 0;
    for (int col = left; col < right; ++col) count += unread(line, static_cast<std::size_t>(col)) ? 1 : 0;
    if (count == 0) return;
    if (!line.hasRoomFor(count)) makeRoom(line, count);
    for (int col = left; col < right; ++col) {
        // Making room may have had the screen read since the count, so each cell is tested anew
        // and the count is only an upper bound.
        if (!unread(line, static_cast<std::size_t>(col))) continue;
        const ScreenCell& cell = line.cells[static_cast<std::size_t>(col)];
        line.overdrawn.push_back({cell.origin, static_cast<std::uint16_t>(col), static_cast<std::uint8_t>(cell.ch)});
    }
}

void RowMemory::forgetDecided(ScreenLine& line) const {
    std::erase_if(line.overdrawn, [&](const OverdrawnCell& cell) {
        return cell.origin == 0 || !undecided(line, cell.origin, cell.col);
    });
}

void RowMemory::makeRoom(ScreenLine& line, std::size_t count) {
    forgetDecided(line);
    if (line.hasRoomFor(count)) return;
    owner_.readBeforeLoss();
    // The reading moves the line between decided and undecided, so entries the first pass had to
    // keep may go now.
    forgetDecided(line);
    if (line.hasRoomFor(count)) return;
    // The row's end stayed pending over the reading: its oldest are masked
    // rather than forgotten undecided.
    const std::size_t wanted = line.overdrawn.size() + count;
    // Only the excess goes, from the front. A row of 80 cells holds 336 entries, so 335 with 3
    // more want 338 and drop 2. The inner min keeps the unsigned difference from wrapping; the
    // outer one keeps the drop within the list.
    const std::size_t drop = std::min(line.overdrawn.size(), wanted - std::min(wanted, line.maxOverdrawn()));
    for (std::size_t k = 0; k < drop; ++k)
        if (line.overdrawn[k].origin != 0) owner_.giveWay(line.overdrawn[k]);
    line.overdrawn.erase(line.overdrawn.begin(), line.overdrawn.begin() + static_cast<std::ptrdiff_t>(drop));
}

void RowMemory::move(std::span<ScreenLine* const> from, std::span<ScreenLine* const> to, int fromCol, int toCol,
                     int width, int cols) {
    const std::size_t height = std::min(from.size(), to.size());
    const auto remembers = [](ScreenLine* line) { return line && !line->overdrawn.empty(); };
    if (std::none_of(from.begin(), from.end(), remembers) && std::none_of(to.begin(), to.end(), remembers)) return;
    // What the cells written over remember is lost with them: a reading
    // decides it first.
    const bool covers = std::any_of(to.begin(), to.end(), [&](ScreenLine* line) {
        return line && countInside(*line, toCol, width) > 0;
    });
    if (covers) owner_.readBeforeLoss();
    // Room next: making it may read the screen, which must see it before anything moves.
    for (std::size_t r = 0; r < height; ++r) {
        if (!from[r] || !to[r] || from[r]->overdrawn.empty()) continue;
        const std::size_t coming = countInside(*from[r], fromCol, width);
        const std::size_t going = countInside(*to[r], toCol, width);
        // Entries in the target range are removed below, so only the surplus needs room: 5 coming
        // over 2 going need 3.
        if (coming > going && !to[r]->hasRoomFor(coming - going)) makeRoom(*to[r], coming - going);
    }
    // Copies are taken from every source row before any target changes, because a row can be both,
    // as when a block scrolls by one.
    std::vector<std::vector<OverdrawnCell>> moved(height);
    for (std::size_t r = 0; r < height; ++r)
        if (from[r])
            for (const OverdrawnCell& cell : from[r]->overdrawn)
                if (inside(cell, fromCol, width)) moved[r].push_back(cell);
    for (std::size_t r = 0; r < height; ++r) {
        ScreenLine* line = to[r];
        if (!line) continue;
        // Still undecided after the reading: the row's end is pending. Masked
        // rather than forgotten.
        std::erase_if(line->overdrawn, [&](const OverdrawnCell& cell) {
            if (!inside(cell, toCol, width)) return cell.origin == 0;
            if (undecided(*line, cell.origin, cell.col)) owner_.giveWay(cell);
            return true;
        });
        for (OverdrawnCell cell : moved[r]) {
            // With fromCol 10 and toCol 4, an entry at column 12 lands at 6; one that would land
            // outside the row is dropped.
            const int col = cell.col - fromCol + toCol;
            if (col < 0 || col >= cols) continue;
            cell.col = static_cast<std::uint16_t>(col);
            line->overdrawn.push_back(cell);
        }
    }
}

} // namespace corvane
