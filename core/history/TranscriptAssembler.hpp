#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/history/HistoryRecords.hpp"
#include "core/history/ReprintFilter.hpp"
#include "core/history/TranscriptScreen.hpp"

namespace corvane {

// Turns the rows of a terminal screen into transcript lines: a row is saved
// when it leaves the visible area (and the screen counts it settled: a
// secret going on below may still mask it), wrapped rows are joined, repeats
// and blank runs are folded, and reprints after a wipe are left out. The
// owner tells it before and after the output that destroys rows, and asks
// for the lines shown so far before a marker. One owner calls it; it reads
// no clock of its own (the owner sets `clock`).
class TranscriptAssembler {
public:
    struct Line {
        std::string text;
        HistoryLine::Kind kind = HistoryLine::Kind::output;

        bool operator==(const Line&) const = default;
    };

    struct SavedRow {
        std::weak_ptr<const void> object;
        std::uint64_t generation = 0;
    };

    struct Collected {
        std::vector<Line> lines;
        bool droppedRows = false; // rows were trimmed before they could be read
    };

    explicit TranscriptAssembler(std::int64_t rememberRows);

    // Time of the output being processed, in seconds; set before each call.
    double clock = 0;

    // The lines of rows that left the visible area since the last call.
    Collected collect(const TranscriptScreen& screen);
    // Before output that wipes the screen, clears the scrollback or resets.
    std::vector<Line> screenWillBeWiped(const TranscriptScreen& screen);
    // After that output was fed.
    void screenWiped(const TranscriptScreen& screen, bool scrollbackCleared);
    // Before output that switches to the alternate screen.
    std::vector<Line> alternateScreenWillOpen(const TranscriptScreen& screen);
    // The lines shown so far, for a marker that must follow them (a pause,
    // lost output): the rows above the cursor's row not saved yet, except a
    // line that runs on into the cursor's row (wrapped into it, or filled to
    // its last column right above it), which may still change; repeats not
    // told yet; on the alternate screen, its lines not snapshotted yet.
    std::vector<Line> linesBeforeMarker(const TranscriptScreen& screen);
    // The alternate screen's lines not snapshotted yet.
    std::vector<Line> snapshotAlternateScreen(const TranscriptScreen& screen);
    // The last lines of the session.
    std::vector<Line> finish(const TranscriptScreen& screen);
    // The visible screen as text, without trailing empty lines; lines whose
    // rows are all still as in `leaveOut` are left out.
    std::string visibleText(const TranscriptScreen& screen, const std::vector<SavedRow>& leaveOut = {}) const;
    // Everything above the visible screen counts as read.
    void skipToNow(const TranscriptScreen& screen);
    // The first row still to be read: the rows before it are never read
    // again, so a screen may let them go.
    std::int64_t nextRow() const { return nextRow_; }
    // Lets go of the oldest saved rows whose row objects are gone, so their
    // memory can go too; they count as remembered until they would have been
    // forgotten, so what is saved stays as it was.
    void forgetGoneRows();
    // The visible rows as they are now, for `skipShownRows`.
    std::vector<SavedRow> visibleRows(const TranscriptScreen& screen) const;
    // Those of `rows` that are visible and unchanged.
    std::vector<SavedRow> stillShown(const TranscriptScreen& screen, const std::vector<SavedRow>& rows) const;
    // Everything shown so far counts as read: the rows above the screen and
    // the visible rows too, which are saved only once rewritten (the visible
    // lines of an alternate screen are not snapshotted). Visible rows still
    // as they are in `unchanged` are left to be saved as usual. Returns the
    // rows it skipped.
    std::vector<SavedRow> skipShownRows(const TranscriptScreen& screen, const std::vector<SavedRow>& unchanged = {});

    // While reprint mode lasts: the clock after which the next collection
    // ends it (its time-out).
    std::optional<double> reprintTimeoutAt() const;

    static std::string trimRight(std::string_view text);
    static std::string join(const std::vector<TranscriptRow>& rows);

    static constexpr double reprintTimeout = 0.75;
    static constexpr std::size_t alternateMemory = 4000;

private:
    using LogicalRow = std::vector<TranscriptRow>;

    Collected collectRows(const TranscriptScreen& screen);
    // Takes the texts of the rows (which are the caller's).
    void save(LogicalRow& row, std::vector<Line>& lines);
    bool markSaved(const LogicalRow& row);
    void flushRepeats(std::vector<Line>& lines);
    std::vector<LogicalRow> logicalRows(const TranscriptScreen& screen, std::int64_t from, std::int64_t end) const;
    std::vector<LogicalRow> visibleLogicalRows(const TranscriptScreen& screen) const;
    // The visible logical rows together with the first rows of a line above
    // the screen that goes on into it; used right after a collection.
    std::vector<LogicalRow> unreadLogicalRows(const TranscriptScreen& screen) const;
    std::vector<std::string> visibleLogicalLines(const TranscriptScreen& screen) const;
    static void dropTrailingEmpty(std::vector<LogicalRow>& rows);
    // Remembers a normalised alternate-screen line; false when it was known.
    bool rememberAlternate(std::string normalized);

    // The rows already saved, keyed by the row object's address (the weak
    // reference tells a live row from a new one that happens to reuse a freed
    // row's address) and forgotten first in, first out: a ring of entries in
    // the order they came, with an index by address (open addressing).
    class SavedRows {
    public:
        static constexpr std::size_t none = static_cast<std::size_t>(-1);
        static constexpr std::size_t minCapacity = 1024;

        // The entry's position, or `none`.
        std::size_t find(const void* key) const;
        SavedRow& at(std::size_t position) { return entries_[position].row; }
        void insert(const void* key, SavedRow row);
        std::size_t size() const { return count_; }
        void forgetOldest();
        bool oldestGone() const { return count_ > 0 && entries_[head_].row.object.expired(); }
        void reserve(std::size_t count);
        // A ring far larger than its entries (a flood's rows gone) gives back its room.
        void fit();

    private:
        struct Entry {
            const void* key = nullptr;
            SavedRow row;
        };

        // A slot of the index: the key's hash in the high half, 1 + the
        // entry's position in the low half; 0 when free. With the hash at
        // hand, probing reads no entry but the one it finds.
        static std::uint64_t hash(const void* key);
        std::size_t home(std::uint64_t slot) const { return static_cast<std::size_t>(slot >> (64 - indexBits_)); }
        void place(std::uint64_t slot);
        void rebuild(std::size_t capacity); // a power of two, at least `size()`

        std::vector<Entry> entries_; // ring; its size is a power of two
        std::size_t head_ = 0;       // the oldest entry
        std::size_t count_ = 0;
        std::vector<std::uint64_t> index_; // twice the ring's size
        int indexBits_ = 0;
    };

    std::int64_t nextRow_ = 0;
    SavedRows savedRows_;
    std::int64_t goneRows_ = 0; // forgotten early by `forgetGoneRows`, still counted
    std::int64_t rememberRows_;
    ReprintFilter recent_;
    std::unordered_set<std::string> alternateSeen_;
    std::deque<std::string> alternateSeenOrder_;
    bool lastSavedBlank_ = false;
    std::string lastSavedText_;
    std::int64_t repeats_ = 0;
    std::int64_t skippedRepeats_ = 0;
    // A drop seen by a collection whose caller takes only lines is reported
    // by the next `collect`.
    bool droppedUnreported_ = false;
    LogicalRow scratch_; // reused by collections, so reading a row costs no new list
    // A line that goes on into the screen starts at `pendingStart_`; its rows
    // up to `pendingEnd_` were above the screen and known to continue it.
    std::int64_t pendingStart_ = -1;
    std::int64_t pendingEnd_ = -1;

};

} // namespace corvane
