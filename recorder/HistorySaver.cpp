#include "recorder/HistorySaver.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <pthread.h>

#include "core/base/FreedMemory.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/SecretRedactor.hpp"
#include "recorder/ThreadPriority.hpp"

namespace corvane {

HistorySaver::HistorySaver(HistoryDatabase& db, std::int64_t sessionID, std::int64_t keepBytes,
                           double busyLimit, NewSession newSession, Clock clock, Log log, Marker notSaved,
                           std::atomic<std::int64_t>& settled, Notify news)
    : db_(db), sessionID_(sessionID), keepBytes_(keepBytes), busyLimit_(busyLimit),
      newSession_(std::move(newSession)), clock_(std::move(clock)), log_(std::move(log)),
      notSaved_(std::move(notSaved)), settled_(settled), news_(std::move(news)) {
    db_.deferCheckpoints();
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "history-saver");
        ThreadPriority::lowerForRecording();
        run();
    });
    packer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "history-packer");
        ThreadPriority::lowerForRecording();
        runPacker();
    });
}

HistorySaver::~HistorySaver() {
    finish();
}

double HistorySaver::since(double then) const {
    return clock_() - then;
}

void HistorySaver::pack(Save& save, const Packing& packing) {
    const std::size_t first =
        packing.linesToMask.size() - std::min(packing.textLengths.size(), packing.linesToMask.size());
    std::size_t at = 0;
    for (std::size_t k = first; k < packing.linesToMask.size(); ++k) {
        const std::size_t length = packing.textLengths[k - first];
        save.lines[packing.linesToMask[k]].text.assign(packing.texts, at, length);
        at += length;
    }
    for (const std::size_t line : packing.linesToMask) SecretRedactor::redactInPlace(save.lines[line].text);
    if (packing.compress)
        for (HistoryDatabase::NewChunk& chunk : save.chunks) chunk.data = ChunkCodec::compress(chunk.data);
}

std::string HistorySaver::busyDropMessage(bool busyTooLong, std::int64_t bytes) {
    return (busyTooLong ? "database busy for over a minute; dropping "
                        : "database busy with more output waiting than can be kept; dropping ") +
           std::to_string(bytes) + " bytes";
}

void HistorySaver::push(Save save) {
    push(std::move(save), Packing());
}

void HistorySaver::push(Save save, Packing packing) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return queuedBytes_ < keepBytes_ || busySince_ || stopped_; });
    if (stopped_) {
        settled_ += save.rawBytes();
        return;
    }
    if (notSavedMarker_) {
        // The output dropped came just before this save's.
        save.lines.insert(save.lines.begin(), std::move(*notSavedMarker_));
        notSavedMarker_.reset();
        for (std::size_t& line : packing.linesToMask)
            ++line;
    }
    queuedBytes_ += save.rawBytes();
    queue_.push_back({std::move(save), std::move(packing)});
    // A save with nothing to pack (a keep-alive, say) behind saves that are
    // packed goes straight to the saver.
    if (packed_ + 1 == queue_.size() && !packing_ && !needsPacking(queue_.back())) {
        ++packed_;
        changed_.notify_all();
        return;
    }
    packerWork_.notify_one();
}

bool HistorySaver::needsPacking(const Queued& queued) {
    return !queued.packing.linesToMask.empty() || (queued.packing.compress && !queued.save.chunks.empty());
}

HistorySaver::Outcome HistorySaver::outcome() {
    std::lock_guard guard(lock_);
    return std::exchange(outcome_, Outcome{});
}

bool HistorySaver::idle() {
    std::lock_guard guard(lock_);
    return queue_.empty() && stored_.empty() && !packing_ && !freeing_;
}

void HistorySaver::releaseMemory() {
    std::lock_guard guard(lock_);
    releasing_ = true;
    packerReleasing_ = true;
    changed_.notify_all();
    packerWork_.notify_all();
}

std::optional<std::int64_t> HistorySaver::finish(std::optional<double> storeUntil) {
    {
        std::lock_guard guard(lock_);
        finishing_ = true;
        storeUntil_ = storeUntil;
        changed_.notify_all();
        packerWork_.notify_all();
    }
    if (packer_.joinable()) packer_.join();
    if (thread_.joinable()) thread_.join();
    return sessionID_;
}

void HistorySaver::runPacker() {
    std::unique_lock lock(lock_);
    while (true) {
        // Stored saves are freed first, so that they never pile up; the
        // thread stays until the saver has stored the last.
        packerWork_.wait(lock, [&] {
            return packed_ < queue_.size() || !stored_.empty() || (finishing_ && queue_.empty()) || packerReleasing_;
        });
        if (!stored_.empty()) {
            std::vector<Save> freeing;
            freeing.swap(stored_);
            freeing_ = true;
            lock.unlock();
            freeing.clear();
            lock.lock();
            freeing_ = false;
            continue;
        }
        if (packerReleasing_ && packed_ == queue_.size()) {
            lock.unlock();
            ChunkCodec::releaseRoom();
            lock.lock();
            packerReleasing_ = false;
            changed_.notify_all();
            continue;
        }
        if (packed_ == queue_.size()) return; // finishing: nothing more comes
        // Stays put: the saver stores and drops only packed saves, and the
        // writer's pushes move no element.
        Queued& next = queue_[packed_];
        packing_ = true;
        lock.unlock();
        pack(next.save, next.packing);
        next.packing = Packing(); // its texts are the lines' now
        lock.lock();
        packing_ = false;
        ++packed_;
        changed_.notify_all();
    }
}

void HistorySaver::run() {
    std::unique_lock lock(lock_);
    while (true) {
        // Copying the log into the database would hold up the saves of a
        // flood: it waits for a quiet second (and is left to the next
        // connection at the end), unless the log grows too long. Until there
        // is something to store, or a log to copy, the thread sleeps.
        const auto work = [&] {
            return packed_ > 0 || (finishing_ && queue_.empty()) ||
                   (releasing_ && queue_.empty() && !packerReleasing_);
        };
        bool quiet = false;
        if (finishing_ && storeUntil_) {
            // What is not stored by then is left out.
            if (!queue_.empty() && since(*storeUntil_) >= 0) {
                dropAtTheEnd(lock);
                continue;
            }
            changed_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, -since(*storeUntil_))), work);
            if (!work()) continue;
        } else if (awaitQuiet_) {
            quiet = !changed_.wait_for(lock, std::chrono::duration<double>(quietInterval), work);
        } else {
            changed_.wait(lock, work);
        }
        if (!stopped_ && (quiet || packed_ > 0) && db_.logBytes() >= (quiet ? logBytesToCopy : mostLogBytes)) {
            lock.unlock();
            db_.checkpoint();
            lock.lock();
            awaitQuiet_ = false;
            continue;
        }
        if (quiet) {
            awaitQuiet_ = false;
            continue;
        }
        if (releasing_ && queue_.empty() && !packerReleasing_ && !finishing_) {
            releasing_ = false;
            const bool connected = !stopped_;
            lock.unlock();
            if (connected) db_.releaseMemory();
            FreedMemory::returnNow();
            lock.lock();
            continue;
        }
        if (queue_.empty()) return;
        const bool hadNews = outcome_.any();
        store(lock);
        // The log grows only by this connection's commits.
        awaitQuiet_ = !stopped_ && db_.logBytes() >= logBytesToCopy;
        if (news_ && !hadNews && outcome_.any()) {
            lock.unlock();
            news_();
            lock.lock();
        }
    }
}

void HistorySaver::store(std::unique_lock<std::mutex>& lock) {
    if (stopped_ || !sessionID_) {
        pop();
        changed_.notify_all();
        return;
    }
    // Everything waiting goes into one transaction: what storing each save in
    // turn would store, with fewer writes of the full-text index and the log.
    // The saves stay put in the queue while they are stored: only this thread
    // pops, and the writer's pushes move no element.
    std::vector<const Save*> group;
    // At the end with a time limit, one at a time: the limit is looked at between them.
    const std::size_t count = finishing_ && storeUntil_ ? 1 : packed_;
    for (std::size_t k = 0; k < count; ++k) group.push_back(&queue_[k].save);
    lock.unlock();
    bool rowExists = true;
    std::optional<HistoryDatabase::Failure> failure;
    std::optional<std::string> otherError;
    try {
        rowExists = db_.append(*sessionID_, group);
        if (!rowExists) {
            // Deleted by the application: the first save is left out, as the
            // writer's own save would be, and the rest go on in a new row.
            try {
                sessionID_ = db_.createSession(newSession_(group.front()->cols, group.front()->rows));
            } catch (const std::exception&) {
                sessionID_.reset();
            }
        }
    } catch (const HistoryDatabase::Failure& error) {
        failure = error;
    } catch (const std::exception& error) {
        otherError = error.what();
    }
    lock.lock();

    if (!failure && !otherError) {
        busySince_.reset();
        if (!rowExists) outcome_.newSession = true;
        for (std::size_t stored = rowExists ? group.size() : 1; stored > 0; --stored) pop();
        changed_.notify_all();
        return;
    }
    if (failure && failure->isBusy()) {
        if (!busySince_) busySince_ = clock_();
        changed_.notify_all(); // a writer waiting for room goes on
        const bool busyTooLong = since(*busySince_) >= busyLimit_;
        if (!busyTooLong && queuedBytes_ <= keepBytes_) {
            changed_.wait_for(lock, std::chrono::duration<double>(retryInterval), [&] { return finishing_; });
            return;
        }
        log_(busyDropMessage(busyTooLong, queuedBytes_));
        busySince_.reset();
        // For the next save pushed. A marker still queued goes with what is
        // dropped: this one marks the whole gap.
        notSavedMarker_ = notSaved_();
        dropAll(lock);
        return;
    }
    log_("stopped recording: " + (failure ? failure->description() : *otherError));
    stopped_ = true;
    outcome_.stopped = true;
    dropAll(lock);
}

void HistorySaver::pop() {
    Save& save = queue_.front().save;
    const std::int64_t bytes = save.rawBytes();
    settled_ += bytes;
    queuedBytes_ -= bytes;
    // A save without chunks or lines is freed here, without the packer.
    const bool toFree = !save.chunks.empty() || !save.lines.empty();
    if (toFree) stored_.push_back(std::move(save));
    queue_.pop_front();
    --packed_;
    if (toFree || (finishing_ && queue_.empty())) packerWork_.notify_one();
}

void HistorySaver::dropAtTheEnd(std::unique_lock<std::mutex>& lock) {
    // Not under the packer's hands.
    changed_.wait(lock, [&] { return !packing_; });
    if (queuedBytes_ > 0)
        log_("the session ended with " + std::to_string(queuedBytes_) +
             " bytes of output there was no time left to store; they are not saved");
    // Where it is missing, a marker with what the newest save left out would have set.
    Save marker;
    const Save& newest = queue_.back().save;
    marker.lines.push_back(notSaved_());
    marker.tail = newest.tail;
    marker.programs = newest.programs;
    marker.cols = newest.cols;
    marker.rows = newest.rows;
    marker.truncated = newest.truncated;
    marker.at = newest.at;
    dropAll(lock);
    if (stopped_ || !sessionID_) return;
    lock.unlock();
    try {
        db_.append(*sessionID_, std::vector<const Save*>{&marker});
    } catch (const std::exception&) {
        // The output is left out all the same; the log says so.
    }
    lock.lock();
}

void HistorySaver::dropAll(std::unique_lock<std::mutex>& lock) {
    // Not under the packer's hands.
    changed_.wait(lock, [&] { return !packing_; });
    settled_ += queuedBytes_;
    queuedBytes_ = 0;
    queue_.clear();
    packed_ = 0;
    changed_.notify_all();
    packerWork_.notify_all();
}

} // namespace corvane
