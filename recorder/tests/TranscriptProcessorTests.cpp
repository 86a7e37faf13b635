#include "recorder/TranscriptProcessor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::string> texts(const std::vector<TranscriptAssembler::Line>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}

std::vector<std::string> consume(TranscriptProcessor& processor, std::string_view text, double time = 0) {
    std::vector<std::uint8_t> chunk = bytesOf(text);
    return texts(processor.consume(chunk, time));
}

std::string visibleRow(const TranscriptProcessor& processor, int row) {
    return TranscriptAssembler::trimRight(processor.screen.row(processor.screen.firstVisibleRow() + row)->text);
}

TEST(TranscriptProcessorTest, AZeroSizeGivesTheSmallestScreen) {
    TranscriptProcessor processor(0, 0);
    EXPECT_EQ(processor.screen.cols(), 2);
    EXPECT_EQ(processor.screen.rows(), 1);
}

TEST(TranscriptProcessorTest, ALargeChunkIsReadInSlicesSoNoRowIsLost) {
    // 40000 line feeds scroll 40000 rows: more than the scrollback holds, but
    // no slice of 16384 bytes scrolls more than it holds between two reads.
    const std::string feeds(40000, '\n');
    TranscriptProcessor processor(80, 24);
    EXPECT_EQ(consume(processor, "top\r\n" + feeds), (std::vector<std::string>{"top", ""}));
    EXPECT_FALSE(processor.droppedRows);
    EXPECT_GT(processor.screen.firstAvailableRow(), 0);

    // The same bytes fed to a screen in one go would lose rows.
    EmulatorScreen screen(80, 24);
    TranscriptAssembler assembler(20000);
    screen.feed(bytesOf("top\r\n" + feeds));
    EXPECT_TRUE(assembler.collect(screen).droppedRows);
}

TEST(TranscriptProcessorTest, TheScreenIsSavedRightBeforeAWipe) {
    TranscriptProcessor processor(20, 4);
    EXPECT_EQ(consume(processor, "abc\x1b[2Jdef"), (std::vector<std::string>{"abc"}));
    // The wipe leaves the cursor where it was.
    EXPECT_EQ(visibleRow(processor, 0), "   def");
    // The same when the sequence is split across chunks.
    TranscriptProcessor split(20, 4);
    EXPECT_EQ(consume(split, "abc\x1b[2"), (std::vector<std::string>{}));
    EXPECT_EQ(consume(split, "Jdef"), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(visibleRow(split, 0), "   def");
}

TEST(TranscriptProcessorTest, AResetIsAWipeThatClearsTheScrollback) {
    TranscriptProcessor processor(20, 2);
    EXPECT_EQ(consume(processor, "1\r\n2\r\n3\r\n"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(consume(processor, "x\x1b" "cnew"), (std::vector<std::string>{"3", "x"}));
    EXPECT_EQ(processor.screen.firstAvailableRow(), processor.screen.firstVisibleRow());
    EXPECT_EQ(visibleRow(processor, 0), "new");
    // Nothing from before the reset comes back.
    EXPECT_EQ(texts(processor.assembler.finish(processor.screen)), (std::vector<std::string>{"new"}));
}

TEST(TranscriptProcessorTest, ALeftOverAlternateScreenIsLeftByAReset) {
    TranscriptProcessor processor(20, 3);
    EXPECT_EQ(consume(processor, "$ vim\r\n\x1b[?1049hediting"), (std::vector<std::string>{"$ vim"}));
    EXPECT_TRUE(processor.screen.isAlternateScreen());
    consume(processor, "\x1b" "c$ ");
    EXPECT_FALSE(processor.screen.isAlternateScreen());
    EXPECT_EQ(texts(processor.assembler.finish(processor.screen)), (std::vector<std::string>{"$"}));
}

// Rows the transcript has read give back their memory after a flood: what is
// stored and masked stays exactly as without, and the rows' objects go.
TEST(TranscriptProcessorTest, ReadRowsLetGoAfterAFloodChangeNothingStored) {
    const std::string body = "Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa";
    std::vector<std::string> chunks;
    for (int k = 0; k < 700; ++k) {
        std::string chunk;
        for (int line = 0; line < 30; ++line) chunk += "line " + std::to_string(k * 30 + line) + " of the flood\r\n";
        chunk += "same\r\nsame\r\nsame\r\n";
        // A secret broken over two rows, drawn with a colour change inside,
        // a status row kept in place by a scroll region, a wipe and a reprint.
        if (k % 7 == 0) chunk += std::string(34, '-') + "ghp_" + body.substr(0, 2) + "\x1b[1m" + body.substr(2) + "\x1b[0m\r\n";
        if (k % 50 == 10) chunk += "\x1b[1;9r\x1b[10;1Hstatus " + std::to_string(k) + "\x1b[9;1H";
        if (k % 50 == 40) chunk += "\x1b[r\x1b[2J\x1b[Hline " + std::to_string(k * 30) + " of the flood\r\n";
        if (k == 300) chunk += "\x1b[?1049hfull screen\x1b[?1049l";
        chunks.push_back(std::move(chunk));
    }

    TranscriptProcessor kept(40, 10);
    TranscriptProcessor letGo(40, 10);
    std::weak_ptr<const void> early; // a row read long ago
    bool taken = false;
    double time = 0;
    for (const std::string& text : chunks) {
        std::vector<std::uint8_t> a = bytesOf(text);
        std::vector<std::uint8_t> b = bytesOf(text);
        time += 0.05;
        EXPECT_EQ(texts(kept.consume(a, time)), texts(letGo.consume(b, time)));
        ASSERT_EQ(a, b);
        EXPECT_EQ(kept.earlierMasks, letGo.earlierMasks);
        EXPECT_EQ(kept.lastRetroactiveMask, letGo.lastRetroactiveMask);
        std::vector<TranscriptAssembler::Line> fromKept;
        std::vector<TranscriptAssembler::Line> fromLetGo;
        kept.collect(fromKept);
        letGo.collect(fromLetGo);
        EXPECT_EQ(texts(fromKept), texts(fromLetGo));
        if (!taken && letGo.screen.firstVisibleRow() > 100) {
            early = letGo.screen.row(letGo.screen.firstVisibleRow() - 1)->object;
            taken = true;
        }
        letGo.screen.releaseReadRows(letGo.assembler.nextRow());
        letGo.assembler.forgetGoneRows();
        EXPECT_EQ(kept.screen.firstAvailableRow(), letGo.screen.firstAvailableRow());
        EXPECT_EQ(kept.screen.firstVisibleRow(), letGo.screen.firstVisibleRow());
        EXPECT_EQ(kept.droppedRows, letGo.droppedRows);
    }
    ASSERT_TRUE(taken);
    EXPECT_TRUE(early.expired());
    EXPECT_GT(letGo.screen.firstAvailableRow(), 0);
}

TEST(TranscriptProcessorTest, SecretsAreMaskedBeforeTheScreenSeesThem) {
    const std::string body = "Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa";
    TranscriptProcessor processor(80, 4);
    std::vector<std::uint8_t> chunk = bytesOf("export T=ghp_" + body + "\r\n");
    processor.consume(chunk, 0);
    EXPECT_EQ(std::string(chunk.begin(), chunk.end()), "export T=ghp_" + std::string(36, '*') + "\r\n");
    EXPECT_EQ(processor.lastRetroactiveMask, 0);
    EXPECT_EQ(visibleRow(processor, 0), "export T=ghp_" + std::string(36, '*'));

    // A token cut after ten body bytes: the next chunk says how many bytes of
    // the previous one must be masked after the fact.
    TranscriptProcessor split(80, 4);
    std::vector<std::uint8_t> first = bytesOf("T=ghp_" + body.substr(0, 10));
    split.consume(first, 0);
    EXPECT_EQ(split.lastRetroactiveMask, 0);
    EXPECT_TRUE(split.redactor.mightBeInsideSecret());
    std::vector<std::uint8_t> second = bytesOf(body.substr(10) + "\r\n");
    split.consume(second, 0.1);
    EXPECT_EQ(split.lastRetroactiveMask, 10);
    EXPECT_EQ(std::string(second.begin(), second.end()), std::string(26, '*') + "\r\n");
    EXPECT_FALSE(split.redactor.mightBeInsideSecret());
}

TEST(TranscriptProcessorTest, AFullScreenProgramIsSnapshottedAndTheShellLinesKept) {
    TranscriptProcessor processor(20, 4);
    std::vector<std::string> lines = consume(processor, "$ less f\r\n\x1b[?1049h\x1b[Hpage one\r\n(END)");
    EXPECT_EQ(lines, (std::vector<std::string>{"$ less f"}));
    std::vector<std::uint8_t> leave = bytesOf("\x1b[?1049l$ ");
    const auto left = processor.consume(leave, 1);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], (TranscriptAssembler::Line{"page one", HistoryLine::Kind::screen}));
    EXPECT_EQ(left[1], (TranscriptAssembler::Line{"(END)", HistoryLine::Kind::screen}));
    EXPECT_EQ(texts(processor.assembler.finish(processor.screen)), (std::vector<std::string>{"$"}));
}

} // namespace
} // namespace corvane
