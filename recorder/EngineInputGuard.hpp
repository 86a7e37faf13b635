#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace corvane {

// Stands between a terminal's output and the emulator engine (libvterm
// 0.1.4), which writes out of bounds, loops forever or reads past its
// buffers on some sequences any program may print. It follows the engine's
// parser closely enough to know where sequences begin and end, and passes
// everything through unchanged except:
// - a control sequence keeps at most `maxParameters` parameters (the engine
//   stores one past its array for each further separator, colons included);
//   further separators and their digits are left out;
// - the repeat sequence (CSI n b) is cancelled and handed to the caller,
//   which repeats the last character itself: the engine loops forever
//   repeating a character that takes no cell;
// - control strings (DCS, OSC) never reach the engine: it reads past its
//   buffer when a string's terminator is split between two writes, and
//   nothing in them changes the screen. Controls inside a string still act,
//   as they do in the engine.
// A sequence is cancelled in the engine with CAN, which it takes without any
// other effect.
class EngineInputGuard {
public:
    static constexpr int maxParameters = 16;
    static constexpr std::uint8_t cancel = 0x18;

    // Calls `sink.pass(span)` with the bytes for the engine, in order, and
    // `sink.repeat(count)` where a repeat sequence stood (count at least 1).
    template <class Sink>
    void filter(std::span<const std::uint8_t> bytes, Sink& sink);

    // The start of the sequence the engine is in the middle of (empty
    // between sequences): after cancelling it to write something of its own,
    // the caller passes these bytes again and the engine goes on as before.
    // False when the sequence was too long to keep; it is then abandoned.
    bool midSequence() const { return state_ >= State::escape && state_ <= State::csiIntermediate; }
    bool keptSequence() const { return sequenceLength_ <= sequence_.size(); }
    std::span<const std::uint8_t> sequence() const {
        return {sequence_.data(), std::min(sequenceLength_, sequence_.size())};
    }
    // After the caller cancelled a sequence it could not pass again.
    void abandonSequence() { state_ = State::ground; }

private:
    enum class State : std::uint8_t {
        ground,
        escape,
        csiLeader,
        csiParameters,
        csiIntermediate,
        string,
        stringEscape,
    };

    static constexpr std::uint8_t escapeByte = 0x1B;
    static constexpr std::int64_t maxCount = 1000000;

    void startSequence() {
        separators_ = 0;
        firstParameter_ = 0;
        inFirstParameter_ = true;
        plain_ = true;
        dropping_ = false;
    }
    void keep(std::uint8_t c) {
        if (sequenceLength_ < sequence_.size()) sequence_[sequenceLength_] = c;
        if (sequenceLength_ <= sequence_.size()) ++sequenceLength_;
    }

    State state_ = State::ground;
    int separators_ = 0;
    std::int64_t firstParameter_ = 0;
    bool inFirstParameter_ = true;
    bool plain_ = true;     // no leader and no intermediate byte: a repeat if it ends in "b"
    bool dropping_ = false; // past the last parameter the engine holds
    std::array<std::uint8_t, 128> sequence_{};
    std::size_t sequenceLength_ = 0; // one past the array once the sequence outgrew it
};

template <class Sink>
void EngineInputGuard::filter(std::span<const std::uint8_t> bytes, Sink& sink) {
    const std::uint8_t* const data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t run = 0; // start of the bytes not passed on yet
    const auto flush = [&](std::size_t end) {
        if (end > run) sink.pass(std::span<const std::uint8_t>(data + run, end - run));
    };
    // The byte at `i` is left out (or replaced by what is passed next).
    const auto drop = [&](std::size_t i) {
        flush(i);
        run = i + 1;
    };
    static constexpr std::uint8_t cancelByte[1] = {cancel};
    static constexpr std::uint8_t escapeOnly[1] = {escapeByte};
    const auto enterEscape = [&] {
        state_ = State::escape;
        sequenceLength_ = 0;
        keep(escapeByte);
    };

    for (std::size_t i = 0; i < n; ++i) {
        if (state_ == State::ground) {
            // Text and controls leave the ground state only at an escape.
            const void* found = std::memchr(data + i, escapeByte, n - i);
            if (!found) break;
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
            enterEscape();
            continue;
        }
        const std::uint8_t c = data[i];
        const bool inString = state_ == State::string || state_ == State::stringEscape;

        // What the engine does with these bytes in every state.
        if (c == 0x00 || c == 0x7F) {
            if (inString) drop(i);
            continue;
        }
        if (c == 0x18 || c == 0x1A) { // CAN, SUB
            if (inString) drop(i);
            state_ = State::ground;
            continue;
        }
        if (c == escapeByte) {
            if (state_ == State::string) {
                drop(i);
                state_ = State::stringEscape;
                continue;
            }
            if (state_ == State::stringEscape) {
                // The string is abandoned; this escape begins a sequence.
                drop(i);
                sink.pass(std::span<const std::uint8_t>(escapeOnly));
            }
            enterEscape();
            continue;
        }
        if (c == 0x07 && state_ == State::string) { // BEL ends a string
            drop(i);
            state_ = State::ground;
            continue;
        }
        if (c < 0x20) continue; // other controls act at once, in any state

        switch (state_) {
        case State::ground:
            break;
        case State::escape:
            keep(c);
            if (c == 'P' || c == ']') {
                drop(i);
                sink.pass(std::span<const std::uint8_t>(cancelByte));
                state_ = State::string;
            } else if (c == '[') {
                startSequence();
                state_ = State::csiLeader;
            } else if (c >= 0x30 && c <= 0x7E) {
                state_ = State::ground;
            }
            // Intermediate bytes keep the escape going; so do bytes the
            // engine does not handle there.
            break;
        case State::csiLeader:
            if (c >= 0x3C && c <= 0x3F) {
                keep(c);
                plain_ = false;
                break;
            }
            state_ = State::csiParameters;
            [[fallthrough]];
        case State::csiParameters:
            if (c >= '0' && c <= '9') {
                if (dropping_) {
                    drop(i);
                    break;
                }
                keep(c);
                if (inFirstParameter_) firstParameter_ = std::min(firstParameter_ * 10 + (c - '0'), maxCount);
                break;
            }
            if (c == ';' || c == ':') {
                inFirstParameter_ = false;
                if (dropping_ || separators_ + 1 >= maxParameters) {
                    dropping_ = true;
                    drop(i);
                } else {
                    keep(c);
                    ++separators_;
                }
                break;
            }
            state_ = State::csiIntermediate;
            [[fallthrough]];
        case State::csiIntermediate:
            if (c >= 0x20 && c <= 0x2F) {
                keep(c);
                plain_ = false;
                break;
            }
            if (c == 'b' && plain_) {
                drop(i);
                sink.pass(std::span<const std::uint8_t>(cancelByte));
                sink.repeat(firstParameter_ == 0 ? std::int64_t{1} : firstParameter_);
            }
            // A final byte ends the sequence; any other byte makes it invalid.
            state_ = State::ground;
            break;
        case State::string:
            drop(i);
            break;
        case State::stringEscape:
            drop(i);
            if (c == '\\') {
                state_ = State::ground;
                break;
            }
            // Not a terminator: the string is abandoned and the escape and
            // this byte begin a sequence.
            sink.pass(std::span<const std::uint8_t>(escapeOnly));
            enterEscape();
            run = i;
            --i; // this byte again, in the escape state (wraps to 0 at the start)
            break;
        }
    }
    flush(n);
}

} // namespace corvane
