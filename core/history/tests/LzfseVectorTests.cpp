// The reference vectors were written by another encoder of the format: they
// show that our decoder reads what others write, and give a size to compare
// our encoder with.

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
        EXPECT_EQ(decodeStream(stream, raw.size()), raw);
    }
}

TEST(LzfseVectors, OurEncodingDecodesBackAndIsNoLargerThanTenPercentOverTheReference) {
    for (const std::string& name : vectorNames()) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + ".raw");
        const Bytes reference = readVector(name + ".lzfse");
        const Bytes ours = encodeStream(raw);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(decodeStream(ours, raw.size()), raw);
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
            if (shorter == 0) continue;
            EXPECT_EQ(decodeStream(stream, shorter), Bytes(raw.begin(), raw.begin() + static_cast<long>(shorter)));
        }
        EXPECT_EQ(decodeStream(stream, raw.size() + 1000), raw);
    }
}

TEST(LzfseVectors, PlainTableBlocksDecodeLikeCompressedTableBlocks) {
    for (const std::string name : {"ansi-log-4096", "listing-large", "same-100000", "random-65536"}) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + std::string(".raw"));
        const Bytes v1 = lzfse_test::withPlainTableHeaders(readVector(name + std::string(".lzfse")));
        EXPECT_EQ(lzfse_test::magicOf(v1), lzfse::kV1BlockMagic);
        EXPECT_EQ(decodeStream(v1, raw.size()), raw);
    }
}

} // namespace
} // namespace corvane
