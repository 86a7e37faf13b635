/*
 * Keeps terminal contents in memory and answers the assembler's questions about them through the
 * read-only side, while a test drives them through the scenario side. Rows have absolute numbers
 * that begin at the count of rows dropped so far, so a row keeps its number while it scrolls from
 * the screen into the scrollback. Printing and erasing act on the row under the cursor, and a line
 * feed at the bottom decides whether rows move, drop out or, on the alternate screen, vanish. Both
 * screens share one cursor and one generation counter.
 */
#pragma once

// A small line-oriented terminal for the assembler's tests: ASCII cells,
// autowrap at the margin, scrolling into a bounded scrollback, an alternate
// screen, and row objects that move as rows scroll.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/history/tests/TranscriptScenarios.hpp"

namespace corvane {

class FakeTranscriptScreen final : public TranscriptScreen, public scenario::Terminal {
public:
    // The generation is replaced after each change to the text or the wrap flag, so a reader
    // holding the row object can tell a moved row from a changed one.
    struct Row {
        std::string text;
        bool wrapped = false;
        std::uint64_t generation = 0;
    };

    // Filling the primary screen up front sets the invariant that it holds at least as many rows
    // as are visible, which the index arithmetic below relies on.
    FakeTranscriptScreen(int cols, int rows, int scrollback) : cols_(cols), rows_(rows), limit_(scrollback) {
        for (int k = 0; k < rows_; ++k) primary_.push_back(blankRow());
    }

    // TranscriptScreen
    std::int64_t firstAvailableRow() const override { return trimmed_; }
    // With 3 visible rows and a scrollback limit of 2, three line feeds at the bottom leave 5 rows
    // and 1 trimmed, so the first visible row is 1 + 5 - 3 = 3.
    std::int64_t firstVisibleRow() const override {
        return trimmed_ + static_cast<std::int64_t>(primary_.size()) - rows_;
    }
    std::int64_t visibleRowCount() const override { return rows_; }
    bool isAlternateScreen() const override { return onAlternate_; }
    std::int64_t cursorRow() const override { return firstVisibleRow() + cursorRow_; }
    std::optional<TranscriptRow> row(std::int64_t at) const override {
        const std::shared_ptr<Row> r = rowAt(at);
        if (!r) return std::nullopt;
        return TranscriptRow{r->text, r->wrapped, r, r->generation};
    }

    // scenario::Terminal
    const TranscriptScreen& screen() const override { return *this; }
    void print(std::string_view text) override {
        for (const char ch : text) {
            if (ch == '\n') {
                cursorCol_ = 0;
                lineFeed();
                continue;
            }
            // The wrap waits for the next character: after a full row the cursor rests at cols_,
            // one past the last cell. A newline arriving there therefore gives one line feed, not
            // two.
            if (cursorCol_ == cols_) {
                cursorCol_ = 0;
                lineFeed();
                Row& r = current();
                // The flag goes on the continuation row, not on the row that overflowed.
                r.wrapped = true;
                touch(r);
            }
            Row& r = current();
            r.text[static_cast<std::size_t>(cursorCol_++)] = ch;
            touch(r);
        }
    }
    void wipe() override {
        // Rows are blanked in place, so the row objects stay the same but get new generations. The
        // scrollback is left alone.
        for (int k = 0; k < rows_; ++k) blank(visible(k));
        cursorRow_ = cursorCol_ = 0;
    }
    void clearScrollback() override {
        const auto extra = primary_.size() - static_cast<std::size_t>(rows_);
        primary_.erase(primary_.begin(), primary_.begin() + static_cast<std::ptrdiff_t>(extra));
        // Counting the erased rows as trimmed keeps the numbers of the visible rows unchanged.
        trimmed_ += static_cast<std::int64_t>(extra);
    }
    void enterAlternate() override {
        // A repeated entry must not overwrite the saved cursor, which belongs to the primary
        // screen.
        if (onAlternate_) return;
        savedRow_ = cursorRow_;
        savedCol_ = cursorCol_;
        alternate_.clear();
        for (int k = 0; k < rows_; ++k) alternate_.push_back(blankRow());
        onAlternate_ = true;
    }
    void leaveAlternate() override {
        if (!onAlternate_) return;
        onAlternate_ = false;
        alternate_.clear();
        cursorRow_ = savedRow_;
        cursorCol_ = savedCol_;
    }
    void moveTo(int row, int col) override {
        cursorRow_ = row;
        cursorCol_ = col;
    }
    void eraseLine() override {
        Row& r = current();
        for (std::size_t k = static_cast<std::size_t>(cursorCol_); k < r.text.size(); ++k) r.text[k] = ' ';
        // Erasing from column 0 leaves nothing of the continued text, so the row no longer counts
        // as a continuation. An erase further right keeps the flag.
        if (cursorCol_ == 0) r.wrapped = false;
        touch(r);
    }

private:
    std::shared_ptr<Row> blankRow() {
        return std::make_shared<Row>(Row{std::string(static_cast<std::size_t>(cols_), ' '), false, nextGeneration_++});
    }
    // One counter serves all rows, so a new generation never repeats one that another row has had.
    void touch(Row& r) { r.generation = nextGeneration_++; }
    void blank(Row& r) {
        r.text.assign(static_cast<std::size_t>(cols_), ' ');
        r.wrapped = false;
        touch(r);
    }
    Row& visible(int k) {
        if (onAlternate_) return *alternate_[static_cast<std::size_t>(k)];
        return *primary_[primary_.size() - static_cast<std::size_t>(rows_) + static_cast<std::size_t>(k)];
    }
    Row& current() { return visible(cursorRow_); }
    std::shared_ptr<Row> rowAt(std::int64_t at) const {
        if (at < trimmed_) return nullptr;
        const std::int64_t top = firstVisibleRow();
        // On the alternate screen its rows take the numbers of the visible primary rows, while
        // lower numbers still reach the scrollback.
        if (onAlternate_ && at >= top) {
            if (at - top >= rows_) return nullptr;
            return alternate_[static_cast<std::size_t>(at - top)];
        }
        const auto index = static_cast<std::size_t>(at - trimmed_);
        return index < primary_.size() ? primary_[index] : nullptr;
    }
    void lineFeed() {
        if (cursorRow_ < rows_ - 1) {
            ++cursorRow_;
            return;
        }
        if (onAlternate_) {
            alternate_.erase(alternate_.begin());
            alternate_.push_back(blankRow());
            return;
        }
        primary_.push_back(blankRow());
        // The limit covers the scrollback alone, so the visible rows are added to it. Each row
        // dropped here raises the number of the first available one.
        while (primary_.size() > static_cast<std::size_t>(rows_ + limit_)) {
            primary_.pop_front();
            ++trimmed_;
        }
    }

    int cols_;
    int rows_;
    int limit_;
    std::deque<std::shared_ptr<Row>> primary_; // scrollback, then the visible rows
    std::vector<std::shared_ptr<Row>> alternate_;
    bool onAlternate_ = false;
    std::int64_t trimmed_ = 0;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    int savedRow_ = 0;
    int savedCol_ = 0;
    std::uint64_t nextGeneration_ = 1;
};

} // namespace corvane
