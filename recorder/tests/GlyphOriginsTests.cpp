#include "recorder/GlyphOrigins.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs of output one after another, and for each the glyphs the engine
// places in it (code points per glyph): the offset each glyph is given.
struct Case {
    const char* name;
    std::vector<std::string> runs;
    std::vector<std::vector<int>> glyphs;
    std::vector<std::int64_t> offsets; // -1 for none
};

TEST(GlyphOrigins, GlyphsGetTheOffsetsOfTheTextThatDrewThem) {
    const std::vector<Case> cases{
        {"plain text", {"ab"}, {{1, 1}}, {0, 1}},
        {"controls and sequences between", {"a\r\n\x1b[27mb\x1b(Bc\x1b[1;2Hd"}, {{1, 1, 1, 1}}, {0, 8, 12, 19}},
        {"a sequence split between runs", {"a\x1b[2", "7mb"}, {{1}, {1}}, {0, 6}},
        {"an escape at the end of a run", {"a\x1b", "[mb"}, {{1}, {1}}, {0, 4}},
        {"a cancelled sequence", {"\x1b[2\x18" "a"}, {{1}}, {4}},
        {"UTF-8 text", {"\xC3\xA9x\xE4\xB8\x80y"}, {{1, 1, 1, 1}}, {0, 2, 3, 6}},
        {"a character split between runs", {"a\xE4\xB8", "\x80" "b"}, {{1}, {1, 1}}, {0, 1, 4}},
        {"a base with a mark", {"e\xCC\x81x"}, {{2, 1}}, {0, 3}},
        {"more glyphs than text", {"a"}, {{1, 1}}, {0, -1}},
    };
    for (const Case& c : cases) {
        GlyphOrigins origins;
        std::vector<std::int64_t> got;
        std::uint64_t offset = 0;
        for (std::size_t k = 0; k < c.runs.size(); ++k) {
            origins.beginRun(bytes(c.runs[k]), offset);
            offset += c.runs[k].size();
            for (const int codePoints : c.glyphs[k]) {
                std::uint64_t at = 0;
                got.push_back(GlyphOrigins::offsetOf(origins.take(codePoints), offset, at) ? static_cast<std::int64_t>(at)
                                                                                            : -1);
            }
            origins.endRun();
        }
        EXPECT_EQ(got, c.offsets) << c.name;
    }
}

TEST(GlyphOrigins, TheScreensOwnBytesDrawNothingOfTheOutput) {
    // The runs outlive the calls: the origins read them until the run ends.
    const std::string first = "a\x1b";
    const std::string second = "b";
    GlyphOrigins origins;
    origins.beginRun(bytes(first), 0);
    EXPECT_NE(origins.take(1), 0u);
    origins.endRun();
    // A cancel ends the sequence the run left open, as in the engine.
    origins.ownByte(0x18);
    origins.beginOwn();
    EXPECT_EQ(origins.take(1), 0u); // a repeat the screen carries out
    origins.endOwn();
    origins.beginRun(bytes(second), 2);
    std::uint64_t at = 0;
    ASSERT_TRUE(GlyphOrigins::offsetOf(origins.take(1), 3, at));
    EXPECT_EQ(at, 2u);
}

TEST(GlyphOrigins, OffsetsAreFoundBackFromTheirLowBits) {
    const std::uint64_t end = (std::uint64_t{5} << 32) + 10;
    std::uint64_t at = 0;
    ASSERT_TRUE(GlyphOrigins::offsetOf(GlyphOrigins::originOf(end - 20), end, at));
    EXPECT_EQ(at, end - 20);
    EXPECT_FALSE(GlyphOrigins::offsetOf(GlyphOrigins::originOf(end), end, at)); // not fed yet
    EXPECT_FALSE(GlyphOrigins::offsetOf(0, end, at));
    EXPECT_FALSE(GlyphOrigins::offsetOf(GlyphOrigins::originOf(3), 2, at));
}

} // namespace
} // namespace corvane
