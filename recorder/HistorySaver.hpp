#pragma once

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/Date.hpp"
#include "core/history/HistoryDatabase.hpp"

namespace corvane {

// The history writer's helpers while a session is recorded: a thread
// ("history-packer") that finishes the saves the writer cuts (compresses
// their raw output, masks their lines) and frees them once stored, and one
// ("history-saver") that stores them, in order, through the writer's one
// connection, while the writer goes on with the output that follows. Saves
// that wait while one is stored (a flood) are stored together in the next
// transaction. A database busy with another writer is tried again once a
// second, as the writer would try its next save; a minute of it, or more
// than `keepBytes` of raw output waiting, drops what waits, and the next
// save pushed starts with a marker line where that output is missing. What
// else happened comes back to the writer, which asks at every step and is
// told when there is news. With nothing to store, both threads sleep.
class HistorySaver {
public:
    // One save as the writer cut it; `rawBytes()` counts its raw output.
    using Save = HistoryDatabase::Batch;

    // What is left to do to a save before it is stored.
    struct Packing {
        bool compress = false;                 // its chunks hold raw output, to be compressed
        std::vector<std::size_t> linesToMask;  // its lines, valid UTF-8, whose secrets are still to be masked
        // The texts of the last `textLengths.size()` of those lines, one after
        // the other, each as long as given; those lines' own texts are empty
        // until packed. The thousands of texts of a flood are then made by
        // the packer, and not scattered among what the writer keeps for the
        // whole session.
        std::string texts = {};
        std::vector<std::size_t> textLengths = {};
    };
    // Does it; the packer calls it on each save in turn.
    static void pack(Save& save, const Packing& packing);

    // The recorder log's line when a busy database makes output be dropped:
    // it names the cause, a busy minute or more output waiting than may be kept.
    static std::string busyDropMessage(bool busyTooLong, std::int64_t bytes);

    // What became of the saves since the writer last asked.
    struct Outcome {
        bool newSession = false;       // the row was deleted: later saves went to a new one
        bool stopped = false;          // any other error: nothing more is stored

        bool any() const { return newSession || stopped; }
    };

    // Seconds on a clock that never jumps: the busy minute is measured on it.
    using Clock = std::function<double()>;
    // A new session row's record, for the size the terminal has then.
    using NewSession = std::function<HistoryDatabase::NewSession(std::int64_t cols, std::int64_t rows)>;
    using Log = std::function<void(const std::string&)>;
    // The marker line for output dropped now.
    using Marker = std::function<HistoryDatabase::NewLine()>;
    using Notify = std::function<void()>;

    static constexpr double retryInterval = 1;
    // The log is copied into the database once it has this many bytes of
    // pages and nothing was saved for `quietInterval`, or in any case once it
    // has `mostLogBytes`.
    static constexpr std::int64_t logBytesToCopy = std::int64_t{4} << 20;
    static constexpr std::int64_t mostLogBytes = std::int64_t{64} << 20;
    static constexpr double quietInterval = 1;

    // `settled` counts the raw output stored or dropped; `news` is called
    // (on the saver's thread) when the outcome has something to tell.
    HistorySaver(HistoryDatabase& db, std::int64_t sessionID, std::int64_t keepBytes, double busyLimit,
                 NewSession newSession, Clock clock, Log log, Marker notSaved,
                 std::atomic<std::int64_t>& settled, Notify news = {});
    ~HistorySaver();
    HistorySaver(const HistorySaver&) = delete;
    HistorySaver& operator=(const HistorySaver&) = delete;

    // Queues a save; waits while `keepBytes` of raw output wait to be stored
    // (unless the database is busy: then the wait would never end). The
    // first save queued after output was dropped gets the marker first.
    void push(Save save, Packing packing);
    // A save that is ready to be stored as it is.
    void push(Save save);
    Outcome outcome();
    // Nothing is queued, and every save stored has been freed.
    bool idle();
    // The database's cache and the allocator's free memory go back to the
    // system once nothing waits to be stored (on the saver's thread, which
    // owns the connection meanwhile).
    void releaseMemory();
    // Stores (or drops) everything queued, then ends the threads; the
    // connection is the caller's again. Returns the session row saved to.
    // With `storeUntil` (on its clock), saves are stored one at a time until
    // then, and what still waits then is dropped: the recorder log counts it
    // and a marker line stands where it is missing.
    std::optional<std::int64_t> finish(std::optional<double> storeUntil = std::nullopt);

private:
    struct Queued {
        Save save;
        Packing packing;
    };

    void run();
    void runPacker();
    // One attempt at the saves waiting.
    void store(std::unique_lock<std::mutex>& lock);
    // The first save queued is stored or dropped (it is packed).
    void pop();
    void dropAll(std::unique_lock<std::mutex>& lock);
    // Past the time limit of the end: drops what waits, and stores its marker.
    void dropAtTheEnd(std::unique_lock<std::mutex>& lock);
    double since(double then) const;
    static bool needsPacking(const Queued& queued);

    HistoryDatabase& db_;
    std::optional<std::int64_t> sessionID_;
    const std::int64_t keepBytes_;
    const double busyLimit_;
    NewSession newSession_;
    Clock clock_;
    Log log_;
    Marker notSaved_;
    std::atomic<std::int64_t>& settled_;
    Notify news_;

    std::mutex lock_;
    std::condition_variable changed_;
    // The packer's own, so that the saver's and the writer's news do not wake it.
    std::condition_variable packerWork_;
    std::deque<Queued> queue_;
    // The first `packed_` saves queued are ready to be stored; while
    // `packing_`, the packer works on the next one outside the lock.
    std::size_t packed_ = 0;
    bool packing_ = false;
    // Saves stored (or left out after a deleted row), for the packer to
    // free: freeing the thousands of lines of a flood's saves took the
    // saver's time, and held the lock meanwhile.
    std::vector<Save> stored_;
    bool freeing_ = false; // the packer frees stored saves outside the lock
    std::int64_t queuedBytes_ = 0;
    std::optional<double> busySince_;
    // Made when queued saves were dropped, for the next save pushed.
    std::optional<HistoryDatabase::NewLine> notSavedMarker_;
    // After a store that left `logBytesToCopy` in the log, a quiet second is
    // waited for to copy it.
    bool awaitQuiet_ = false;
    bool releasing_ = false; // memory is to go back once nothing waits
    // The packer is to give back the room compressing kept; the saver
    // gives memory back to the system after it.
    bool packerReleasing_ = false;
    bool finishing_ = false;
    std::optional<double> storeUntil_;
    bool stopped_ = false;
    Outcome outcome_;
    std::thread thread_;
    std::thread packer_;
};

} // namespace corvane
