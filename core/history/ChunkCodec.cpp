/*
 * Converts a chunk's bytes and events to their stored blobs and back. No flag says whether the
 * bytes were compressed: compress() returns an encoding only when it is strictly shorter, and
 * decompress() takes a blob of exactly the raw length as raw. The caller must therefore supply the
 * true raw length, and the same chunkOffset for both directions of the timing.
 */
#include "core/history/ChunkCodec.hpp"

#include "core/history/lzfse/LzfseDecoder.hpp"
#include "core/history/lzfse/LzfseEncoder.hpp"

#include <cmath>
#include <new>

namespace corvane::ChunkCodec {

namespace {

constexpr std::uint32_t kResizeMarker = 0xFFFFFFFF;

// Saturates instead of wrapping: a negative value gives 0, and 0x100000001 gives 0xFFFFFFFF, not
// 1.
std::uint32_t clampToWord(std::int64_t v) {
    if (v <= 0) return 0;
    if (v >= std::int64_t{0xFFFFFFFF}) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(v);
}

// Milliseconds from the chunk's start, rounded half away from zero and clamped
// to the word; clamping in floating point first keeps a non-finite offset defined.
std::uint32_t milliseconds(double offset, double chunkOffset) {
    const double ms = std::round((offset - chunkOffset) * 1000);
    // Written as a negation so that NaN, which fails every comparison, also gives 0. An event at
    // 12.5 s in a chunk starting at 10 s gives 2500.
    if (!(ms > 0)) return 0;
    if (ms >= 4294967295.0) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(ms);
}

// Shifts fix the order as lowest byte first on any machine; getWord() must mirror it. 0x00500018
// is stored as 18 00 50 00.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 24));
}

std::uint32_t getWord(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

} // namespace

namespace {

// Kept by each thread: a flood compresses a chunk every half megabyte.
std::vector<std::uint8_t>& compressed() {
    thread_local std::vector<std::uint8_t> out;
    return out;
}

} // namespace

void releaseRoom() {
    compressed() = {};
    lzfse::releaseWorkspace();
}

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    try {
        std::vector<std::uint8_t>& out = compressed();
        // The buffer only grows here, so later chunks of the same size or smaller need no new
        // room. Its size says nothing about the result, whose length is what encodeBuffer returns.
        if (out.size() < bytes.size() + 4096) out.resize(bytes.size() + 4096);
        const std::size_t size = lzfse::encodeBuffer(out, bytes);
        // Equal size must count as failure too, since decompress() would take an encoding as long
        // as the input for the raw bytes.
        if (size == 0 || size >= bytes.size()) return {bytes.begin(), bytes.end()};
        return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size)};
    } catch (const std::bad_alloc&) {
        return {bytes.begin(), bytes.end()};
    }
}

std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> data, std::int64_t rawLength) {
    if (rawLength <= 0 || data.empty()) return {};
    // Comes before the limit because a raw copy is bounded by the data at hand. Past this line
    // rawLength alone sets how much is allocated, so it is checked first.
    if (data.size() == static_cast<std::uint64_t>(rawLength)) return {data.begin(), data.end()};
    if (rawLength > maxRawLength) return {};
    try {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(rawLength));
        out.resize(lzfse::decodeBuffer(out, data));
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<std::uint8_t> encodeTiming(std::span<const Event> events, double chunkOffset) {
    std::vector<std::uint8_t> out;
    out.reserve(events.size() * 12);
    for (const Event& event : events) {
        putWord(out, milliseconds(event.offset(), chunkOffset));
        if (const Event::Output* o = event.asOutput()) {
            putWord(out, clampToWord(o->length));
            putWord(out, 0);
        } else {
            const Event::Resize& r = *event.asResize();
            // An 80 by 24 resize puts 80 << 16 | 24 = 0x00500018 in the third word.
            putWord(out, kResizeMarker);
            // 32-bit arithmetic: only the low 16 bits of the width survive the shift.
            putWord(out, (clampToWord(r.cols) << 16) | (clampToWord(r.rows) & 0xFFFF));
        }
    }
    return out;
}

std::vector<Event> decodeTiming(std::span<const std::uint8_t> data, double chunkOffset) {
    std::vector<Event> events;
    events.reserve(data.size() / 12);
    // The subtraction can't wrap, since i advances only past records that fitted. 30 bytes give
    // two events and leave six unread.
    for (std::size_t i = 0; data.size() - i >= 12; i += 12) {
        const std::uint32_t w0 = getWord(data.data() + i);
        const std::uint32_t w1 = getWord(data.data() + i + 4);
        const std::uint32_t w2 = getWord(data.data() + i + 8);
        // Undoes milliseconds(): 2500 / 1000 + 10 = 12.5. Times come back to the nearest
        // millisecond, and one before the chunk's start comes back as the start.
        const double offset = static_cast<double>(w0) / 1000 + chunkOffset;
        if (w1 == kResizeMarker) events.push_back(Event::resize(offset, w2 >> 16, w2 & 0xFFFF));
        else events.push_back(Event::output(offset, w1));
    }
    return events;
}

} // namespace corvane::ChunkCodec
