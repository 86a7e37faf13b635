#include "recorder/HistorySaver.hpp"

#include <chrono>
#include <exception>
#include <utility>

#include <pthread.h>

namespace corvane {

std::int64_t HistorySaver::Save::rawBytes() const {
    std::int64_t bytes = 0;
    for (const HistoryDatabase::NewChunk& chunk : chunks) bytes += chunk.rawLength;
    return bytes;
}

HistorySaver::HistorySaver(HistoryDatabase& db, std::int64_t sessionID, std::int64_t keepBytes, double busyLimit,
                           NewSession newSession, Clock clock, Log log, std::atomic<std::int64_t>& settled)
    : db_(db),
      sessionID_(sessionID),
      keepBytes_(keepBytes),
      busyLimit_(busyLimit),
      newSession_(std::move(newSession)),
      clock_(std::move(clock)),
      log_(std::move(log)),
      settled_(settled) {
    db_.deferCheckpoints();
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "history-saver");
        run();
    });
}

HistorySaver::~HistorySaver() {
    finish();
}

double HistorySaver::since(Date then) const {
    return clock_().timeIntervalSinceReferenceDate - then.timeIntervalSinceReferenceDate;
}

void HistorySaver::push(Save save) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return queuedBytes_ < keepBytes_ || busySince_ || stopped_; });
    if (stopped_) {
        settled_ += save.rawBytes();
        return;
    }
    queuedBytes_ += save.rawBytes();
    queue_.push_back(std::move(save));
    changed_.notify_all();
}

HistorySaver::Outcome HistorySaver::outcome() {
    std::lock_guard guard(lock_);
    return std::exchange(outcome_, Outcome{});
}

std::optional<std::int64_t> HistorySaver::finish() {
    {
        std::lock_guard guard(lock_);
        finishing_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return sessionID_;
}

void HistorySaver::run() {
    std::unique_lock lock(lock_);
    while (true) {
        // Copying the log into the database would hold up the saves of a
        // flood: it waits for a quiet second (and is left to the next
        // connection at the end), unless the log grows too long.
        const bool quiet = !changed_.wait_for(lock, std::chrono::duration<double>(quietInterval),
                                              [&] { return !queue_.empty() || finishing_; });
        if (!stopped_ && (quiet || !queue_.empty()) && db_.logPages() >= (quiet ? logPagesToCopy : mostLogPages)) {
            lock.unlock();
            db_.checkpoint();
            lock.lock();
            continue;
        }
        if (quiet) continue;
        if (queue_.empty()) return;
        store(lock);
    }
}

void HistorySaver::store(std::unique_lock<std::mutex>& lock) {
    Save& save = queue_.front();
    const std::int64_t bytes = save.rawBytes();
    if (stopped_ || !sessionID_) {
        settled_ += bytes;
        queuedBytes_ -= bytes;
        queue_.pop_front();
        changed_.notify_all();
        return;
    }
    lock.unlock();
    // The queue's front stays put while it is stored: only this thread pops.
    bool rowExists = true;
    std::optional<HistoryDatabase::Failure> failure;
    std::optional<std::string> otherError;
    try {
        rowExists = db_.append(*sessionID_, save.chunks, save.lines, save.tail, save.programs, save.cols, save.rows,
                               save.truncated, save.at);
        if (!rowExists) {
            // Deleted by the application: the output goes on in a new row.
            try {
                sessionID_ = db_.createSession(newSession_(save.cols, save.rows));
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
        settled_ += bytes;
        queuedBytes_ -= bytes;
        queue_.pop_front();
        changed_.notify_all();
        return;
    }
    if (failure && failure->isBusy()) {
        if (!busySince_) busySince_ = clock_();
        changed_.notify_all(); // a writer waiting for room goes on
        if (since(*busySince_) < busyLimit_ && queuedBytes_ <= keepBytes_) {
            changed_.wait_for(lock, std::chrono::duration<double>(retryInterval), [&] { return finishing_; });
            return;
        }
        log_("database busy for over a minute; dropping " + std::to_string(queuedBytes_) + " bytes");
        busySince_.reset();
        outcome_.dropped = true;
        dropAll(lock);
        return;
    }
    log_("stopped recording: " + (failure ? failure->description() : *otherError));
    stopped_ = true;
    outcome_.stopped = true;
    dropAll(lock);
}

void HistorySaver::dropAll(std::unique_lock<std::mutex>&) {
    settled_ += queuedBytes_;
    queuedBytes_ = 0;
    queue_.clear();
    changed_.notify_all();
}

} // namespace corvane
