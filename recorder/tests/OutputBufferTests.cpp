#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "recorder/OutputBuffer.hpp"

namespace corvane {
namespace {

using Event = OutputBuffer::ChunkEvent;

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(OutputBufferTest, OutputEventsMergeWhenCloseInTime) {
    struct Case {
        const char* name;
        std::vector<double> times; // one append of "ab" each
        std::vector<Event> expected;
    };
    const std::vector<Case> cases{
        {"one", {1.0}, {Event::output(1.0, 2)}},
        {"within 2 ms", {1.0, 1.0015}, {Event::output(1.0, 4)}},
        {"2 ms apart", {1.0, 1.002}, {Event::output(1.0, 2), Event::output(1.002, 2)}},
        {"merging keeps the first time", {1.0, 1.0015, 1.003}, {Event::output(1.0, 4), Event::output(1.003, 2)}},
    };
    for (const Case& c : cases) {
        OutputBuffer buffer(1024);
        for (double t : c.times) EXPECT_TRUE(buffer.append(bytes("ab"), t)) << c.name;
        const OutputBuffer::Batch& batch = buffer.take();
        EXPECT_EQ(batch.events, c.expected) << c.name;
        EXPECT_EQ(batch.bytes.size(), 2 * c.times.size()) << c.name;
        EXPECT_FALSE(batch.dropped) << c.name;
    }
}

TEST(OutputBufferTest, ManyEventsMergeIntoTheLast) {
    OutputBuffer buffer(1 << 20);
    for (int k = 0; k < 5000; ++k) buffer.append(bytes("x"), k * 1.0);
    const OutputBuffer::Batch& batch = buffer.take();
    ASSERT_EQ(batch.events.size(), 4096u);
    EXPECT_EQ(batch.events.back(), Event::output(4095.0, 5000 - 4095));
}

TEST(OutputBufferTest, OutputThatDoesNotFitIsRefusedWhole) {
    OutputBuffer buffer(10);
    EXPECT_TRUE(buffer.append(bytes("12345678"), 0));
    EXPECT_FALSE(buffer.append(bytes("abc"), 1));
    EXPECT_FALSE(buffer.append(bytes("def"), 1.5)); // the first refusal of a batch is its event
    EXPECT_TRUE(buffer.append(bytes("90"), 2));
    OutputBuffer::Batch& batch = buffer.take();
    EXPECT_EQ(std::string(batch.bytes.begin(), batch.bytes.end()), "1234567890");
    EXPECT_TRUE(batch.dropped);
    EXPECT_EQ(batch.refusedBytes, 6);
    EXPECT_EQ(batch.events, (std::vector<Event>{Event::output(0, 8), Event::refused(1), Event::output(2, 2)}));

    // The next batch starts empty and undropped, with its storage kept.
    EXPECT_TRUE(buffer.append(bytes("abc"), 3));
    OutputBuffer::Batch& next = buffer.take();
    EXPECT_EQ(std::string(next.bytes.begin(), next.bytes.end()), "abc");
    EXPECT_FALSE(next.dropped);
    EXPECT_EQ(next.refusedBytes, 0);
    EXPECT_EQ(buffer.acceptedBytes(), 13);
    EXPECT_EQ(buffer.refusedBytes(), 6);
    EXPECT_GE(next.bytes.capacity(), 10u);
    EXPECT_TRUE(buffer.take().events.empty());
}

// Output that fits again after a refusal is taken: each run of refusals
// after anything else is a gap of its own, an event at its place, so that
// none is missing in silence. A refusal that fills the event list closes
// the batch: the rest of it is one gap.
TEST(OutputBufferTest, EachGapInTheOutputIsAnEventAtItsPlace) {
    OutputBuffer buffer(10);
    EXPECT_TRUE(buffer.append(bytes("1234"), 0));
    EXPECT_FALSE(buffer.append(bytes("too long"), 1));
    EXPECT_FALSE(buffer.append(bytes("too long"), 1.5)); // the same gap
    EXPECT_TRUE(buffer.append(bytes("56"), 2));
    EXPECT_FALSE(buffer.append(bytes("abcdefgh"), 3));
    EXPECT_TRUE(buffer.append(bytes("7"), 4));
    buffer.resize(5, 100, 30);
    EXPECT_FALSE(buffer.append(bytes("wxyz"), 6));
    EXPECT_EQ(
        buffer.take().events,
        (std::vector<Event>{Event::output(0, 4), Event::refused(1), Event::output(2, 2), Event::refused(3),
                            Event::output(4, 1), Event::resize(5, 100, 30), Event::refused(6)}));

    OutputBuffer full(1 << 16);
    const std::vector<std::uint8_t> tooLarge((1 << 16) + 1, 'z');
    for (std::size_t k = 0; k < OutputBuffer::reservedEvents / 2; ++k) {
        EXPECT_TRUE(full.append(bytes("x"), static_cast<double>(k)));
        EXPECT_FALSE(full.append(tooLarge, static_cast<double>(k) + 0.5));
    }
    EXPECT_FALSE(full.append(bytes("y"), 10000)); // the batch is closed
    OutputBuffer::Batch& batch = full.take();
    EXPECT_EQ(batch.events.size(), OutputBuffer::reservedEvents);
    EXPECT_EQ(batch.events.back(), Event::refused(OutputBuffer::reservedEvents / 2 - 0.5));
    EXPECT_EQ(batch.bytes.size(), OutputBuffer::reservedEvents / 2);
    EXPECT_TRUE(full.append(bytes("y"), 10001)); // the next batch is open
}

TEST(OutputBufferTest, ABurstOfResizesKeepsTheNewestSize) {
    OutputBuffer buffer(1024);
    for (int k = 0; k < 20; ++k) buffer.resize(k * 0.5, 80 + k, 24);
    buffer.append(bytes("x"), 10);
    buffer.resize(11, 100, 30);
    EXPECT_EQ(buffer.take().events,
              (std::vector<Event>{Event::resize(9.5, 99, 24), Event::output(10, 1), Event::resize(11, 100, 30)}));

    // A full event list takes no further resize.
    OutputBuffer large(1 << 20);
    for (int k = 0; k < 8192; ++k) {
        large.resize(k, 1, 1);
        large.append(bytes("x"), k + 0.5);
    }
    const std::vector<Event>& events = large.take().events;
    EXPECT_EQ(events.size(), 8192u);
    EXPECT_TRUE(events.back().asOutput());
}

TEST(OutputBufferTest, PausesGoInOrderAndAreNeverRefused) {
    OutputBuffer buffer(4);
    buffer.pauseTerminal(0.5, true);
    // A resume right after the pause keeps it (each leaves its marker); a
    // repeat changes nothing.
    buffer.pauseTerminal(0.6, false);
    buffer.pauseTerminal(0.7, false);
    EXPECT_TRUE(buffer.append(bytes("ab"), 1));
    EXPECT_FALSE(buffer.append(bytes("cde"), 2));
    buffer.pauseTerminal(3, true); // also when output was refused
    EXPECT_EQ(buffer.take().events,
              (std::vector<Event>{Event::terminalPause(0.5, true), Event::terminalPause(0.6, false),
                                  Event::output(1, 2), Event::refused(2), Event::terminalPause(3, true)}));

    // A full event list: a pause still takes its place, before the output
    // after it; only there a change right after another replaces it.
    OutputBuffer large(1 << 20);
    for (int k = 0; k < 4096; ++k) {
        large.resize(k, 1, 1);
        large.append(bytes("x"), k + 0.5);
    }
    large.pauseTerminal(5000, true);
    large.append(bytes("y"), 5000.5);
    large.pauseTerminal(5001, false);
    large.pauseTerminal(5002, true);
    large.append(bytes("z"), 5003);
    const std::vector<Event>& events = large.take().events;
    ASSERT_EQ(events.size(), 8196u);
    EXPECT_EQ(std::vector<Event>(events.end() - 5, events.end()),
              (std::vector<Event>{Event::output(4095.5, 1), Event::terminalPause(5000, true),
                                  Event::output(5000.5, 1), Event::terminalPause(5002, true),
                                  Event::output(5003, 1)}));
}

TEST(OutputBufferTest, AnIdleWriterWakesForAnythingTheRelayHandsOver) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(OutputBuffer&)> handOver; // from the relay's thread
        bool wakes;
    };
    const std::vector<Case> cases{
        {"output", [](OutputBuffer& b) { b.append(bytes("a"), 1); }, true},
        {"a resize", [](OutputBuffer& b) { b.resize(1, 100, 30); }, true},
        {"a pause", [](OutputBuffer& b) { b.pauseTerminal(1, true); }, true},
        {"the finish", [](OutputBuffer& b) { b.wake(); }, true},
        {"nothing", [](OutputBuffer&) {}, false},
    };
    for (const Case& c : cases) {
        OutputBuffer buffer(1024);
        std::thread relay([&] {
            std::this_thread::sleep_for(50ms);
            c.handOver(buffer);
        });
        // Without anything handed over, the wait lasts until its deadline.
        const auto deadline = std::chrono::steady_clock::now() + (c.wakes ? 60s : 300ms);
        EXPECT_EQ(buffer.waitForEvents(deadline), c.wakes) << c.name;
        EXPECT_EQ(std::chrono::steady_clock::now() < deadline, c.wakes) << c.name;
        relay.join();
    }
}

// Pages of `bytes`'s storage that are in memory.
std::size_t residentPages(const std::vector<std::uint8_t>& bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.capacity()) / page * page;
    std::vector<unsigned char> resident((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return 0;
    return static_cast<std::size_t>(
        std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
}

TEST(OutputBufferTest, TheStorageAFloodFilledGoesBackToTheSystemAndStaysReserved) {
    constexpr std::size_t flood = 1 << 20;
    OutputBuffer buffer(2 * flood);
    ASSERT_TRUE(buffer.append(std::vector<std::uint8_t>(flood, 'x'), 1));
    const std::uint8_t* filled = buffer.take().bytes.data();
    buffer.take(); // the other batch, untouched
    buffer.releaseSpareStorage();
    OutputBuffer::Batch& batch = buffer.take(); // the flood's batch again, emptied
    ASSERT_EQ(batch.bytes.data(), filled);
    EXPECT_GE(residentPages(batch.bytes), flood / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    buffer.releaseSpareStorage();
    EXPECT_LE(residentPages(batch.bytes), 1u);
    EXPECT_EQ(batch.bytes.capacity(), 2 * flood);
    // A batch that held little keeps its pages.
    ASSERT_TRUE(buffer.append(bytes("small"), 2));
    buffer.take();
    buffer.releaseSpareStorage();
    EXPECT_TRUE(buffer.append(std::vector<std::uint8_t>(flood, 'y'), 3));
    EXPECT_EQ(buffer.take().bytes, std::vector<std::uint8_t>(flood, 'y'));
}

} // namespace
} // namespace corvane
