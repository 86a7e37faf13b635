#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/CheckedFolder.hpp"
#include "core/base/Date.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/ShellHook.hpp"
#include "recorder/GapMarkers.hpp"
#include "recorder/HistorySaver.hpp"
#include "recorder/OutputBuffer.hpp"
#include "recorder/RecordingState.hpp"
#include "recorder/TranscriptProcessor.hpp"

namespace corvane {

// The recorder's second thread: takes the output the relay loop copied into
// the output buffer, turns it into transcript lines, keeps the raw bytes with
// their timing, decides when recording pauses, and writes one session row.
// It owns the recorder's only database connection. The terminal never waits
// for it: a slow, busy, full or missing database makes it keep, drop or stop,
// with marker lines in the transcript and lines in the recorder log.
//
// Nothing drawn while recording is paused reaches what is stored (lines,
// tail, and so the search index and the exports), whatever later happens to
// its row; what was shown before the pause and after the resume is stored
// as usual. The pause keeps no raw output, and the screen hides what is
// drawn meanwhile (`EmulatorScreen::hideDrawing`): a row that is drawn on
// after the resume is stored with the cells the pause drew blank. A row
// that the pause changed and nothing changes after it is not stored at all,
// nor shown in the tail, even when it scrolls away later.
//
// What is stored about the session besides its output (the program list,
// the working folder, the tail, a marker that names a program) is masked as
// its lines are: the secrets the redactor finds in it, and whatever it shows
// of the secrets the session decided (`KnownSecrets.hpp`), a program's name
// again at each save (a key may be decided after the program was named).
class HistoryWriter {
public:
    struct Configuration {
        ShellHook::Paths paths;
        HistoryDatabase::NewSession session;
        int masterFD = -1;
        Date start; // the session's start; "offset now" counts from here
    };

    // The wall clock, for the times stored; tests pass their own.
    using Clock = std::function<Date()>;
    // Seconds on a clock that never jumps, for intervals and due times, so
    // that a wall clock set back or ahead moves no duty.
    using MonotonicClock = std::function<double()>;
    // The steady clock's seconds, the clock the writer's waits use.
    static double monotonicSeconds();

    // Fixed texts of marker lines.
    static constexpr std::string_view tooFastMarker = TranscriptProcessor::tooFastMarker;
    static constexpr std::string_view notSavedMarker = GapMarkers::notSaved;
    static constexpr std::string_view sizeLimitMarker =
        "Recording stopped: this session reached its size limit (the terminal keeps working)";
    static constexpr std::string_view resumedMarker = "Recording resumed";
    static constexpr std::string_view pausedReason = "Recording paused";
    static constexpr std::string_view terminalPausedReason = "Recording paused for this terminal";
    static constexpr std::string_view excludedReason = "Not recorded: ";

    // While output flows, steps start this often (sooner for a flood).
    static constexpr double stepInterval = 0.1;
    static constexpr double unavailableInterval = 0.25;
    // The pause flags and the foreground program are checked this often,
    // with or without output.
    static constexpr double flagInterval = 1;
    // A full-screen program is sampled after this much quiet.
    static constexpr double alternateQuiet = 1;
    static constexpr double saveInterval = 1;
    static constexpr std::size_t saveSoonerBytes = 0x80000;
    static constexpr double keepAliveInterval = 30;
    static constexpr double secretHold = 5;
    static constexpr std::size_t mostHeldBytes = saveSoonerBytes;
    static constexpr double busyLimit = 60;
    // A database busy when the session starts is tried this often, for
    // `busyLimit` seconds.
    static constexpr double openRetryInterval = 1;
    static constexpr std::size_t busyKeepBytes = 0x7FFFFF;
    static constexpr std::size_t maxPrograms = 30;
    // Output taken since memory last went back to the system that counts
    // as a flood: once it is over, what it needed goes back.
    static constexpr std::int64_t floodBytes = 0x80000;

    HistoryWriter(Configuration config, OutputBuffer& buffer);
    // A test's clock that is never set: it serves as the monotonic clock too.
    HistoryWriter(Configuration config, OutputBuffer& buffer, Clock clock);
    HistoryWriter(Configuration config, OutputBuffer& buffer, Clock clock, MonotonicClock monotonic);
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Starts the thread "history-writer".
    void start();
    // Main thread, at the end: asks the writer to finish and waits for it at
    // most `seconds`. True when it finished (its thread is then joined);
    // otherwise the recorder log says how much output is left unsaved.
    // The writer takes the output still waiting for the first
    // `finishTakingShare` of that time, in pieces of `finishPieceBytes`, and
    // stores what it took until `finishStoringShare` of it; the rest is for
    // ending the session. Output there was no time to take or to store is
    // left out, with a marker line where it is missing, and the recorder log
    // counts it, with the output refused during the session.
    bool finish(std::optional<std::int32_t> exitCode, double seconds);
    static constexpr double finishTakingShare = 0.5;
    static constexpr double finishStoringShare = 0.8;
    static constexpr std::size_t finishPieceBytes = 0x10000;
    // The request alone, as `finish` makes it: the writer finishes within
    // `seconds` after it, if it can.
    void requestFinish(std::optional<std::int32_t> exitCode, double seconds);
    // Any thread: output the relay loop handed over, or showed and could not
    // hand over, that is neither stored nor accounted for yet (paused, or
    // left out with a marker line and counted in the log).
    std::int64_t unsavedBytes();
    // Any thread: whether output is stored now, this terminal's own pause
    // aside (the relay loop knows that one before the writer reaches it in
    // the output), and when not, why: history turned out unavailable or
    // recording stopped (an error, the size limit), which is final; all
    // terminals are paused or history is turned off; the history folder is
    // not found safe yet. While the database opens, the output waits to be
    // stored, which counts as stored.
    RecordingState recordingState() const;
    // The history folder's flags pause every terminal: anything is at
    // `paused`, or no regular file of the user's at `enabled`; and so does a
    // folder not found safe (yet).
    bool pausedForAllTerminals() const;

    Configuration config;
    OutputBuffer& buffer;
    TranscriptProcessor processor;
    std::unique_ptr<HistoryDatabase> db;
    std::optional<std::int64_t> sessionID;
    std::thread thread;
    std::binary_semaphore done{0};
    std::mutex finishLock;
    bool finishRequested = false;
    std::optional<std::int32_t> exitCode;

    std::vector<std::uint8_t> raw; // raw output not saved yet, secrets masked
    // Where the bytes of `raw` stand in the output (as the processor's
    // screen counts it): each run of consecutive output kept, by its first
    // byte and that byte's place in `raw`. A pause leaves a gap.
    struct RawRun {
        std::uint64_t offset = 0;
        std::size_t at = 0;
    };
    std::vector<RawRun> rawRuns;
    std::vector<ChunkCodec::Event> timing;
    std::optional<double> rawStart;
    std::vector<HistoryDatabase::NewLine> lines;
    // Those of `lines` whose secrets are still to be masked: masking leaves
    // them as long as they are, and is done when they are saved.
    std::vector<std::size_t> linesToMask;
    // While saves are stored in the background: the texts of those lines,
    // one after the other, and their lengths (the lines' own texts are
    // empty); the packer makes the lines' texts.
    std::string textsToMask;
    std::vector<std::size_t> textLengths;
    // When the last save reached the database, by the wall clock.
    Date lastSave = Date{-std::numeric_limits<double>::infinity()};
    // The times of the duties are seconds on the monotonic clock.
    std::optional<double> heldSince;
    std::optional<double> busySince;
    std::optional<std::string> lastTail;
    double lastDataAt = distantPast;
    bool alternateSampledSinceData = true;
    std::vector<std::string> programs;
    std::optional<std::string> foreground;
    // This terminal's own pause (`corvane-rec pause`), as far as the output
    // taken so far goes: it changes at its place in the output.
    bool terminalPaused = false;
    bool paused = false;
    std::optional<std::string> pauseReason;
    std::set<std::string> excluded;
    std::optional<timespec> excludeModified;
    double lastFlagCheck = distantPast;
    std::int64_t storedRaw = 0;
    std::int64_t storedText = 0;
    bool truncated = false;
    std::int64_t cols;
    std::int64_t rows;
    // The visible rows when the current pause began: those still unchanged
    // at its end were shown before it and are saved as usual.
    std::vector<TranscriptAssembler::SavedRow> rowsAtPause;
    // Rows shown during a pause and still on screen unchanged: kept out of
    // the stored tail too.
    std::vector<TranscriptAssembler::SavedRow> rowsShownWhilePaused;

    // The writer thread's body: open, then steps until the finish request.
    void run();
    // From here on saves are stored by a second thread while this one goes
    // on with the output; `start()` does this after opening. What is stored,
    // and in what order, is the same.
    void saveInTheBackground();
    // Opens the history folder (made when missing) as a CheckedFolder and
    // makes it private (0700), checks the files in it, opens the database
    // and creates the session row; false (logged) when history is
    // unavailable, false without a word when the folder cannot be trusted.
    bool open();
    // One pass over the output gathered since the last; then tells
    // recordingState() whether this session is still stored.
    void step();
    // When the next step is due if no output comes, as the wall clock reads
    // now: the first of the time-based duties (the flag check, a save, the
    // end of a hold or of reprint mode, the sample of a quiet full-screen
    // program, the keep-alive). Between them an idle writer sleeps.
    Date nextDuty() const;
    // After the finish request: the last lines, a forced save, the end of the row.
    void finishSession();
    void save(bool force);
    // The reason to pause now, if any; its markers go at `at` (the time of
    // a pause or resume in the output), else at offset now.
    void updatePause(std::optional<double> at = std::nullopt);

private:
    static constexpr double distantPast = -std::numeric_limits<double>::infinity();

    // When the next step is due, on the monotonic clock.
    double nextDutyAt() const;

    // The timing records of the first `bytes` bytes of `raw` and those of the
    // rest; an output event across the border is cut in two.
    struct TimingSplit {
        std::vector<ChunkCodec::Event> first;
        std::vector<ChunkCodec::Event> rest;
        std::optional<double> restStart; // time of the first output in the rest
    };
    TimingSplit splitTiming(std::size_t bytes) const;
    // Keeps a chunk of output that begins `offset` bytes into it.
    void keepRaw(std::span<const std::uint8_t> chunk, std::uint64_t offset);
    // The first `bytes` of `raw` are gone.
    void dropRaw(std::size_t bytes);
    // Where the byte at `offset` of the output is in `raw`, if it is there.
    std::optional<std::size_t> rawIndex(std::uint64_t offset) const;
    // The output offset of the byte at `at` in `raw`.
    std::uint64_t rawOffset(std::size_t at) const;
    // Masks the kept bytes that the screen found to draw a secret.
    void maskKept(const std::vector<EmulatorScreen::MaskedByte>& masks);
    // How many bytes at the end of `raw` wait for a possible secret to be
    // decided. Held back for the possible keys the screen follows no longer
    // than `secretHold` and no further than `mostHeldBytes`: beyond that,
    // the bytes that drew them so far are masked (and not held again) and
    // the output goes on to be stored, so a crash loses a few seconds at
    // most.
    std::size_t heldBytes();
    // The earliest byte of the possible keys followed that was not masked
    // when a hold gave way, if any.
    std::optional<std::uint64_t> followedFrom() const;
    // After a step: when the output began to be held for them.
    void noteFollowedHold();
    bool finishWasRequested();
    // Once finishing was asked for: until when output is taken, and stored.
    std::optional<double> takeOutputUntil();
    std::optional<double> storeUntil();
    // At the end, in the recorder log: the output this session could not
    // take in (refused, or left when it ended).
    void logOutputLeftOut();
    // The output from here to the end is left out: there is no time left.
    void dropFromHere(double time);
    // Sleeps until output comes or a duty is due; output that comes is
    // taken at the steps' pace, counted from `stepStarted`.
    void waitForWork(std::chrono::steady_clock::time_point stepStarted);
    // The program in front and the pause flags.
    void checkFlags();
    // When a save is next due with no output, if ever.
    std::optional<double> saveDue() const;
    // The tail to store (unmasked rows of the visible screen); worked out
    // again only when the screen changed since.
    std::optional<std::string> currentTail(bool maybeSecret);
    bool tailMayHaveChanged() const;
    void screenChanged() { ++screenVersion_; }
    // After a flood, once its saves are stored: what it needed goes back.
    void releaseAfterFlood();
    // Output whose fate is decided: stored, or deliberately left out.
    void settle(std::size_t bytes) { settled_.fetch_add(static_cast<std::int64_t>(bytes)); }
    std::string unavailableReason(const std::exception& error) const;

    Date now() const { return clock_(); }
    double monotonicNow() const { return monotonic_(); }
    double offsetNow() const;
    // Seconds since the session's start on the monotonic clock, as the
    // relay counts the output's times: the transcript's clock while no
    // output comes.
    double outputClockNow() const { return monotonicNow() - monotonicStart_; }
    double since(double then) const { return monotonicNow() - then; }
    bool keeping() const { return !paused && !truncated; }
    // The batch's events in order: resizes, this terminal's pauses, output,
    // and the gaps where output was refused (a marker each).
    void consumeBatch(OutputBuffer::Batch& batch);
    // One piece of an output event: into the emulator, and kept unless paused.
    void consumeOutput(std::span<std::uint8_t> chunk, double time);
    void append(std::vector<TranscriptAssembler::Line>&& assembled, std::optional<double> at);
    void addMarker(std::string_view text, std::optional<double> at = std::nullopt);
    // Unless recording stopped: the lines shown so far, then the marker, so
    // that it stands where it happened in the transcript.
    void addMarkerAfterShownLines(std::string_view text, std::optional<double> at);
    void clearBatch();
    HistoryDatabase::NewSession newSessionRecord(std::int64_t newCols, std::int64_t newRows) const;
    void startNewSessionAfterDeletion(HistoryDatabase& database);
    // The writer's side of a new session row: what the deleted one covered
    // is not saved again, and the new one starts at the current size.
    void continueInNewSession();
    // What the database made of saves stored in the background.
    void takeOutcome();
    // A save that is taken as stored: its raw bytes and timing leave the
    // batch, and the size limits count them and its lines.
    void saved(std::size_t bytes, TimingSplit& split, const std::optional<std::string>& tail);
    // Reaching a size limit stops recording (not the terminal).
    void checkSizeLimit();
    void readExcludeFile();
    // A text stored about the session, masked as its lines are.
    std::string masked(std::string text) const;
    void log(const std::string& message) const;

    Clock clock_;
    MonotonicClock monotonic_;
    // The monotonic clock's reading at the session's start.
    double monotonicStart_;
    // When the last save reached the database, on the monotonic clock.
    double savedAt_ = distantPast;
    std::atomic<std::int64_t> settled_{0};
    // Refused bytes of the batches taken (their gaps have markers), and
    // those of them counted in the log.
    std::int64_t refusedTaken_ = 0;
    std::atomic<std::int64_t> refusedCounted_{0};
    std::optional<double> takeOutputUntil_; // under `finishLock`
    std::optional<double> storeUntil_;      // under `finishLock`
    bool droppingAtEnd_ = false;
    std::int64_t droppedAtEnd_ = 0;
    // Since when the output is held for possible keys followed, on the
    // monotonic clock; and the output offset before which their bytes were
    // masked when that hold gave way.
    std::optional<double> followedHeldSince_;
    std::uint64_t followedMaskedUpTo_ = 0;
    // Counts the changes of the screen (output fed, a resize, rows shown
    // during a pause); the tail and the rows shown while paused are from
    // `tailVersion_`.
    std::uint64_t screenVersion_ = 0;
    std::uint64_t tailVersion_ = static_cast<std::uint64_t>(-1);
    std::optional<std::string> tail_; // the masked tail of that screen, once asked for
    std::int64_t takenSinceRelease_ = 0;
    // One marker per gap in the lines kept.
    GapMarkers gaps_;
    // A flood's memory went back while output still came: what came after
    // goes back too, once the output stops.
    bool releaseTail_ = false;
    bool pastDue_ = false; // the last wait was for a duty already due
    std::unique_ptr<HistorySaver> saver_;
    bool storing_ = true; // false once the background saver stopped on an error
    // The history folder, once found safe (`open`): every file in it is
    // reached through it. Until then nothing is written there, not even a
    // log line (any thread may log or ask for the flags).
    std::unique_ptr<CheckedFolder> folder_;
    std::atomic<bool> folderChecked_{false};
    // `starting` until the database opened, `stored` while this session is
    // stored; once nothing more can be, why (a final state). Told after
    // each step.
    std::atomic<RecordingState> outcome_{RecordingState::starting};
};

} // namespace corvane
