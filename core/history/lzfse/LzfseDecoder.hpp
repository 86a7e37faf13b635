#pragma once
// Decoder of complete LZFSE streams held in memory (every block kind: bvx-,
// bvxn, bvx1, bvx2, ended by bvx$).

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::lzfse {

// Decodes the stream `src` into `dst` and returns the number of bytes written:
// dst.size() as soon as `dst` is full (the rest of the stream is not read), fewer
// when the end-of-stream block comes first, and 0 when the stream is damaged.
// Never reads or writes outside the two buffers, whatever `src` holds.
std::size_t decodeBuffer(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src);

} // namespace corvane::lzfse
