#include "recorder/OutputBuffer.hpp"

#include <utility>

namespace corvane {

OutputBuffer::OutputBuffer(std::size_t capacity) : capacity(capacity) {
    for (Batch* batch : {&front_, &back_}) {
        batch->bytes.reserve(capacity);
        batch->events.reserve(reservedEvents);
    }
}

bool OutputBuffer::append(std::span<const std::uint8_t> bytes, double time) {
    std::lock_guard guard(lock_);
    if (front_.bytes.size() + bytes.size() > capacity) {
        front_.dropped = true;
        return false;
    }
    front_.bytes.insert(front_.bytes.end(), bytes.begin(), bytes.end());
    const auto length = static_cast<std::int64_t>(bytes.size());
    accepted_ += length;
    if (!front_.events.empty()) {
        if (ChunkEvent::Output* last = front_.events.back().asOutput();
            last && (front_.events.size() > reservedEvents / 2 - 1 || time - last->time < mergeInterval)) {
            last->length += length;
            return true;
        }
    }
    front_.events.push_back(ChunkEvent::output(time, length));
    return true;
}

void OutputBuffer::resize(double time, std::int64_t cols, std::int64_t rows) {
    std::lock_guard guard(lock_);
    if (!front_.events.empty()) {
        if (ChunkEvent::Resize* last = front_.events.back().asResize()) {
            *last = {time, cols, rows};
            return;
        }
    }
    if (front_.events.size() > reservedEvents - 1) return;
    front_.events.push_back(ChunkEvent::resize(time, cols, rows));
}

OutputBuffer::Batch& OutputBuffer::take() {
    back_.bytes.clear();
    back_.events.clear();
    back_.dropped = false;
    std::lock_guard guard(lock_);
    std::swap(front_, back_);
    return back_;
}

std::int64_t OutputBuffer::acceptedBytes() {
    std::lock_guard guard(lock_);
    return accepted_;
}

} // namespace corvane
