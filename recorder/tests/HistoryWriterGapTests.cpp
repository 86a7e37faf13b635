// Where output is missing from a session's transcript, a marker stands at
// that place, once: output the buffer refused, rows that left the
// scrollback before they were read. The writer runs step by step on a clock
// the test moves, into a real database in a temporary folder; the buffer's
// capacity decides what is refused, so nothing here depends on how fast the
// machine is.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/GapMarkers.hpp"
#include "recorder/HistoryWriter.hpp"

namespace corvane {
namespace {

using Kind = HistoryLine::Kind;

const std::string tooFast(HistoryWriter::tooFastMarker);

// Line `n` of a flood of numbered lines, as the transcript keeps it.
std::string numbered(long n) {
    char text[80];
    std::snprintf(text, sizeof text, "line %07ld ........................................", n);
    return text;
}

std::vector<std::string> textsOf(const std::vector<HistoryLine>& lines) {
    std::vector<std::string> texts;
    for (const HistoryLine& line : lines)
        texts.push_back(line.text);
    return texts;
}

// Which lines stand, line after line: a gap marker right after the same
// one marks the same gap; anything else stands.
TEST(GapMarkersTest, OfARunOfTheSameGapMarkerOnlyTheFirstStands) {
    const std::string notSaved(HistoryWriter::notSavedMarker);
    struct Case {
        const char* name;
        std::vector<std::pair<Kind, std::string>> lines;
        std::vector<bool> kept;
    };
    const std::vector<Case> cases{
        {"a run",
         {{Kind::marker, tooFast}, {Kind::marker, tooFast}, {Kind::marker, tooFast}},
         {true, false, false}},
        {"a line between",
         {{Kind::marker, tooFast}, {Kind::output, "x"}, {Kind::marker, tooFast}},
         {true, true, true}},
        {"an empty line between",
         {{Kind::marker, tooFast}, {Kind::output, ""}, {Kind::marker, tooFast}},
         {true, true, true}},
        {"another marker between",
         {{Kind::marker, tooFast}, {Kind::marker, "Recording resumed"}, {Kind::marker, tooFast}},
         {true, true, true}},
        {"two causes",
         {{Kind::marker, tooFast}, {Kind::marker, notSaved}, {Kind::marker, notSaved}},
         {true, true, false}},
        {"not a gap marker",
         {{Kind::marker, "Recording paused"},
          {Kind::marker, "Recording paused"},
          {Kind::screen, tooFast},
          {Kind::screen, tooFast}},
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        GapMarkers gaps;
        std::vector<bool> kept;
        for (const auto& [kind, text] : c.lines)
            kept.push_back(gaps.keeps(kind, text));
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

class HistoryWriterGapTest : public ::testing::Test {
protected:
    // A writer of a session of `cols` by `rows` whose buffer holds `capacity`
    // bytes a batch, storing in the background as the recorder does.
    void start(std::size_t capacity, std::int64_t cols, std::int64_t rows) {
        buffer_ = std::make_unique<OutputBuffer>(capacity);
        HistoryDatabase::NewSession session;
        session.uuid = "6f1c2d3e-0000-4000-8000-000000000055";
        session.started = begin_;
        session.shell = "/bin/zsh";
        session.cols = cols;
        session.rows = rows;
        session.recorderVersion = "test";
        std::ofstream(folder_ / "enabled").flush();
        writer_ = std::make_unique<HistoryWriter>(
            HistoryWriter::Configuration{ShellHook::Paths{"/opt/corvane/corvane-rec", folder_.path()},
                                         session, -1, begin_},
            *buffer_, [this] { return Date{begin_.timeIntervalSinceReferenceDate + seconds_.load()}; });
        EXPECT_TRUE(writer_->open());
        writer_->saveInTheBackground();
    }

    // Output the relay read `seconds` after the start; false when refused.
    bool show(std::string_view text, double seconds) {
        seconds_ = seconds;
        return buffer_->append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                               seconds);
    }
    void resize(double seconds, std::int64_t cols, std::int64_t rows) {
        buffer_->resize(seconds, cols, rows);
    }
    void stepAt(double seconds) {
        seconds_ = seconds;
        writer_->step();
    }
    // The long line being printed ends, then a line "end", then the session.
    std::vector<std::string> endLongLine(double seconds) {
        EXPECT_TRUE(show("\r\nend\r\n", seconds));
        stepAt(seconds);
        return textsOf(finish(seconds + 1));
    }
    // Ends the session and reads back what it stored.
    std::vector<HistoryLine> finish(double seconds) {
        seconds_ = seconds;
        writer_->finishSession();
        HistoryDatabase reader(folder_ / "History.sqlite", true);
        const std::vector<HistorySession> sessions = reader.sessions(std::nullopt, std::nullopt, 10);
        if (sessions.size() != 1) {
            ADD_FAILURE() << sessions.size() << " sessions";
            return {};
        }
        return reader.lines(sessions[0].id);
    }

private:
    testing::TempFolder folder_;
    const Date begin_ = Date::fromUnixTime(1700000000);
    std::atomic<double> seconds_{0};
    std::unique_ptr<OutputBuffer> buffer_;
    std::unique_ptr<HistoryWriter> writer_;
};

// The first place where the stored texts differ from the expected ones, with
// a few lines around it; empty when they are the same.
std::string firstDifference(const std::vector<std::string>& stored,
                            const std::vector<std::string>& expected) {
    std::size_t at = 0;
    while (at < stored.size() && at < expected.size() && stored[at] == expected[at])
        ++at;
    if (at == stored.size() && at == expected.size()) return {};
    std::string text = "at line " + std::to_string(at) + " of " + std::to_string(stored.size()) +
                       " stored, " + std::to_string(expected.size()) + " expected";
    const auto around = [&](const char* name, const std::vector<std::string>& lines) {
        text += std::string("\n") + name + ":";
        for (std::size_t k = at >= 3 ? at - 3 : 0; k < std::min(lines.size(), at + 4); ++k)
            text += "\n  " + std::string(k == at ? "> " : "  ") + lines[k];
    };
    around("stored", stored);
    around("expected", expected);
    return text;
}

// A flood of numbered lines read in pieces of many sizes, some larger than
// the buffer's batch, while the writer takes a batch now and then: every run
// of refused pieces is one gap, with one marker where its lines are missing,
// also where a batch took more output after refusing some (several gaps in a
// batch) and where a gap goes on into the next batch. No marker stands where
// nothing is missing, and every line taken in is stored.
TEST_F(HistoryWriterGapTest, EveryGapInAFloodHasOneMarkerWhereItIs) {
    constexpr std::size_t capacity = 16 << 10;
    start(capacity, 80, 24);
    std::mt19937 sizes(55);
    std::vector<std::string> expected;
    bool inGap = false;
    std::size_t gaps = 0;
    std::size_t mostGapsInABatch = 0;
    bool gapAcrossBatches = false;
    long next = 0;
    double t = 0;
    for (int batch = 0; batch < 60; ++batch) {
        std::size_t gapsInBatch = 0;
        for (int piece = 0; piece < 30; ++piece) {
            // Now and then a piece that no batch can hold (a line takes 55 bytes).
            const long count = sizes() % 16 == 0 ? static_cast<long>(capacity / 55 + 1)
                                                 : 1 + static_cast<long>(sizes() % 60);
            std::string text;
            for (long n = next; n < next + count; ++n)
                text += numbered(n) + "\r\n";
            t += 0.001;
            const bool accepted = show(text, t);
            if (accepted) {
                for (long n = next; n < next + count; ++n)
                    expected.push_back(numbered(n));
            } else if (!inGap) {
                expected.push_back(tooFast);
                ++gaps;
                ++gapsInBatch;
            } else if (piece == 0) {
                gapAcrossBatches = true;
            }
            inGap = !accepted;
            next += count;
        }
        mostGapsInABatch = std::max(mostGapsInABatch, gapsInBatch);
        stepAt(t);
    }
    ASSERT_TRUE(show(numbered(next) + "\r\n", t + 0.001));
    expected.push_back(numbered(next));
    stepAt(t + 0.001);

    // The flood is the one the test means to make.
    ASSERT_GE(gaps, 20u);
    ASSERT_GE(mostGapsInABatch, 3u);
    ASSERT_TRUE(gapAcrossBatches);
    const std::vector<std::string> stored = textsOf(finish(t + 1));
    EXPECT_EQ(firstDifference(stored, expected), "");
}

// `first`, then what is left of a long line (of `body`'s characters), then
// "end": one marker stands where the line's first rows are missing.
void expectOneMarkerBeforeWhatIsLeft(const std::vector<std::string>& stored, const std::string& first,
                                     const char* body) {
    ASSERT_GE(stored.size(), 4u) << firstDifference(stored, {first, tooFast, "…", "end"});
    EXPECT_EQ(stored[0], first);
    EXPECT_EQ(stored[1], tooFast);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), tooFast), 1);
    for (std::size_t k = 2; k + 1 < stored.size(); ++k)
        EXPECT_EQ(stored[k].find_first_not_of(body), std::string::npos) << stored[k];
    EXPECT_EQ(stored.back(), "end");
}

// One line far longer than the scrollback holds: its first rows are gone
// before the line ends and can be read. One marker stands where they are
// missing, before what is left of the line, however many readings found
// rows gone meanwhile.
TEST_F(HistoryWriterGapTest, ALineLongerThanTheScrollbackHasOneMarkerBeforeWhatIsLeftOfIt) {
    start(4 << 20, 20, 4);
    ASSERT_TRUE(show("start\r\n", 0.1));
    double t = 0.1;
    // 20 columns: 50000 rows, more than twice the scrollback's 20000.
    for (int piece = 0; piece < 16; ++piece) {
        t += 0.1;
        ASSERT_TRUE(show(std::string(1 << 16, 'x'), t));
        stepAt(t);
    }
    const std::vector<std::string> stored = endLongLine(t + 0.1);
    expectOneMarkerBeforeWhatIsLeft(stored, "start", "x");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_GE(stored[2].size(), 20u * 19000u) << "what the scrollback still held of it";
}

// A storm of resizes while a long line is printed: at a few columns the
// line takes more rows than the scrollback holds (at the 80 it started with
// it would not). Its first rows are one gap, with one marker. The cells a
// narrower screen cut off are gone with the screen's cells, as on any
// terminal without reflow: what is left of the line is letters and blanks.
TEST_F(HistoryWriterGapTest, AResizeStormThatPushesALongLineOutOfTheScrollbackLeavesOneMarker) {
    start(4 << 20, 80, 24);
    ASSERT_TRUE(show("go\r\n", 0.1)); // narrow enough for the storm's screens
    double t = 0.1;
    for (int k = 0; k < 400; ++k) {
        t += 0.001;
        resize(t, 2 + k % 3, 10 + k % 7);
        ASSERT_TRUE(show(std::string(400, 'y'), t));
        if (k % 20 == 19) stepAt(t);
    }
    resize(t + 0.1, 80, 24);
    expectOneMarkerBeforeWhatIsLeft(endLongLine(t + 0.1), "go", "y ");
}

} // namespace
} // namespace corvane
