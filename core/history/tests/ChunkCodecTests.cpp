/*
 * Checks both halves of ChunkCodec: byte compression and the timing records of a chunk. Byte data
 * goes through compress and back through decompress, which also takes the raw length, since a blob
 * of exactly that length counts as uncompressed. Events go through encodeTiming and decodeTiming,
 * which both take the chunk's offset. One record is 12 bytes, three little-endian words:
 * milliseconds since that offset, the output size or a resize mark, and the packed terminal size.
 */
#include "core/history/ChunkCodec.hpp"
#include "core/history/tests/LzfseTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using ChunkCodec::Event;
using lzfse_test::Bytes;

// Assembles the word byte by byte, so the result does not depend on the machine's byte order. It
// reads b[at] to b[at + 3] without a bounds check, so callers assert the blob's size first.
std::uint32_t word(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

TEST(ChunkCodec, CompressesRepeatsAndRestoresThem) {
    const Bytes same(100000, 'a');
    const Bytes blob = ChunkCodec::compress(same);
    // A loose bound, under one percent of the input, so that the test does not pin the exact
    // encoded size.
    EXPECT_LT(blob.size(), 1000u);
    EXPECT_EQ(ChunkCodec::decompress(blob, 100000), same);
}

// Compressed output is kept only when strictly smaller, so a blob is raw
// exactly when it has the raw length.
TEST(ChunkCodec, KeepsWhatDoesNotShrinkRaw) {
    const Bytes inputs[] = {lzfse_test::randomBytes(5, 1), lzfse_test::randomBytes(100, 2),
                            lzfse_test::randomBytes(70000, 3), Bytes{'x'}, lzfse_test::bytesOf("abcdefgh")};
    for (const Bytes& raw : inputs) {
        SCOPED_TRACE(raw.size());
        const Bytes blob = ChunkCodec::compress(raw);
        EXPECT_EQ(blob, raw);
        EXPECT_EQ(ChunkCodec::decompress(blob, static_cast<std::int64_t>(raw.size())), raw);
    }
}

TEST(ChunkCodec, CompressedBlobsAreStrictlySmallerAndRoundTrip) {
    // 4095 and 4096 lie on either side of the size at which encodeBuffer changes from a single
    // LZVN block to entropy-coded blocks.
    for (std::size_t n : {200, 4095, 4096, 100000, 2000000}) {
        SCOPED_TRACE(n);
        const Bytes raw = lzfse_test::ansiBytes(n, 4);
        const Bytes blob = ChunkCodec::compress(raw);
        EXPECT_LT(blob.size(), raw.size());
        EXPECT_EQ(ChunkCodec::decompress(blob, static_cast<std::int64_t>(n)), raw);
    }
}

TEST(ChunkCodec, EmptyAndDegenerateArguments) {
    const Bytes blob = ChunkCodec::compress(Bytes(1000, 'z'));
    EXPECT_TRUE(ChunkCodec::compress({}).empty());
    EXPECT_TRUE(ChunkCodec::decompress(blob, 0).empty());
    EXPECT_TRUE(ChunkCodec::decompress(blob, -5).empty());
    EXPECT_TRUE(ChunkCodec::decompress({}, 1000).empty());
    // These 12 bytes differ in length from the 1000 asked for, so they count as compressed and
    // fail to decode. With a raw length of 12 they would be returned as they are.
    EXPECT_TRUE(ChunkCodec::decompress(lzfse_test::bytesOf("not a stream"), 1000).empty());
    // A damaged row's huge length is not allocated.
    EXPECT_TRUE(ChunkCodec::decompress(blob, ChunkCodec::maxRawLength + 1).empty());
    EXPECT_TRUE(ChunkCodec::decompress(blob, std::numeric_limits<std::int64_t>::max()).empty());
}

// Blobs written by another encoder of the format read back.
TEST(ChunkCodec, ReadsBlobsOfTheReferenceEncoder) {
    for (const std::string& name : lzfse_test::vectorNames()) {
        SCOPED_TRACE(name);
        const Bytes raw = lzfse_test::readVector(name + ".raw");
        const Bytes blob = lzfse_test::readVector(name + ".lzfse");
        if (blob.size() == raw.size()) continue; // such a blob is raw by definition
        EXPECT_EQ(ChunkCodec::decompress(blob, static_cast<std::int64_t>(raw.size())), raw);
    }
}

TEST(ChunkCodec, TimingRecordTimes) {
    struct Case {
        double offset;
        std::uint32_t ms;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Expected milliseconds for a chunk starting at 10.0. The first offset is exact in binary, so
    // 62.5 is a true tie; rounding half to even would give 62. 5e6 comes to 4999990000 ms, above
    // 4294967295, and saturates instead of wrapping.
    const Case cases[] = {
        {10.0625, 63},   // 62.5 rounds away from zero
        {10.0004, 0},    // 0.4 rounds down
        {9.5, 0},        // before the chunk
        {10.0, 0},       //
        {11.5, 1500},    //
        {5e6, 0xFFFFFFFF}, // beyond the word
        {inf, 0xFFFFFFFF},
        {-inf, 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const Event events[] = {Event::output(c.offset, 7)};
        const Bytes timing = ChunkCodec::encodeTiming(events, 10.0);
        ASSERT_EQ(timing.size(), 12u);
        EXPECT_EQ(word(timing, 0), c.ms);
        EXPECT_EQ(word(timing, 4), 7u);
        EXPECT_EQ(word(timing, 8), 0u);
    }
}

TEST(ChunkCodec, TimingRecordWords) {
    struct Case {
        Event event;
        std::uint32_t kind;
        std::uint32_t size;
    };
    // The low 32 bits of 2^40 are all zero, so plain truncation would give 0 where the cases below
    // expect saturated values.
    const std::int64_t huge = std::int64_t{1} << 40;
    // Columns go into the high half and rows into the low half: 80 is 0x50 and 24 is 0x18, hence
    // 0x00500018. A width of 70000 keeps its low 16 bits, 70000 - 65536 = 4464, while 2^40 gives
    // 0xFFFF and negative sizes give 0. 0xFFFFFFFE is the largest output size distinct from the
    // resize mark.
    const Case cases[] = {
        {Event::resize(0, 80, 24), 0xFFFFFFFF, 0x00500018},
        {Event::resize(0, 70000, 24), 0xFFFFFFFF, (4464u << 16) | 24},
        {Event::resize(0, -3, -4), 0xFFFFFFFF, 0},
        {Event::resize(0, huge, 24), 0xFFFFFFFF, 0xFFFF0018},
        {Event::resize(0, 80, huge), 0xFFFFFFFF, 0x0050FFFF},
        {Event::output(0, 0), 0, 0},
        {Event::output(0, -1), 0, 0},
        {Event::output(0, 0xFFFFFFFE), 0xFFFFFFFE, 0},
        // Outside the format: it reads back as a resize (writers never produce it).
        {Event::output(0, huge), 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        const Event events[] = {c.event};
        const Bytes timing = ChunkCodec::encodeTiming(events, 0);
        ASSERT_EQ(timing.size(), 12u);
        EXPECT_EQ(word(timing, 4), c.kind);
        EXPECT_EQ(word(timing, 8), c.size);
    }
}

TEST(ChunkCodec, TimingRoundTripAndPartialRecords) {
    // The fractions are whole milliseconds and exact in binary, such as 60.125 s for 60125 ms, so
    // the decoded events can be compared for equality.
    const std::vector<Event> events = {Event::output(100.25, 4096), Event::resize(100.5, 132, 43),
                                       Event::output(101.0, 1), Event::resize(160.125, 80, 24)};
    const Bytes timing = ChunkCodec::encodeTiming(events, 100.0);
    EXPECT_EQ(timing.size(), 48u);
    EXPECT_EQ(ChunkCodec::decodeTiming(timing, 100.0), events);
    EXPECT_TRUE(ChunkCodec::encodeTiming({}, 3.0).empty());
    EXPECT_TRUE(ChunkCodec::decodeTiming({}, 3.0).empty());

    // A 25-byte blob holds two complete records.
    Bytes cut(timing.begin(), timing.begin() + 25);
    const std::vector<Event> two = ChunkCodec::decodeTiming(cut, 100.0);
    // Must stop the test on a mismatch, because the next lines index both elements.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], events[0]);
    EXPECT_EQ(two[1], events[1]);

    // Times are relative to the chunk: the same records at another chunk offset move with it.
    const std::vector<Event> moved = ChunkCodec::decodeTiming(timing, 200.0);
    EXPECT_EQ(moved[0], Event::output(200.25, 4096));
    // A resize word decodes to its two halves whatever the width was.
    const Event wide[] = {Event::resize(0, 70000, 24)};
    EXPECT_EQ(ChunkCodec::decodeTiming(ChunkCodec::encodeTiming(wide, 0), 0)[0], Event::resize(0, 4464, 24));
}

} // namespace
} // namespace corvane
