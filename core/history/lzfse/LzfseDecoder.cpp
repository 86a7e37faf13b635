/*
 * Decodes a whole in-memory LZFSE stream by walking its blocks and appending each one's output to
 * one destination buffer. The main loop reads a block's magic and picks a path: a plain copy for
 * raw blocks, the LZVN decoder, or the entropy path shared by bvx1 and bvx2 once their headers are
 * unpacked into one common form. The entropy path checks the header, builds four tables, decodes
 * the block's literals into a scratch buffer, then replays the L, M, D sequences that mix those
 * literals with copies of earlier output. The count of bytes produced carries over from block to
 * block, so matches may reach back into earlier blocks. A block reports done, full or error, and
 * only done lets the loop go on.
 */
#include "core/history/lzfse/LzfseDecoder.hpp"

#include "core/history/lzfse/Fse.hpp"
#include "core/history/lzfse/LzfseFormat.hpp"
#include "core/history/lzfse/Lzvn.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace corvane::lzfse {

namespace {

// The fields of a bvx1 or bvx2 header, after unpacking.
struct BlockHeader {
    std::uint32_t rawSize = 0;
    std::uint32_t literalCount = 0;
    std::uint32_t matchCount = 0;
    std::uint32_t literalPayloadSize = 0;
    std::uint32_t lmdPayloadSize = 0;
    // Between -7 and 0: the negated number of unused top bits in the stream's last byte. The bvx1
    // parser stores it unchecked, so entropyBlock() tests the range.
    int literalFinalBits = 0;
    int lmdFinalBits = 0;
    std::array<std::uint16_t, 4> literalStates{};
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    // Holds the L, M, D and literal frequencies one after another, in that order; entropyBlock()
    // finds each table by adding the symbol counts.
    std::array<std::uint16_t, kFrequencyCount> freq{};
};

// Tables and the literal buffer of one entropy-coded block; allocated once per
// stream, on its first such block.
struct BlockScratch {
    std::array<FseLiteralEntry, kLiteralStates> literalTable;
    std::array<FseValueEntry, kLStates> lTable;
    std::array<FseValueEntry, kMStates> mTable;
    std::array<FseValueEntry, kDStates> dTable;
    // Room for a last group of four and for 16-byte copies past the end.
    std::array<std::uint8_t, kMaxLiteralsPerBlock + 64> literals;
};

// Copies 16 bytes at a time and may write up to 15 bytes past dst + n.
inline void wildCopy16(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    std::uint8_t* const end = dst + n;
    // The body runs before the test, so n = 0 would still write 16 bytes; callers skip empty
    // copies. With n = 17 it writes 32 bytes, and it reads equally far past the source.
    do {
        std::memcpy(dst, src, 16);
        dst += 16;
        src += 16;
    } while (dst < end);
}

// Copies a match of `length` bytes from `distance` bytes back; the ranges may overlap.
// With `slack` the copy may write up to 15 bytes past the match.
inline void copyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length, bool slack) {
    const std::uint8_t* src = dst - distance;
    // A step may not be wider than the distance, or it would load bytes that this copy has yet to
    // write. Hence 16-byte steps from distance 16 on and 8-byte steps for 8 to 15.
    if (slack && distance >= 16) {
        wildCopy16(dst, src, length);
    } else if (slack && distance >= 8) {
        std::uint8_t* const end = dst + length;
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        // Going up byte by byte lets the source run into bytes just written, which is how short
        // distances repeat a pattern: distance 3 and length 7 after "abc" give "abcabca".
        for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
    }
}

// Reads the state bits and the extra bits with one pull and then splits them. With totalBits 5,
// extraBits 2 and the bits 10110, the next state is delta + 5 and the value is base + 2. The
// caller must have refilled the reader and checked the first state against the table size.
inline std::uint32_t decodeValue(const FseValueEntry* table, std::int32_t& state, BackwardBitReader& in) {
    const FseValueEntry e = table[state];
    const std::uint32_t bits = in.pull(e.totalBits);
    state = e.delta + static_cast<std::int32_t>(bits >> e.extraBits);
    return static_cast<std::uint32_t>(e.base) + (bits & ((1u << e.extraBits) - 1));
}

// Unpacks the bit fields of three little-endian 64-bit words, then the coded frequency table
// behind them. Counts and states are only extracted here; entropyBlock() checks them against the
// limits.
bool parseV2Header(const std::uint8_t* p, std::size_t available, BlockHeader& h, std::size_t& headerSize) {
    if (available < kV2FixedHeaderSize) return false;
    h.rawSize = load32(p + 4);
    const std::uint64_t f0 = load64(p + 8);
    const std::uint64_t f1 = load64(p + 16);
    const std::uint64_t f2 = load64(p + 24);
    h.literalCount = static_cast<std::uint32_t>(f0 & 0xFFFFF);
    h.literalPayloadSize = static_cast<std::uint32_t>((f0 >> 20) & 0xFFFFF);
    h.matchCount = static_cast<std::uint32_t>((f0 >> 40) & 0xFFFFF);
    // The field is stored with 7 added, so a stored 5 means -2: the top two bits of the last byte
    // are unused.
    h.literalFinalBits = static_cast<int>((f0 >> 60) & 7) - 7;
    for (int i = 0; i < 4; ++i) h.literalStates[i] = static_cast<std::uint16_t>((f1 >> (10 * i)) & 0x3FF);
    h.lmdPayloadSize = static_cast<std::uint32_t>((f1 >> 40) & 0xFFFFF);
    h.lmdFinalBits = static_cast<int>((f1 >> 60) & 7) - 7;
    headerSize = static_cast<std::uint32_t>(f2);
    h.lState = static_cast<std::uint16_t>((f2 >> 32) & 0x3FF);
    h.mState = static_cast<std::uint16_t>((f2 >> 42) & 0x3FF);
    h.dState = static_cast<std::uint16_t>((f2 >> 52) & 0x3FF);
    // Must come before the subtraction below, which would wrap for a header size smaller than the
    // fixed part.
    if (headerSize < kV2FixedHeaderSize || headerSize > available) return false;
    return readFrequencyTable(p + kV2FixedHeaderSize, headerSize - kV2FixedHeaderSize, h.freq.data());
}

// Every field has a fixed offset and the frequencies are plain 16-bit numbers, so the length is
// the one thing that can fail here.
bool parseV1Header(const std::uint8_t* p, std::size_t available, BlockHeader& h) {
    if (available < kV1HeaderSize) return false;
    h.rawSize = load32(p + 4);
    // p + 8 holds the total payload size, which the two payload sizes below repeat.
    h.literalCount = load32(p + 12);
    h.matchCount = load32(p + 16);
    h.literalPayloadSize = load32(p + 20);
    h.lmdPayloadSize = load32(p + 24);
    h.literalFinalBits = static_cast<std::int32_t>(load32(p + 28));
    for (int i = 0; i < 4; ++i) h.literalStates[i] = load16(p + 32 + 2 * i);
    h.lmdFinalBits = static_cast<std::int32_t>(load32(p + 40));
    h.lState = load16(p + 44);
    h.mState = load16(p + 46);
    h.dState = load16(p + 48);
    for (int i = 0; i < kFrequencyCount; ++i) h.freq[i] = load16(p + 50 + 2 * i);
    return true;
}

class StreamDecoder {
public:
    StreamDecoder(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src)
        : src_(src), out_{dst.data(), dst.size(), 0} {}

    std::size_t run() {
        std::size_t pos = 0;
        // Leaving the loop means the output is full, which counts as success even if no
        // end-of-stream block was seen.
        while (out_.produced < out_.capacity) {
            if (src_.size() - pos < 4) return 0;
            const std::uint8_t* block = src_.data() + pos;
            const std::size_t available = src_.size() - pos;
            BlockResult result;
            switch (load32(block)) {
            case kEndOfStreamMagic:
                return out_.produced;
            case kRawBlockMagic:
                result = rawBlock(block, available, pos);
                break;
            case kLzvnBlockMagic: {
                if (available < 12) return 0;
                const std::uint32_t rawSize = load32(block + 4);
                const std::uint32_t payloadSize = load32(block + 8);
                // The check above keeps available - 12 from wrapping; this one keeps pos within
                // the source for the next round.
                if (payloadSize > available - 12) return 0;
                result = decodeLzvn({block + 12, payloadSize}, rawSize, out_);
                pos += 12 + std::size_t{payloadSize};
                break;
            }
            case kV2BlockMagic: {
                BlockHeader h;
                std::size_t headerSize = 0;
                if (!parseV2Header(block, available, h, headerSize)) return 0;
                result = entropyBlock(block, available, headerSize, h, pos);
                break;
            }
            case kV1BlockMagic: {
                BlockHeader h;
                if (!parseV1Header(block, available, h)) return 0;
                result = entropyBlock(block, available, kV1HeaderSize, h, pos);
                break;
            }
            default:
                return 0;
            }
            if (result == BlockResult::error) return 0;
            if (result == BlockResult::full) return out_.capacity;
        }
        return out_.capacity;
    }

private:
    BlockResult rawBlock(const std::uint8_t* block, std::size_t available, std::size_t& pos) {
        if (available < 8) return BlockResult::error;
        const std::size_t size = load32(block + 4);
        const std::size_t room = out_.capacity - out_.produced;
        // A raw block is copied as far as both buffers allow, so a full output
        // wins over a truncated block.
        const std::size_t n = std::min({size, room, available - 8});
        std::memcpy(out_.data + out_.produced, block + 8, n);
        out_.produced += n;
        // Full is tested first. With room 10, size 20 and 10 payload bytes present, n is 10 and
        // the result is full; with room 15 and 12 bytes present it is an error. A block that fits
        // the room exactly returns done, and the loop in run() then ends by itself.
        if (n == room && size > room) return BlockResult::full;
        if (n < size) return BlockResult::error;
        pos += 8 + size;
        return BlockResult::done;
    }

    BlockResult entropyBlock(const std::uint8_t* block, std::size_t available, std::size_t headerSize,
                             const BlockHeader& h, std::size_t& pos) {
        if (h.literalCount > kMaxLiteralsPerBlock || h.matchCount > kMaxMatchesPerBlock) return BlockResult::error;
        if (h.literalFinalBits < -7 || h.literalFinalBits > 0 || h.lmdFinalBits < -7 || h.lmdFinalBits > 0)
            return BlockResult::error;
        // The first states index the tables directly, with no further check in the decoding loops.
        for (std::uint16_t s : h.literalStates)
            if (s >= kLiteralStates) return BlockResult::error;
        if (h.lState >= kLStates || h.mState >= kMStates || h.dState >= kDStates) return BlockResult::error;
        const std::size_t payload = std::size_t{h.literalPayloadSize} + h.lmdPayloadSize;
        if (headerSize > available || payload > available - headerSize) return BlockResult::error;

        if (!scratch_) scratch_ = std::make_unique<BlockScratch>();
        BlockScratch& s = *scratch_;
        const std::uint16_t* const lFreq = h.freq.data();
        const std::uint16_t* const mFreq = lFreq + kLSymbols;
        const std::uint16_t* const dFreq = mFreq + kMSymbols;
        const std::uint16_t* const litFreq = dFreq + kDSymbols;
        const FseTable lit = buildLiteralDecoder(kLiteralStates, litFreq, s.literalTable.data());
        const FseTable l =
            buildValueDecoder(kLStates, kLSymbols, lFreq, kLExtraBits.data(), kLBase.data(), s.lTable.data());
        const FseTable m =
            buildValueDecoder(kMStates, kMSymbols, mFreq, kMExtraBits.data(), kMBase.data(), s.mTable.data());
        const FseTable d =
            buildValueDecoder(kDStates, kDSymbols, dFreq, kDExtraBits.data(), kDBase.data(), s.dTable.data());
        if (lit == FseTable::invalid || l == FseTable::invalid || m == FseTable::invalid ||
            d == FseTable::invalid)
            return BlockResult::error;
        // An empty table may still carry entries of an earlier block, because the scratch memory
        // is reused, so it is accepted only when nothing will be read from it.
        if (h.literalCount > 0 && lit != FseTable::ready) return BlockResult::error;
        if (h.matchCount > 0 && (l != FseTable::ready || m != FseTable::ready || d != FseTable::ready))
            return BlockResult::error;

        const std::uint8_t* literalPayload = block + headerSize;
        const std::uint8_t* lmdPayload = literalPayload + h.literalPayloadSize;
        if (!decodeLiterals(h, block, literalPayload + h.literalPayloadSize)) return BlockResult::error;
        pos += headerSize + payload;
        return decodeMatches(h, lmdPayload);
    }

    // The literal stream may be loaded from the block's header on, since the
    // reader fetches whole words ahead of the bits it uses.
    bool decodeLiterals(const BlockHeader& h, const std::uint8_t* lowest, const std::uint8_t* end) {
        BackwardBitReader in;
        if (!in.init(lowest, end, h.literalFinalBits)) return false;
        const FseLiteralEntry* table = scratch_->literalTable.data();
        std::uint8_t* lit = scratch_->literals.data();
        std::int32_t s0 = h.literalStates[0], s1 = h.literalStates[1], s2 = h.literalStates[2],
                     s3 = h.literalStates[3];
        // Writes whole groups: a count of 5 stores 8 bytes, and the spare room in the buffer takes
        // the surplus. Four interleaved states take turns, matching the encoder, which runs
        // through them in reverse.
        for (std::uint32_t i = 0; i < h.literalCount; i += 4) {
            // One refill serves four pulls: at up to 10 bits per literal they need 40 of the at
            // least 56 bits held.
            if (!in.refill()) return false;
            FseLiteralEntry e = table[s0];
            lit[i] = e.symbol;
            s0 = e.delta + static_cast<std::int32_t>(in.pull(e.bits));
            e = table[s1];
            lit[i + 1] = e.symbol;
            s1 = e.delta + static_cast<std::int32_t>(in.pull(e.bits));
            e = table[s2];
            lit[i + 2] = e.symbol;
            s2 = e.delta + static_cast<std::int32_t>(in.pull(e.bits));
            e = table[s3];
            lit[i + 3] = e.symbol;
            s3 = e.delta + static_cast<std::int32_t>(in.pull(e.bits));
        }
        return true;
    }

    BlockResult decodeMatches(const BlockHeader& h, const std::uint8_t* payload) {
        BackwardBitReader in;
        // Literals reach the output only through sequences, so a block without any must declare a
        // raw size of 0.
        if (h.matchCount == 0) return h.rawSize == 0 ? BlockResult::done : BlockResult::error;
        // Unlike the literal reader, this one may not load before its own payload, so even a tiny
        // stream must have 7 bytes, or 8 when the last byte is partly used. The encoder puts 8
        // spare bytes in front for this reason.
        if (!in.init(payload, payload + h.lmdPayloadSize, h.lmdFinalBits)) return BlockResult::error;
        BlockScratch& s = *scratch_;
        const std::uint8_t* lit = s.literals.data();
        const std::uint8_t* const litEnd = lit + h.literalCount;
        std::uint8_t* const base = out_.data;
        std::size_t produced = out_.produced;
        // May lie beyond the capacity, since the destination can fill up in the middle of a block.
        const std::size_t blockEnd = produced + h.rawSize;
        const std::size_t capacity = out_.capacity;
        std::int32_t lState = h.lState, mState = h.mState, dState = h.dState;
        std::size_t distance = 0; // none yet in this block

        for (std::uint32_t i = 0; i < h.matchCount; ++i) {
            if (!in.refill()) return BlockResult::error;
            // The order L, M, D is part of the format: the encoder pushes D, M, L and the stream
            // is read backwards.
            const std::size_t l = decodeValue(s.lTable.data(), lState, in);
            const std::size_t m = decodeValue(s.mTable.data(), mState, in);
            const std::size_t d = decodeValue(s.dTable.data(), dState, in);
            if (d != 0) distance = d; // 0 repeats the previous distance
            if (l > static_cast<std::size_t>(litEnd - lit)) return BlockResult::error;
            // Keeps produced at or below blockEnd, so this subtraction cannot wrap in the next
            // round.
            if (l + m > blockEnd - produced) return BlockResult::error;
            // The sequence's own literals are written before its match, so they count as
            // reachable: with produced 0 and l = 3, distance 3 is valid and 4 is not.
            if (m != 0 && (distance == 0 || distance > produced + l)) return BlockResult::error;

            // Leaves 16 bytes for the overshoot of the fast copies. What they write too far is
            // overwritten by later output or lies beyond the returned count.
            if (l + m + 16 <= capacity - produced) {
                if (l != 0) wildCopy16(base + produced, lit, l);
                lit += l;
                produced += l;
                if (m != 0) copyMatch(base + produced, distance, m, true);
                produced += m;
                continue;
            }
            // Close to the end of the output: exact copies, stopping when it is full.
            const std::size_t room = capacity - produced;
            // With room 10, l = 6 and m = 9, all 6 literals and 4 match bytes are copied. If the
            // literals alone fill the room, nm becomes 0.
            const std::size_t nl = std::min(l, room);
            std::memcpy(base + produced, lit, nl);
            lit += nl;
            produced += nl;
            const std::size_t nm = std::min(m, capacity - produced);
            if (nm != 0) copyMatch(base + produced, distance, nm, false);
            produced += nm;
            // Full, even exactly at this match: the rest of the block is not read.
            if (produced == capacity) {
                out_.produced = produced;
                return BlockResult::full;
            }
        }
        out_.produced = produced;
        // The sequences must yield exactly the declared size. Literals left over are no error,
        // since the encoder pads them to groups of four.
        return produced == blockEnd ? BlockResult::done : BlockResult::error;
    }

    std::span<const std::uint8_t> src_;
    DecodeOutput out_;
    std::unique_ptr<BlockScratch> scratch_;
};

} // namespace

std::size_t decodeBuffer(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src) {
    // A result of 0 therefore does not tell an empty destination, an empty stream and a damaged
    // one apart.
    if (dst.empty()) return 0;
    return StreamDecoder(dst, src).run();
}

} // namespace corvane::lzfse
