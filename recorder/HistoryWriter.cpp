#include "recorder/HistoryWriter.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <exception>
#include <utility>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/Files.hpp"
#include "core/base/FreedMemory.hpp"
#include "core/base/Unicode.hpp"
#include "core/base/Uuid.hpp"
#include "core/history/HistoryFolder.hpp"
#include "core/history/SecretRedactor.hpp"
#include "core/history/SessionHistoryPolicy.hpp"
#include "recorder/ProcessNames.hpp"
#include "recorder/RecorderLog.hpp"
#include "recorder/SpareMemory.hpp"
#include "recorder/TerminalControl.hpp"
#include "recorder/ThreadPriority.hpp"

namespace corvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

SteadyClock::duration steadySeconds(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// A duty is woken for just after it is due, so that it is found due.
constexpr double dutySlack = 0.001;
// A wait for output with no end in sight.
constexpr auto noDeadline = std::chrono::hours(24);

Date after(Date date, double seconds) {
    return Date{date.timeIntervalSinceReferenceDate + seconds};
}

// One clock that is never set, read as the wall clock and as the monotonic one.
HistoryWriter::MonotonicClock readAsMonotonic(HistoryWriter::Clock clock) {
    return [clock = std::move(clock)] { return clock().timeIntervalSinceReferenceDate; };
}

std::string errorText(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const HistoryDatabase::Failure*>(&error)) return failure->description();
    return error.what();
}

} // namespace

double HistoryWriter::monotonicSeconds() {
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

HistoryWriter::HistoryWriter(Configuration configuration, OutputBuffer& buffer)
    : HistoryWriter(std::move(configuration), buffer, Date::now, monotonicSeconds) {}

HistoryWriter::HistoryWriter(Configuration configuration, OutputBuffer& buffer, Clock clock)
    : HistoryWriter(std::move(configuration), buffer, clock, readAsMonotonic(clock)) {}

HistoryWriter::HistoryWriter(Configuration configuration, OutputBuffer& buffer, Clock clock,
                             MonotonicClock monotonic)
    : config(std::move(configuration)), buffer(buffer),
      processor(static_cast<int>(config.session.cols), static_cast<int>(config.session.rows)),
      cols(config.session.cols), rows(config.session.rows), clock_(std::move(clock)),
      monotonic_(std::move(monotonic)),
      monotonicStart_(monotonic_() - (clock_().timeIntervalSinceReferenceDate -
                                      config.start.timeIntervalSinceReferenceDate)) {
    raw.reserve(2 * saveSoonerBytes);
    // The folder's bytes as they are, only what a key's bytes are masked.
    if (config.session.cwd) SecretRedactor::redactInPlace(*config.session.cwd);
}

HistoryWriter::~HistoryWriter() {
    if (thread.joinable()) {
        {
            std::lock_guard guard(finishLock);
            finishRequested = true;
        }
        // It may sleep until output comes (when history is unavailable).
        buffer.wake();
        thread.join();
    }
}

void HistoryWriter::start() {
    thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "history-writer");
        ThreadPriority::lowerForRecording();
        run();
    });
}

bool HistoryWriter::finish(std::optional<std::int32_t> code, double seconds) {
    requestFinish(code, seconds);
    if (!done.try_acquire_for(std::chrono::duration<double>(seconds))) {
        if (const std::int64_t unsaved = unsavedBytes(); unsaved > 0)
            log("the history writer did not finish in time; " + std::to_string(unsaved) +
                " bytes of output are left unsaved");
        return false;
    }
    if (thread.joinable()) thread.join();
    return true;
}

void HistoryWriter::requestFinish(std::optional<std::int32_t> code, double seconds) {
    {
        std::lock_guard guard(finishLock);
        finishRequested = true;
        exitCode = code;
        const double now = monotonicNow();
        takeOutputUntil_ = now + seconds * finishTakingShare;
        storeUntil_ = now + seconds * finishStoringShare;
    }
    buffer.wake();
}

std::int64_t HistoryWriter::unsavedBytes() {
    return buffer.acceptedBytes() - settled_.load() + buffer.refusedBytes() - refusedCounted_.load();
}

RecordingState HistoryWriter::recordingState() const {
    const RecordingState outcome = outcome_.load();
    if (isFinal(outcome)) return outcome;
    if (!folderChecked_.load()) return RecordingState::starting;
    if (HistoryFolder::isPaused(*folder_)) return RecordingState::pausedForAll;
    if (!HistoryFolder::isEnabled(*folder_)) return RecordingState::off;
    return RecordingState::stored;
}

bool HistoryWriter::pausedForAllTerminals() const {
    // Nothing is stored in a history folder not found safe (yet).
    if (!folderChecked_.load()) return true;
    return HistoryFolder::isPaused(*folder_) || !HistoryFolder::isEnabled(*folder_);
}

bool HistoryWriter::finishWasRequested() {
    std::lock_guard guard(finishLock);
    return finishRequested;
}

std::optional<double> HistoryWriter::takeOutputUntil() {
    std::lock_guard guard(finishLock);
    return takeOutputUntil_;
}

std::optional<double> HistoryWriter::storeUntil() {
    std::lock_guard guard(finishLock);
    return storeUntil_;
}

double HistoryWriter::offsetNow() const {
    return now().timeIntervalSinceReferenceDate - config.start.timeIntervalSinceReferenceDate;
}

void HistoryWriter::log(const std::string& message) const {
    // Not even a log goes into a history folder that was not found safe.
    if (!folderChecked_.load()) return;
    RecorderLog::write(message, *folder_);
}

void HistoryWriter::run() {
    // The relay loop hears signals through its self-pipe; here they would
    // only interrupt the database's system calls.
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGWINCH, SIGCHLD, SIGUSR1, SIGUSR2, SIGHUP, SIGTERM, TerminalControl::statusSignal})
        sigaddset(&handled, signal);
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);

    if (!open()) {
        outcome_.store(RecordingState::unavailable);
        while (!finishWasRequested()) {
            const auto taken = SteadyClock::now();
            const OutputBuffer::Batch& batch = buffer.take();
            settle(batch.bytes.size());
            refusedCounted_ += batch.refusedBytes;
            // Drained when output comes, at most every 0.25 s.
            if (buffer.waitForEvents(taken + noDeadline) && !finishWasRequested())
                buffer.waitForOutput(taken + steadySeconds(unavailableInterval), buffer.capacity);
        }
        done.release();
        return;
    }
    saveInTheBackground();
    while (true) {
        const auto started = SteadyClock::now();
        const bool finishing = finishWasRequested();
        step();
        if (finishing) {
            finishSession();
            break;
        }
        waitForWork(started);
    }
    done.release();
}

void HistoryWriter::waitForWork(SteadyClock::time_point stepStarted) {
    // The flags are checked within a second in any case.
    double seconds = std::clamp(nextDutyAt() - monotonicNow(), 0.0, flagInterval);
    // A duty still due after the step that was to do it (the relay's clock
    // and the writer's disagree about the end of reprint mode, say) is
    // looked at again at the steps' pace, not at once.
    const bool dueAgain = seconds == 0 && pastDue_;
    pastDue_ = seconds == 0;
    if (dueAgain) seconds = stepInterval;
    const auto due = SteadyClock::now() + steadySeconds(seconds + dutySlack);
    if (!buffer.waitForEvents(due) || finishWasRequested()) return;
    // Output flows: steps start every 0.1 s, and sooner when half a megabyte
    // of output waits (a flood), or when the session ends.
    buffer.waitForOutput(std::min(due, stepStarted + steadySeconds(stepInterval)), saveSoonerBytes);
}

void HistoryWriter::saveInTheBackground() {
    if (!db || !sessionID || saver_) return;
    saver_ = std::make_unique<HistorySaver>(
        *db, *sessionID, static_cast<std::int64_t>(busyKeepBytes), busyLimit,
        [this](std::int64_t newCols, std::int64_t newRows) { return newSessionRecord(newCols, newRows); },
        monotonic_, [this](const std::string& message) { log(message); },
        // Made when output is dropped, stored before what follows it.
        [this] {
            return HistoryDatabase::NewLine{offsetNow(), HistoryLine::Kind::marker,
                                            std::string(notSavedMarker)};
        },
        settled_,
        // What became of a save is taken at once, not at the next duty.
        [this] { buffer.wake(); });
}

void HistoryWriter::takeOutcome() {
    if (!saver_) return;
    const HistorySaver::Outcome outcome = saver_->outcome();
    if (outcome.newSession) continueInNewSession();
    if (outcome.stopped) storing_ = false;
}

bool HistoryWriter::open() {
    // The history folder holds the hook every new shell runs: it is used
    // only when nobody else can change it or anything on its way, and kept
    // the user's alone. One that is not gets nothing, not even a log line
    // (the application says why when it writes the hook).
    try {
        folder_ = std::make_unique<CheckedFolder>(HistoryFolder::open(config.paths.historyFolder, true));
    } catch (const std::exception&) {
        return false;
    }
    folderChecked_.store(true);
    // A file someone planted there, or a link, is neither read nor written.
    try {
        HistoryFolder::checkFiles(*folder_);
    } catch (const CheckedFolder::Failure& refused) {
        log("session history unavailable: " + std::string(refused.what()));
        return false;
    }
    // Another writer (the application's deletions and compaction, say) may
    // hold the database longer than the busy time-out: it is tried again
    // while the output waits in the buffer.
    const auto first = std::chrono::steady_clock::now();
    std::unique_ptr<HistoryDatabase> database;
    while (true) {
        try {
            if (!database) database = std::make_unique<HistoryDatabase>(*folder_, HistoryDatabase::fileName, false);
            sessionID = database->createSession(config.session);
            db = std::move(database);
            // The size the session starts with, ahead of any output: an
            // export's header takes it from here.
            timing.push_back(ChunkCodec::Event::resize(0, cols, rows));
            return true;
        } catch (const HistoryDatabase::Failure& failure) {
            const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - first;
            if (failure.isBusy() && waited.count() < busyLimit && !finishWasRequested()) {
                sleepSeconds(openRetryInterval);
                continue;
            }
            log("session history unavailable: " + unavailableReason(failure));
        } catch (const std::exception& error) {
            log("session history unavailable: " + unavailableReason(error));
        }
        sessionID.reset();
        return false;
    }
}

std::string HistoryWriter::unavailableReason(const std::exception& error) const {
    // SQLite blames the database when it cannot write the files beside it.
    const char* folder = config.paths.historyFolder.c_str();
    if (::access(folder, F_OK) == 0 && ::access(folder, W_OK | X_OK) != 0)
        return "the history folder " + config.paths.historyFolder + " can't be written to (" + errorText(error) + ")";
    return errorText(error);
}

void HistoryWriter::finishSession() {
    logOutputLeftOut();
    takeOutcome();
    if (keeping()) append(processor.assembler.finish(processor.screen), offsetNow());
    save(true);
    if (saver_) {
        sessionID = saver_->finish(storeUntil());
        takeOutcome();
        saver_.reset();
        if (!storing_) db.reset();
    }
    if (db && sessionID) {
        std::optional<std::int32_t> code;
        {
            std::lock_guard guard(finishLock);
            code = exitCode;
        }
        try {
            db->endSession(*sessionID, code, now());
        } catch (const std::exception&) {
            // The application's repair closes the row later.
        }
    }
}

void HistoryWriter::checkFlags() {
    lastFlagCheck = monotonicNow();
    const pid_t group = tcgetpgrp(config.masterFD);
    if (group > 0) {
        foreground = ProcessNames::program(group);
        // An interpreter's program may be a code string given on its command line.
        if (foreground) {
            std::string name = masked(*foreground);
            if (programs.size() < maxPrograms &&
                std::find(programs.begin(), programs.end(), name) == programs.end())
                programs.push_back(std::move(name));
        }
    }
    updatePause();
}

void HistoryWriter::step() {
    takeOutcome();
    if (since(lastFlagCheck) >= flagInterval) checkFlags();

    OutputBuffer::Batch& batch = buffer.take();
    consumeBatch(batch);
    refusedTaken_ += batch.refusedBytes;
    takenSinceRelease_ += static_cast<std::int64_t>(batch.bytes.size());

    if (batch.events.empty()) {
        processor.assembler.clock = outputClockNow();
        std::vector<TranscriptAssembler::Line> lines;
        processor.collect(lines);
        if (keeping()) append(std::move(lines), offsetNow());
    }
    processor.droppedRows = false;
    noteFollowedHold();

    if (processor.screen.isAlternateScreen() && !alternateSampledSinceData &&
        since(lastDataAt) >= alternateQuiet) {
        alternateSampledSinceData = true;
        if (keeping()) append(processor.assembler.snapshotAlternateScreen(processor.screen), offsetNow());
    }

    save(false);
    if (batch.events.empty()) releaseAfterFlood();
    outcome_.store(truncated                     ? RecordingState::sizeLimit
                   : db && sessionID && storing_ ? RecordingState::stored
                                                 : RecordingState::failed);
}

Date HistoryWriter::nextDuty() const {
    return after(now(), nextDutyAt() - monotonicNow());
}

double HistoryWriter::nextDutyAt() const {
    double due = lastFlagCheck + flagInterval;
    if (const std::optional<double> save = saveDue()) due = std::min(due, *save);
    if (processor.screen.isAlternateScreen() && !alternateSampledSinceData)
        due = std::min(due, lastDataAt + alternateQuiet);
    // Reprint mode ends once its time-out has passed (strictly).
    if (const std::optional<double> ends = processor.assembler.reprintTimeoutAt())
        due = std::min(due, monotonicStart_ + (*ends + dutySlack));
    return due;
}

std::optional<double> HistoryWriter::saveDue() const {
    if (!db || !sessionID || !storing_) return std::nullopt;
    if (raw.empty() && lines.empty() && !tailMayHaveChanged()) return savedAt_ + keepAliveInterval;
    const double due = savedAt_ + saveInterval;
    // Held back: the end of a possible secret may still come; the output
    // held for possible keys followed gives way on time.
    if (heldSince && raw.size() < saveSoonerBytes && processor.mightBeInsideSecret()) {
        double until = *heldSince + secretHold;
        if (followedHeldSince_) until = std::min(until, *followedHeldSince_ + secretHold);
        return std::max(due, until);
    }
    return due;
}

void HistoryWriter::releaseAfterFlood() {
    buffer.releaseSpareStorage();
    // The saves of the flood are freed once stored. Released in the middle
    // of a flood, or while its last output still waited to be saved, the
    // end of it is released once more, when that output is saved.
    const bool tail = releaseTail_ && raw.empty();
    if ((takenSinceRelease_ < floodBytes && !tail) || (saver_ && !saver_->idle())) return;
    releaseTail_ = takenSinceRelease_ >= floodBytes || !raw.empty();
    takenSinceRelease_ = 0;
    SpareMemory::releaseBeyondContents(raw);
    processor.screen.releaseReadRows(processor.assembler.nextRow());
    processor.assembler.forgetGoneRows();
    if (saver_) {
        saver_->releaseMemory();
        return;
    }
    if (db) db->releaseMemory();
    ChunkCodec::releaseRoom();
    FreedMemory::returnNow();
}

void HistoryWriter::consumeBatch(OutputBuffer::Batch& batch) {
    std::size_t position = 0;
    for (const OutputBuffer::ChunkEvent& event : batch.events) {
        if (const OutputBuffer::ChunkEvent::Resize* resize = event.asResize()) {
            cols = resize->cols;
            rows = resize->rows;
            if (cols >= 2 && rows >= 1 && (cols != processor.screen.cols() || rows != processor.screen.rows())) {
                processor.screen.resize(static_cast<int>(cols), static_cast<int>(rows));
                screenChanged();
            }
            if (keeping()) timing.push_back(ChunkCodec::Event::resize(resize->time, cols, rows));
        } else if (const OutputBuffer::ChunkEvent::TerminalPause* pause = event.asTerminalPause()) {
            terminalPaused = pause->paused;
            updatePause(pause->time);
        } else if (const OutputBuffer::ChunkEvent::Refused* refused = event.asRefused()) {
            // Left out at the end, it is part of the gap marked there.
            if (!droppingAtEnd_) addMarkerAfterShownLines(tooFastMarker, refused->time);
        } else if (const OutputBuffer::ChunkEvent::Output* output = event.asOutput()) {
            std::size_t length = std::min(static_cast<std::size_t>(output->length), batch.bytes.size() - position);
            // A large output event is taken in pieces, each saved once 512 KiB
            // wait, so what a flood keeps in memory stays small. A busy
            // database is tried again only at the end of the step, and a
            // secret that may go on into the next piece is kept back until
            // its end has been masked in what is kept.
            while (length > 0) {
                // At the session's end, in smaller pieces, and only while
                // there is time to store what was taken and end the session.
                const std::optional<double> until = takeOutputUntil();
                if (until && !droppingAtEnd_ && monotonicNow() >= *until) dropFromHere(output->time);
                if (droppingAtEnd_) {
                    // Counted in the log, and settled then.
                    if (keeping())
                        droppedAtEnd_ += static_cast<std::int64_t>(length);
                    else
                        settle(length);
                    position += length;
                    break;
                }
                const std::size_t piece = std::min(length, until ? finishPieceBytes : saveSoonerBytes);
                consumeOutput(std::span(batch.bytes.data() + position, piece), output->time);
                position += piece;
                length -= piece;
                if (raw.size() >= saveSoonerBytes && !busySince && !processor.mightBeInsideSecret())
                    save(false);
            }
        }
    }
}

void HistoryWriter::logOutputLeftOut() {
    if (refusedTaken_ == 0 && droppedAtEnd_ == 0) return;
    std::string message = "this session's output not saved: ";
    if (refusedTaken_ > 0) message += std::to_string(refusedTaken_) + " bytes came too fast to record";
    if (refusedTaken_ > 0 && droppedAtEnd_ > 0) message += ", ";
    if (droppedAtEnd_ > 0)
        message += std::to_string(droppedAtEnd_) + " bytes came with no time left to record them as it ended";
    log(message);
    refusedCounted_ = refusedTaken_;
    settle(static_cast<std::size_t>(droppedAtEnd_));
}

void HistoryWriter::dropFromHere(double time) {
    droppingAtEnd_ = true;
    addMarkerAfterShownLines(notSavedMarker, time);
}

void HistoryWriter::consumeOutput(std::span<std::uint8_t> chunk, double time) {
    std::vector<TranscriptAssembler::Line> assembled = processor.consume(chunk, time);
    screenChanged();
    lastDataAt = monotonicNow();
    alternateSampledSinceData = false;
    if (!keeping()) {
        // What drew a secret before the pause is masked all the same.
        maskKept(processor.earlierMasks);
        settle(chunk.size());
        return;
    }
    if (processor.lastRetroactiveMask > 0) {
        const std::size_t masked = std::min(static_cast<std::size_t>(processor.lastRetroactiveMask), raw.size());
        std::fill(raw.end() - static_cast<std::ptrdiff_t>(masked), raw.end(), SecretRedactor::mask);
    }
    maskKept(processor.earlierMasks);
    if (!rawStart) rawStart = time;
    keepRaw(chunk, processor.screen.fed() - chunk.size());
    timing.push_back(ChunkCodec::Event::output(time, static_cast<std::int64_t>(chunk.size())));
    append(std::move(assembled), time);
}

void HistoryWriter::keepRaw(std::span<const std::uint8_t> chunk, std::uint64_t offset) {
    if (rawRuns.empty() || rawRuns.back().offset + (raw.size() - rawRuns.back().at) != offset)
        rawRuns.push_back({offset, raw.size()});
    raw.insert(raw.end(), chunk.begin(), chunk.end());
}

void HistoryWriter::dropRaw(std::size_t bytes) {
    raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(bytes));
    std::size_t gone = 0;
    for (std::size_t k = 0; k < rawRuns.size(); ++k) {
        RawRun& run = rawRuns[k];
        const std::size_t end = k + 1 < rawRuns.size() ? rawRuns[k + 1].at : raw.size() + bytes;
        if (end <= bytes) {
            ++gone;
            continue;
        }
        if (run.at < bytes) {
            run.offset += bytes - run.at;
            run.at = bytes;
        }
        run.at -= bytes;
    }
    rawRuns.erase(rawRuns.begin(), rawRuns.begin() + static_cast<std::ptrdiff_t>(gone));
}

std::optional<std::size_t> HistoryWriter::rawIndex(std::uint64_t offset) const {
    for (std::size_t k = 0; k < rawRuns.size(); ++k) {
        const std::size_t end = k + 1 < rawRuns.size() ? rawRuns[k + 1].at : raw.size();
        const RawRun& run = rawRuns[k];
        if (offset >= run.offset && offset - run.offset < end - run.at) return run.at + (offset - run.offset);
    }
    return std::nullopt;
}

void HistoryWriter::maskKept(const std::vector<EmulatorScreen::MaskedByte>& masks) {
    for (const EmulatorScreen::MaskedByte& mask : masks)
        if (const std::optional<std::size_t> at = rawIndex(mask.offset); at && raw[*at] == mask.byte)
            raw[*at] = SecretRedactor::mask;
}

std::optional<std::uint64_t> HistoryWriter::followedFrom() const {
    std::optional<std::uint64_t> earliest;
    for (const std::uint64_t offset : processor.screen.possibleSecretBytes())
        if (offset >= followedMaskedUpTo_ && (!earliest || offset < *earliest)) earliest = offset;
    return earliest;
}

void HistoryWriter::noteFollowedHold() {
    if (!followedFrom())
        followedHeldSince_.reset();
    else if (!followedHeldSince_)
        followedHeldSince_ = monotonicNow();
}

std::size_t HistoryWriter::heldBytes() {
    std::size_t held = 0;
    // Bytes that may still begin a secret stay where a later mask reaches them.
    if (processor.redactor.mightBeInsideSecret()) held = std::min(processor.redactor.carriedBytes(), raw.size());
    const std::optional<std::uint64_t> from = followedFrom();
    if (!from) return held;
    // The first kept byte at or after the earliest that drew it.
    std::optional<std::size_t> at = rawIndex(*from);
    for (const RawRun& run : rawRuns)
        if (!at && run.offset > *from) at = run.at;
    const bool inTime = !followedHeldSince_ || since(*followedHeldSince_) < secretHold;
    if (!at || (inTime && raw.size() - *at <= mostHeldBytes))
        return std::max(held, at ? raw.size() - *at : 0);
    // A key half typed in an editor, or a program drawing elsewhere while the
    // cursor stays put, could hold everything back: what is still undecided
    // is masked, and the output goes on to be stored. The bytes the
    // redactor still carries stay held as they are, and followed.
    const std::size_t saving = raw.size() - held;
    for (const std::uint64_t offset : processor.screen.possibleSecretBytes())
        if (const std::optional<std::size_t> byte = rawIndex(offset);
            byte && *byte < saving && ScreenLine::maySecret(raw[*byte]))
            raw[*byte] = SecretRedactor::mask;
    followedMaskedUpTo_ = held > 0 ? rawOffset(saving) : processor.screen.fed();
    followedHeldSince_.reset();
    return held;
}

std::uint64_t HistoryWriter::rawOffset(std::size_t at) const {
    std::uint64_t offset = processor.screen.fed();
    for (const RawRun& run : rawRuns)
        if (run.at <= at) offset = run.offset + (at - run.at);
    return offset;
}

void HistoryWriter::append(std::vector<TranscriptAssembler::Line>&& assembled, std::optional<double> at) {
    for (TranscriptAssembler::Line& line : assembled) {
        if (!gaps_.keeps(line.kind, line.text)) continue;
        const double offset = at ? *at : offsetNow();
        // Valid text is masked later, off this thread when saves are stored
        // in the background; other text is also repaired, which may change
        // its length, and the size limit counts stored lengths.
        if (!isValidUtf8(line.text)) {
            lines.push_back({offset, line.kind, SecretRedactor::redacting(line.text)});
            continue;
        }
        linesToMask.push_back(lines.size());
        if (!saver_) {
            lines.push_back({offset, line.kind, std::move(line.text)});
            continue;
        }
        // The packer makes the line's text.
        lines.push_back({offset, line.kind, {}});
        textsToMask += line.text;
        textLengths.push_back(line.text.size());
    }
}

void HistoryWriter::addMarker(std::string_view text, std::optional<double> at) {
    if (!gaps_.keeps(HistoryLine::Kind::marker, text)) return;
    lines.push_back({at ? *at : offsetNow(), HistoryLine::Kind::marker, std::string(text)});
}

void HistoryWriter::addMarkerAfterShownLines(std::string_view text, std::optional<double> at) {
    if (!keeping()) return;
    append(processor.assembler.linesBeforeMarker(processor.screen), at);
    addMarker(text, at);
}

void HistoryWriter::clearBatch() {
    raw.clear();
    rawRuns.clear();
    timing.clear();
    lines.clear();
    linesToMask.clear();
    textsToMask.clear();
    textLengths.clear();
    rawStart.reset();
}

void HistoryWriter::save(bool force) {
    if (!force && since(savedAt_) < saveInterval && raw.size() < saveSoonerBytes) return;
    if (!db || !sessionID || !storing_) {
        settle(raw.size());
        clearBatch();
        return;
    }
    const bool maybeSecret = !force && processor.mightBeInsideSecret();
    const bool followedTooLong = followedHeldSince_ && since(*followedHeldSince_) >= secretHold;
    if (maybeSecret && raw.size() <= saveSoonerBytes - 1 && !followedTooLong) {
        if (!heldSince) heldSince = monotonicNow();
        // The end of a secret may still arrive and be masked in what is kept.
        if (since(*heldSince) < secretHold) return;
    }
    heldSince.reset();
    // What may yet turn out to be a secret (what the redactor still carries,
    // the output that drew the possible keys the screen follows): those bytes
    // stay in `raw`, where a later mask reaches them, until the key is
    // decided or the session ends.
    const std::size_t held = maybeSecret ? heldBytes() : 0;
    const std::size_t saving = raw.size() - held;

    const std::optional<std::string> tail = currentTail(maybeSecret);
    const bool tailChanged = tail != lastTail;
    if (!force && saving == 0 && lines.empty() && !tailChanged && since(savedAt_) < keepAliveInterval) return;

    lastSave = now();
    savedAt_ = monotonicNow();
    TimingSplit split = splitTiming(saving);
    std::vector<HistoryDatabase::NewChunk> chunks;
    if (saving > 0 || !split.first.empty()) {
        const double offset = saving > 0 && rawStart ? *rawStart : offsetNow();
        // Compressed by the packer when saves are stored in the background.
        const std::span<const std::uint8_t> bytes(raw.data(), saving);
        chunks.push_back({offset, static_cast<std::int64_t>(saving),
                          saver_ ? std::vector<std::uint8_t>(bytes.begin(), bytes.end()) : ChunkCodec::compress(bytes),
                          ChunkCodec::encodeTiming(split.first, offset)});
    }

    // A key decided since a program was named may stand in its name.
    if (!processor.screen.knownSecrets().empty())
        for (std::string& program : programs) processor.screen.knownSecrets().mask(program);

    if (saver_) {
        // Taken as stored now, so that what follows is kept (or not) as if it were.
        saved(saving, split, tail);
        HistorySaver::Save job{std::move(chunks), std::move(lines), tail, programs, cols, rows, truncated, now()};
        HistorySaver::Packing packing{true, std::move(linesToMask), std::move(textsToMask),
                                      std::move(textLengths)};
        lines.clear();
        linesToMask.clear();
        textsToMask.clear();
        textLengths.clear();
        checkSizeLimit();
        saver_->push(std::move(job), std::move(packing));
        return;
    }
    // Masked once: a busy database keeps them for the next save.
    for (const std::size_t line : linesToMask) SecretRedactor::redactInPlace(lines[line].text);
    linesToMask.clear();

    bool rowExists = false;
    try {
        rowExists = db->append(*sessionID, chunks, lines, tail, programs, cols, rows, truncated, now());
    } catch (const HistoryDatabase::Failure& failure) {
        if (failure.isBusy()) {
            if (!busySince) busySince = monotonicNow();
            const bool busyTooLong = since(*busySince) >= busyLimit;
            if (!busyTooLong && raw.size() <= busyKeepBytes) return;
            log(HistorySaver::busyDropMessage(busyTooLong, static_cast<std::int64_t>(raw.size())));
            busySince.reset();
            settle(raw.size());
            clearBatch();
            addMarker(notSavedMarker);
            return;
        }
        log("stopped recording: " + failure.description());
        settle(raw.size());
        db.reset();
        clearBatch();
        return;
    } catch (const std::exception& error) {
        log("stopped recording: " + std::string(error.what()));
        settle(raw.size());
        db.reset();
        clearBatch();
        return;
    }

    busySince.reset();
    settle(saving);
    saved(saving, split, tail);
    lines.clear();
    if (!rowExists) startNewSessionAfterDeletion(*db);
    checkSizeLimit();
}

std::optional<std::string> HistoryWriter::currentTail(bool maybeSecret) {
    if (!keeping()) return std::nullopt;
    if (tailVersion_ != screenVersion_) {
        tailVersion_ = screenVersion_;
        rowsShownWhilePaused = processor.assembler.stillShown(processor.screen, rowsShownWhilePaused);
        tail_.reset();
    }
    if (maybeSecret) return lastTail;
    // Nor is a screen that shows rows shown during a pause stored.
    if (!tail_) {
        tail_ = SecretRedactor::redacting(
            processor.assembler.visibleText(processor.screen, rowsShownWhilePaused));
        processor.screen.knownSecrets().mask(*tail_);
    }
    return tail_;
}

std::string HistoryWriter::masked(std::string text) const {
    SecretRedactor::redactInPlace(text);
    processor.screen.knownSecrets().mask(text);
    return text;
}

bool HistoryWriter::tailMayHaveChanged() const {
    if (!keeping()) return lastTail.has_value();
    return tailVersion_ != screenVersion_ || !tail_ || tail_ != lastTail;
}

void HistoryWriter::saved(std::size_t bytes, TimingSplit& split, const std::optional<std::string>& tail) {
    lastTail = tail;
    storedRaw += static_cast<std::int64_t>(bytes);
    for (const HistoryDatabase::NewLine& line : lines) storedText += static_cast<std::int64_t>(line.text.size());
    storedText += static_cast<std::int64_t>(textsToMask.size());
    dropRaw(bytes);
    timing = std::move(split.rest);
    rawStart = split.restStart;
}

void HistoryWriter::checkSizeLimit() {
    if (!truncated && (storedRaw >= SessionHistoryPolicy::maxRawBytesPerSession ||
                       storedText >= SessionHistoryPolicy::maxTranscriptBytesPerSession)) {
        truncated = true;
        addMarker(sizeLimitMarker);
    }
}

HistoryWriter::TimingSplit HistoryWriter::splitTiming(std::size_t bytes) const {
    TimingSplit split;
    std::size_t position = 0;
    for (const ChunkCodec::Event& event : timing) {
        const ChunkCodec::Event::Output* output = event.asOutput();
        if (!output) {
            // A resize goes with the output before it.
            (position <= bytes ? split.first : split.rest).push_back(event);
            continue;
        }
        const auto length = static_cast<std::size_t>(output->length);
        if (position + length <= bytes) {
            split.first.push_back(event);
        } else {
            const std::size_t before = position < bytes ? bytes - position : 0;
            if (before > 0) split.first.push_back(ChunkCodec::Event::output(output->offset, static_cast<std::int64_t>(before)));
            split.rest.push_back(ChunkCodec::Event::output(output->offset, static_cast<std::int64_t>(length - before)));
            if (!split.restStart) split.restStart = output->offset;
        }
        position += length;
    }
    return split;
}

HistoryDatabase::NewSession HistoryWriter::newSessionRecord(std::int64_t newCols, std::int64_t newRows) const {
    HistoryDatabase::NewSession session = config.session;
    session.uuid = lowercased(Uuid::random().uuidString());
    session.started = now();
    session.cols = newCols;
    session.rows = newRows;
    return session;
}

void HistoryWriter::startNewSessionAfterDeletion(HistoryDatabase& database) {
    try {
        sessionID = database.createSession(newSessionRecord(cols, rows));
    } catch (const std::exception&) {
        sessionID.reset();
    }
    continueInNewSession();
}

void HistoryWriter::continueInNewSession() {
    processor.assembler.skipToNow(processor.screen);
    storedRaw = 0;
    storedText = 0;
    // The new row starts at the current size too.
    timing.insert(timing.begin(), ChunkCodec::Event::resize(rawStart.value_or(offsetNow()), cols, rows));
}

void HistoryWriter::readExcludeFile() {
    const std::optional<struct stat> info =
        folder_ ? folder_->entry(HistoryFolder::excludeFileName) : std::nullopt;
    if (!info) {
        excluded.clear();
        return;
    }
    if (excludeModified && excludeModified->tv_sec == info->st_mtim.tv_sec &&
        excludeModified->tv_nsec == info->st_mtim.tv_nsec)
        return;
    excludeModified = info->st_mtim;
    excluded.clear();
    std::string text;
    try {
        // Only from a regular file of the user's: a FIFO would block here.
        text = folder_->readFile(HistoryFolder::excludeFileName, maxDocumentBytes);
    } catch (const std::exception&) {
        return;
    }
    if (!isValidUtf8(text)) return;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of("\n,", begin);
        if (end == std::string::npos) end = text.size();
        const std::string_view entry =
            trimmingWhitespaceAndNewlines(std::string_view(text).substr(begin, end - begin));
        if (!entry.empty()) excluded.insert(lowercased(entry));
        begin = end + 1;
    }
}

void HistoryWriter::updatePause(std::optional<double> at) {
    readExcludeFile();

    std::optional<std::string> reason;
    if (pausedForAllTerminals())
        reason = std::string(pausedReason);
    else if (terminalPaused)
        reason = std::string(terminalPausedReason);
    else if (foreground && excluded.contains(lowercased(*foreground)))
        reason = std::string(excludedReason) + masked(*foreground);

    if (!reason) {
        if (!pauseReason) return;
        if (paused) {
            paused = false;
            processor.screen.hideDrawing(false);
            // What was shown during the pause stays out of the transcript,
            // also when it scrolls away later.
            for (auto& row : processor.assembler.skipShownRows(processor.screen, rowsAtPause))
                rowsShownWhilePaused.push_back(std::move(row));
            rowsAtPause.clear();
            screenChanged();
            if (!truncated) addMarker(resumedMarker, at);
        }
        pauseReason.reset();
        return;
    }
    if (reason == pauseReason) return;
    if (!paused) {
        addMarkerAfterShownLines(*reason, at);
        rowsAtPause = processor.assembler.visibleRows(processor.screen);
    }
    paused = true;
    processor.screen.hideDrawing(true);
    pauseReason = reason;
}

} // namespace corvane
