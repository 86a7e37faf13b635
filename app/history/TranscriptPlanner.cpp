/*
 * Lays history lines out as styled runs of text and decides how little of the shown text has to
 * change when new values arrive. TranscriptText does the layout and the counting;
 * TranscriptPlanner remembers the signature, first id, line count and offsets of the last update
 * and compares them with the new values. From that it picks nothing, a restyle, an append or a
 * rebuild, and then the scroll. Its offsets describe the text after the returned update was
 * carried out, so the view has to apply the updates in order.
 */
#include "app/history/TranscriptPlanner.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

// entryLength and locate count with the sizes of these two strings, so a change here keeps layout
// and offsets in step.
constexpr std::u16string_view markerOpen = u"\u2014 ";
constexpr std::u16string_view markerClose = u" \u2014\n";
constexpr std::u16string_view liveMarker = u"\u2014 On screen now \u2014\n";
constexpr char16_t replacement = 0xFFFD;

bool isControl(UChar32 scalar) {
    return (scalar < 0x20 && scalar != '\t') || scalar == 0x7F;
}

// Calls `unit` with each UTF-16 unit of the text as the transcript shows it:
// invalid UTF-8 and control characters (a newline too, unless kept) as U+FFFD.
template <class Unit> void forEachUnit(std::string_view utf8, bool keepNewlines, Unit unit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // Longer texts than any line can hold are cut rather than misread.
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
    for (std::int32_t i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            const char16_t ascii = bytes[i++];
            unit(!isControl(ascii) || (keepNewlines && ascii == '\n') ? ascii : replacement);
            continue;
        }
        UChar32 scalar = 0;
        // Moves `i` past at least one byte even for malformed input, so the loop always ends.
        U8_NEXT_OR_FFFD(bytes, i, size, scalar);
        if (scalar <= 0xFFFF) {
            unit(static_cast<char16_t>(scalar));
        } else {
            unit(static_cast<char16_t>(U16_LEAD(scalar)));
            unit(static_cast<char16_t>(U16_TRAIL(scalar)));
        }
    }
}

// Walks the text exactly as append does, so the count equals the units that are laid out.
std::size_t unitCount(std::string_view utf8, bool keepNewlines) {
    std::size_t count = 0;
    forEachUnit(utf8, keepNewlines, [&](char16_t) { ++count; });
    return count;
}

} // namespace

void TranscriptText::append(std::u16string_view text, Style style) {
    if (text.empty()) return;
    if (segments.empty() || segments.back().style != style) segments.push_back({{}, style});
    segments.back().text.append(text);
    length += text.size();
}

void TranscriptText::append(std::string_view utf8, Style style, bool keepNewlines) {
    if (utf8.empty()) return;
    if (segments.empty() || segments.back().style != style) segments.push_back({{}, style});
    std::u16string& out = segments.back().text;
    // The segment may already hold text of the same style, so only its growth is added to the
    // length.
    const std::size_t before = out.size();
    forEachUnit(utf8, keepNewlines, [&](char16_t unit) { out.push_back(unit); });
    length += out.size() - before;
}

std::optional<TranscriptText::Range> TranscriptText::appendLines(std::span<const HistoryLine> lines,
                                                                 std::optional<std::int64_t> focusSeq) {
    std::optional<Range> focus;
    for (const HistoryLine& line : lines) {
        const std::size_t entryStart = length;
        std::size_t textLength = 0;
        if (line.kind == HistoryLine::Kind::marker) {
            append(markerOpen, Style::marker);
            // Only the line's own text is counted, while the range starts at the entry. A marker
            // "abc" at offset 10 gives {10, 3}, and the next entry starts at 18.
            const std::size_t before = length;
            append(line.text, Style::marker, false);
            textLength = length - before;
            append(markerClose, Style::marker);
        } else {
            append(line.text, Style::normal, false);
            textLength = length - entryStart;
            append(u"\n", Style::normal);
        }
        // A later line with the same seq replaces an earlier one; locate keeps the last one too.
        if (focusSeq && line.seq == *focusSeq) focus = Range{entryStart, textLength};
    }
    return focus;
}

void TranscriptText::appendTail(const std::optional<std::string>& tail) {
    if (!tail || tail->empty()) return;
    append(liveMarker, Style::marker);
    // The tail is a whole screen of several lines, so its newlines are kept.
    append(*tail, Style::live, true);
    append(u"\n", Style::live);
}

std::size_t TranscriptText::entryLength(const HistoryLine& line) {
    const std::size_t text = unitCount(line.text, false);
    return line.kind == HistoryLine::Kind::marker ? markerOpen.size() + text + markerClose.size() : text + 1;
}

std::u16string TranscriptText::plainText() const {
    std::u16string text;
    text.reserve(length);
    for (const Segment& segment : segments) text += segment.text;
    return text;
}

// The lines are represented by their count and last id alone, which is cheap for long transcripts
// but relies on lines that were already rendered keeping their text.
TranscriptPlanner::Signature TranscriptPlanner::Values::signature() const {
    return Signature{lines.size(), lines.empty() ? std::nullopt : std::optional(lines.back().id), tail, highlight,
                     focusSeq};
}

// Needs a recorded signature, which update checks first. The length comparison catches a view
// whose text is no longer what the last update left there.
bool TranscriptPlanner::holdsSameText(const Signature& next, std::size_t textLength) const {
    const Signature& old = *signature_;
    return old.count == next.count && old.lastID == next.lastID && old.tail == next.tail &&
           renderedCount_ == next.count && textLength == length_;
}

// Adds up entry lengths instead of laying text out, and gives the same range appendLines would:
// the entry less its 5 marker units or its newline.
std::optional<TranscriptText::Range> TranscriptPlanner::locate(std::span<const HistoryLine> lines, std::int64_t seq) {
    std::optional<TranscriptText::Range> found;
    std::size_t offset = 0;
    for (const HistoryLine& line : lines) {
        const std::size_t length = TranscriptText::entryLength(line);
        if (line.seq == seq) {
            const bool marker = line.kind == HistoryLine::Kind::marker;
            found = TranscriptText::Range{offset, length - (marker ? markerOpen.size() + markerClose.size() : 1)};
        }
        offset += length;
    }
    return found;
}

// The last rendered line must still be at its old place: after 3 lines ending in id 7, lines[2]
// must have id 7. A changed query or focus together with new lines means a rebuild. The count is
// tested before it is used as an index.
bool TranscriptPlanner::canAppend(const Values& values, const Signature& next, std::size_t textLength) const {
    const Signature& old = *signature_;
    return old.highlight == next.highlight && old.focus == next.focus && renderedCount_ > 0 &&
           renderedCount_ <= values.lines.size() && old.lastID &&
           *old.lastID == values.lines[renderedCount_ - 1].id && textLength >= tailStart_;
}

TranscriptPlanner::Update TranscriptPlanner::update(const Values& values, const Measurements& measurements) {
    Update update;
    const Signature next = values.signature();
    if (signature_ && *signature_ == next) return update;

    const std::optional<std::int64_t> first =
        values.lines.empty() ? std::nullopt : std::optional(values.lines.front().id);
    // A different first line means another session or lines removed from the front, so the old
    // offsets no longer apply.
    const bool continues = signature_.has_value() && first == firstID_;

    if (continues && holdsSameText(next, measurements.textLength)) {
        // Only the query or the focus changed: the text stays as it is. A
        // focused line is shown and marked again, as a rebuild would.
        update.kind = Update::Kind::restyle;
        update.rehighlight = signature_->highlight != next.highlight;
        if (next.focus) update.focus = locate(values.lines, *next.focus);
    } else if (continues && canAppend(values, next, measurements.textLength)) {
        update.kind = Update::Kind::append;
        update.replaceFrom = tailStart_;
        // No focus is looked for, since canAppend requires it to be unchanged. With no new lines
        // this is empty and only the tail is replaced.
        update.text.appendLines(values.lines.subspan(renderedCount_), std::nullopt);
        // Has to be set before the tail is added to the length. With tailStart_ at 100 and two new
        // lines of 10 characters, it becomes 122, wherever the old tail ended.
        tailStart_ = update.replaceFrom + update.text.length;
        update.text.appendTail(values.tail);
        length_ = update.replaceFrom + update.text.length;
    } else {
        update.kind = Update::Kind::rebuild;
        update.focus = update.text.appendLines(values.lines, values.focusSeq);
        tailStart_ = update.text.length;
        update.text.appendTail(values.tail);
        length_ = update.text.length;
    }

    // Recorded last, because the checks and the subspan above need the values of the previous
    // update.
    signature_ = next;
    firstID_ = first;
    renderedCount_ = values.lines.size();

    if (update.focus) {
        update.scroll = Scroll::toFocus;
    } else if (values.tail) {
        // Uses the heights from before the change: in a document 1000 points high, a visible
        // bottom of 960 or more follows the growth. A tail that is present but empty counts as
        // live here.
        const bool wasReadingEnd = measurements.visibleBottom >= measurements.documentHeight - followDistance;
        update.scroll = !continues || wasReadingEnd ? Scroll::toEnd : Scroll::keep;
    } else {
        update.scroll = continues ? Scroll::keep : Scroll::toBeginning;
    }
    return update;
}

} // namespace corvane
