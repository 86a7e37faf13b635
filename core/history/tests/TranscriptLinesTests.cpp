/*
 * Checks that the compact line store gives back what was put in, compares by content and shares
 * its lines between copies until one side appends. The tests convert the stored lines back to
 * ordinary records and compare whole vectors, so a lost or mixed-up field shows.
 */
#include "core/history/TranscriptLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = HistoryLine::Kind;

// The values differ from line to line so that swapped fields are noticed. The last text needs its
// length of 8, as it holds a NUL that would otherwise end it.
std::vector<HistoryLine> records() {
    return {
        {11, 3, 0, 0.5, Kind::output, "$ make"},
        {12, 3, 1, 0.75, Kind::marker, "Recording paused"},
        {13, 3, 2, 1.0, Kind::screen, ""},
        {20, 4, 7, -1.0, Kind::output, std::string("nul\0and\xff", 8)},
    };
}

std::vector<HistoryLine> readBack(const TranscriptLines& lines) {
    std::vector<HistoryLine> out;
    // Each stored line is turned into a record of its own here, so the result can outlive `lines`.
    for (const TranscriptLines::Line line : lines)
        out.push_back(line);
    return out;
}

TEST(TranscriptLines, HoldsEveryFieldOfEveryLine) {
    const auto lines = records();
    const TranscriptLines held(lines);
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(readBack(held), lines) << "texts with any bytes, empty ones too";
    EXPECT_EQ(held.back().text, std::string_view("nul\0and\xff", 8));
    EXPECT_EQ(held[1].kind, Kind::marker);
    EXPECT_EQ(held, TranscriptLines(lines));
    EXPECT_NE(held, TranscriptLines(std::vector<HistoryLine>(lines.begin(), lines.end() - 1)));
    EXPECT_EQ(TranscriptLines(), TranscriptLines(std::vector<HistoryLine>{}));
    EXPECT_EQ(TranscriptLines().heldBytes(), 0u);
}

// A copy shares the lines until one side changes: then that side copies them
// first, and the other keeps what it had.
TEST(TranscriptLines, ACopyKeepsItsLinesWhileTheOriginalGrows) {
    const auto lines = records();
    TranscriptLines original(std::vector<HistoryLine>(lines.begin(), lines.begin() + 2));
    const TranscriptLines copy = original;
    EXPECT_TRUE(original.isShared());
    original.append(std::span(lines).subspan(2));
    EXPECT_FALSE(copy.isShared());
    EXPECT_EQ(readBack(copy), std::vector<HistoryLine>(lines.begin(), lines.begin() + 2));
    EXPECT_EQ(readBack(original), lines);

    // No copy exists here, so this append takes the path without sharing.
    TranscriptLines alone(std::vector<HistoryLine>(lines.begin(), lines.begin() + 1));
    alone.append(std::span(lines).subspan(1));
    EXPECT_EQ(readBack(alone), lines) << "appended in place";
}

} // namespace
} // namespace corvane
