// Whatever the encoder writes decodes back to its input, across the block
// kinds it chooses by size and the limits of each block kind.

#include "core/history/lzfse/LzfseFormat.hpp"
#include "core/history/tests/LzfseTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using lzfse_test::Bytes;
using lzfse_test::decodeStream;
using lzfse_test::encodeStream;
using lzfse_test::magicOf;

struct Input {
    std::string name;
    std::function<Bytes(std::size_t)> make;
};

const std::vector<Input>& inputs() {
    static const std::vector<Input> all = {
        {"text", [](std::size_t n) { return lzfse_test::textBytes(n, 1); }},
        {"ansi", [](std::size_t n) { return lzfse_test::ansiBytes(n, 2); }},
        {"random", [](std::size_t n) { return lzfse_test::randomBytes(n, 3); }},
        {"same byte", [](std::size_t n) { return Bytes(n, 'x'); }},
        // Random blocks that come back 70,000 bytes later: only long distances find them.
        {"far repeats",
         [](std::size_t n) {
             Bytes out = lzfse_test::randomBytes(n, 4);
             for (std::size_t i = 70000; i < n; ++i)
                 if ((i / 5000) % 2 == 0) out[i] = out[i - 70000];
             return out;
         }},
        // Text with random bytes in between: long literal runs between matches.
        {"text and noise",
         [](std::size_t n) {
             Bytes out = lzfse_test::textBytes(n, 5);
             const Bytes noise = lzfse_test::randomBytes(n, 6);
             for (std::size_t i = 0; i < n; ++i)
                 if ((i / 700) % 3 == 1) out[i] = noise[i];
             return out;
         }},
    };
    return all;
}

TEST(LzfseRoundTrip, EveryInputKindAndSize) {
    const std::size_t sizes[] = {0, 1, 7, 8, 9, 100, 4095, 4096, 4097, 65536, 300000, 3 * 1024 * 1024 + 17};
    for (const Input& input : inputs()) {
        for (std::size_t n : sizes) {
            SCOPED_TRACE(input.name + ", " + std::to_string(n) + " bytes");
            const Bytes raw = input.make(n);
            const Bytes stream = encodeStream(raw);
            ASSERT_GE(stream.size(), 4u);
            EXPECT_EQ(decodeStream(stream, raw.size() + 1), raw);
            // Incompressible input costs no more than raw block headers.
            EXPECT_LE(stream.size(), n + 12 * (n / 40000 + 1) + 4);
        }
    }
}

// Below 8 bytes a raw block; below 4096 bytes one LZVN block, unless it would
// not be smaller than the raw block (8 bytes never are: the LZVN end marker
// alone takes 8); from 4096 bytes on entropy-coded blocks.
TEST(LzfseRoundTrip, BlockKindFollowsTheInputSize) {
    struct Case {
        std::size_t size;
        std::uint32_t magic;
    };
    const Case cases[] = {
        {0, lzfse::kEndOfStreamMagic},  {1, lzfse::kRawBlockMagic},     {7, lzfse::kRawBlockMagic},
        {8, lzfse::kRawBlockMagic},     {100, lzfse::kLzvnBlockMagic}, {4095, lzfse::kLzvnBlockMagic},
        {4096, lzfse::kV2BlockMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes raw = lzfse_test::textBytes(c.size, 7);
        const Bytes stream = encodeStream(raw);
        EXPECT_EQ(magicOf(stream), c.magic);
        EXPECT_EQ(decodeStream(stream, c.size + 1), raw);
    }
}

// A bvx2 block holds at most 10,000 matches and 40,000 literals, so these
// inputs need several blocks, and matches that reach back across them.
TEST(LzfseRoundTrip, InputsSpanningManyBlocks) {
    Bytes manyMatches;
    for (int i = 0; manyMatches.size() < 400000; ++i) {
        const std::string line = "line " + std::to_string(i % 977) + " of " + std::to_string(i % 13) + "\n";
        manyMatches.insert(manyMatches.end(), line.begin(), line.end());
    }
    Bytes literalHeavy = lzfse_test::randomBytes(200000, 8);
    for (const Bytes* raw : {&manyMatches, &literalHeavy}) {
        const Bytes stream = encodeStream(*raw);
        EXPECT_EQ(decodeStream(stream, raw->size()), *raw);
    }
}

// A stream cannot be written into less room than it needs.
TEST(LzfseRoundTrip, EncoderReportsTooSmallOutput) {
    const Bytes raw = lzfse_test::ansiBytes(50000, 9);
    const Bytes stream = encodeStream(raw);
    for (std::size_t room : {std::size_t{0}, std::size_t{3}, stream.size() / 2, stream.size() - 1}) {
        Bytes out(room);
        EXPECT_EQ(lzfse::encodeBuffer(out, raw), 0u) << room;
    }
    Bytes out(stream.size());
    EXPECT_EQ(lzfse::encodeBuffer(out, raw), stream.size());
}

} // namespace
} // namespace corvane
