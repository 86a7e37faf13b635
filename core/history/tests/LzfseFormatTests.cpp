// Streams built by hand from the format's rules, and damaged streams that the
// decoder must refuse without reading or writing out of bounds.

#include "core/history/lzfse/LzfseFormat.hpp"
#include "core/history/tests/LzfseTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using lzfse_test::Bytes;
using lzfse_test::bytesOf;
using lzfse_test::decodeStream;
using lzfse_test::readVector;

// The two arguments must be different vectors, since inserting a vector into itself would
// invalidate the source iterators.
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Writes the low byte first: 271 is 0x10F and becomes 0F 01 00 00.
void append32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The size field is taken from the data, so this helper always builds a consistent block; tests of
// wrong sizes spell out the header bytes themselves.
Bytes rawBlock(const Bytes& data) {
    Bytes b = bytesOf("bvx-");
    append32(b, static_cast<std::uint32_t>(data.size()));
    append(b, data);
    return b;
}

// The raw size is passed in, not worked out from the payload, so that a test can claim more or
// fewer bytes than the opcodes produce. The payload size always matches.
Bytes lzvnBlock(std::uint32_t rawSize, const Bytes& payload) {
    Bytes b = bytesOf("bvxn");
    append32(b, rawSize);
    append32(b, static_cast<std::uint32_t>(payload.size()));
    append(b, payload);
    return b;
}

Bytes endOfStream() { return bytesOf("bvx$"); }

Bytes stream(std::initializer_list<Bytes> blocks) {
    Bytes s;
    for (const Bytes& b : blocks) append(s, b);
    return s;
}

// The LZVN end opcode is eight bytes long: 0x06 and seven bytes of padding. It ends one block's
// payload, whereas "bvx$" ends the whole stream.
const Bytes kEos = {0x06, 0, 0, 0, 0, 0, 0, 0};

// The pattern makes any position easy to work out: byte i is the letter i % 26.
Bytes letters(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>('a' + i % 26);
    return out;
}

// One opcode of every LZVN kind, with the output worked out by hand.
TEST(LzfseFormat, LzvnOpcodesOfEveryKind) {
    const Bytes lit = letters(271);
    // 0xE0 takes its count from the next byte plus 16: 255 + 16 = 271, the longest run that one
    // literal opcode can carry.
    Bytes payload = {0xE0, 0xFF}; // 271 literals
    append(payload, lit);
    append(payload, {0xE5, 'h', 'e', 'l', 'l', 'o'}); // 5 literals
    // 0x50 is 01 010 000 in bits: one literal, a match of 2 + 3 = 5, and no high distance bits, so
    // the next byte alone gives distance 6. The literal comes after the distance byte.
    append(payload, {0x50, 0x06, '_'});               // 1 literal, then 5 bytes from 6 back
    // 0x86 is 10 000 110: two literals and a match of 0 + 3. The low bits 110 mean that the last
    // distance is reused, so no distance byte follows.
    append(payload, {0x86, '!', '!'});                // 2 literals, then 3 bytes from the same distance
    append(payload, {0xF2});                          // 2 more bytes from the same distance
    append(payload, {0x0E, 0x16});                    // two no-ops
    // 0xA4 is 101 00 100 and 0x0D is 000011 01. The match length joins 100 and 01 into 17, plus 3
    // gives 20; the distance is 3 from the upper six bits, with 0x00 above them.
    append(payload, {0xA4, 0x0D, 0x00});              // 20 bytes from 3 back (overlapping)
    // As with long literals, the count byte has 16 added: 2 + 16 = 18.
    append(payload, {0xF0, 0x02});                    // 18 more from the same distance
    // 0xCF is 11 001 111: three literals and a match of 1 + 3. The low bits 111 announce a
    // two-byte distance, low byte first.
    append(payload, {0xCF, 0x0A, 0x00, 'A', 'B', 'C'}); // 3 literals, 4 bytes from 10 back
    // 0x39 is 00 111 001: no literals, a match of 7 + 3, and a distance of 1 * 256 + 5 = 261.
    append(payload, {0x39, 0x05});                    // 10 bytes from 261 back
    append(payload, kEos);

    Bytes expected = lit;
    // After "hello_hello!!", six back is the second "e", giving "ell"; the two further bytes carry
    // on from there with "o!".
    append(expected, bytesOf("hello_hello!!ello!"));
    append(expected, bytesOf("lo!lo!lo!lo!lo!lo!lo"));
    // The previous 20 bytes stop after "lo", so the continued match starts at "!". This shows that
    // the source position moves on with the output.
    append(expected, bytesOf("!lo!lo!lo!lo!lo!lo"));
    append(expected, bytesOf("ABCo!lo"));
    // 334 bytes are out before this match, so it starts at 334 - 261 = 73, inside the first
    // literals, and 73 % 26 = 21 is "v".
    append(expected, bytesOf("vwxyzabcde"));

    // The block's raw size is the full total, 271 + 18 + 20 + 18 + 7 + 10 = 344.
    const Bytes s = stream({lzvnBlock(static_cast<std::uint32_t>(expected.size()), payload), endOfStream()});
    EXPECT_EQ(decodeStream(s, expected.size()), expected);
}

TEST(LzfseFormat, MatchesReachIntoEarlierBlocks) {
    // 5 bytes from 4 back: all of the raw block, then the first byte again.
    const Bytes s = stream({rawBlock(bytesOf("abcd")), lzvnBlock(5, {0x10, 0x04, 0x06, 0, 0, 0, 0, 0, 0, 0}),
                            rawBlock(bytesOf("!")), endOfStream()});
    // The match overlaps its own output: its fifth byte is the "a" that it wrote first. The last
    // raw block shows that decoding goes on normally after an LZVN block.
    EXPECT_EQ(decodeStream(s, 10), bytesOf("abcdabcda!"));
}

TEST(LzfseFormat, EmptyBlocksAndEarlyEndOfStream) {
    // An empty raw block adds nothing and does not end the stream. The end marker does, so "z" is
    // not decoded, and an output with room for 10 bytes correctly gets just 2.
    const Bytes s = stream({rawBlock({}), rawBlock(bytesOf("xy")), endOfStream(), rawBlock(bytesOf("z"))});
    EXPECT_EQ(decodeStream(s, 10), bytesOf("xy"));
}

// Once the output is full the rest of the stream is not read, so what follows
// may be anything.
TEST(LzfseFormat, StopsReadingWhenTheOutputIsFull) {
    Bytes s = rawBlock(bytesOf("0123456789"));
    append(s, bytesOf("garbage"));
    EXPECT_EQ(decodeStream(s, 10), bytesOf("0123456789"));
    EXPECT_EQ(decodeStream(s, 4), bytesOf("0123"));
    // A raw block cut short still fills an output that it covers.
    const Bytes cut(s.begin(), s.begin() + 12);
    // The cut leaves 4 magic bytes, 4 size bytes and "0123". That covers an output of 4, but for
    // 10 the missing data is an error, and the partial result is dropped.
    EXPECT_EQ(decodeStream(cut, 4), bytesOf("0123"));
    EXPECT_TRUE(decodeStream(cut, 10).empty());
    // Filled exactly by an opcode's literals or match: the damaged opcode
    // after it is never read.
    for (const std::uint8_t bad : {std::uint8_t{0x70}, std::uint8_t{0x1E}}) {
        // 3 literals, 3 bytes from 3 back, the damage, then a last literal.
        const Bytes lz = stream(
            {lzvnBlock(7, {0xE3, 'a', 'b', 'c', 0x00, 0x03, bad, 0xE1, 'd', 0x06, 0, 0, 0, 0, 0, 0, 0}), endOfStream()});
        // The four lengths stop inside the literals, right after them, right after the match, and
        // beyond the damage. Only the last needs the bad opcode, and it must fail as a whole, not
        // return six bytes.
        EXPECT_EQ(decodeStream(lz, 2), bytesOf("ab"));
        EXPECT_EQ(decodeStream(lz, 3), bytesOf("abc"));
        EXPECT_EQ(decodeStream(lz, 6), bytesOf("abcabc"));
        EXPECT_TRUE(decodeStream(lz, 7).empty());
    }
}

// One stream that must fail, with the output length to ask for. The length has to be more than the
// stream can fill before its damage, or the decoder would stop early and succeed.
struct BadStream {
    const char* what;
    Bytes stream;
    std::size_t rawLength;
};

std::vector<BadStream> badLzvnStreams() {
    // Wraps the payload in correct block sizes and an end marker, so that the opcodes or the
    // claimed raw size are the only thing wrong.
    auto lzvn = [](std::uint32_t raw, Bytes payload) { return stream({lzvnBlock(raw, payload), endOfStream()}); };
    // Where the length is 100, the block's own raw size is the limit under test, not the output.
    // For example, raw size 4 with "ab" and a match of 3 makes 5 bytes, which must fail although
    // the output has room. The distance cases are 260 with nothing written yet, 0, and a reuse
    // before any distance was set. The cut cases end the payload inside an opcode's operands.
    std::vector<BadStream> cases = {
        {"empty input", {}, 4},
        {"unknown magic", stream({bytesOf("bvx3"), endOfStream()}), 4},
        {"no end of stream", rawBlock(bytesOf("abcd")), 8},
        {"partial magic at the end", stream({rawBlock(bytesOf("ab")), bytesOf("bv")}), 8},
        {"raw block longer than the stream", stream({bytesOf("bvx-"), {9, 0, 0, 0}, bytesOf("abc")}), 9},
        {"raw block header cut", bytesOf("bvx-\x01"), 1},
        {"lzvn header cut", stream({bytesOf("bvxn"), {8, 0, 0, 0, 16}}), 8},
        {"lzvn payload longer than the stream", stream({bytesOf("bvxn"), {8, 0, 0, 0, 100, 0, 0, 0}, kEos}), 8},
        {"distance before the start", lzvn(4, {0x01, 0x04, 0x06, 0, 0, 0, 0, 0, 0, 0}), 4},
        {"distance zero", lzvn(5, {0xE1, 'a', 0x00, 0x00, 0x06, 0, 0, 0, 0, 0, 0, 0}), 5},
        {"previous distance before any", lzvn(5, {0xE1, 'a', 0xF4, 0x06, 0, 0, 0, 0, 0, 0, 0}), 5},
        {"match past the block's raw size", lzvn(4, {0xE2, 'a', 'b', 0x00, 0x01, 0x06, 0, 0, 0, 0, 0, 0, 0}), 100},
        {"fewer bytes than the raw size", lzvn(6, {0xE3, 'a', 'b', 'c', 0x06, 0, 0, 0, 0, 0, 0, 0}), 100},
        {"literals past the payload", lzvn(8, {0xE8, 'a', 'b'}), 8},
        {"large literal count cut", lzvn(20, {0xE0}), 20},
        {"medium distance cut", lzvn(20, {0xE3, 'a', 'b', 'c', 0xA0, 0x01}), 20},
        {"large distance cut", lzvn(20, {0xE3, 'a', 'b', 'c', 0x07, 0x01}), 20},
        {"small distance cut", lzvn(20, {0xE3, 'a', 'b', 'c', 0x00}), 20},
        {"large match cut", lzvn(20, {0xE3, 'a', 'b', 'c', 0x00, 0x03, 0xF0}), 20},
        {"no end-of-stream opcode", lzvn(3, {0xE3, 'a', 'b', 'c'}), 100},
    };
    // Opcodes the format leaves undefined.
    std::vector<int> undefined = {0x1E, 0x26, 0x2E, 0x36, 0x3E};
    for (int op = 0x70; op <= 0x7F; ++op) undefined.push_back(op);
    for (int op = 0xD0; op <= 0xDF; ++op) undefined.push_back(op);
    // Four literals come first, so the failure is due to the opcode and not to an empty output.
    // The zeros after it supply operand bytes, so a decoder that accepted the opcode would not be
    // stopped merely by running out of input.
    for (int op : undefined)
        cases.push_back({"undefined opcode", lzvn(8, {0xE4, 'a', 'b', 'c', 'd', static_cast<std::uint8_t>(op), 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0}),
                         8});
    return cases;
}

TEST(LzfseFormat, DamagedLzvnAndRawStreamsDecodeToNothing) {
    for (const BadStream& c : badLzvnStreams()) {
        SCOPED_TRACE(c.what);
        // Emptiness is how decodeStream shows failure here, so bytes decoded before the damage
        // must not come back.
        EXPECT_TRUE(decodeStream(c.stream, c.rawLength).empty());
    }
}

// A bvx1 block with plain fields, built from the 4096-byte reference vector so
// that single fields can be damaged.
class PlainTableBlock {
public:
    PlainTableBlock() {
        raw = readVector("ansi-log-4096.raw");
        // Its one block rewritten with plain fields, then the end of the stream.
        const Bytes v1 = lzfse_test::withPlainTableHeaders(readVector("ansi-log-4096.lzfse"));
        header.assign(v1.begin(), v1.begin() + lzfse::kV1HeaderSize);
        // The last four bytes are the end marker. They are left off because build() adds its own.
        payload.assign(v1.begin() + lzfse::kV1HeaderSize, v1.end() - 4);
        // Read through get32, so the header must be filled before this. The values are kept so
        // that a damage can be set relative to the true size.
        literalPayload = get32(20);
        lmdPayload = get32(24);
    }

    // Offsets count from the start of the header, magic included, and are not checked, so they
    // must stay inside it.
    void put16(std::size_t at, std::uint16_t v) { lzfse::store16(&header[at], v); }
    void put32(std::size_t at, std::uint32_t v) { lzfse::store32(&header[at], v); }
    std::uint16_t get16(std::size_t at) const { return lzfse::load16(&header[at]); }
    std::uint32_t get32(std::size_t at) const { return lzfse::load32(&header[at]); }

    // Joins the parts as they stand, without repairing sizes or totals, so each damage reaches the
    // decoder.
    Bytes build() const { return stream({header, payload, endOfStream()}); }

    Bytes raw;
    Bytes header;
    Bytes payload;
    std::uint32_t literalPayload = 0;
    std::uint32_t lmdPayload = 0;
};

// Shows that the undamaged block decodes, without which the failures in the next test would prove
// nothing.
TEST(LzfseFormat, PlainTableBlockDecodes) {
    const PlainTableBlock block;
    EXPECT_EQ(decodeStream(block.build(), block.raw.size()), block.raw);
}

TEST(LzfseFormat, DamagedEntropyBlockHeadersDecodeToNothing) {
    struct Damage {
        const char* what;
        void (*apply)(PlainTableBlock&);
    };
    // The frequency tables start at offset 50 with two bytes an entry: 20 for L, 20 for M, 64 for
    // D, then 256 for literals. So M starts at 50 + 40, D at 50 + 80 and literals at 50 + 2 * 104.
    // The state cases use the table size itself, such as 64 for L and 1024 for literals, one past
    // the last valid state. Negative bit counts are stored as their unsigned 32-bit pattern.
    const Damage damages[] = {
        {"literal frequencies one over", [](PlainTableBlock& b) { b.put16(50 + 2 * 104 + 2 * 'a', b.get16(50 + 2 * 104 + 2 * 'a') + 1); }},
        {"literal frequencies one under", [](PlainTableBlock& b) { b.put16(50 + 2 * 104 + 2 * 'a', b.get16(50 + 2 * 104 + 2 * 'a') - 1); }},
        {"L frequencies off", [](PlainTableBlock& b) { b.put16(50, b.get16(50) + 1); }},
        {"M frequencies off", [](PlainTableBlock& b) { b.put16(50 + 40, b.get16(50 + 40) + 1); }},
        {"D frequencies off", [](PlainTableBlock& b) { b.put16(50 + 80, b.get16(50 + 80) + 1); }},
        {"literal frequencies all zero", [](PlainTableBlock& b) { for (int i = 104; i < 360; ++i) b.put16(50 + 2 * i, 0); }},
        {"literal state out of range", [](PlainTableBlock& b) { b.put16(34, 1024); }},
        {"L state out of range", [](PlainTableBlock& b) { b.put16(44, 64); }},
        {"D state out of range", [](PlainTableBlock& b) { b.put16(48, 256); }},
        {"literal bits positive", [](PlainTableBlock& b) { b.put32(28, 1); }},
        {"literal bits below -7", [](PlainTableBlock& b) { b.put32(28, static_cast<std::uint32_t>(-8)); }},
        {"lmd bits positive", [](PlainTableBlock& b) { b.put32(40, 3); }},
        {"too many literals", [](PlainTableBlock& b) { b.put32(12, lzfse::kMaxLiteralsPerBlock + 4); }},
        {"too many matches", [](PlainTableBlock& b) { b.put32(16, lzfse::kMaxMatchesPerBlock + 1); }},
        {"fewer literals than the matches use", [](PlainTableBlock& b) { b.put32(12, 4); }},
        {"raw size one more", [](PlainTableBlock& b) { b.put32(4, 4097); }},
        {"raw size one less", [](PlainTableBlock& b) { b.put32(4, 4095); }},
        {"literal payload past the stream", [](PlainTableBlock& b) { b.put32(20, b.literalPayload + 100000); }},
        {"lmd payload past the stream", [](PlainTableBlock& b) { b.put32(24, b.lmdPayload + 100000); }},
        {"lmd payload cut to nothing", [](PlainTableBlock& b) { b.put32(24, 0); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Built anew for each damage, since apply changes the header in place.
        PlainTableBlock block;
        d.apply(block);
        // Asking for one byte more than the true size keeps a full output from ending the decode
        // before the block is finished.
        EXPECT_TRUE(decodeStream(block.build(), block.raw.size() + 1).empty());
        // A block that claims more than it holds still fills an output of
        // what it holds: the decode stops there.
        if (std::string(d.what) == "raw size one more")
            EXPECT_EQ(decodeStream(block.build(), block.raw.size()), block.raw);
        else
            EXPECT_TRUE(decodeStream(block.build(), block.raw.size()).empty());
    }
}

TEST(LzfseFormat, DamagedCompressedTableHeadersDecodeToNothing) {
    const Bytes good = readVector("ansi-log-4096.lzfse");
    // This 64-bit field holds the header size in its low 32 bits and the three L, M and D states,
    // ten bits each, above it.
    const std::uint64_t f2 = lzfse::load64(&good[24]);
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint64_t value;
    };
    // The first two cases replace just the low half and keep the states. 31 is one less than the
    // 32 fixed bytes. The last case sets all ten M bits, giving state 1023, far beyond M's 64
    // states.
    const Damage damages[] = {
        {"header size below the fixed part", 24, (f2 & ~std::uint64_t{0xFFFFFFFF}) | 31},
        {"header size past the stream", 24, (f2 & ~std::uint64_t{0xFFFFFFFF}) | 100000},
        {"header size one byte short of the table", 24, f2 - 1},
        {"header size one byte past the table", 24, f2 + 1},
        {"M state out of range", 24, f2 | (std::uint64_t{0x3FF} << 42)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes s = good;
        lzfse::store64(&s[d.offset], d.value);
        EXPECT_TRUE(decodeStream(s, 4096).empty());
    }
}

// Every cut of a valid stream either fails or, when the output is already
// full, gives the whole input.
TEST(LzfseFormat, TruncatedStreamsDecodeToNothing) {
    for (const std::string name : {"tiny-7", "text-100", "ansi-log-4096", "ansi-log-full"}) {
        SCOPED_TRACE(name);
        const Bytes raw = readVector(name + ".raw");
        const Bytes s = readVector(name + ".lzfse");
        for (std::size_t cut = 0; cut < s.size(); ++cut) {
            const Bytes out = decodeStream(Bytes(s.begin(), s.begin() + static_cast<long>(cut)), raw.size());
            // The final four bytes are the end marker. With those alone missing, the blocks have
            // already filled the output, so the marker is not needed; one byte less and a block is
            // incomplete.
            if (cut >= s.size() - 4) EXPECT_EQ(out, raw) << "cut at " << cut;
            else EXPECT_TRUE(out.empty()) << "cut at " << cut;
        }
    }
}

} // namespace
} // namespace corvane
