#include "recorder/EmulatorScreen.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

#include <vterm.h>

namespace corvane {

namespace {

using Cell = EmulatorScreen::Cell;

bool isBlank(const EmulatorScreen::Line& line) {
    if (line.isFrozen) return line.frozenText.find_first_not_of(' ') == std::string::npos;
    return std::all_of(line.cells.begin(), line.cells.end(), [](const Cell& c) { return c.ch == Cell::blank; });
}

// A cell with these code points; marks go to the line's clusters, which are
// rebuilt once stale entries outnumber the cells.
Cell cellOf(EmulatorScreen::Line& line, const char32_t* chars, std::size_t count) {
    if (count <= 1) return {count == 0 ? Cell::blank : chars[0], 0};
    if (line.clusters.size() >= line.cells.size()) {
        std::vector<std::u32string> kept;
        for (Cell& cell : line.cells) {
            if (cell.cluster == 0) continue;
            kept.push_back(std::move(line.clusters[cell.cluster - 1]));
            cell.cluster = static_cast<std::uint16_t>(kept.size());
        }
        line.clusters = std::move(kept);
    }
    line.clusters.emplace_back(chars, count);
    return {chars[0], static_cast<std::uint16_t>(line.clusters.size())};
}

} // namespace

// The engine calls back with the screen as `user`. Every state callback is
// set: the engine calls some of them without checking.
struct EmulatorScreen::Callbacks {
    static EmulatorScreen& self(void* user) { return *static_cast<EmulatorScreen*>(user); }

    static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        EmulatorScreen& s = self(user);
        // Nearly every glyph is one code point of one cell past the first
        // column: no wrap to infer and no cluster to keep.
        const char32_t ch = static_cast<char32_t>(info->chars[0]);
        if (pos.col != 0 && info->width == 1 && ch != 0 && info->chars[1] == 0 &&
            static_cast<unsigned>(pos.row) < static_cast<unsigned>(s.rows_) &&
            static_cast<unsigned>(pos.col) < static_cast<unsigned>(s.cols_)) {
            Line& line = s.visibleLine(pos.row);
            const auto col = static_cast<std::size_t>(pos.col);
            if (const Cell& old = line.cells[col]; old.origin != 0) {
                if (old.ch != ch) {
                    if (s.memory_.unread(line, col)) s.readBeforeLoss();
                } else if (s.masksSecrets_) {
                    s.memory_.redraw(line, col, ch);
                }
            }
            // Taken after any reading: this glyph was drawn after it.
            const GlyphOrigins::Origin origin = s.origins_.take(1);
            s.repeatChar_ = ch;
            s.repeatWidth_ = 1;
            s.repeatHasMarks_ = false;
            Cell* cells = line.cells.data();
            // Overwriting half of a wide character blanks its other half.
            if (cells[col].ch == Cell::continuation) cells[col - 1] = Cell{};
            if (col + 1 < static_cast<std::size_t>(s.cols_) && cells[col + 1].ch == Cell::continuation)
                cells[col + 1] = Cell{};
            cells[col] = Cell{ch, 0, s.hiding_, origin};
            if (origin != 0) line.newestOrigin = origin;
            if (s.hiding_) line.hasHidden = true;
            s.touch(line);
            s.expect_.row = pos.row;
            s.expect_.col = pos.col + 1;
            s.lastGlyph_.row = pos.row;
            s.lastGlyph_.col = pos.col;
            return 1;
        }
        return placeOther(s, *info, pos);
    }

    // Every other glyph.
    [[gnu::noinline]] static int placeOther(EmulatorScreen& s, const VTermGlyphInfo& info, VTermPos pos) {
        const int joined = joinedCodePoints(s, info, pos);
        if (joined == 0) readBeforeDrawingOver(s, info, pos);
        // Taken for every glyph the engine places, so the next one gets the next bytes.
        const bool plain = info.chars[0] != 0 && info.chars[1] == 0;
        const GlyphOrigins::Origin origin = plain ? s.origins_.take(1) : takeOrigin(s, info, joined);
        s.repeatChar_ = static_cast<char32_t>(info.chars[0]);
        s.repeatWidth_ = info.width;
        s.repeatHasMarks_ = false;
        // C1 controls arrive with a negative width and walk the cursor off the row.
        if (static_cast<unsigned>(pos.row) >= static_cast<unsigned>(s.rows_) ||
            static_cast<unsigned>(pos.col) >= static_cast<unsigned>(s.cols_))
            return 1;
        if (pos.col != 0 && plain && info.width == 2)
            placeWide(s, static_cast<char32_t>(info.chars[0]), pos, origin);
        else
            placeGlyph(s, info, pos, origin, joined);
        return 1;
    }

    // Marks that join the last glyph where it stands: the engine places it
    // again there with more code points than its cell holds. How many the
    // cell holds then; 0 for a glyph drawn anew, the same one drawn over
    // itself included.
    static int joinedCodePoints(EmulatorScreen& s, const VTermGlyphInfo& info, VTermPos pos) {
        if (info.chars[0] == 0 || info.chars[1] == 0 || pos.row != s.lastGlyph_.row ||
            pos.col != s.lastGlyph_.col || pos.row < 0 || pos.row >= s.rows_ || pos.col < 0 ||
            pos.col >= s.cols_)
            return 0;
        const Line& line = s.visibleLine(pos.row);
        const Cell& cell = line.cells[static_cast<std::size_t>(pos.col)];
        if (cell.ch != static_cast<char32_t>(info.chars[0])) return 0;
        const int held = cell.cluster != 0 && cell.cluster <= line.clusters.size()
                             ? static_cast<int>(line.clusters[cell.cluster - 1].size())
                             : 1;
        int count = 0;
        while (count < VTERM_MAX_CHARS_PER_CELL && info.chars[count] != 0)
            ++count;
        return count > held ? held : 0;
    }

    // The cells the glyph takes may hold characters no reading has seen;
    // the one it is drawn over may be the same, which its row remembers.
    static void readBeforeDrawingOver(EmulatorScreen& s, const VTermGlyphInfo& info, VTermPos pos) {
        if (static_cast<unsigned>(pos.row) >= static_cast<unsigned>(s.rows_) ||
            static_cast<unsigned>(pos.col) >= static_cast<unsigned>(s.cols_))
            return;
        Line& line = s.visibleLine(pos.row);
        const auto ch = static_cast<char32_t>(info.chars[0]);
        const int end = std::min(pos.col + std::clamp(info.width, 1, 2), s.cols_);
        for (int col = pos.col; col < end; ++col) {
            const Cell& old = line.cells[static_cast<std::size_t>(col)];
            if (old.origin == 0) continue;
            if (old.ch != ch || col != pos.col) {
                if (!s.memory_.unread(line, static_cast<std::size_t>(col))) continue;
                s.readBeforeLoss();
                return;
            }
            if (s.masksSecrets_) s.memory_.redraw(line, static_cast<std::size_t>(col), ch);
        }
    }

    // The origin of a glyph of several code points (or none). Marks that join
    // the last glyph where it stands (`joined` code points) take only their
    // own code points.
    [[gnu::noinline]] static GlyphOrigins::Origin takeOrigin(EmulatorScreen& s, const VTermGlyphInfo& info,
                                                             int joined) {
        int count = 0;
        while (count < VTERM_MAX_CHARS_PER_CELL && info.chars[count] != 0) ++count;
        return s.origins_.take(count - joined);
    }

    // One code point of width 2 past the first column.
    [[gnu::noinline]] static void placeWide(EmulatorScreen& s, char32_t ch, VTermPos pos, GlyphOrigins::Origin origin) {
        Line& line = s.visibleLine(pos.row);
        Cell* cells = line.cells.data();
        const std::size_t n = line.cells.size();
        const auto col = static_cast<std::size_t>(pos.col);
        if (cells[col].ch == Cell::continuation) cells[col - 1] = Cell{};
        cells[col] = Cell{ch, 0, s.hiding_, origin};
        if (origin != 0) line.newestOrigin = origin;
        if (s.hiding_) line.hasHidden = true;
        if (col + 1 < n) {
            cells[col + 1] = Cell{Cell::continuation, 0, s.hiding_};
            if (col + 2 < n && cells[col + 2].ch == Cell::continuation) cells[col + 2] = Cell{};
        }
        s.touch(line);
        s.expect_ = {pos.row, pos.col + 2};
        s.lastGlyph_ = {pos.row, pos.col};
    }

    [[gnu::noinline]] static void placeGlyph(EmulatorScreen& s, const VTermGlyphInfo& info, VTermPos pos,
                                             GlyphOrigins::Origin origin, int joined) {
        const int width = std::clamp(info.width, 1, 2);
        Line& line = s.visibleLine(pos.row);
        const auto col = static_cast<std::size_t>(pos.col);
        // A glyph that lands at the start of a row although it was due
        // elsewhere, with no room left there, continues the row above.
        if (joined == 0 && pos.col == 0 && (pos.row != s.expect_.row || s.expect_.col != 0) &&
            s.expect_.col + width > s.cols_)
            line.wrapped = true;

        std::vector<Cell>& cells = line.cells;
        // Overwriting half of a wide character blanks its other half.
        if (cells[col].ch == Cell::continuation && col > 0) cells[col - 1] = Cell{};
        if (col + 1 < cells.size() && cells[col + 1].ch == Cell::continuation && (width == 1 || col + 2 >= cells.size()))
            cells[col + 1] = Cell{};
        // A glyph that marks join keeps the bytes that drew its base; one
        // drawn again over itself (a line editor going back to draw a row's
        // first character again) is drawn anew by other bytes. Marks that
        // join a hidden base leave it hidden; drawn while paused, they hide it.
        bool hidden = s.hiding_;
        if (joined > 0) {
            origin = cells[col].origin;
            hidden = hidden || cells[col].hidden;
        } else if (origin != 0) {
            line.newestOrigin = origin;
        }
        if (hidden) line.hasHidden = true;
        if (info.chars[0] != 0 && info.chars[1] == 0) {
            cells[col] = Cell{static_cast<char32_t>(info.chars[0]), 0, hidden, origin};
        } else {
            std::size_t count = 0;
            while (info.chars[count] != 0 && count < maxCellChars) ++count;
            cells[col] = cellOf(line, reinterpret_cast<const char32_t*>(info.chars), count);
            cells[col].hidden = hidden;
            cells[col].origin = origin;
            if (count > 1) {
                s.repeatCluster_.assign(reinterpret_cast<const char32_t*>(info.chars), count);
                s.repeatHasMarks_ = true;
            }
        }
        if (width == 2 && col + 1 < cells.size()) {
            cells[col + 1] = Cell{Cell::continuation, 0, hidden};
            if (col + 2 < cells.size() && cells[col + 2].ch == Cell::continuation) cells[col + 2] = Cell{};
        }
        s.touch(line);
        s.expect_ = {pos.row, pos.col + width};
        s.lastGlyph_ = {pos.row, pos.col};
    }

    static int movecursor(VTermPos pos, VTermPos, int, void* user) {
        EmulatorScreen& s = self(user);
        // After a glyph in the last column the engine reports the cursor on
        // that glyph (the first of its cells) while the next glyph is due on
        // the next row.
        const bool pendingWrap = s.expect_.col == s.cols_ && pos.row == s.expect_.row &&
                                 (pos.col == s.cols_ - 1 || (pos.row == s.lastGlyph_.row && pos.col == s.lastGlyph_.col));
        if (!pendingWrap) s.expect_ = {pos.row, pos.col};
        return 1;
    }

    static int scrollrect(VTermRect rect, int downward, int rightward, void* user) {
        EmulatorScreen& s = self(user);
        // Only whole rows are moved as objects; the engine moves parts of
        // rows cell by cell through moverect and erase.
        if (rightward != 0 || downward == 0 || rect.start_col != 0 || rect.end_col != s.cols_) return 0;
        const int top = std::clamp(rect.start_row, 0, s.rows_);
        const int bottom = std::clamp(rect.end_row, top, s.rows_);
        const int height = bottom - top;
        if (height == 0) return 1;
        const int n = std::min(std::abs(downward), height);
        s.lastGlyph_ = {-1, -1};
        s.cachedRow_ = -1;

        if (!s.onAlternate_ && top == 0 && downward > 0) {
            // Rows leaving the top of the main screen go to the scrollback.
            const std::size_t base = s.primary_.size() - static_cast<std::size_t>(s.rows_);
            for (int k = 0; k < n; ++k) {
                if (bottom == s.rows_)
                    s.primary_.push_back(s.freshLine());
                else
                    s.primary_.insert(s.primary_.begin() + static_cast<std::ptrdiff_t>(base) + bottom + k, s.freshLine());
            }
            for (int k = 0; k < n; ++k) {
                const std::size_t at = base + static_cast<std::size_t>(k);
                s.freeze(s.primary_[at], s.trimmed_ + static_cast<std::int64_t>(at));
            }
            s.trimScrollback();
            return 1;
        }

        // Rows that leave without going to the scrollback are gone for good.
        if (downward > 0 ? s.holdsUnread(top, top + n, 0, s.cols_) : s.holdsUnread(bottom - n, bottom, 0, s.cols_))
            s.readBeforeLoss();
        const auto rotateIn = [&](auto begin) {
            const auto first = begin + top;
            const auto last = begin + bottom;
            if (downward > 0) {
                std::rotate(first, first + n, last);
                for (auto it = last - n; it != last; ++it) *it = s.freshLine();
            } else {
                std::rotate(first, last - n, last);
                for (auto it = first; it != first + n; ++it) *it = s.freshLine();
            }
        };
        if (s.onAlternate_)
            rotateIn(s.alternate_.begin());
        else
            rotateIn(s.primary_.begin() + static_cast<std::ptrdiff_t>(s.primary_.size()) - s.rows_);
        return 1;
    }

    static int moverect(VTermRect dest, VTermRect src, void* user) {
        EmulatorScreen& s = self(user);
        const int height = std::min(dest.end_row - dest.start_row, src.end_row - src.start_row);
        const int width = std::min(dest.end_col - dest.start_col, src.end_col - src.start_col);
        if (height <= 0 || width <= 0) return 1;
        // What is moved stands beside other characters afterwards, and what
        // it covers is gone: a reading must see both as they were.
        if (s.holdsUnread(dest.start_row, dest.start_row + height, dest.start_col, dest.start_col + width) ||
            s.holdsUnread(src.start_row, src.start_row + height, src.start_col, src.start_col + width))
            s.readBeforeLoss();
        const auto lineAt = [&](int row) -> Line* {
            return row >= 0 && row < s.rows_ ? &s.visibleLine(row) : nullptr;
        };
        s.movedFrom_.clear();
        s.movedTo_.clear();
        for (int r = 0; r < height; ++r) {
            s.movedFrom_.push_back(lineAt(src.start_row + r));
            s.movedTo_.push_back(lineAt(dest.start_row + r));
        }
        if (s.masksSecrets_) s.memory_.move(s.movedFrom_, s.movedTo_, src.start_col, dest.start_col, width, s.cols_);
        copyCells(s, src.start_col, dest.start_col, width);
        return 1;
    }

    // Copies the cells of `movedFrom_` to `movedTo_`, row by row, through a
    // buffer so that overlapping rectangles come out right; what a row tells
    // of its cells goes with them.
    static void copyCells(EmulatorScreen& s, int fromCol, int toCol, int width) {
        s.movedCells_.clear();
        s.movedClusters_.clear();
        for (const Line* line : s.movedFrom_) {
            for (int c = 0; c < width && line; ++c) {
                const int col = fromCol + c;
                Cell cell{};
                if (col >= 0 && col < s.cols_) {
                    cell = line->cells[static_cast<std::size_t>(col)];
                    if (cell.cluster != 0) {
                        s.movedClusters_.push_back(line->clusters[cell.cluster - 1]);
                        cell.cluster = static_cast<std::uint16_t>(s.movedClusters_.size());
                    }
                }
                s.movedCells_.push_back(cell);
            }
        }
        const Cell* moved = s.movedCells_.data();
        for (std::size_t r = 0; r < s.movedFrom_.size(); ++r) {
            const Line* from = s.movedFrom_[r];
            Line* to = s.movedTo_[r];
            if (!from) continue;
            const Cell* row = moved;
            moved += width;
            if (!to) continue;
            for (int c = 0; c < width; ++c) {
                const int col = toCol + c;
                if (col < 0 || col >= s.cols_) continue;
                const Cell& one = row[c];
                Cell& cell = to->cells[static_cast<std::size_t>(col)];
                if (one.cluster == 0) {
                    cell = one;
                } else {
                    const std::u32string& cluster = s.movedClusters_[one.cluster - 1];
                    cell = cellOf(*to, cluster.data(), cluster.size());
                    cell.hidden = one.hidden;
                    cell.origin = one.origin;
                }
                if (cell.hidden) to->hasHidden = true;
            }
            // What the row may now hold unread, pending or followed.
            if (from->newestOrigin != 0 &&
                (to->newestOrigin == 0 || static_cast<std::int32_t>(from->newestOrigin - to->newestOrigin) > 0))
                to->newestOrigin = from->newestOrigin;
            if (from->pendingFrom != Line::noColumn)
                to->pendingFrom = std::min(to->pendingFrom, static_cast<std::uint16_t>(std::max(toCol, 0)));
            to->followedIn = std::max(to->followedIn, from->followedIn);
            to->typedIn = std::max(to->typedIn, from->typedIn);
            s.touch(*to);
        }
    }

    static int erase(VTermRect rect, int, void* user) {
        EmulatorScreen& s = self(user);
        const int top = std::max(rect.start_row, 0);
        const int bottom = std::min(rect.end_row, s.rows_);
        const int left = std::max(rect.start_col, 0);
        const int right = std::min(rect.end_col, s.cols_);
        if (s.holdsUnread(top, bottom, left, right)) s.readBeforeLoss();
        for (int row = top; row < bottom; ++row) {
            Line& line = s.visibleLine(row);
            if (s.masksSecrets_) s.memory_.erase(line, left, right);
            std::fill(line.cells.begin() + left, line.cells.begin() + std::max(left, right), Cell{});
            // A row blanked in full no longer continues the one above.
            if (left == 0 && right == s.cols_) {
                line.wrapped = false;
                line.clusters.clear();
                line.hasHidden = false;
            }
            s.touch(line);
        }
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        EmulatorScreen& s = self(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            if (value->boolean && !s.onAlternate_)
                s.switchToAlternate();
            else if (!value->boolean && s.onAlternate_)
                s.leaveAlternate();
        }
        return 1;
    }

    static int resize(int rows, int cols, VTermPos* delta, void* user) {
        EmulatorScreen& s = self(user);
        int cursorDelta = 0;
        s.resizeGrid(rows, cols, cursorDelta);
        delta->row += cursorDelta;
        return 1;
    }

    static int ignored(void*) { return 1; }
    static int ignoredPen(VTermAttr, VTermValue*, void*) { return 1; }
    static int ignoredLineInfo(int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; }
    // Replies to queries would go to the shell: a passive renderer drops them.
    static void dropOutput(const char*, size_t, void*) {}
};

EmulatorScreen::EmulatorScreen(int cols, int rows, std::size_t scrollback, Guard guard, Secrets secrets)
    : guarded_(guard == Guard::on),
      masksSecrets_(secrets == Secrets::masked),
      cols_(std::clamp(cols, minCols, maxCols)),
      rows_(std::clamp(rows, minRows, maxRows)),
      scrollback_(scrollback) {
    for (int k = 0; k < rows_; ++k) primary_.push_back(freshLine());
    static const VTermStateCallbacks callbacks = {
        &Callbacks::putglyph,   &Callbacks::movecursor, &Callbacks::scrollrect, &Callbacks::moverect,
        &Callbacks::erase,      &Callbacks::ignored,    &Callbacks::ignoredPen, &Callbacks::settermprop,
        &Callbacks::ignored,    &Callbacks::resize,     &Callbacks::ignoredLineInfo,
    };
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Callbacks::dropOutput, nullptr);
    state_ = vterm_obtain_state(vt_);
    vterm_state_set_callbacks(state_, &callbacks, this);
    vterm_state_reset(state_, 1);
}

EmulatorScreen::~EmulatorScreen() { vterm_free(vt_); }

// Hands the guard's output to the engine: runs of the output with where
// they stand in it, and the guard's own bytes.
struct EmulatorScreen::GuardSink {
    EmulatorScreen& screen;
    std::span<const std::uint8_t> input;
    void pass(std::span<const std::uint8_t> run) {
        if (run.data() >= input.data() && run.data() < input.data() + input.size()) {
            screen.origins_.beginRun(run, screen.fed_ + static_cast<std::uint64_t>(run.data() - input.data()));
            screen.writeOutput(run);
            screen.origins_.endRun();
        } else {
            screen.write(run);
            for (const std::uint8_t byte : run) screen.origins_.ownByte(byte);
        }
    }
    void repeat(std::int64_t count) { screen.repeatLastGlyph(count); }
};

void EmulatorScreen::write(std::span<const std::uint8_t> bytes) {
    vterm_input_write(vt_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void EmulatorScreen::write(std::string_view text) {
    vterm_input_write(vt_, text.data(), text.size());
}

void EmulatorScreen::writeOutput(std::span<const std::uint8_t> run) {
    // A line feed ends each part while possible keys are followed on the
    // main screen, so that a reading at rest due in a flood finds the
    // cursor at a line's start, past the line that was cut.
    while (masksSecrets_ && !onAlternate_ && !secrets_.followed().empty()) {
        const void* feed = std::memchr(run.data(), '\n', run.size());
        if (!feed) break;
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - run.data()) + 1;
        write(run.first(length));
        run = run.subspan(length);
        if (secrets_.readingAtRestDue()) maskSecrets(Moment::atRest);
    }
    if (!run.empty()) write(run);
}

void EmulatorScreen::writeOwn(std::string_view text) {
    origins_.beginOwn();
    write(text);
    origins_.endOwn();
}

void EmulatorScreen::feed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    feeding_ = true;
    if (guarded_) {
        GuardSink sink{*this, bytes};
        guard_.filter(bytes, sink);
    } else {
        origins_.beginRun(bytes, fed_);
        writeOutput(bytes);
        origins_.endRun();
    }
    feeding_ = false;
    fed_ += bytes.size();
    readLeftRows();
}

bool EmulatorScreen::holdsUnread(int top, int bottom, int left, int right) {
    if (!masksSecrets_) return false;
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_);
    left = std::max(left, 0);
    right = std::min(right, cols_);
    for (int row = top; row < bottom; ++row) {
        // Not through the cache: rows may be about to move.
        const Line& line = onAlternate_ ? *alternate_[static_cast<std::size_t>(row)]
                                        : *primary_[primary_.size() - static_cast<std::size_t>(rows_) +
                                                    static_cast<std::size_t>(row)];
        if (!memory_.mayHoldUnread(line)) continue;
        for (int col = left; col < right; ++col)
            if (memory_.unread(line, static_cast<std::size_t>(col))) return true;
    }
    return false;
}

void EmulatorScreen::readBeforeLoss() {
    // Unchanged since the last reading: it saw all there is to lose.
    if (!masksSecrets_ || (readAt_ == nextGeneration_ && !moved_)) return;
    maskSecrets(Moment::midOutput);
}

void EmulatorScreen::readLeftRows() {
    if (!masksSecrets_) return;
    secrets_.readLeftRows();
    for (const std::shared_ptr<Line>& done : secrets_.takeReleased()) takeBackCells(*done);
}

void EmulatorScreen::maskSecrets(Moment moment) {
    if (!masksSecrets_) return;
    readLeftRows();
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    // After a glyph in the last column the cursor stands after it.
    const int col = expect_.row == cursor.row && expect_.col >= cols_ ? cols_ : cursor.col;
    const Position at{cursor.row, col};
    // Nothing changed, and the cursor is where it was: nothing new to find,
    // unless the screen is at rest for the first time since, when what is
    // followed may be decided.
    if (readAt_ == nextGeneration_ && !moved_ && at.row == readCursor_.row && at.col == readCursor_.col &&
        (moment == Moment::midOutput || readAtRest_ || secrets_.followed().empty()))
        return;
    moved_ = false;
    readCursor_ = at;
    readAtRest_ = moment == Moment::atRest;
    visible_.clear();
    if (onAlternate_) {
        visible_.assign(alternate_.begin(), alternate_.end());
    } else {
        visible_.assign(primary_.end() - rows_, primary_.end());
    }
    secrets_.scanVisible(visible_, onAlternate_, cursor.row, static_cast<std::size_t>(std::max(col, 0)), moment,
                         memory_.drawnFrom());
    // The reading decided what the rows remember.
    for (const std::shared_ptr<Line>& row : visible_) RowMemory::settle(*row);
    for (const std::shared_ptr<Line>& done : secrets_.takeReleased()) takeBackCells(*done);
    visible_.clear();
    readAt_ = nextGeneration_;
    // What is drawn from now on is new to the readings.
    memory_.read(feeding_ ? origins_.next() : GlyphOrigins::originOf(fed_));
}

std::vector<EmulatorScreen::MaskedByte> EmulatorScreen::takeMaskedBytes() {
    std::vector<MaskedByte> bytes;
    for (const ScreenSecrets::Mask& mask : secrets_.takeMasks()) {
        std::uint64_t offset = 0;
        if (GlyphOrigins::offsetOf(mask.origin, fed_, offset)) bytes.push_back({offset, mask.byte});
    }
    return bytes;
}

std::optional<std::uint64_t> EmulatorScreen::possibleSecretFrom() const {
    std::optional<std::uint64_t> earliest;
    for (const ScreenSecrets::Mask& byte : secrets_.followed()) {
        std::uint64_t offset = 0;
        if (GlyphOrigins::offsetOf(byte.origin, fed_, offset) && (!earliest || offset < *earliest)) earliest = offset;
    }
    return earliest;
}

std::vector<std::uint64_t> EmulatorScreen::possibleSecretBytes() const {
    std::vector<std::uint64_t> offsets;
    for (const ScreenSecrets::Mask& byte : secrets_.followed()) {
        std::uint64_t offset = 0;
        if (GlyphOrigins::offsetOf(byte.origin, fed_, offset)) offsets.push_back(offset);
    }
    return offsets;
}

void EmulatorScreen::repeatLastGlyph(std::int64_t count) {
    // A glyph that takes no cell is never repeated. Nor is one after a glyph
    // in the last column: the engine would only draw it over itself there.
    if (repeatWidth_ < 1 || repeatChar_ == 0 || expect_.col >= cols_) return;
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    const int col = std::clamp(cursor.col, 0, cols_);
    // The engine counts cells; a wide glyph it would cut at the edge is left out.
    std::int64_t times = (std::min<std::int64_t>(count, cols_ - col) + repeatWidth_ - 1) / repeatWidth_;
    while (times > 0 && col + times * repeatWidth_ > cols_) --times;
    if (times <= 0) return;
    char one[4 * maxCellChars];
    char* end = one;
    if (repeatHasMarks_) {
        for (const char32_t c : repeatCluster_) end = ScreenText::encodeUtf8(end, c);
    } else {
        end = ScreenText::encodeUtf8(end, repeatChar_);
    }
    const auto size = static_cast<std::size_t>(end - one);
    std::string text;
    text.reserve(size * static_cast<std::size_t>(times));
    for (std::int64_t k = 0; k < times; ++k) text.append(one, size);
    writeOwn(text);
}

void EmulatorScreen::resize(int cols, int rows) {
    cols = std::clamp(cols, minCols, maxCols);
    rows = std::clamp(rows, minRows, maxRows);
    if (cols == cols_ && rows == rows_) return;
    // Rows and cells a smaller screen cuts off are gone for good.
    readBeforeLoss();
    vterm_set_size(vt_, rows, cols);
    if (guarded_) dropMargins();
    maskSecrets();
}

void EmulatorScreen::dropMargins() {
    // The engine keeps scrolling margins that no longer fit a smaller
    // screen, and then scrolls with a negative height. Terminals drop the
    // margins on a resize; the cursor stays where it was. A sequence the
    // engine is in the middle of is cancelled for it and then fed again.
    const bool interrupted = guard_.midSequence();
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    std::string text;
    if (interrupted) text += static_cast<char>(EngineInputGuard::cancel);
    text += "\x1b[r\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.col + 1) + "H";
    writeOwn(text);
    if (!interrupted) return;
    if (guard_.keptSequence()) {
        const std::span<const std::uint8_t> sequence = guard_.sequence();
        writeOwn(std::string_view(reinterpret_cast<const char*>(sequence.data()), sequence.size()));
    } else {
        guard_.abandonSequence();
        origins_.ownByte(EngineInputGuard::cancel);
    }
}

void EmulatorScreen::afterSequence(ControlSequenceScanner::Kind kind) {
    using Kind = ControlSequenceScanner::Kind;
    cachedRow_ = -1;
    switch (kind) {
    case Kind::clearScrollback:
        clearScrollback();
        break;
    case Kind::reset:
        if (onAlternate_) {
            // The engine's reset blanked the alternate buffer; the terminal
            // is back on a blank main screen.
            leaveAlternate();
            const std::size_t base = primary_.size() - static_cast<std::size_t>(rows_);
            for (std::size_t k = base; k < primary_.size(); ++k) primary_[k] = freshLine();
        }
        clearScrollback();
        break;
    case Kind::enterAlternateScreen:
        if (!onAlternate_) switchToAlternate();
        break;
    case Kind::leaveAlternateScreen:
        if (onAlternate_) leaveAlternate();
        break;
    case Kind::wipeScreen:
        break;
    }
}

std::shared_ptr<EmulatorScreen::Line> EmulatorScreen::freshLine() {
    auto line = std::make_shared<Line>();
    if (!spareCells_.empty()) {
        line->cells = std::move(spareCells_.back());
        spareCells_.pop_back();
    }
    // All blank: a blank cell is all zero bytes.
    static_assert(std::is_trivially_copyable_v<Cell> && Cell::blank == 0);
    line->cells.resize(static_cast<std::size_t>(cols_));
    std::memset(static_cast<void*>(line->cells.data()), 0, line->cells.size() * sizeof(Cell));
    line->generation = nextGeneration_++;
    return line;
}

EmulatorScreen::Line& EmulatorScreen::lookUpLine(int row) {
    Line* line = onAlternate_
                     ? alternate_[static_cast<std::size_t>(row)].get()
                     : primary_[primary_.size() - static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row)].get();
    cachedRow_ = row;
    cachedLine_ = line;
    return *line;
}

void EmulatorScreen::leaveAlternate() {
    readBeforeLoss();
    onAlternate_ = false;
    alternate_.clear();
    cachedRow_ = -1;
    moved_ = true;
}

void EmulatorScreen::freeze(const std::shared_ptr<Line>& row, std::int64_t index) {
    Line& line = *row;
    if (line.isFrozen) return;
    // The storage of a trimmed row's text serves again, unless it is far
    // larger than a row of this width needs.
    std::string frozen;
    if (line.readGeneration == line.generation && line.readText.size() >= line.cells.size()) {
        // Read for secrets as it is: that text serves.
        frozen = std::move(line.readText);
    } else {
        while (!spareTexts_.empty() && frozen.capacity() == 0) {
            if (spareTexts_.back().capacity() <= 4 * static_cast<std::size_t>(cols_) + 64)
                frozen = std::move(spareTexts_.back());
            spareTexts_.pop_back();
        }
        ScreenText::write(line, frozen);
    }
    line.readText = {};
    line.frozenText = std::move(frozen);
    line.isFrozen = true;
    // Its final text is read for secrets; a secret that may go on into the
    // next row may still mask it, through its cells.
    const bool keep = masksSecrets_ && secrets_.rowLeft(row, index);
    if (masksSecrets_)
        for (const std::shared_ptr<Line>& done : secrets_.takeReleased()) takeBackCells(*done);
    if (!keep) takeBackCells(line);
}

void EmulatorScreen::takeBackCells(Line& line) {
    if (!line.isFrozen || line.cells.empty()) return;
    if (line.hasHidden) {
        // No secret reaches the row any more: its text can show what the
        // pause hid blank, as the transcript reads it, without its cells.
        std::string shown;
        ScreenText::writeShown(line, line.frozenText, shown);
        line.frozenText = std::move(shown);
        line.hasHidden = false;
    }
    // Rows that left wait to be read for secrets with their cells, as many
    // as `ScreenSecrets::mostLeftRows`: as many spares serve the rows that
    // come in meanwhile.
    if (spareCells_.size() < static_cast<std::size_t>(rows_) + ScreenSecrets::mostLeftRows)
        spareCells_.push_back(std::move(line.cells));
    line.cells = {};
    line.clusters = {};
    line.overdrawn = {};
}

void EmulatorScreen::trimScrollback() {
    cachedRow_ = -1;
    while (primary_.size() - static_cast<std::size_t>(rows_) > scrollback_) {
        // A row no one else holds gives its text's storage to the next row
        // to freeze.
        const std::shared_ptr<Line>& oldest = primary_.front();
        if (oldest.use_count() == 1 && oldest->isFrozen && spareTexts_.size() < maxSpareTexts) {
            spareTexts_.push_back(std::move(oldest->frozenText));
            // It is written over soon, and was last used long ago.
            __builtin_prefetch(spareTexts_.back().data(), 1);
        }
        primary_.pop_front();
        ++trimmed_;
        // The next row to go was last touched long ago: fetch it early.
        __builtin_prefetch(primary_.front().get());
    }
}

void EmulatorScreen::clearScrollback() {
    cachedRow_ = -1;
    const std::size_t held = primary_.size() - static_cast<std::size_t>(rows_);
    primary_.erase(primary_.begin(), primary_.begin() + static_cast<std::ptrdiff_t>(held));
    trimmed_ += static_cast<std::int64_t>(held);
    secrets_.scrollbackCleared();
    for (const std::shared_ptr<Line>& done : secrets_.takeReleased()) takeBackCells(*done);
    moved_ = true;
}

void EmulatorScreen::switchToAlternate() {
    alternate_.clear();
    for (int k = 0; k < rows_; ++k) alternate_.push_back(freshLine());
    onAlternate_ = true;
    secrets_.alternateOpened();
    lastGlyph_ = {-1, -1};
    cachedRow_ = -1;
    moved_ = true;
}

void EmulatorScreen::resizeColumns(Line& line, int cols) {
    if (line.isFrozen) return;
    const auto n = static_cast<std::size_t>(cols);
    if (line.cells.size() == n) return;
    // Blank cells added or cut at the edge leave the text as it was: the row
    // keeps its generation, so a row already saved is not saved again.
    bool changed = false;
    for (std::size_t k = n; k < line.cells.size(); ++k) changed = changed || line.cells[k].ch != Cell::blank;
    // A wide character cut in half at the new edge goes.
    if (n < line.cells.size() && line.cells[n].ch == Cell::continuation) {
        line.cells[n - 1] = Cell{};
        changed = true;
    }
    line.cells.resize(n);
    if (changed) touch(line);
}

void EmulatorScreen::resizeGrid(int rows, int cols, int& cursorDelta) {
    cachedRow_ = -1;
    for (auto& line : alternate_) resizeColumns(*line, cols);
    const std::size_t base = primary_.size() - static_cast<std::size_t>(rows_);
    for (std::size_t k = base; k < primary_.size(); ++k) resizeColumns(*primary_[k], cols);
    cols_ = cols;
    if (expect_.col > cols_) expect_.col = cols_;

    if (rows < rows_) {
        int excess = rows_ - rows;
        // Blank rows below the cursor go first; then rows leave the top into
        // the scrollback. No row comes back from the scrollback when the
        // screen grows, so absolute indices never go backwards.
        VTermPos cursor{};
        vterm_state_get_cursorpos(state_, &cursor);
        const int lowestKept = onAlternate_ ? -1 : cursor.row;
        int bottom = rows_ - 1;
        while (excess > 0 && bottom > lowestKept && isBlank(*primary_.back())) {
            primary_.pop_back();
            --excess;
            --bottom;
        }
        for (int k = 0; k < excess; ++k) {
            const std::size_t at = base + static_cast<std::size_t>(k);
            freeze(primary_[at], trimmed_ + static_cast<std::int64_t>(at));
        }
        if (!onAlternate_) cursorDelta = -excess;
        if (onAlternate_) {
            // The full-screen program redraws: keep its top rows.
            alternate_.resize(static_cast<std::size_t>(rows));
        }
        rows_ = rows;
        trimScrollback();
    } else if (rows > rows_) {
        for (int k = rows_; k < rows; ++k) {
            primary_.push_back(freshLine());
            if (onAlternate_) alternate_.push_back(freshLine());
        }
        rows_ = rows;
    }
    lastGlyph_ = {-1, -1};
}

std::int64_t EmulatorScreen::firstVisibleRow() const {
    return trimmed_ + static_cast<std::int64_t>(primary_.size()) - rows_;
}

std::int64_t EmulatorScreen::firstUnsettledRow() const {
    const std::int64_t top = firstVisibleRow();
    const std::int64_t unsettled = secrets_.firstUnsettledRow();
    return unsettled < 0 ? top : std::min(unsettled, top);
}

std::int64_t EmulatorScreen::cursorRow() const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    return firstVisibleRow() + std::clamp(cursor.row, 0, rows_ - 1);
}

std::optional<TranscriptRow> EmulatorScreen::row(std::int64_t at) const {
    if (at < trimmed_) return std::nullopt;
    const std::int64_t top = firstVisibleRow();
    std::shared_ptr<Line> line;
    if (onAlternate_ && at >= top) {
        if (at - top >= rows_) return std::nullopt;
        line = alternate_[static_cast<std::size_t>(at - top)];
    } else {
        const auto index = static_cast<std::size_t>(at - trimmed_);
        if (index >= primary_.size()) return std::nullopt;
        line = primary_[index];
    }
    return TranscriptRow{secrets_.showsFollowed(*line) ? followedText(*line) : text(*line), line->wrapped, line,
                         line->generation};
}

std::string EmulatorScreen::followedText(const Line& line) const {
    std::string out;
    if (line.isFrozen)
        out = line.frozenText;
    else
        ScreenText::write(line, out);
    secrets_.maskFollowed(line, out);
    if (!line.hasHidden) return out;
    std::string shown;
    ScreenText::writeShown(line, out, shown);
    return shown;
}

void EmulatorScreen::releaseReadRows(std::int64_t readUpTo) {
    // The transcript reads from `readUpTo` on, and rows a secret may still
    // mask are read again with the visible ones: neither goes.
    const std::int64_t end = std::min(readUpTo, firstUnsettledRow());
    if (!released_) {
        released_ = std::make_shared<Line>();
        released_->isFrozen = true;
    }
    for (std::int64_t at = std::max(trimmed_, releasedUpTo_); at < end; ++at)
        primary_[static_cast<std::size_t>(at - trimmed_)] = released_;
    releasedUpTo_ = std::max(releasedUpTo_, end);
    // As many spare cells as a screenful of new rows needs.
    if (spareCells_.size() > static_cast<std::size_t>(rows_)) spareCells_.resize(static_cast<std::size_t>(rows_));
    spareCells_.shrink_to_fit();
    spareTexts_.clear();
    spareTexts_.shrink_to_fit();
    // The deque's blocks came one by one between the rows of the flood and
    // would keep the pages those rows freed: they go together into new ones.
    std::deque<std::shared_ptr<Line>> compact(std::make_move_iterator(primary_.begin()),
                                              std::make_move_iterator(primary_.end()));
    primary_ = std::move(compact);
    cachedRow_ = -1;
}

std::string EmulatorScreen::text(const Line& line) {
    // A frozen row keeps its text with the masks made since.
    if (line.isFrozen && (!line.hasHidden || line.cells.empty())) return line.frozenText;
    std::string out;
    if (line.isFrozen) {
        ScreenText::writeShown(line, line.frozenText, out);
        return out;
    }
    ScreenText::write(line, out);
    if (!line.hasHidden) return out;
    std::string shown;
    ScreenText::writeShown(line, out, shown);
    return shown;
}


} // namespace corvane
