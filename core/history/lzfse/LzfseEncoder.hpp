#pragma once
// Encoder of complete LZFSE streams: one bvx- block below 8 bytes, one LZVN
// block below 4096 bytes, entropy-coded bvx2 blocks above; always ended by bvx$.

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::lzfse {

// Encodes `src` into `dst` and returns the stream's size, or 0 when it does not
// fit in `dst`. Any LZFSE decoder reads the result.
// Each thread keeps the tables of its last encoding, for the next one.
std::size_t encodeBuffer(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src);
// The calling thread gives back those tables.
void releaseWorkspace();

} // namespace corvane::lzfse
