#pragma once
// Finite-state entropy coding as the LZFSE blocks use it: tables in which each
// symbol owns a contiguous run of states as long as its frequency, bit streams
// that are written forwards and read backwards, and the variable-length code of
// the frequency tables in bvx2 headers.

#include "core/history/lzfse/LzfseFormat.hpp"

#include <cstddef>
#include <cstdint>

namespace corvane::lzfse {

// ---------------------------------------------------------------- decoding

// One decoder state of the literal table: emit `symbol`, then the next state is
// `delta` plus the next `bits` bits of the stream.
struct FseLiteralEntry {
    std::uint8_t bits;
    std::uint8_t symbol;
    std::int16_t delta;
};

// One decoder state of an L, M or D table: a single read of `totalBits` bits
// holds the state bits above `extraBits` extra bits; the value is `base` plus
// the extra bits.
struct FseValueEntry {
    std::uint8_t totalBits;
    std::uint8_t extraBits;
    std::int16_t delta;
    std::int32_t base;
};

// Outcome of building a decoder table from a frequency table.
enum class FseTable {
    invalid, // frequencies do not add up to the number of states
    empty,   // all frequencies are zero: usable only if no symbol is read
    ready,
};

FseTable buildLiteralDecoder(int states, const std::uint16_t* freq, FseLiteralEntry* table);
FseTable buildValueDecoder(int states, int symbols, const std::uint16_t* freq, const std::uint8_t* extraBits,
                           const std::int32_t* base, FseValueEntry* table);

// Reads a bit stream from its end towards its start. The stream is one
// little-endian number whose most significant bits are read first.
class BackwardBitReader {
public:
    // `lowest` is the first byte the reader may load (it may lie before the
    // stream, where the bits are never consumed); `end` is one past the stream.
    // `finalBits` (-7..0) says how many of the top bits of the last byte are unused.
    bool init(const std::uint8_t* lowest, const std::uint8_t* end, int finalBits) {
        lowest_ = lowest;
        if (finalBits < -7 || finalBits > 0) return false;
        if (finalBits != 0) {
            if (end - lowest < 8) return false;
            ptr_ = end - 8;
            accum_ = load64(ptr_);
            count_ = 64 + finalBits;
            if ((accum_ >> count_) != 0) return false; // unused bits must be zero
        } else {
            if (end - lowest < 7) return false;
            ptr_ = end - 7;
            accum_ = 0;
            std::memcpy(&accum_, ptr_, 7);
            if constexpr (std::endian::native == std::endian::big) accum_ = __builtin_bswap64(accum_) >> 8;
            count_ = 56;
        }
        return true;
    }

    // Loads whole bytes until at least 56 bits are held. Fails when that would
    // load bytes before `lowest`, as a strict reader of the format does.
    bool refill() {
        const int bytes = (63 - count_) >> 3;
        if (bytes == 0) return true;
        if (ptr_ - lowest_ < bytes) return false;
        ptr_ -= bytes;
        const int bits = bytes * 8;
        accum_ = (accum_ << bits) | (load64(ptr_) & ((std::uint64_t{1} << bits) - 1));
        count_ += bits;
        return true;
    }

    // Takes the next `n` bits (n <= bits held, at most 56 after a refill).
    std::uint32_t pull(int n) {
        count_ -= n;
        return static_cast<std::uint32_t>((accum_ >> count_) & ((std::uint64_t{1} << n) - 1));
    }

    int bitsHeld() const { return count_; }

private:
    const std::uint8_t* lowest_ = nullptr;
    const std::uint8_t* ptr_ = nullptr;
    std::uint64_t accum_ = 0;
    int count_ = 0;
};

// Decodes the frequency tables of a bvx2 header from `bytes` (the header after its
// fixed part). Fails unless the table ends in the last byte.
bool readFrequencyTable(const std::uint8_t* bytes, std::size_t size, std::uint16_t* freq);

// ---------------------------------------------------------------- encoding

// Scales symbol counts to frequencies that add up to `states`, keeping every
// symbol that occurs. All-zero counts give all-zero frequencies.
void normalizeCounts(const std::uint32_t* counts, int symbols, int states, std::uint16_t* freq);

// Encoder view of one symbol of a table (see encode()).
struct FseEncoderSymbol {
    std::int32_t threshold; // next states below it need one bit less
    std::int16_t bits;      // bits for next states at or above the threshold
    std::int16_t firstLow;  // index within the symbol's run of its first one-bit-less state
    std::int32_t freq;
    std::int32_t start; // first state of the symbol's run
};

void buildEncoder(int states, int symbols, const std::uint16_t* freq, FseEncoderSymbol* table);

// Writes a bit stream from its start; see BackwardBitReader for the order.
class ForwardBitWriter {
public:
    explicit ForwardBitWriter(std::uint8_t* out) : out_(out) {}

    // At most 56 bits may be pushed between two flushes.
    void push(std::uint64_t value, int n) {
        accum_ |= value << count_;
        count_ += n;
    }

    // Writes the whole bytes held; needs 8 writable bytes at the current position.
    void flush() {
        store64(out_, accum_);
        const int bytes = count_ >> 3;
        out_ += bytes;
        accum_ = bytes == 8 ? 0 : accum_ >> (bytes * 8);
        count_ &= 7;
    }

    // Flushes everything; returns the number of unused bits (-7..0) in the last byte.
    int finish() {
        flush();
        if (count_ == 0) return 0;
        *out_++ = static_cast<std::uint8_t>(accum_);
        const int unused = count_ - 8;
        accum_ = 0;
        count_ = 0;
        return unused;
    }

    std::uint8_t* position() const { return out_; }

private:
    std::uint8_t* out_;
    std::uint64_t accum_ = 0;
    int count_ = 0;
};

// Moves the encoder from `state` (the state the decoder reaches after this symbol)
// to the state in which the decoder emits `symbol`, pushing the bits that lead back
// with the symbol's `extraBits` extra bits below them, as the decoder reads both in
// one pull. `states` is the table size.
inline void fseEncodeValue(std::int32_t& state, const FseEncoderSymbol& s, int states, std::uint32_t extra,
                           int extraBits, ForwardBitWriter& out) {
    if (state < s.threshold) {
        const int n = s.bits - 1;
        const std::uint32_t stateBits = static_cast<std::uint32_t>(state) & ((1u << n) - 1);
        out.push((std::uint64_t{stateBits} << extraBits) | extra, n + extraBits);
        state = s.start + s.firstLow + (state >> n);
    } else {
        const std::int32_t shifted = state + states;
        const std::uint32_t stateBits = static_cast<std::uint32_t>(shifted) & ((1u << s.bits) - 1);
        out.push((std::uint64_t{stateBits} << extraBits) | extra, s.bits + extraBits);
        state = s.start + (shifted >> s.bits) - s.freq;
    }
}

// A symbol without extra bits (the literals).
inline void fseEncode(std::int32_t& state, const FseEncoderSymbol& s, int states, ForwardBitWriter& out) {
    fseEncodeValue(state, s, states, 0, 0, out);
}

// Writes the frequency tables in the header's variable-length code; returns the
// number of bytes written (needs kFrequencyCount * 2 + 8 writable bytes).
std::size_t writeFrequencyTable(const std::uint16_t* freq, std::uint8_t* out);

} // namespace corvane::lzfse
