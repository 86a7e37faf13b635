#include "core/history/ControlSequenceScanner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace corvane {
namespace {

using Kind = ControlSequenceScanner::Kind;
using Match = ControlSequenceScanner::Match;

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<Match> scan(ControlSequenceScanner& scanner, std::string_view text) {
    auto data = bytes(text);
    return scanner.scan(data);
}

TEST(ControlSequenceScannerTest, SingleChunks) {
    struct Case {
        std::string chunk;
        std::vector<Match> expected;
        std::string carry;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"hello\x1b[?1049h", {{5, Kind::enterAlternateScreen}}, ""},
        {"a\x1b"
         "cb\x1b"
         "c",
         {{1, Kind::reset}, {4, Kind::reset}},
         ""},
        {"\x1b[3J\x1b[2J", {{0, Kind::clearScrollback}, {4, Kind::wipeScreen}}, ""},
        {"\x1b[1;1H\x1b[2K", {{0, Kind::wipeScreen}}, ""},
        {"\x1b[2K \x1b[J \x1b[?25l \x1b[?47l", {{16, Kind::leaveAlternateScreen}}, ""},
        {"text\x1b[2", {}, "\x1b[2"},
        {"text\x1b[5", {}, ""},
        {"\x1b[H\x1b[", {}, "\x1b["}, // only the last escape is kept
        {"\x1b[?104", {}, "\x1b[?104"},
        {"\x1b[2J\x1b", {{0, Kind::wipeScreen}}, "\x1b"},
        {"\x1b[1;1H\x1b[2", {}, "\x1b[2"}, // the last escape is all that counts
    };
    for (const auto& c : cases) {
        ControlSequenceScanner scanner;
        EXPECT_EQ(scan(scanner, c.chunk), c.expected) << c.chunk.substr(1);
        EXPECT_EQ(scanner.carry, bytes(c.carry)) << c.chunk.substr(1);
    }
}

TEST(ControlSequenceScannerTest, SequencesAcrossChunks) {
    ControlSequenceScanner scanner;
    EXPECT_TRUE(scan(scanner, "abc\x1b[2").empty());
    EXPECT_EQ(scan(scanner, "Jdef"), (std::vector<Match>{{0, Kind::wipeScreen}}));
    EXPECT_TRUE(scanner.carry.empty());

    EXPECT_TRUE(scan(scanner, "ls\r\n\x1b[H").empty());
    EXPECT_EQ(scanner.carry, bytes("\x1b[H"));
    EXPECT_EQ(scan(scanner, "\x1b[2Kx\x1b[3J"),
              (std::vector<Match>{{0, Kind::wipeScreen}, {5, Kind::clearScrollback}}));

    // An escape carried but not completed is given up.
    EXPECT_TRUE(scan(scanner, "\x1b[?10").empty());
    EXPECT_TRUE(scan(scanner, "5h").empty());
    EXPECT_TRUE(scanner.carry.empty());
}

// Every sequence, split at every position between two chunks, is reported
// once: in the chunk holding its last byte, at the offset where it starts
// there. The only exception is a split inside the second escape of the
// two-part wipes: the carry keeps only the last escape, so the first half is
// lost and the wipe goes unreported.
TEST(ControlSequenceScannerTest, EverySplitOfEverySequence) {
    const std::string before = "out\r\n";
    const std::string after = "more";
    for (const auto& sequence : ControlSequenceScanner::sequences) {
        const std::string text = before + std::string(sequence.bytes) + after;
        const std::size_t secondEscape = sequence.bytes.find('\x1b', 1);
        for (std::size_t split = 0; split <= text.size(); ++split) {
            ControlSequenceScanner scanner;
            auto first = scan(scanner, std::string_view(text).substr(0, split));
            auto second = scan(scanner, std::string_view(text).substr(split));
            const std::size_t end = before.size() + sequence.bytes.size();
            const bool cutInsideSecond =
                secondEscape != std::string_view::npos && split > before.size() + secondEscape && split < end;
            std::vector<Match> expectFirst, expectSecond;
            if (split >= end)
                expectFirst = {{before.size(), sequence.kind}};
            else if (!cutInsideSecond)
                expectSecond = {{split <= before.size() ? before.size() - split : 0, sequence.kind}};
            EXPECT_EQ(first, expectFirst) << sequence.bytes.substr(1) << " split at " << split;
            EXPECT_EQ(second, expectSecond) << sequence.bytes.substr(1) << " split at " << split;
            EXPECT_TRUE(scanner.carry.empty());
        }
    }
}

// Arbitrary bytes rich in escapes, cut into arbitrary chunks: offsets stay
// inside their chunk and increase, and every report is a sequence that a scan
// of the whole stream finds at the same place.
TEST(ControlSequenceScannerTest, RandomChunksReportOnlyRealSequences) {
    const std::string alphabet = "\x1b\x1b\x1b[[?0123479;hlJKHcx\n";
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::string stream(1 + random() % 400, ' ');
        for (auto& c : stream)
            c = alphabet[random() % alphabet.size()];
        ControlSequenceScanner whole;
        const auto expected = scan(whole, stream);

        ControlSequenceScanner scanner;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t length = std::min<std::size_t>(random() % 12, stream.size() - at);
            const std::size_t carried = scanner.carry.size();
            const auto matches = scan(scanner, std::string_view(stream).substr(at, length));
            for (std::size_t i = 0; i < matches.size(); ++i) {
                const auto& match = matches[i];
                ASSERT_LT(match.offset, length) << "round " << round;
                if (i > 0) {
                    ASSERT_LT(matches[i - 1].offset, match.offset);
                }
                // Offset 0 may stand for a start inside the carry.
                bool real =
                    std::count(expected.begin(), expected.end(), Match{at + match.offset, match.kind}) > 0;
                if (match.offset == 0 && carried > 0)
                    real = real ||
                           std::count(expected.begin(), expected.end(), Match{at - carried, match.kind}) > 0;
                EXPECT_TRUE(real) << "round " << round << " at " << at;
            }
            at += length;
        }
    }
}

} // namespace
} // namespace corvane
