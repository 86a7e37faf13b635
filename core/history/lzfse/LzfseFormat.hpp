#pragma once
// Constants of the LZFSE stream format shared by the decoder and the encoder,
// and the little-endian load and store helpers both use.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::lzfse {

// Block magics: "bvx" followed by the block kind, read as a little-endian word.
inline constexpr std::uint32_t kEndOfStreamMagic = 0x24787662;  // bvx$
inline constexpr std::uint32_t kRawBlockMagic = 0x2d787662;     // bvx-
inline constexpr std::uint32_t kV1BlockMagic = 0x31787662;      // bvx1
inline constexpr std::uint32_t kV2BlockMagic = 0x32787662;      // bvx2
inline constexpr std::uint32_t kLzvnBlockMagic = 0x6e787662;    // bvxn

// Per-block limits of the entropy-coded blocks; decoders size their buffers by them.
inline constexpr std::uint32_t kMaxLiteralsPerBlock = 40000;
inline constexpr std::uint32_t kMaxMatchesPerBlock = 10000;

// Number of states of each entropy table.
inline constexpr int kLiteralStates = 1024;
inline constexpr int kLStates = 64;
inline constexpr int kMStates = 64;
inline constexpr int kDStates = 256;

// Number of symbols of each table; the frequency tables are stored in this order.
inline constexpr int kLSymbols = 20;
inline constexpr int kMSymbols = 20;
inline constexpr int kDSymbols = 64;
inline constexpr int kLiteralSymbols = 256;
inline constexpr int kFrequencyCount = kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols;

// Size of the fixed part of a bvx2 header (magic, raw size, three packed words) and
// of a whole bvx1 header (its frequency tables are plain 16-bit words).
inline constexpr std::size_t kV2FixedHeaderSize = 32;
inline constexpr std::size_t kV1HeaderSize = 772;

// Largest values one L/M/D symbol with its extra bits can carry.
inline constexpr std::uint32_t kMaxL = 315;
inline constexpr std::uint32_t kMaxM = 2359;
inline constexpr std::uint32_t kMaxD = 262139;

// Literal lengths: 16 direct values, then four ranges.
inline constexpr std::array<std::uint8_t, kLSymbols> kLExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                    0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
inline constexpr std::array<std::int32_t, kLSymbols> kLBase = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15, 16, 20, 28, 60};

// Match lengths: 16 direct values, then four ranges.
inline constexpr std::array<std::uint8_t, kMSymbols> kMExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                    0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
inline constexpr std::array<std::int32_t, kMSymbols> kMBase = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15, 16, 24, 56, 312};

// Distances: sixteen groups of four symbols; group g has g extra bits and starts at 4 * (2^g - 1).
inline constexpr std::array<std::uint8_t, kDSymbols> kDExtraBits = [] {
    std::array<std::uint8_t, kDSymbols> bits{};
    for (int s = 0; s < kDSymbols; ++s) bits[s] = static_cast<std::uint8_t>(s / 4);
    return bits;
}();
inline constexpr std::array<std::int32_t, kDSymbols> kDBase = [] {
    std::array<std::int32_t, kDSymbols> base{};
    for (int s = 0; s < kDSymbols; ++s) {
        const int group = s / 4;
        base[s] = 4 * ((1 << group) - 1) + (s % 4) * (1 << group);
    }
    return base;
}();

inline std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    return v;
}

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// How many bytes at a and b agree, up to limit; compares eight at a time.
inline std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t x = load64(a + n) ^ load64(b + n);
        if (x != 0) return n + static_cast<std::size_t>(std::countr_zero(x) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

inline void store16(std::uint8_t* p, std::uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    std::memcpy(p, &v, sizeof v);
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

inline void store64(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

} // namespace corvane::lzfse
