#include "recorder/GlyphOrigins.hpp"

#include <cstring>

namespace corvane {

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t cancel = 0x18;
constexpr std::uint8_t substitute = 0x1A;

bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

} // namespace

bool GlyphOrigins::offsetOf(Origin origin, std::uint64_t end, std::uint64_t& offset) {
    if (origin == 0) return false;
    const auto back = static_cast<std::uint32_t>(originOf(end) - origin);
    if (back == 0 || back > end) return false;
    offset = end - back;
    return true;
}

void GlyphOrigins::beginRun(std::span<const std::uint8_t> run, std::uint64_t offset) {
    endRun();
    data_ = run.data();
    size_ = run.size();
    position_ = 0;
    offset_ = offset;
    firstOrigin_ = originOf(offset);
    settle();
}

void GlyphOrigins::step(std::uint8_t b) {
    // What the engine's parser does with a byte inside a sequence.
    if (b == escape) {
        state_ = State::escape;
        return;
    }
    if (b == cancel || b == substitute) {
        state_ = State::ground;
        return;
    }
    if (b < 0x20) return; // other controls act at once and leave the sequence going
    if (state_ == State::escape) {
        if (b == '[')
            state_ = State::csi;
        else if (b > 0x2F)
            state_ = State::ground; // intermediate bytes keep the escape going
    } else if (state_ == State::csi && b >= 0x40 && b <= 0x7E) {
        state_ = State::ground;
    }
}

void GlyphOrigins::ownByte(std::uint8_t byte) {
    if (byte == cancel || byte == escape) step(byte);
    settle();
}

GlyphOrigins::Origin GlyphOrigins::nextCodePoint() {
    while (position_ < size_) {
        const std::uint8_t b = data_[position_];
        if (state_ != State::ground) {
            step(b);
            ++position_;
            continue;
        }
        if (b == escape) {
            state_ = State::escape;
            ++position_;
            continue;
        }
        if (b < 0x20 || b == 0x7F || isContinuation(b)) {
            ++position_;
            continue;
        }
        return originOf(offset_ + position_++);
    }
    return 0;
}

GlyphOrigins::Origin GlyphOrigins::takeSlowly(int codePoints) {
    if (own_ || codePoints <= 0) return 0;
    Origin first = 0;
    for (int k = 0; k < codePoints; ++k) {
        Origin origin = pending_;
        pending_ = 0;
        if (origin == 0) origin = nextCodePoint();
        if (k == 0) first = origin;
    }
    settle();
    return first;
}

void GlyphOrigins::endRun() {
    if (!data_) return;
    pending_ = 0;
    std::size_t from = position_;
    if (from < size_) {
        // Only the last sequence decides the state at the end: an escape
        // begins a new one in every state.
        if (const void* last = ::memrchr(data_ + from, escape, size_ - from)) {
            from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - data_) + 1;
            state_ = State::escape;
        }
        while (from < size_ && state_ != State::ground) step(data_[from++]);
    }
    // A character cut short at the end is placed by the engine in the next run.
    if (state_ == State::ground) {
        for (std::size_t i = size_; i > from && i + 4 > size_; --i) {
            const std::uint8_t b = data_[i - 1];
            if (isContinuation(b)) continue;
            const std::size_t needs = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            if (needs > size_ - i) pending_ = originOf(offset_ + i - 1);
            break;
        }
    }
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    settle();
}

} // namespace corvane
