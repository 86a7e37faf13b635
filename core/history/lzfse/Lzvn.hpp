#pragma once
// LZVN, the byte-oriented coding of bvxn blocks: opcodes that carry a few
// literals and a match, literal runs, and matches that reuse the last distance.

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::lzfse {

// How decoding one block ended.
enum class BlockResult {
    done,  // the block produced exactly its raw size
    full,  // the output buffer filled up inside the block
    error, // the block is damaged
};

// Output of a stream decode: everything before `produced` is decoded data and
// matches may reach back to the start of `data`.
struct DecodeOutput {
    std::uint8_t* data;
    std::size_t capacity;
    std::size_t produced;
};

// Decodes the LZVN payload of one bvxn block, which must end with the
// end-of-stream opcode after exactly `rawSize` bytes.
BlockResult decodeLzvn(std::span<const std::uint8_t> payload, std::uint32_t rawSize, DecodeOutput& out);

// Encodes `src` (up to 64 KiB is sensible: distances are 16-bit) as an LZVN
// payload ending with the end-of-stream opcode and its padding. Returns the
// payload size, or 0 when it does not fit in `dst`.
std::size_t encodeLzvn(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

} // namespace corvane::lzfse
