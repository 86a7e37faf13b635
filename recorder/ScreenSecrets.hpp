#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/history/SecretRedactor.hpp"
#include "recorder/GlyphOrigins.hpp"
#include "recorder/KnownSecrets.hpp"
#include "recorder/ScreenRegions.hpp"
#include "recorder/ScreenLine.hpp"

namespace corvane {

// Finds secrets in what the recorder's screen shows, masks them on the
// screen (so every line, tail and snapshot read from it is masked) and
// tells which bytes of the output drew them (so the raw output is masked
// too, whatever stood between those bytes). The text it reads is the one
// `SecretRedactor.hpp` describes for a screen: rows in order, a row filled
// to its last column running on into the next.
//
// Rows that leave the main screen for the scrollback are read once, in
// order, by one redactor; the visible rows are read after output by a copy
// of it, so a secret that begins above the screen goes on being masked on
// it. The alternate screen is read on its own: from its top, except that
// once a reading found a private key's block there since it opened, a
// reading whose top line goes on a key's lines (key bytes, the block left
// open: a pager or an editor gone back into the key, past its begin line)
// reads as inside that block. A private key whose begin line no reading
// saw at all (the end of a key file printed alone, the final screen a
// terminal multiplexer draws, a pager opened at the key's end) is found
// from its end line: a visible row that holds one, with no block open
// before it, marks the key's lines right above it on the screen as a begin
// line marks those below (its short last line and checksum included).
// Rows of the key that left the screen before the end line came are not
// reached. A visible row read before, unchanged since, that began and
// ended the text with nothing pending is not read again.
// The visible rows are read region by region too (`ScreenRegions.hpp`), each
// region's rows as a text of their own where a row of one changed: a key
// broken at the edge of a pane, a split window, a table's cell or the text
// after a number column is read whole where the region's next row goes on
// with it, and the cursor's line in such a region is the region's rows that
// run on into one another. Rows that left for the scrollback are read so
// too, each run of them that left together.
//
// Possible keys are followed until they are decided. A possible key is a
// token's prefix with a body still too short (`SecretRedactor::ShortToken`):
// an edit in its middle, or its line drawn again elsewhere, may still make
// it a key. So the bytes that drew what follows its prefix while that may
// be part of a key (letters, digits, "-", "_", "+", "/", "=", masks; rows
// running on; on the cursor's line every such character up to the line's
// end, which rubbing out a blank may join to the key), with what their rows
// remember of them, join the followed bytes, which no reading decides as
// harmless on its own. A reading follows
// the possible keys on the cursor's line; one in the middle of output also
// those anywhere that hold a glyph drawn since the reading before (the
// output may take them away before the screen is at rest); every reading
// also those on rows that hold followed characters. Then:
// - a secret found masks every followed byte but those still showing on
//   the cursor's line and those of its possible keys: the earlier draws of
//   a key that an edit drew again a column along, or that a cleared screen
//   took away, are masked with it, and a row that shows such a copy of it
//   is masked too. A secret the output wrote whole counts as found by the
//   reading at rest after it (it reaches the screen masked already): a line
//   editor that draws its whole line again on every key;
// - a reading at rest (the output taken so far ends there) with no possible
//   key on the cursor's line decides the followed bytes harmless once the
//   line was entered: the cursor left it downwards. On the main screen,
//   while a row that held them on the cursor's line is still on the
//   cursor's line or below it, they stay followed: a key rubbed out of the
//   line being edited may come back (killed and yanked, typed again, drawn
//   again after a resize), and a screen cleared with the line on it is
//   about to show it again. On the alternate screen, once a reading at rest
//   found the cursor in or right after a possible key (typed in a
//   full-screen program), the bytes typed there stay followed until they
//   are decided or the screen is about to be left, with no possible key on
//   the cursor's line then: the key's line may be moved away from and back
//   to, deleted and put back, and finished there;
// - a reading at rest that keeps some followed decides the others: those
//   that never stood on the cursor's line when a reading followed them (on
//   the alternate screen, when one at rest found the cursor in or after
//   them), such as the words of a page a program drew beside a key typed
//   there, or a word a flood printed on a row that held followed
//   characters, are decided harmless, as a reading at rest decides what is
//   not on the cursor's line; rows held only for them are let go;
// - output that runs on while possible keys are followed on the main screen
//   (a flood whose piece ended with one cut, or on the cursor's line) is
//   read at rest at the start of a line once `restAfterRows` rows left the
//   screen since: as it would be had a piece ended there, so that the next
//   lines decide a key a piece boundary cut, and its rows are not held
//   until they give way;
// - a row that holds followed characters shows them masked to whoever
//   reads it for the transcript until they are decided (a screen wiped, a
//   full-screen program sampled or left, the session's end); one that
//   leaves for the scrollback is held, unsettled, until they are decided,
//   and masked where they stand once more than `mostRowsBehindHeld` rows
//   left after it;
// - more than `mostFollowed` followed bytes: the oldest quarter is masked,
//   not forgotten, and so are the cells that show it, so that no reading
//   follows them again: what is kept for following stays bounded whatever
//   the output and the width.
// Edge cases:
// - a secret that goes on into the next row may still mask the end of a row
//   that already left the screen: those rows keep their cells until no
//   secret can reach them, and count as unsettled meanwhile;
// - a character drawn over with itself (a redraw, a highlighted paste drawn
//   again) is masked in the output every time it was drawn, through what
//   its row remembers (`RowMemory.hpp`);
// - a secret the redactor masks is learned by the session's memory of the
//   secrets it decided (`KnownSecrets`), and every reading (of the visible
//   rows, of the rows that left) masks what it shows of one learned before,
//   however little of the key's start it shows, in the cells and in the
//   bytes that drew them, as it masks what the redactor finds. What the
//   last masks stood for is remembered by the bytes that drew them (a few
//   thousand), so a secret drawn a few characters at a time, one reading
//   after another, is learned and masked as it goes on;
// - what no reading followed is decided as it stood: the body of a key whose
//   prefix an edit completes afterwards, text beyond a blank that an edit
//   joins to a possible key off the cursor's line, a possible key whose row
//   left for the scrollback before any reading saw it on the screen, one
//   that no reading at rest found on the cursor's line (an earlier line of a several-line
//   command pasted at once), one whose prefix left the screen above the
//   cursor's row (followed up to the cursor only), and one whose prefix a
//   reading saw before the rest of it came, when the rest is drawn and
//   rubbed out again within one piece of output (keys that come faster than
//   the output is taken);
// - on the alternate screen a possible key that no reading at rest found the
//   cursor in or after (a pager's page, a program drawing, a line the
//   cursor rests at the start of) is decided at rest as before; one that
//   was (an editor's line, a pager's search typed) is followed until the
//   screen is left, however long that is: the writer keeps the output from
//   its first byte unsaved meanwhile, within its bounds of time and size
//   (beyond them the followed bytes are masked and the output stored), and
//   a row showing it shows it masked to the transcript meanwhile (the
//   program sampled while quiet), even when it turns out harmless;
// - the line editor's line drawn again after the cursor left it downwards
//   (the end of a job told) keeps the earlier one followed only when both
//   writes are taken together: a reading at rest between them reads the
//   line as entered.
class ScreenSecrets {
public:
    // A byte of the output that drew a character of a secret, and that byte.
    struct Mask {
        GlyphOrigins::Origin origin = 0;
        std::uint8_t byte = 0;
        bool operator==(const Mask&) const = default;
    };

    // Rows it masks get a new generation from `generations`.
    explicit ScreenSecrets(std::uint64_t& generations) : generations_(generations) {}

    // A row of the main screen leaves it for the scrollback, at absolute
    // index `index`, with its final text in `frozenText` and its cells still
    // there. True when the row must keep its cells (and clusters) for now:
    // until it is read, and while a secret may still reach it after.
    bool rowLeft(const std::shared_ptr<ScreenLine>& row, std::int64_t index);
    // Reads the rows that left since, in order (the rows read last come
    // first when the visible rows are read).
    void readLeftRows();
    // Rows that kept their cells and no longer need them; taken by the screen.
    std::vector<std::shared_ptr<ScreenLine>> takeReleased();
    // The scrollback was cleared: its rows are gone.
    void scrollbackCleared();

    // A new alternate screen opened: it has shown no private key yet, nor
    // had a possible key typed on it.
    void alternateOpened() {
        keyOnAlternate_ = false;
        typedOnAlternate_ = false;
    }
    // The alternate screen is about to be left, just read: what a possible
    // key typed there kept followed is decided, as a reading at rest would
    // have decided it, unless the cursor's line holds one.
    void alternateClosing();

    // When a reading takes place: after the output taken so far (at rest),
    // or in the middle of it, before something unread is lost.
    enum class Moment { atRest, midOutput };
    // Reads the visible rows (top to bottom) with the cursor at `cursorCol`
    // of row `cursorRow` (its column count when a glyph waits to wrap).
    // `alternate` reads them on their own. Glyphs of origin `drawnFrom` or
    // later were drawn since the last reading.
    void scanVisible(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                     std::size_t cursorCol, Moment moment, GlyphOrigins::Origin drawnFrom);

    // A secret was masked in the output before the screen drew it: for the
    // followed bytes it counts as found by the next reading.
    // The reading at rest after that output takes it so, once the screen
    // shows what the output drew.
    void foundInOutput() { foundInOutput_ = !followed_.empty(); }

    // Bytes to mask since the last call.
    std::vector<Mask> takeMasks();
    // A byte to mask that the screen found itself.
    void mask(const Mask& byte) { masks_.push_back(byte); }
    // The bytes of possible keys followed, oldest first (empty when none is).
    const std::vector<Mask>& followed() const { return followed_; }
    // Output that runs on past possible keys followed on the main screen
    // (a flood, a cut in it left one on the cursor's line) is read at rest
    // at the start of a line once this many rows left since.
    bool readingAtRestDue() const { return !followed_.empty() && rowsLeftFollowing_ >= restAfterRows; }
    // Whether the row may show followed characters.
    bool showsFollowed(const ScreenLine& row) const { return !followed_.empty() && row.followedIn == following_; }
    // The row's `text` (laid out as `ScreenText::write` lays it out) as the
    // transcript reads it while possible keys are followed: the followed
    // characters it shows masked.
    void maskFollowed(const ScreenLine& row, std::string& text) const;
    // The first row that left the screen and may still be masked (not read
    // yet, within reach of a secret, or held for a possible key); -1 when none.
    std::int64_t firstUnsettledRow() const;
    // The secrets decided so far in the session; the output's own redactor
    // teaches it what it masks before the screen shows it.
    const KnownSecrets& known() const { return known_; }
    KnownSecrets& known() { return known_; }

    // Bytes of the text a later mask may still reach, at least: more than
    // the redactor ever carries.
    static constexpr std::size_t reach = SecretRedactor::maxCarry + 32;
    // Rows that left and wait to be read, at most (they keep their cells).
    static constexpr std::size_t mostLeftRows = 256;
    // Rows that may leave after a row held for a possible key before the
    // hold gives way: far fewer than the scrollback holds, so no row is
    // trimmed before the transcript reads it.
    static constexpr std::int64_t mostRowsBehindHeld = 1000;
    static constexpr std::int64_t restAfterRows = 256;
    static_assert(restAfterRows < mostRowsBehindHeld / 2);
    static constexpr std::size_t mostFollowed = 4096;

private:
    // The bytes [begin, end) of a row's text.
    struct Piece {
        std::shared_ptr<ScreenLine> line;
        std::size_t begin = 0;
        std::size_t end = 0;
        std::int64_t index = -1; // of a row in the scrollback
    };
    // A redactor over rows, and the pieces since its last line break; the
    // bytes it read (line breaks included) and the last of them; the secret
    // it is masking, gathered for the memory, and where a scan for known
    // secrets stands.
    struct Stream {
        SecretRedactor redactor;
        std::vector<Piece> tail;
        std::size_t tailBytes = 0;
        std::uint64_t fed = 0;
        char lastByte = '\n';
        KnownSecrets::Capture capture;
        KnownSecrets::Window window;
    };

    // What a reading of the alternate screen begins with: inside a private
    // key's block when the screen showed one since it opened and its top
    // line goes on the key's lines (a pager gone back into the key).
    Stream alternateStream(std::span<const std::shared_ptr<ScreenLine>> rows);
    // Whether the followed bytes may still come back at rest with no possible
    // key on the cursor's line: the line being edited still shows them.
    bool stillEdited(std::span<const std::shared_ptr<ScreenLine>> fromCursorLine, bool alternate) const;
    // A private key's end line stands on row `end` with no block open
    // before it (its begin line never shown): the key's lines right above
    // it are masked as a block masks them.
    void maskKeyAbove(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t end);
    // Feeds the piece of the row's `text` (masked in place), followed by a
    // line break when `breaks`.
    void feed(Stream& stream, Piece piece, std::string& text, bool breaks);
    // The piece joins the bytes a later mask may reach; the oldest beyond
    // reach leave them (and give back their cells when `releases`).
    void keepInReach(Stream& stream, Piece piece, bool releases);
    // Masks the last `count` bytes fed before the current piece: with
    // `found`, as the redactor's (a secret it found, learned), else as
    // showing a known secret.
    void maskTail(Stream& stream, std::size_t count, bool found);
    // The byte of the tail piece `k` before its byte `byte`, as the cells
    // show it; 0 when unknown.
    char tailByteBefore(const Stream& stream, std::size_t k, std::size_t byte) const;
    // Masks the byte of the row's text that a secret holds, shown in cell
    // `col`; returns the character the cell showed, 0 when it showed none
    // to mask (and remembers it, `masked_`).
    char maskByte(ScreenLine& line, std::size_t byte, std::size_t col);
    // The redactor masked the byte at `position` of the stream, which
    // showed `shown` after `before`, in cell `col` of the row: a secret
    // found, learned (with what it goes on when it goes on one found before).
    void foundByte(Stream& stream, std::uint64_t position, char shown, char before, const ScreenLine& line,
                   std::size_t col);
    // Where the text [begin, end) shows known secrets (into `knownRuns_`),
    // those bytes of it masks, and masks the bytes before it a piece covers.
    // `cellOf(byte)` is the row and cell of a byte of the text. A secret
    // character right after masks an earlier reading made may go on what
    // they stood for, so a secret drawn a few characters at a time goes on
    // being found after its first piece.
    template <typename CellOf>
    void findKnown(Stream& stream, std::string& text, std::size_t begin, std::size_t end, CellOf cellOf);
    // What the mask in cell `col` of the row showed when a reading made it;
    // 0 when unknown.
    char shownAt(const ScreenLine& line, std::size_t col) const;
    // What the `KnownSecrets::span - 1` masks right before byte `at` of the
    // text being read showed (`shownIn(byte)` within it, then the stream's
    // rows before), the last in the lowest byte; 0 unless all are known.
    template <typename ShownIn>
    std::uint64_t shownBefore(const Stream& stream, std::size_t at, ShownIn shownIn) const;
    // Masks the cell and every byte known to have drawn it; false when it
    // shows no character to mask.
    bool maskCell(ScreenLine& line, std::size_t col);
    // Whether the row, as it is, was read last without anything pending before or after it.
    bool wasQuiet(const ScreenLine& row) const;
    // The bytes that drew the last `count` bytes fed.
    void collectDrawn(const Stream& stream, std::size_t count, std::vector<Mask>& into) const;
    void release(Piece& piece);

    // After a reading of the visible rows: what it finds of possible keys is
    // followed, and what is followed decided when it can be.
    void follow(std::span<const std::shared_ptr<ScreenLine>> rows, bool alternate, int cursorRow,
                std::size_t cursorCol, Moment moment, GlyphOrigins::Origin drawnFrom);
    // A line's cells [from, to) in the row `row`.
    struct LinePart {
        std::size_t row = 0;
        std::size_t from = 0;
        std::size_t to = 0;
        bool whole(const ScreenLine& line) const { return from == 0 && to == line.cells.size(); }
    };
    // The line of whole rows [first, last].
    std::span<const LinePart> wholeRows(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t first,
                                        std::size_t last);
    // The cursor's line (in `line_`), and the first and last of its rows.
    void cursorLine(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t cursor, std::size_t cursorCol,
                    std::size_t& first, std::size_t& last);
    // Reads the chains of the screen's regions narrower than it (panes,
    // split windows, table cells, a number column) that hold a row read now.
    void readRegions(std::span<const std::shared_ptr<ScreenLine>> rows);
    // Masks the key lines of a region's text right above a private key's
    // end line, as the screen's rows are masked above one.
    void maskKeysEndingIn(std::string& text);
    // The same for the rows that left the screen and are about to be read.
    void readLeftRegions();
    // Reads one chain with a redactor of its own; `maskAt(row, col)` masks
    // the cells of the secrets it finds.
    template <typename MaskCell>
    void maskChain(const ScreenRegions& regions, std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t chain,
                   MaskCell maskAt);
    // The bytes that drew what stands after the prefix of each possible key
    // on the line (while it may be part of a key, or up to the line's end
    // when `wholeLine`); with `drawnFrom`, only of keys that hold a glyph
    // drawn since the last reading.
    void followLine(std::span<const std::shared_ptr<ScreenLine>> rows, std::span<const LinePart> line,
                    std::optional<GlyphOrigins::Origin> drawnFrom, std::vector<Mask>& into, bool wholeLine);
    // A secret was found: masks the followed bytes but those of `kept` and
    // those still showing on the rows [first, last], and the cells showing them.
    void maskCopies(std::span<const std::shared_ptr<ScreenLine>> rows, std::size_t first, std::size_t last,
                    const std::vector<Mask>& kept);
    // `typed`: the bytes stood on the cursor's line.
    void addFollowed(const std::vector<Mask>& bytes, bool typed);
    // Beyond `mostFollowed` the oldest give way toward masking.
    void boundFollowed(std::span<const std::shared_ptr<ScreenLine>> rows);
    // A reading at rest decides what it can of the followed bytes.
    void decideAtRest(std::span<const std::shared_ptr<ScreenLine>> fromCursorLine, bool alternate);
    bool showsAnyFollowed(const ScreenLine& row) const;
    // The followed bytes are decided: none is followed any more.
    void stopFollowing();
    // Masks the cells of the row (on the screen or held) drawn by those bytes.
    void maskShown(ScreenLine& row, const std::unordered_set<GlyphOrigins::Origin>& origins);
    // The held row gives way: what it shows of followed characters is masked.
    void maskHeld(ScreenLine& row);
    void endHold(std::size_t at);

    std::uint64_t& generations_;
    KnownSecrets known_;
    KnownSecrets::Masked masked_;
    // Scratch: what a text shows of known secrets, where it goes on some
    // masked before, and what a secret found goes on.
    std::vector<KnownSecrets::Run> knownRuns_;
    std::vector<KnownSecrets::Resumed> resumed_;
    std::string continued_;
    Stream main_;
    std::vector<std::shared_ptr<ScreenLine>> released_;
    // A reading of the alternate screen was inside a private key's block
    // since the screen opened.
    bool keyOnAlternate_ = false;
    // A reading at rest of the alternate screen found a possible key on the
    // cursor's line since it opened, and it is still followed.
    bool typedOnAlternate_ = false;
    std::vector<Mask> masks_;
    std::vector<Mask> possibleSecret_;
    // A reading's redactor found a secret since the last reading.
    bool found_ = false;
    bool foundInOutput_ = false;
    // The followed bytes, oldest first, and their origins; rows that held
    // followed characters when they were last read carry `following_`
    // (`ScreenLine::followedIn`), which changes whenever the bytes are decided.
    std::vector<Mask> followed_;
    std::unordered_set<GlyphOrigins::Origin> followedOrigins_;
    // Those that stood on the cursor's line when a reading followed them.
    std::unordered_set<GlyphOrigins::Origin> typed_;
    std::uint32_t following_ = 1;
    // Rows that left the main screen while possible keys were followed,
    // since following began or a reading at rest was last due.
    std::int64_t rowsLeftFollowing_ = 0;
    // Rows that left holding followed characters, oldest first.
    std::vector<Piece> held_;
    // Scratch of a reading: the rows it read, the first and the last of
    // them (the row count when none).
    std::vector<bool> readNow_;
    std::size_t readFirst_ = 0;
    std::size_t readLast_ = 0;
    std::vector<Mask> cursorBytes_;
    std::vector<Mask> otherBytes_;
    std::vector<ScreenLine*> followedRows_;
    std::unordered_set<GlyphOrigins::Origin> maskedNow_;
    std::string joined_;
    std::string lineText_;
    std::string regionText_;
    std::vector<std::size_t> starts_;
    std::vector<LinePart> line_;
    // The cursor's row and column in a reading, and whether the cursor's
    // line holds a possible key there.
    std::pair<std::size_t, std::size_t> cursorAt_;
    bool cursorInKey_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> lines_;
    ScreenRegions regions_;
    ScreenRegions leftRegions_;
    std::vector<std::shared_ptr<ScreenLine>> leftRows_;
    std::vector<SecretRedactor::ShortToken> tokens_;
    // The visible rows read last that nothing before or after depended on
    // carry the number of that reading (`ScreenLine::quietReading`).
    std::uint64_t readings_ = 1;
    std::string text_; // a row's text, masked as it is read
    // Rows that left, waiting to be read; and the text they are read as,
    // with where each begins in it.
    std::vector<Piece> left_;
    struct Part {
        std::size_t at = 0;
        bool breaks = false;
        bool oneBytePerCell = false;
    };
    std::string batch_;
    std::vector<Part> parts_;
};

} // namespace corvane
