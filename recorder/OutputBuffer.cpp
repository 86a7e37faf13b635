/*
 * Moves terminal output from one thread to another through two batches that trade places.
 * `append`, `resize` and `pauseTerminal` fill `front_` under `lock_`, keeping the bytes in one run
 * and their order in an event list whose output lengths add up to that run. A waiting writer says
 * in `wakeAt_` and `wakeOnEvent_` what should rouse it; it then calls `take` and reads `back_`
 * without the lock, so `releaseSpareStorage` must stay on the writer's thread too.
 */
#include "recorder/OutputBuffer.hpp"

#include <algorithm>
#include <utility>

#include "recorder/SpareMemory.hpp"

namespace corvane {

OutputBuffer::OutputBuffer(std::size_t capacity) : capacity(capacity) {
    for (Batch* batch : {&front_, &back_}) {
        batch->bytes.reserve(capacity);
        batch->events.reserve(reservedEvents);
    }
}

bool OutputBuffer::append(std::span<const std::uint8_t> bytes, double time) {
    bool wanted = false;
    {
        std::lock_guard guard(lock_);
        // Refusal depends on the chunk's size: with a capacity of 100 and 90 bytes held, 20 are
        // refused, yet 10 arriving later still fit.
        if (frontClosed_ || front_.bytes.size() + bytes.size() > capacity) {
            if (front_.events.empty() || !front_.events.back().asRefused()) {
                front_.events.push_back(ChunkEvent::refused(time));
                frontClosed_ = front_.events.size() >= reservedEvents;
            }
            front_.dropped = true;
            front_.refusedBytes += static_cast<std::int64_t>(bytes.size());
            refused_ += static_cast<std::int64_t>(bytes.size());
            return false;
        }
        front_.bytes.insert(front_.bytes.end(), bytes.begin(), bytes.end());
        const auto length = static_cast<std::int64_t>(bytes.size());
        accepted_ += length;
        wanted = wakeAt_ > 0 && front_.bytes.size() >= wakeAt_;
        if (wanted) {
            // Disarms both conditions, so that neither later output nor a resize notifies again
            // for the same wait.
            wakeAt_ = 0;
            wakeOnEvent_ = false;
        }
        ChunkEvent::Output* last = front_.events.empty() ? nullptr : front_.events.back().asOutput();
        // A merged event keeps its first chunk's time, so chunks at 1.000, 1.001 and 1.0025 s give
        // two events. From 4096 events on, the time no longer matters.
        if (last && (front_.events.size() > reservedEvents / 2 - 1 || time - last->time < mergeInterval))
            last->length += length;
        else
            front_.events.push_back(ChunkEvent::output(time, length));
    }
    // Outside the lock, and only once per wait: the relay never waits here.
    if (wanted) filled_.notify_one();
    return true;
}

void OutputBuffer::waitForOutput(std::chrono::steady_clock::time_point deadline, std::size_t bytes) {
    std::unique_lock lock(lock_);
    // At least 1, because 0 means that nobody waits.
    wakeAt_ = std::max<std::size_t>(bytes, 1);
    filled_.wait_until(lock, deadline, [&] { return front_.bytes.size() >= bytes || woken_; });
    wakeAt_ = 0;
    woken_ = false;
}

bool OutputBuffer::waitForEvents(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(lock_);
    wakeAt_ = 1;
    wakeOnEvent_ = true;
    // The result is the condition's value, so a bare `wake()` also gives true, perhaps with an
    // empty batch.
    const bool arrived = filled_.wait_until(
        lock, deadline, [&] { return !front_.bytes.empty() || !front_.events.empty() || woken_; });
    wakeAt_ = 0;
    wakeOnEvent_ = false;
    woken_ = false;
    return arrived;
}

void OutputBuffer::wake() {
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    filled_.notify_one();
}

void OutputBuffer::resize(double time, std::int64_t cols, std::int64_t rows) {
    {
        std::lock_guard guard(lock_);
        ChunkEvent::Resize* last = front_.events.empty() ? nullptr : front_.events.back().asResize();
        if (last)
            *last = {time, cols, rows};
        else if (front_.events.size() > reservedEvents - 1)
            return;
        else
            front_.events.push_back(ChunkEvent::resize(time, cols, rows));
        // Only `waitForEvents` sets this flag; a writer in `waitForOutput` counts bytes and sleeps
        // on.
        if (!std::exchange(wakeOnEvent_, false)) return;
        wakeAt_ = 0;
    }
    filled_.notify_one();
}

void OutputBuffer::pauseTerminal(double time, bool paused) {
    {
        std::lock_guard guard(lock_);
        ChunkEvent::TerminalPause* last =
            front_.events.empty() ? nullptr : front_.events.back().asTerminalPause();
        if (last && last->paused == paused) return;
        if (last && front_.events.size() >= reservedEvents)
            *last = {time, paused};
        else
            front_.events.push_back(ChunkEvent::terminalPause(time, paused));
        if (!std::exchange(wakeOnEvent_, false)) return;
        wakeAt_ = 0;
    }
    filled_.notify_one();
}

OutputBuffer::Batch& OutputBuffer::take() {
    // Ends the life of the batch returned before. Done ahead of the lock, which then covers little
    // more than the swap.
    back_.bytes.clear();
    back_.events.clear();
    back_.dropped = false;
    back_.refusedBytes = 0;
    std::lock_guard guard(lock_);
    std::swap(front_, back_);
    frontClosed_ = false;
    // The marks travel with their storage, so a flood's mark comes back with its batch two calls
    // later.
    std::swap(frontHeld_, backHeld_);
    backHeld_ = std::max(backHeld_, back_.bytes.size());
    return back_;
}

void OutputBuffer::releaseSpareStorage() {
    // Only the writer's batch: the relay loop fills the other without the
    // writer in its way.
    if (backHeld_ <= spareBytes) return;
    SpareMemory::releaseBeyondContents(back_.bytes);
    // `take` only ever raises the mark, so without this each later call would release again.
    backHeld_ = back_.bytes.size();
}

std::int64_t OutputBuffer::acceptedBytes() {
    std::lock_guard guard(lock_);
    return accepted_;
}

std::int64_t OutputBuffer::refusedBytes() {
    std::lock_guard guard(lock_);
    return refused_;
}

} // namespace corvane
