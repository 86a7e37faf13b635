#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

namespace corvane {

// The hand-over of terminal output from the relay loop to the history
// writer: the loop fills one batch while the writer works on the other, and
// a swap under the lock exchanges them. The loop never waits for the writer:
// output that does not fit into the filling batch is refused whole.
class OutputBuffer {
public:
    // Something in a batch, `time` seconds after the relay loop started
    // (monotonic clock).
    class ChunkEvent {
    public:
        struct Output {
            double time = 0;
            std::int64_t length = 0;
            bool operator==(const Output&) const = default;
        };
        struct Resize {
            double time = 0;
            std::int64_t cols = 0;
            std::int64_t rows = 0;
            bool operator==(const Resize&) const = default;
        };
        // The terminal's own recording pause began (or ended) here, between
        // the output before it and the output after it.
        struct TerminalPause {
            double time = 0;
            bool paused = false;
            bool operator==(const TerminalPause&) const = default;
        };

        // Output was refused here (the batch was full): what came before
        // and after it is in the batch, the refused bytes are not. Every
        // refusal after anything else in the batch is one, so each gap in
        // the output is an event at its place; refusals in a row are one gap.
        struct Refused {
            double time = 0;
            bool operator==(const Refused&) const = default;
        };

        static ChunkEvent output(double time, std::int64_t length) { return ChunkEvent(Output{time, length}); }
        static ChunkEvent resize(double time, std::int64_t cols, std::int64_t rows) {
            return ChunkEvent(Resize{time, cols, rows});
        }
        static ChunkEvent terminalPause(double time, bool paused) { return ChunkEvent(TerminalPause{time, paused}); }
        static ChunkEvent refused(double time) { return ChunkEvent(Refused{time}); }

        const Output* asOutput() const { return std::get_if<Output>(&value_); }
        Output* asOutput() { return std::get_if<Output>(&value_); }
        const Resize* asResize() const { return std::get_if<Resize>(&value_); }
        Resize* asResize() { return std::get_if<Resize>(&value_); }
        const TerminalPause* asTerminalPause() const { return std::get_if<TerminalPause>(&value_); }
        TerminalPause* asTerminalPause() { return std::get_if<TerminalPause>(&value_); }
        const Refused* asRefused() const { return std::get_if<Refused>(&value_); }

        bool operator==(const ChunkEvent&) const = default;

    private:
        explicit ChunkEvent(std::variant<Output, Resize, TerminalPause, Refused> value) : value_(value) {}
        std::variant<Output, Resize, TerminalPause, Refused> value_;
    };

    struct Batch {
        std::vector<std::uint8_t> bytes;
        std::vector<ChunkEvent> events;
        // Output was refused because the batch was full (each gap is also
        // an event at its place), and how many bytes.
        bool dropped = false;
        std::int64_t refusedBytes = 0;
    };

    // Events reserved per batch; resizes beyond this are dropped, output
    // beyond half of it is merged into the last event, and a refusal that
    // fills it closes the batch (see `append`). Pauses are never dropped
    // nor moved: beyond it the list grows (see `pauseTerminal`).
    static constexpr std::size_t reservedEvents = 8192;
    // Output events closer than this (seconds) are merged.
    static constexpr double mergeInterval = 0.002;

    explicit OutputBuffer(std::size_t capacity);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    const std::size_t capacity;

    // Relay loop. False when the bytes were refused (the batch is full).
    // Output that fits again after a refusal is taken; once the event list
    // holds `reservedEvents`, a refusal closes the batch, so that gaps and
    // the output between them cannot grow the list without end: the rest
    // of the batch's time is one gap.
    bool append(std::span<const std::uint8_t> bytes, double time);
    // Relay loop: the terminal changed size. A burst keeps only the newest size.
    void resize(double time, std::int64_t cols, std::int64_t rows);
    // Relay loop: this terminal's recording was paused or resumed after the
    // output appended so far. Never refused. A pause and the resume right
    // after it both stay, so each leaves its marker; one that repeats the
    // event before it changes nothing. Only beyond `reservedEvents`, where
    // the list would otherwise grow with every signal, a change directly
    // after another replaces it: the state after it is the same, only the
    // markers of a pause with nothing in it are lost.
    void pauseTerminal(double time, bool paused);

    // Writer: the batch filled since the last call. It stays valid and
    // untouched by the relay loop until the next call.
    Batch& take();

    // All the bytes ever accepted (refused ones not counted), and all the
    // bytes ever refused.
    std::int64_t acceptedBytes();
    std::int64_t refusedBytes();

    // Writer: waits until `bytes` wait in the filling batch, `wake()` is
    // called, or the deadline passes, so that a flood is taken as soon as
    // there is a good piece of it.
    void waitForOutput(std::chrono::steady_clock::time_point deadline, std::size_t bytes);
    // Writer: waits until the filling batch holds anything (output, a resize
    // or a pause), `wake()` is called, or the deadline passes; false when
    // the deadline passed first. An idle terminal costs the writer nothing.
    bool waitForEvents(std::chrono::steady_clock::time_point deadline);
    void wake();

    // Writer: the pages of the batch last handed to it go back to the
    // system if a flood made it hold more than `spareBytes`; its storage
    // stays reserved. Each batch is handed over in turn, so two calls
    // between floods give back both.
    void releaseSpareStorage();
    static constexpr std::size_t spareBytes = 0x10000;

private:
    std::mutex lock_;
    Batch front_; // being filled by the relay loop
    Batch back_;  // last handed to the writer
    bool frontClosed_ = false; // the filling batch takes no more output
    std::int64_t accepted_ = 0;
    std::int64_t refused_ = 0;
    std::condition_variable filled_;
    std::size_t wakeAt_ = 0; // bytes the waiting writer wants; 0 when none waits
    bool wakeOnEvent_ = false; // the waiting writer wants a resize or a pause too
    bool woken_ = false;
    // The most bytes each batch held since its pages last went back (the
    // back batch's counts up to the batch just handed over).
    std::size_t frontHeld_ = 0;
    std::size_t backHeld_ = 0;
};

} // namespace corvane
