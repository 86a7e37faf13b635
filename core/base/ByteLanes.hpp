#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::lanes {

// Sixteen bytes as one value (the compiler's vector extension), so that
// scanners can test a run of bytes at once.
using Bytes = std::uint8_t __attribute__((vector_size(16)));

// The sixteen bytes at `at`, which need no alignment.
inline Bytes load(const void* at) {
    Bytes v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The first lane that is not zero, or 16.
inline std::size_t firstSetLane(Bytes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    const auto lane = [](std::uint64_t half) {
        return static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(half)
                                                                                  : std::countl_zero(half)) / 8;
    };
    if (halves[0] != 0) return lane(halves[0]);
    if (halves[1] != 0) return 8 + lane(halves[1]);
    return 16;
}

} // namespace corvane::lanes
