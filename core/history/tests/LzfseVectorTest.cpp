// The reference vectors were written by another encoder of the format: they
// show that our decoder reads what others write, and give a size to compare
// our encoder with.

#include "core/history/lzfse/Fse.hpp"
#include "core/history/lzfse/LzfseFormat.hpp"
#include "core/history/tests/LzfseTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using lzfse_test::Bytes;
using lzfse_test::decodeStream;
using lzfse_test::encodeStream;
using lzfse_test::readVector;
using lzfse_test::vectorNames;

TEST(LzfseVectors, DecodeToTheirRawBytes) {
    for (const std::string& name : vectorNames()) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + ".raw");
        const Bytes stream = readVector(name + ".lzfse");
        // decodeStream trims to the decoded length, so this one comparison catches a short decode
        // as well as a wrong byte.
        EXPECT_EQ(decodeStream(stream, raw.size()), raw);
    }
}

TEST(LzfseVectors, OurEncodingDecodesBackAndIsNoLargerThanTenPercentOverTheReference) {
    for (const std::string& name : vectorNames()) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + ".raw");
        const Bytes reference = readVector(name + ".lzfse");
        const Bytes ours = encodeStream(raw);
        // encodeBuffer returns 0 when the output doesn't fit, which leaves `ours` empty. Stopping
        // here reports that instead of a confusing decode mismatch.
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(decodeStream(ours, raw.size()), raw);
        // The ten percent bound is checked for these three only. On a tiny stream it would allow
        // no difference at all: 10% of 9 bytes is less than one byte.
        if (name == "listing-large" || name == "ansi-log-full" || name == "same-100000") {
            EXPECT_LE(static_cast<double>(ours.size()), 1.10 * static_cast<double>(reference.size()));
        }
    }
}

// Too small an output buffer gets the prefix that fits; too large a one gets
// everything the stream holds.
TEST(LzfseVectors, WrongRawLengthGivesPrefixOrShortResult) {
    for (const std::string& name : vectorNames()) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + ".raw");
        const Bytes stream = readVector(name + ".lzfse");
        for (std::size_t shorter : {std::size_t{1}, raw.size() / 2, raw.size() - 1}) {
            // A one-byte raw file gives the lengths 1, 0 and 0: the zeros are passed over, and 1
            // is its full length.
            if (shorter == 0) continue;
            EXPECT_EQ(decodeStream(stream, shorter), Bytes(raw.begin(), raw.begin() + static_cast<long>(shorter)));
        }
        // The 1,000 spare bytes must not show up in the result, so the decoder has to return the
        // true count.
        EXPECT_EQ(decodeStream(stream, raw.size() + 1000), raw);
    }
}

// Rewrites every bvx2 block of a stream as a bvx1 block: the same payloads
// behind a header with plain fields and 16-bit frequencies.
Bytes withPlainTableHeaders(const Bytes& stream) {
    using namespace lzfse;
    Bytes out;
    std::size_t pos = 0;
    auto put16 = [&](std::uint32_t v) { out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8)); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    while (pos < stream.size()) {
        const std::uint8_t* b = stream.data() + pos;
        const std::uint32_t magic = load32(b);
        if (magic == kEndOfStreamMagic) {
            out.insert(out.end(), b, b + 4);
            break;
        }
        if (magic == kRawBlockMagic) {
            // The 8 covers the magic and the length field; the length itself counts only the bytes
            // behind them.
            const std::size_t n = 8 + load32(b + 4);
            out.insert(out.end(), b, b + n);
            pos += n;
            continue;
        }
        EXPECT_EQ(magic, kV2BlockMagic);
        // Three packed words follow the magic and the raw size. From its lowest bit, f0 holds the
        // literal count, the literal payload size and the match count in 20 bits each, then 3 bits
        // for the literal stream.
        const std::uint64_t f0 = load64(b + 8), f1 = load64(b + 16), f2 = load64(b + 24);
        const auto headerSize = static_cast<std::uint32_t>(f2);
        const auto literalPayload = static_cast<std::uint32_t>((f0 >> 20) & 0xFFFFF);
        const auto lmdPayload = static_cast<std::uint32_t>((f1 >> 40) & 0xFFFFF);
        std::uint16_t freq[kFrequencyCount];
        // The packed table fills the rest of the header: with a headerSize of 132 it is bytes 32
        // to 131.
        EXPECT_TRUE(readFrequencyTable(b + 32, headerSize - 32, freq));
        put32(kV1BlockMagic);
        put32(load32(b + 4));
        // A bvx1 header stores the sum as well as both parts: 1,200 and 800 give 2,000.
        put32(literalPayload + lmdPayload);
        put32(static_cast<std::uint32_t>(f0 & 0xFFFFF));
        put32(static_cast<std::uint32_t>((f0 >> 40) & 0xFFFFF));
        put32(literalPayload);
        put32(lmdPayload);
        put32(static_cast<std::uint32_t>(static_cast<int>((f0 >> 60) & 7) - 7));
        // The low 40 bits of f1 are four ten-bit start states for the literals; i = 2 reads bits
        // 20 to 29.
        for (int i = 0; i < 4; ++i) put16(static_cast<std::uint32_t>((f1 >> (10 * i)) & 0x3FF));
        put32(static_cast<std::uint32_t>(static_cast<int>((f1 >> 60) & 7) - 7));
        for (int shift : {32, 42, 52}) put16(static_cast<std::uint32_t>((f2 >> shift) & 0x3FF));
        for (std::uint16_t f : freq) put16(f);
        put16(0);
        // The states and bit counts written above describe these exact payload bytes, so they stay
        // valid only while the payload is copied unchanged.
        out.insert(out.end(), b + headerSize, b + headerSize + literalPayload + lmdPayload);
        pos += headerSize + literalPayload + lmdPayload;
    }
    return out;
}

TEST(LzfseVectors, PlainTableBlocksDecodeLikeCompressedTableBlocks) {
    for (const std::string name : {"ansi-log-4096", "listing-large", "same-100000", "random-65536"}) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + std::string(".raw"));
        const Bytes v1 = withPlainTableHeaders(readVector(name + std::string(".lzfse")));
        // Proves that the first block really was rewritten. Without it, a stream that came through
        // unchanged would decode correctly and pass.
        EXPECT_EQ(lzfse_test::magicOf(v1), lzfse::kV1BlockMagic);
        EXPECT_EQ(decodeStream(v1, raw.size()), raw);
    }
}

} // namespace
} // namespace corvane
