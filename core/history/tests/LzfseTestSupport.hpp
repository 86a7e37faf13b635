/*
 * Supplies the LZFSE tests with data and with thin wrappers around the codec. Inputs come from
 * vector files on disk or from generators driven by a seed. encodeStream and decodeStream size the
 * output buffer, call the codec and trim the result to the count it returns, so a test can compare
 * whole vectors. withPlainTableHeaders walks an encoded stream block by block and yields one with
 * the other header layout. Calls share nothing but constant tables.
 */
#pragma once
// Inputs and helpers shared by the LZFSE and chunk codec tests.

#include "core/history/lzfse/Fse.hpp"
#include "core/history/lzfse/LzfseDecoder.hpp"
#include "core/history/lzfse/LzfseEncoder.hpp"
#include "core/history/lzfse/LzfseFormat.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::lzfse_test {

using Bytes = std::vector<std::uint8_t>;

// The reference vectors: NAME.raw and its encoding NAME.lzfse.
inline const std::vector<std::string>& vectorNames() {
    // Tests pick out some vectors by comparing these exact strings, for example `listing-large`.
    // After a rename such a comparison no longer matches, and its special treatment silently
    // stops.
    static const std::vector<std::string> names = {
        "tiny-1",        "tiny-7",        "text-100",      "ansi-log-4095", "ansi-log-4096",
        "ansi-log-4097", "ansi-log-full", "listing-large", "random-65536",  "same-100000",
    };
    return names;
}

inline Bytes readVector(const std::string& file) {
    const std::string path = std::string(CORVANE_TESTDATA_DIR) + "/lzfse/" + file;
    std::ifstream in(path, std::ios::binary);
    // Without the throw a missing file would read as empty, and an empty expected value could
    // match an empty result.
    if (!in) throw std::runtime_error("missing test vector " + path);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes encodeStream(std::span<const std::uint8_t> raw) {
    // Leaves room for input that doesn't compress: 6,400 bytes get 6,400 + 100 + 4,096 = 10,596.
    // If even that were too little, encodeBuffer would return 0 and the result would be empty.
    Bytes out(raw.size() + raw.size() / 64 + 4096);
    out.resize(lzfse::encodeBuffer(out, raw));
    return out;
}

// Decodes into a buffer of exactly `rawLength` bytes, so that a write past it is caught.
inline Bytes decodeStream(std::span<const std::uint8_t> stream, std::size_t rawLength) {
    Bytes out(rawLength);
    // Keeps just the bytes the decoder reports, so a short decode shows as a shorter vector and
    // not as trailing zeros.
    out.resize(lzfse::decodeBuffer(out, stream));
    return out;
}

inline std::uint32_t magicOf(const Bytes& stream) {
    // The lowest byte comes first whatever the host's byte order: 62 76 78 32 (hex) gives
    // 0x32787662. Fewer than four bytes give 0.
    return stream.size() < 4 ? 0
                             : std::uint32_t{stream[0]} | (std::uint32_t{stream[1]} << 8) |
                                   (std::uint32_t{stream[2]} << 16) | (std::uint32_t{stream[3]} << 24);
}

inline Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Lines of words, like a listing or a log.
inline Bytes textBytes(std::size_t n, std::uint32_t seed) {
    static const char* const words[] = {"build", "src",   "main.cpp", "error",  "warning", "the",  "of",
                                        "total", "drwxr", "root",     "1024",   "Dec",     "16",   "07:49",
                                        "make",  "test",  "passed",   "failed", "-rw-r--r--", "core"};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n + 32);
    while (out.size() < n) {
        // Gives 3 to 10 words. The length is tested only between lines, so the last line may run
        // past n and is cut by the resize, perhaps in mid-word.
        const int count = 3 + static_cast<int>(rng() % 8);
        for (int i = 0; i < count; ++i) {
            const char* w = words[rng() % std::size(words)];
            out.insert(out.end(), w, w + std::char_traits<char>::length(w));
            out.push_back(i + 1 < count ? ' ' : '\n');
        }
    }
    out.resize(n);
    return out;
}

// Coloured compiler-style output with escape sequences and counters.
inline Bytes ansiBytes(std::size_t n, std::uint32_t seed) {
    static const char* const colours[] = {"\x1b[1;32m", "\x1b[0;31m", "\x1b[33m", "\x1b[0m", "\x1b[2K\r"};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n + 128);
    unsigned line = 0;
    while (out.size() < n) {
        const std::string text = std::string(colours[rng() % std::size(colours)]) + "[" + std::to_string(++line) +
                                 "/" + std::to_string(4000 + rng() % 50) + "] Compiling module_" +
                                 std::to_string(rng() % 300) + ".o" + colours[3] + "\r\n";
        out.insert(out.end(), text.begin(), text.end());
    }
    // The cut can fall inside an escape sequence or between the carriage return and the line feed.
    out.resize(n);
    return out;
}

// Rewrites every bvx2 block of a stream as a bvx1 block: the same payloads
// behind a header with plain fields and 16-bit frequencies.
inline Bytes withPlainTableHeaders(const Bytes& stream) {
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
            const std::size_t n = 8 + load32(b + 4);
            out.insert(out.end(), b, b + n);
            pos += n;
            continue;
        }
        // From here on the block is read as bvx2, so the stream given may hold only bvx2, raw and
        // end blocks.
        EXPECT_EQ(magic, kV2BlockMagic);
        const std::uint64_t f0 = load64(b + 8), f1 = load64(b + 16), f2 = load64(b + 24);
        const auto headerSize = static_cast<std::uint32_t>(f2);
        const auto literalPayload = static_cast<std::uint32_t>((f0 >> 20) & 0xFFFFF);
        const auto lmdPayload = static_cast<std::uint32_t>((f1 >> 40) & 0xFFFFF);
        std::uint16_t freq[kFrequencyCount];
        EXPECT_TRUE(readFrequencyTable(b + 32, headerSize - 32, freq));
        put32(kV1BlockMagic);
        put32(load32(b + 4));
        put32(literalPayload + lmdPayload);
        put32(static_cast<std::uint32_t>(f0 & 0xFFFFF));
        put32(static_cast<std::uint32_t>((f0 >> 40) & 0xFFFFF));
        put32(literalPayload);
        put32(lmdPayload);
        // The three-bit field holds the value plus 7, so a stored 5 becomes -2, written as
        // 0xFFFFFFFE.
        put32(static_cast<std::uint32_t>(static_cast<int>((f0 >> 60) & 7) - 7));
        for (int i = 0; i < 4; ++i) put16(static_cast<std::uint32_t>((f1 >> (10 * i)) & 0x3FF));
        put32(static_cast<std::uint32_t>(static_cast<int>((f1 >> 60) & 7) - 7));
        for (int shift : {32, 42, 52}) put16(static_cast<std::uint32_t>((f2 >> shift) & 0x3FF));
        for (std::uint16_t f : freq) put16(f);
        // Two bytes of padding: 50 bytes of fields and 360 frequencies of 2 bytes make 770, and a
        // bvx1 header is 772 bytes long.
        put16(0);
        out.insert(out.end(), b + headerSize, b + headerSize + literalPayload + lmdPayload);
        pos += headerSize + literalPayload + lmdPayload;
    }
    return out;
}

} // namespace corvane::lzfse_test
