#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/ControlSequenceScanner.hpp"
#include "core/history/TranscriptScreen.hpp"
#include "recorder/EngineInputGuard.hpp"
#include "recorder/GlyphOrigins.hpp"
#include "recorder/RowMemory.hpp"
#include "recorder/ScreenLine.hpp"
#include "recorder/ScreenSecrets.hpp"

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
//
// Secrets are masked on the screen as it shows them (`ScreenSecrets`), and
// in the raw output by every byte that drew a character of one, however
// often and wherever the terminal drew it. Each glyph keeps the offset of
// the byte that drew it; a reading for secrets decides the bytes drawn since
// the one before: those of a secret are masked, those of a possible key
// (a token's prefix with a body still too short) are followed until the key
// is decided (`ScreenSecrets.hpp`, which states the limits), the rest were
// harmless. So a byte that drew a character of a key the screen finally
// shows is masked also when an edit drew the key's end again a column along
// (its earlier draws are followed bytes, masked with the key), when a screen
// cleared with the key half typed shows it again (the cleared row's bytes
// are followed, and the row shows them masked to the transcript meanwhile),
// and when it was drawn over and over between two readings.
// Between readings a row remembers what it loses of bytes no reading has
// decided (`RowMemory.hpp`): a character drawn again over itself or erased.
// And the screen reads its visible rows first before it would lose any
// other such byte, since output may show a secret and take it away again
// before the screen is next read (scroll it off the alternate screen or out
// of a scroll region, erase it, draw over it, move it): before a character
// drawn since the last reading is drawn over with another, erased, moved
// beside others or over others, or dropped with its row. Rows that left the
// screen but may still be masked count as unsettled.
// Where a memory must give way, it gives way toward masking: a row's memory
// still full after a reading (its pending end drawn again and again) masks
// its oldest, the followed bytes beyond their bound mask theirs, a row held
// for a possible key masks what it shows of it once the hold must end.
// While possible keys are followed on the main screen, the engine takes the
// output a line at a time, so that a reading at rest a flood makes due
// (`ScreenSecrets::readingAtRestDue`) takes place at a line's start, as if
// a piece of the output had ended there.
//
// What is drawn while recording is paused stays out of the transcript,
// whatever is drawn around it later: while `hideDrawing` is on, every cell
// a glyph is drawn into (by the output, a repeat or the screen's own bytes)
// is marked hidden, and rows read for the transcript (`row`) show a hidden
// cell blank, as if nothing had been drawn there. The mark goes with the
// cell when the engine moves it, and goes when the cell is erased or drawn
// again with the drawing shown; marks that join a hidden base leave it
// hidden, and marks drawn while paused hide the base they join (a cell
// shows one glyph). Secrets are read in what the screen really shows, so a
// secret the pause hid in part is still masked in the output kept around it.
class EmulatorScreen final : public TranscriptScreen, private RowMemory::Owner {
public:
    using Cell = ScreenCell;
    using Line = ScreenLine;

    static constexpr std::size_t defaultScrollback = 20000;
    // Sizes outside these bounds are raised or lowered to them: the engine
    // needs two columns and a row, and no terminal is larger than the maxima
    // (which keep a bad size from exhausting memory).
    static constexpr int minCols = 2;
    static constexpr int minRows = 1;
    static constexpr int maxCols = 1000;
    static constexpr int maxRows = 1000;
    // A row's cluster index fits its cell (`ScreenCell::cluster`).
    static_assert(maxCols + 1 < 0xFFFF);
    // Marks kept on one cell; a longer run of marks adds nothing more.
    static constexpr std::size_t maxCellChars = 16;

    // Output reaches the engine through its guard; only a comparison of
    // what the guard changes feeds it unguarded.
    enum class Guard { on, off };
    // Secrets in what the screen shows are masked; only a comparison of
    // what that changes turns it off.
    enum class Secrets { masked, shown };

    EmulatorScreen(int cols, int rows, std::size_t scrollback = defaultScrollback, Guard guard = Guard::on,
                   Secrets secrets = Secrets::masked);
    ~EmulatorScreen() override;
    EmulatorScreen(const EmulatorScreen&) = delete;
    EmulatorScreen& operator=(const EmulatorScreen&) = delete;

    // The next bytes of the output. Rows that leave the screen are read for
    // secrets together once the bytes are in, so they are final when the
    // transcript reads them.
    void feed(std::span<const std::uint8_t> bytes);
    using Moment = ScreenSecrets::Moment;
    // Masks what the visible rows show of secrets, if they changed since
    // they were last read (or the cursor moved); before they are read, and
    // before the output fed so far is kept (at rest: only such a reading
    // decides the possible keys followed as harmless).
    void maskSecrets(Moment moment = Moment::atRest);
    // The alternate screen is about to be left, just read: a possible key
    // typed there that only the alternate screen's rule kept followed is
    // decided before its rows are read for the transcript.
    void alternateWillClose() {
        if (masksSecrets_) secrets_.alternateClosing();
    }
    // Whether possible keys are followed: what drew them may yet be masked.
    bool followsPossibleKeys() const { return masksSecrets_ && !secrets_.followed().empty(); }
    // The output about to be fed shows a secret masked already: the next
    // reading takes it as found on the screen.
    void secretMaskedInOutput() {
        if (masksSecrets_) secrets_.foundInOutput();
    }
    // Bytes fed so far: the offset of the next byte of the output.
    std::uint64_t fed() const { return fed_; }
    // The offsets of the output bytes that drew characters of secrets since
    // the last call (each with the byte it must be, to mask only that).
    struct MaskedByte {
        std::uint64_t offset = 0;
        std::uint8_t byte = 0;
        bool operator==(const MaskedByte&) const = default;
    };
    std::vector<MaskedByte> takeMaskedBytes();
    // The offset of the earliest byte of the possible keys followed (a
    // prefix with a body still too short, and what follows it on its line),
    // if any is: what it drew may yet turn out to be a key.
    std::optional<std::uint64_t> possibleSecretFrom() const;
    // The offsets of the bytes of the possible keys followed.
    std::vector<std::uint64_t> possibleSecretBytes() const;
    // The secrets decided so far in the session, which any text stored
    // about it is masked by too.
    const KnownSecrets& knownSecrets() const { return secrets_.known(); }
    KnownSecrets& knownSecrets() { return secrets_.known(); }
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    void resize(int cols, int rows);
    // From now on what is drawn is hidden from the transcript (recording is
    // paused), or shown again.
    void hideDrawing(bool on) { hiding_ = on; }

    // Completes what the engine leaves undone for a sequence the scanner
    // found, right after the sequence was fed: it ignores clearing the
    // scrollback and the `?47` buffer switch, and a reset does not leave the
    // alternate screen.
    void afterSequence(ControlSequenceScanner::Kind kind);

    std::int64_t firstAvailableRow() const override { return trimmed_; }
    std::int64_t firstVisibleRow() const override;
    std::int64_t firstUnsettledRow() const override;
    std::int64_t visibleRowCount() const override { return rows_; }
    bool isAlternateScreen() const override { return onAlternate_; }
    std::int64_t cursorRow() const override;
    std::optional<TranscriptRow> row(std::int64_t at) const override;

    // After a flood: the scrollback rows before `readUpTo` that the transcript
    // has read and that no secret can reach any more give back their memory
    // (they still count as held, so trimming goes on as before), and the
    // spare storage the flood gathered goes.
    void releaseReadRows(std::int64_t readUpTo);

    // The row's text as the transcript reads it, cell by cell: wide-character
    // halves add nothing, blank cells, hidden cells and impossible code
    // points a space; trailing spaces are kept.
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
    // A run of the output to the engine, read at rest where a flood made
    // that due (`ScreenSecrets::readingAtRestDue`).
    void writeOutput(std::span<const std::uint8_t> run);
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
    // The row at `index` leaves the screen for the scrollback.
    void freeze(const std::shared_ptr<Line>& line, std::int64_t index);
    void takeBackCells(Line& line);
    // Reads the rows that left the screen since for secrets.
    void readLeftRows();
    // Whether any cell of the visible rows [top, bottom), columns [left, right) is unread.
    bool holdsUnread(int top, int bottom, int left, int right);
    // Before something the screen shows is lost: reads the visible rows for
    // secrets if they changed since they were last read, so the bytes that
    // drew one are masked even though no reading after the output sees it.
    void readBeforeLoss() override;
    void giveWay(const OverdrawnCell& cell) override { secrets_.mask({cell.origin, cell.byte}); }
    // The row's text as the transcript reads it while it may show characters
    // of possible keys followed: those masked.
    std::string followedText(const Line& line) const;
    // Bytes of the screen's own to the engine: they draw nothing of the output.
    void writeOwn(std::string_view text);
    void trimScrollback();
    void clearScrollback();
    void switchToAlternate();
    void leaveAlternate();
    void resizeColumns(Line& line, int cols);
    void resizeGrid(int rows, int cols, int& cursorDelta);

    EngineInputGuard guard_;
    bool guarded_;
    bool masksSecrets_;
    VTerm* vt_ = nullptr;
    VTermState* state_ = nullptr;
    int cols_;
    int rows_;
    std::size_t scrollback_;
    std::deque<std::shared_ptr<Line>> primary_; // scrollback, then the visible rows
    // Stands for every scrollback row that gave back its memory; rows before
    // `releasedUpTo_` (an absolute index) are such rows.
    std::shared_ptr<Line> released_;
    std::int64_t releasedUpTo_ = 0;
    std::vector<std::shared_ptr<Line>> alternate_;
    bool onAlternate_ = false;
    std::int64_t trimmed_ = 0;
    std::uint64_t nextGeneration_ = 1;
    std::uint64_t fed_ = 0;
    GlyphOrigins origins_;
    ScreenSecrets secrets_{nextGeneration_};
    RowMemory memory_{*this};
    // The screen as it was last read for secrets: every change to a row, and
    // every new row, takes a new generation; other changes set `moved_`.
    std::uint64_t readAt_ = 0;
    bool moved_ = false;
    Position readCursor_{-1, -1};
    // The last reading took place at rest.
    bool readAtRest_ = false;
    bool feeding_ = false;
    bool hiding_ = false;
    std::vector<std::shared_ptr<Line>> visible_; // reused by the reading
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
    // Scratch of a move of cells: the cells, the clusters of those with
    // marks, and per row of the source rectangle its row.
    std::vector<Cell> movedCells_;
    std::vector<std::u32string> movedClusters_;
    std::vector<Line*> movedFrom_;
    std::vector<Line*> movedTo_;
};

} // namespace corvane
