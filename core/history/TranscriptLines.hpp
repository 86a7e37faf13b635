#pragma once

// The lines of one transcript as the history window holds them: every line's
// text in one buffer, its id, session, sequence number, time and kind in a
// row beside it. A transcript of hundreds of thousands of short lines then
// takes two allocations instead of one per line, and about a third less
// memory than a list of HistoryLine records (for lines of some 50 bytes).
//
// - Copies share the lines; a change (append) to a copy that shares them
//   copies them first, so a copy handed to another thread (an export) never
//   sees the change, and the original may be changed meanwhile.
// - A line read out (Line) views the text in place: it stays valid until
//   these lines are changed or the last copy sharing them goes.
// - Two transcripts are equal when they hold equal lines in the same order,
//   as lists of HistoryLine compare.

#include "core/history/HistoryRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corvane {

class TranscriptLines {
public:
    // One line, read in place.
    struct Line {
        std::int64_t id = 0;
        std::int64_t sessionID = 0;
        std::int64_t seq = 0;
        double offset = 0;
        HistoryLine::Kind kind = HistoryLine::Kind::output;
        std::string_view text;

        // The line as a record of its own, with a copy of its text.
        operator HistoryLine() const {
            return HistoryLine{id, sessionID, seq, offset, kind, std::string(text)};
        }
    };

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Line;
        using difference_type = std::ptrdiff_t;
        using reference = Line;

        Iterator() = default;
        Iterator(const TranscriptLines* lines, std::size_t index) : lines_(lines), index_(index) {}
        Line operator*() const { return (*lines_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const TranscriptLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };

    TranscriptLines() = default;
    // Any list of HistoryLine records reads as the same transcript (an
    // implicit conversion, so such a list can be given where lines are asked).
    template <class Lines>
    requires std::ranges::contiguous_range<Lines> &&
        std::is_same_v<std::ranges::range_value_t<Lines>, HistoryLine>
        TranscriptLines(const Lines& lines) {
        append(std::span<const HistoryLine>(std::ranges::data(lines), std::ranges::size(lines)));
    }

    std::size_t size() const { return storage_ ? storage_->rows.size() : 0; }
    bool empty() const { return size() == 0; }
    Line operator[](std::size_t index) const;
    Line front() const { return (*this)[0]; }
    Line back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // Adds the lines after the last one.
    void append(std::span<const HistoryLine> lines);

    // The memory these lines take: their rows and texts, with the room kept
    // for more (all of it while copies share it).
    std::size_t heldBytes() const;
    // Whether another copy shares these lines (an export still writing them).
    bool isShared() const { return storage_.use_count() > 1; }

    bool operator==(const TranscriptLines& other) const;

private:
    struct Row {
        std::int64_t id = 0;
        std::int64_t sessionID = 0;
        std::int64_t seq = 0;
        double offset = 0;
        std::size_t textEnd = 0; // where the line's text ends in the buffer; the previous row's end starts it
        HistoryLine::Kind kind = HistoryLine::Kind::output;
        bool operator==(const Row&) const = default;
    };
    struct Storage {
        std::vector<Row> rows;
        std::string text;
    };

    std::shared_ptr<Storage> storage_; // none while there are no lines
};

} // namespace corvane
