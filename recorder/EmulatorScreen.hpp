#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/ControlSequenceScanner.hpp"
#include "core/history/TranscriptScreen.hpp"
#include "recorder/EngineInputGuard.hpp"

struct VTerm;
struct VTermState;

namespace corvane {

// The recorder's terminal screen: the terminal-emulator engine (libvterm's
// state layer) interprets the output, and this class keeps the grid it
// draws on. Rows are objects that move as the screen scrolls, so each keeps
// its identity and absolute index from the visible screen into the
// scrollback; each has a generation that changes with its content and a
// wrapped flag inferred from where glyphs land. The engine is a passive
// renderer: replies to queries are dropped and titles, bells, cursor and
// mouse modes are ignored.
class EmulatorScreen final : public TranscriptScreen {
public:
    // One cell: a code point, blank (0) or the second half of a wide
    // character. A base with marks keeps them in its line's clusters.
    struct Cell {
        static constexpr char32_t blank = 0;
        static constexpr char32_t continuation = 0xFFFFFFFF;

        char32_t ch = blank;
        std::uint32_t cluster = 0; // 1 + index into Line::clusters, or 0

        bool operator==(const Cell&) const = default;
    };

    struct Line {
        std::vector<Cell> cells;                // empty once frozen
        std::vector<std::u32string> clusters;   // code points of cells with marks
        std::string frozenText;                 // the text of a row in the scrollback
        bool isFrozen = false;
        bool wrapped = false;
        std::uint64_t generation = 0;
    };

    static constexpr std::size_t defaultScrollback = 20000;
    // Sizes outside these bounds are raised or lowered to them: the engine
    // needs two columns and a row, and no terminal is larger than the maxima
    // (which keep a bad size from exhausting memory).
    static constexpr int minCols = 2;
    static constexpr int minRows = 1;
    static constexpr int maxCols = 1000;
    static constexpr int maxRows = 1000;
    // Marks kept on one cell; a longer run of marks adds nothing more.
    static constexpr std::size_t maxCellChars = 16;

    // Output reaches the engine through its guard; only a comparison of
    // what the guard changes feeds it unguarded.
    enum class Guard { on, off };

    EmulatorScreen(int cols, int rows, std::size_t scrollback = defaultScrollback, Guard guard = Guard::on);
    ~EmulatorScreen() override;
    EmulatorScreen(const EmulatorScreen&) = delete;
    EmulatorScreen& operator=(const EmulatorScreen&) = delete;

    void feed(std::span<const std::uint8_t> bytes);
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    void resize(int cols, int rows);

    // Completes what the engine leaves undone for a sequence the scanner
    // found, right after the sequence was fed: it ignores clearing the
    // scrollback and the `?47` buffer switch, and a reset does not leave the
    // alternate screen.
    void afterSequence(ControlSequenceScanner::Kind kind);

    std::int64_t firstAvailableRow() const override { return trimmed_; }
    std::int64_t firstVisibleRow() const override;
    std::int64_t visibleRowCount() const override { return rows_; }
    bool isAlternateScreen() const override { return onAlternate_; }
    std::int64_t cursorRow() const override;
    std::optional<TranscriptRow> row(std::int64_t at) const override;

    // Cell by cell: wide-character halves add nothing, blank cells and
    // impossible code points a space; trailing spaces are kept.
    static std::string text(const Line& line);

private:
    struct Callbacks;
    struct Position {
        int row = 0;
        int col = 0;
    };

    struct GuardSink;
    // Straight to the engine.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view text);
    void dropMargins();
    // Carries out a repeat sequence: the last glyph again, `count` times at
    // most, up to the end of the row, as the engine would.
    void repeatLastGlyph(std::int64_t count);
    std::shared_ptr<Line> freshLine();
    // Glyphs mostly land on one row after another: the last row looked up
    // is remembered.
    Line& visibleLine(int row) { return row == cachedRow_ ? *cachedLine_ : lookUpLine(row); }
    Line& lookUpLine(int row);
    void touch(Line& line) { line.generation = nextGeneration_++; }
    void freeze(Line& line);
    // The text of an unfrozen line, written over `out` (its storage reused).
    static void writeText(const Line& line, std::string& out);
    void trimScrollback();
    void clearScrollback();
    void switchToAlternate();
    void leaveAlternate();
    void resizeColumns(Line& line, int cols);
    void resizeGrid(int rows, int cols, int& cursorDelta);

    EngineInputGuard guard_;
    bool guarded_;
    VTerm* vt_ = nullptr;
    VTermState* state_ = nullptr;
    int cols_;
    int rows_;
    std::size_t scrollback_;
    std::deque<std::shared_ptr<Line>> primary_; // scrollback, then the visible rows
    std::vector<std::shared_ptr<Line>> alternate_;
    bool onAlternate_ = false;
    std::int64_t trimmed_ = 0;
    std::uint64_t nextGeneration_ = 1;
    // Cell storage of frozen rows, reused by new rows, and text storage of
    // trimmed rows, reused by rows to freeze.
    std::vector<std::vector<Cell>> spareCells_;
    static constexpr std::size_t maxSpareTexts = 64;
    std::vector<std::string> spareTexts_;
    Position expect_;           // where the next glyph goes unless the line wraps
    Position lastGlyph_{-1, -1};
    // The last glyph drawn, for the repeat sequence: its code point, its
    // width as the engine gave it, and its marks when it has any.
    char32_t repeatChar_ = 0;
    int repeatWidth_ = 0;
    bool repeatHasMarks_ = false;
    std::u32string repeatCluster_;
    // The visible row last looked up; forgotten whenever rows move.
    int cachedRow_ = -1;
    Line* cachedLine_ = nullptr;
};

} // namespace corvane
