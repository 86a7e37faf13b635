#pragma once

// What the transcript view does on each update: nothing, append the lines
// that were added (replacing the old screen tail), restyle the text it
// holds (another search query, another focused line), or rebuild the whole
// text; and where it scrolls afterwards. A live session's transcript grows
// every two seconds and may hold many thousands of lines, so an unchanged
// update costs nothing, a grown one lays out only its new lines, and a new
// query or focus leaves the text alone: the view only lays the highlight
// over it again, and scrolls to the focused line and marks it (again, after
// a new query) as a rebuild would.
//
// The text is laid out as:
// - an output or screen line: its text and a newline, in the normal style;
// - a marker line: "— ", its text, " —" and a newline, in the marker style;
// - after the lines, while a non-empty screen tail is given: the line
//   "— On screen now —" and a newline in the marker style, then the tail and
//   a newline in the live style.
// Offsets count UTF-16 units, as the text view does. Invalid UTF-8 shows as
// U+FFFD, and so do control characters other than tab (a newline inside a
// line included), so one line stays one line of text.
//
// Between updates the text is the first renderedCount() lines laid out as
// above, followed from tailStart() on by the tail part (possibly empty).

#include "core/history/HistoryRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A run of laid-out transcript text.
struct TranscriptText {
    enum class Style { normal, marker, live };
    struct Segment {
        std::u16string text;
        Style style = Style::normal;
        bool operator==(const Segment&) const = default;
    };
    struct Range {
        std::size_t start = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };

    std::vector<Segment> segments; // consecutive parts of one style are merged
    std::size_t length = 0;        // in UTF-16 units

    // Appends the lines laid out; returns the range of the last line whose
    // seq is `focusSeq` (from the start of its entry, as long as its text).
    std::optional<Range> appendLines(std::span<const HistoryLine> lines, std::optional<std::int64_t> focusSeq);
    // Appends the tail part; nothing for an absent or empty tail.
    void appendTail(const std::optional<std::string>& tail);

    // How many UTF-16 units a line's entry takes, without laying it out.
    static std::size_t entryLength(const HistoryLine& line);

    // All segments' text, one after the other.
    std::u16string plainText() const;

private:
    void append(std::string_view utf8, Style style, bool keepNewlines);
    void append(std::u16string_view text, Style style);
};

class TranscriptPlanner {
public:
    // What one update rendered.
    struct Signature {
        std::size_t count = 0;
        std::optional<std::int64_t> lastID;
        std::optional<std::string> tail;
        std::string highlight;
        std::optional<std::int64_t> focus;
        bool operator==(const Signature&) const = default;
    };

    // The values the view is given.
    struct Values {
        std::span<const HistoryLine> lines;
        std::optional<std::string> tail; // only while the session records
        std::string highlight;           // the search query
        std::optional<std::int64_t> focusSeq;

        Signature signature() const;
    };

    // Taken by the view before anything changes, in one unit (points).
    struct Measurements {
        double visibleBottom = 0;  // the lowest visible y
        double documentHeight = 0; // the height of the whole text
        std::size_t textLength = 0; // what the text holds now, in UTF-16 units
    };

    enum class Scroll {
        keep,        // leave the scroll position where it is
        toEnd,       // show the end of the text
        toBeginning, // show its start
        toFocus,     // show `focus` and mark it with the find indicator
    };

    struct Update {
        enum class Kind {
            none,    // nothing changes
            append,  // the text from replaceFrom on is replaced by `text`
            restyle, // the text stays; the highlight is laid again when `rehighlight`
            rebuild, // the whole text is replaced by `text`
        };
        Kind kind = Kind::none;
        std::size_t replaceFrom = 0; // 0 for a rebuild
        TranscriptText text;
        bool rehighlight = false; // the query changed (a rebuild highlights anyway)
        // Rebuild or restyle: the newly focused line, in offsets of the whole text.
        std::optional<TranscriptText::Range> focus;
        Scroll scroll = Scroll::keep;
    };

    // How close to the end (in points) the reader must have been for a live
    // transcript to follow its growth.
    static constexpr double followDistance = 40;

    // Decides the update for the new values and records it.
    Update update(const Values& values, const Measurements& measurements);

    const std::optional<Signature>& signature() const { return signature_; }
    const std::optional<std::int64_t>& firstID() const { return firstID_; }
    std::size_t renderedCount() const { return renderedCount_; }
    std::size_t tailStart() const { return tailStart_; }

private:
    bool canAppend(const Values& values, const Signature& next, std::size_t textLength) const;
    bool holdsSameText(const Signature& next, std::size_t textLength) const;
    static std::optional<TranscriptText::Range> locate(std::span<const HistoryLine> lines, std::int64_t seq);

    std::optional<Signature> signature_;
    std::optional<std::int64_t> firstID_;
    std::size_t renderedCount_ = 0;
    std::size_t tailStart_ = 0;
    std::size_t length_ = 0; // of the whole text after the last update
};

} // namespace corvane
