#pragma once
// The two blobs of one stored chunk of raw terminal output: its bytes, LZFSE
// compressed unless that does not make them smaller, and its timing records,
// 12 bytes per event.

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace corvane {

namespace ChunkCodec {

// Something that happened in a session, `offset` seconds after its start.
class Event {
public:
    // `length` bytes of output arrived; consecutive output events cover
    // consecutive bytes of the chunk.
    struct Output {
        double offset = 0;
        std::int64_t length = 0;
        bool operator==(const Output&) const = default;
    };
    // The terminal became `cols` cells wide and `rows` cells high.
    struct Resize {
        double offset = 0;
        std::int64_t cols = 0;
        std::int64_t rows = 0;
        bool operator==(const Resize&) const = default;
    };

    static Event output(double offset, std::int64_t length) { return Event(Output{offset, length}); }
    static Event resize(double offset, std::int64_t cols, std::int64_t rows) {
        return Event(Resize{offset, cols, rows});
    }

    const Output* asOutput() const { return std::get_if<Output>(&value_); }
    const Resize* asResize() const { return std::get_if<Resize>(&value_); }
    const std::variant<Output, Resize>& value() const { return value_; }
    double offset() const {
        return std::visit([](const auto& e) { return e.offset; }, value_);
    }

    bool operator==(const Event&) const = default;

private:
    explicit Event(std::variant<Output, Resize> value) : value_(value) {}
    std::variant<Output, Resize> value_;
};

// Largest raw length decompress() will allocate: no chunk can be longer than
// the raw output a whole session may store, so a larger one is a damaged row.
inline constexpr std::int64_t maxRawLength = std::int64_t{256} * 1024 * 1024;

// The LZFSE form of `bytes` when it is strictly smaller, else `bytes` unchanged.
// Each thread keeps the room compressing needed, for the next chunk.
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes);
// The calling thread gives back the room its compressing kept.
void releaseRoom();

// The raw bytes of a stored blob: `data` itself when it is `rawLength` bytes
// long, else its decoding, which is empty when the blob is damaged and may be
// shorter than `rawLength`.
std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> data, std::int64_t rawLength);

// 12 bytes per event: milliseconds after `chunkOffset`, the output length or
// 0xFFFFFFFF for a resize, and 0 or the size as (cols << 16) | rows.
std::vector<std::uint8_t> encodeTiming(std::span<const Event> events, double chunkOffset);

// The events of the complete records of `data`; a shorter tail is ignored.
std::vector<Event> decodeTiming(std::span<const std::uint8_t> data, double chunkOffset);

} // namespace ChunkCodec

} // namespace corvane
