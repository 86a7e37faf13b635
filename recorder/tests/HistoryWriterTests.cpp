#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/Files.hpp"
#include "core/base/Unicode.hpp"
#include "core/history/SessionHistoryPolicy.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/TranscriptExport.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/HistoryWriter.hpp"
#include "recorder/ThreadPriority.hpp"
#include "recorder/tests/PtySupport.hpp"
#include "recorder/tests/SecretLeaks.hpp"
#include "recorder/tests/StoredHistory.hpp"
#include "recorder/tests/ThreadScheduling.hpp"

namespace corvane {
namespace {

using Kind = HistoryLine::Kind;

// A session of zsh for a writer on a real terminal, started now, numbered
// `number` among the tests' sessions.
HistoryDatabase::NewSession zshSession(int number) {
    HistoryDatabase::NewSession session;
    session.uuid = "6f1c2d3e-0000-4000-8000-00000000000" + std::to_string(number);
    session.started = Date::now();
    session.shell = "/bin/zsh";
    session.cols = 80;
    session.rows = 24;
    session.recorderVersion = "test";
    return session;
}

// The test's clocks, read by the writer's threads while the test moves them.
// As time passes the wall clock and the monotonic clock move together; the
// wall clock can also be set, as a person or a time service sets it. Until
// then the monotonic clock reads as the wall clock does.
class ManualClock {
public:
    explicit ManualClock(Date start) : start_(start.timeIntervalSinceReferenceDate) {}

    // Time has passed up to `seconds` after the start.
    void passTo(double seconds) { elapsed_ = seconds; }
    // The wall clock is set `seconds` ahead (back, when negative).
    void setWallClock(double seconds) { shift_ = shift_.load() + seconds; }

    Date wall() const { return Date{start_ + elapsed_.load() + shift_.load()}; }
    double monotonic() const { return start_ + elapsed_.load(); }

private:
    const double start_;
    std::atomic<double> elapsed_{0};
    std::atomic<double> shift_{0};
};

// A writer driven step by step on a clock the test moves, writing into a
// real database in a temporary folder.
class HistoryWriterTest : public ::testing::Test {
protected:
    HistoryWriterTest() : buffer(1 << 20) { enable(true); }

    HistoryWriter& writer(int masterFD = -1, std::size_t capacity = 1 << 20) {
        if (!writer_) {
            if (capacity != buffer.capacity) smallBuffer_ = std::make_unique<OutputBuffer>(capacity);
            HistoryDatabase::NewSession session;
            session.uuid = "6f1c2d3e-0000-4000-8000-000000000001";
            session.started = start;
            session.pid = getpid();
            session.shell = "/bin/zsh";
            session.cols = 20;
            session.rows = 4;
            session.recorderVersion = "test";
            session.cwd = cwd;
            writer_ = std::make_unique<HistoryWriter>(
                HistoryWriter::Configuration{ShellHook::Paths{"/opt/corvane/corvane-rec", folder.path()},
                                             session, masterFD < 0 ? terminal.master() : masterFD, start},
                smallBuffer_ ? *smallBuffer_ : buffer, [this] { return clock.wall(); },
                [this] { return clock.monotonic(); });
        }
        return *writer_;
    }
    OutputBuffer& out() { return smallBuffer_ ? *smallBuffer_ : buffer; }

    void enable(bool on) { flag("enabled", on); }
    void flag(const std::string& name, bool on) {
        if (on)
            std::ofstream(folder / name).flush();
        else
            ::unlink((folder / name).c_str());
    }
    // Output shown `seconds` after the start (the clock moves there too).
    void show(const std::string& text, double seconds) {
        clock.passTo(seconds);
        out().append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), seconds);
    }
    void stepAt(double seconds) {
        clock.passTo(seconds);
        writer().step();
    }
    // `corvane-rec pause` (or resume) handled by the relay loop.
    void pauseTerminal(bool paused, double seconds) { out().pauseTerminal(seconds, paused); }
    HistoryDatabase& reader() {
        if (!reader_) reader_ = std::make_unique<HistoryDatabase>(folder / "History.sqlite", true);
        return *reader_;
    }
    std::vector<HistorySession> sessions() { return reader().sessions(std::nullopt, std::nullopt, 100); }
    std::vector<std::string> texts(std::int64_t session, std::optional<Kind> kind = std::nullopt) {
        std::vector<std::string> result;
        for (const HistoryLine& line : reader().lines(session))
            if (!kind || line.kind == *kind) result.push_back(line.text);
        return result;
    }
    std::string rawOf(std::int64_t session) {
        std::string all;
        for (const HistoryChunk& chunk : reader().chunks(session)) {
            const std::vector<std::uint8_t> bytes = ChunkCodec::decompress(chunk.data, chunk.rawLength);
            all.append(bytes.begin(), bytes.end());
        }
        return all;
    }
    std::int64_t chunkCount(std::int64_t session) { return static_cast<std::int64_t>(reader().chunks(session).size()); }

    testing::TempFolder folder;
    testing::Terminal terminal;
    const Date start = Date::fromUnixTime(1700000000);
    ManualClock clock{start};
    OutputBuffer buffer;
    std::optional<std::string> cwd;

private:
    std::unique_ptr<OutputBuffer> smallBuffer_;
    std::unique_ptr<HistoryWriter> writer_;
    std::unique_ptr<HistoryDatabase> reader_;
};

TEST_F(HistoryWriterTest, RecordsLinesRawBytesAndTheEndOfTheSession) {
    ASSERT_TRUE(writer().open());
    show("one\r\ntwo\r\n", 0.5);
    stepAt(0.5);
    show("three\r\nfour\r\nfive\r\n", 1.0);
    stepAt(1.6);
    const std::int64_t id = *writer().sessionID;
    EXPECT_EQ(texts(id), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].tail, "three\nfour\nfive");
    EXPECT_EQ(sessions()[0].state, HistorySession::State::recording);

    {
        std::lock_guard guard(writer().finishLock);
        writer().exitCode = 3;
    }
    show("last", 2.0);
    stepAt(2.0);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"one", "two", "three", "four", "five", "last"}));
    const HistorySession session = sessions()[0];
    EXPECT_EQ(session.state, HistorySession::State::exited);
    EXPECT_EQ(session.exitCode, 3);
    EXPECT_EQ(session.tail, std::nullopt);
    EXPECT_EQ(session.cwd, std::nullopt);
    EXPECT_EQ(session.shell, "/bin/zsh");
    EXPECT_EQ(rawOf(id), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nlast");

    // Timing records cover the raw bytes in order.
    std::int64_t covered = 0;
    for (const HistoryChunk& chunk : reader().chunks(id))
        for (const ChunkCodec::Event& event : ChunkCodec::decodeTiming(chunk.timing, chunk.offset))
            if (const auto* output = event.asOutput()) covered += output->length;
    EXPECT_EQ(covered, 33);
}

TEST_F(HistoryWriterTest, SavesOnceASecondSoonerForMuchOutputAndKeepsTheRowAlive) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("a\r\n", 0.1);
    stepAt(0.1); // the first save goes at once
    EXPECT_EQ(chunkCount(id), 1);
    show("b\r\n", 0.5);
    stepAt(0.5);
    EXPECT_EQ(chunkCount(id), 1);
    stepAt(1.1);
    EXPECT_EQ(chunkCount(id), 2);

    // Half a megabyte waiting is saved without waiting for the second.
    std::string much;
    while (much.size() < 0x80000) much += "xxxxxxxxxxxxxx\r\n";
    show(much, 1.2);
    stepAt(1.2);
    EXPECT_EQ(chunkCount(id), 3);
    const Date written = sessions()[0].lastWrite;

    // Nothing new: the row is written again only after 30 s, without a chunk.
    stepAt(2.3);
    stepAt(31.0);
    EXPECT_EQ(sessions()[0].lastWrite, written);
    stepAt(31.3);
    EXPECT_GT(sessions()[0].lastWrite, written);
    EXPECT_EQ(chunkCount(id), 3);
}

// The wall clock set back, and later ahead, while the session runs (as a
// person or a time service sets it): the saves, the checks of the pause
// flags and the keep-alive keep their pace, and what is stored carries the
// wall clock's times.
class HistoryWriterClockTest : public HistoryWriterTest, public ::testing::WithParamInterface<double> {};

TEST_P(HistoryWriterClockTest, AWallClockSetBackOrAheadMovesNoDuty) {
    const double jump = GetParam();
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("before\r\n", 0.1);
    stepAt(0.1); // the first save goes at once
    clock.passTo(0.5);
    clock.setWallClock(-jump);
    show("one\r\n", 0.6);
    stepAt(0.6);
    EXPECT_EQ(chunkCount(id), 1);
    stepAt(1.2); // a second after the last save
    EXPECT_EQ(chunkCount(id), 2);

    // The flags are checked a second after the last check (at 1.2 s).
    flag("paused", true);
    stepAt(2.3);
    show("hidden-1\r\nhidden-2\r\n", 2.4);
    stepAt(2.4);
    flag("paused", false);
    stepAt(3.5);
    show("after\r\n", 3.6);
    stepAt(4.7);
    EXPECT_EQ(chunkCount(id), 3);
    const Date written = sessions()[0].lastWrite;
    EXPECT_NEAR(written.unixTime(), start.unixTime() + 4.7 - jump, 1e-3);

    // Set ahead: the keep-alive still comes 30 s after the last save.
    clock.passTo(10);
    clock.setWallClock(2 * jump);
    stepAt(10.1);
    stepAt(34.6);
    EXPECT_EQ(sessions()[0].lastWrite, written);
    stepAt(34.8);
    EXPECT_NEAR(sessions()[0].lastWrite.unixTime(), start.unixTime() + 34.8 + jump, 1e-3);
    writer().finishSession();

    EXPECT_EQ(texts(id),
              (std::vector<std::string>{"before", "one", "Recording paused", "Recording resumed", "after"}));
    EXPECT_EQ(rawOf(id), "before\r\none\r\nafter\r\n");
    std::vector<double> markers;
    for (const HistoryLine& line : reader().lines(id))
        if (line.kind == Kind::marker) markers.push_back(line.offset);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NEAR(markers[0], 2.3 - jump, 1e-3);
    EXPECT_NEAR(markers[1], 3.5 - jump, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(TenSecondsAndAnHour, HistoryWriterClockTest, ::testing::Values(10.0, 3600.0));

TEST_F(HistoryWriterTest, AFloodIsSavedInPiecesOfHalfAMegabyte) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    std::string flood;
    while (flood.size() < 2 * 0x80000) flood += "line of a flood\n";
    show(flood, 0.1);
    stepAt(0.1);
    const std::vector<HistoryChunk> chunks = reader().chunks(id);
    ASSERT_EQ(chunks.size(), 2u);
    for (const HistoryChunk& chunk : chunks) EXPECT_EQ(chunk.rawLength, 0x80000);
    EXPECT_TRUE(rawOf(id) == flood);
}

TEST_F(HistoryWriterTest, ASecretAcrossTheFloodsPiecesIsMaskedWhole) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    const std::string secret = "sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789";
    std::string flood;
    while (flood.size() < 0x80000 - 20) flood += "line of a flood\n";
    flood.resize(0x80000 - 20, '.');
    flood += "\nkey " + secret + " done\n"; // the first piece ends inside the secret
    while (flood.size() < 2 * 0x80000) flood += "line of a flood\n";
    flood.resize(2 * 0x80000); // all that the test's buffer takes
    show(flood, 0.1);
    stepAt(0.1);
    const std::string raw = rawOf(id);
    EXPECT_EQ(raw.size(), flood.size());
    EXPECT_EQ(raw.find(secret.substr(7, 12)), std::string::npos);
    EXPECT_NE(raw.find("key sk-ant-" + std::string(secret.size() - 7, '*') + " done"), std::string::npos);
}

TEST_F(HistoryWriterTest, ASecretSplitAcrossOutputIsMaskedInEverythingKept) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    const std::string secret = "sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789";
    show("key " + secret.substr(0, 16), 0.1);
    stepAt(0.1);
    // The output may end inside a secret: held back, for at most 5 s.
    EXPECT_EQ(chunkCount(id), 0);
    stepAt(4.0);
    EXPECT_EQ(chunkCount(id), 0);
    show(secret.substr(16) + " done\r\n\r\n\r\n\r\n", 4.5);
    stepAt(4.5);
    EXPECT_EQ(chunkCount(id), 1);

    const std::string raw = rawOf(id);
    const std::string masked = "key sk-ant-" + std::string(secret.size() - 7, '*') + " done";
    EXPECT_EQ(raw.substr(0, masked.size()), masked);
    ASSERT_FALSE(texts(id).empty());
    EXPECT_EQ(texts(id).front(), masked);

    // After the 5 s hold the output is saved, except the bytes that may still
    // begin a secret: they follow once the word ends.
    show("next sk-ant-abc", 5.0);
    stepAt(5.6);
    EXPECT_EQ(chunkCount(id), 1);
    stepAt(10.5);
    EXPECT_EQ(chunkCount(id), 1);
    stepAt(10.7);
    EXPECT_EQ(chunkCount(id), 2);
    EXPECT_TRUE(rawOf(id).ends_with("\r\nnext ")) << rawOf(id);
    show(" end\r\n", 11.0);
    stepAt(11.8);
    EXPECT_TRUE(rawOf(id).ends_with("\r\nnext sk-ant-abc end\r\n")) << rawOf(id);
}

TEST_F(HistoryWriterTest, HalfATokenTypedSlowlyIsNeverStoredInClear) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    const std::string body = "Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa";
    show("$ export T=ghp_" + body.substr(0, 10), 0.1);
    stepAt(0.1);
    stepAt(6.2); // the hold is over: the rest is saved
    EXPECT_TRUE(rawOf(id).ends_with("$ export T=")) << rawOf(id);
    show(body.substr(10) + "\r\n$ ", 6.3);
    stepAt(7.4);
    writer().finishSession();

    const std::string masked = "$ export T=ghp_" + std::string(body.size(), '*') + "\r\n$ ";
    EXPECT_EQ(rawOf(id), masked);
    EXPECT_EQ(texts(id), (std::vector<std::string>{"$ export T=ghp_" + std::string(body.size(), '*'), "$"}));
    const std::string half = body.substr(0, 10);
    const std::string export_ = TranscriptExport::asciicast(sessions()[0], reader().chunks(id));
    EXPECT_EQ(export_.find(half), std::string::npos) << export_;
    for (const char* file : {"History.sqlite", "History.sqlite-wal"}) {
        std::string bytes;
        if (std::filesystem::exists(folder / file)) bytes = readFile(folder / file);
        EXPECT_EQ(bytes.find(half), std::string::npos) << file;
    }
}

// A possible secret stays at the cursor while a program draws elsewhere
// and puts the cursor back: what is held back for it stays bounded, and
// what it cannot hold is stored with the possible secret masked.
TEST_F(HistoryWriterTest, WhatIsHeldBackForAPossibleSecretStaysBounded) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    const std::string start = "$ export T=ghp_Zq7Xp3Lm9W";
    show(start, 0.1);
    stepAt(0.1);
    std::string elsewhere;
    for (int k = 0; k < 400; ++k) elsewhere += "\x1b" "7\x1b[4;1Hclock " + std::to_string(k % 60) + "\x1b[K\x1b" "8";
    double t = 0.2;
    std::size_t most = 0;
    for (int k = 0; k < 400; ++k, t += 0.05) {
        show(elsewhere, t);
        stepAt(t);
        most = std::max(most, writer().raw.size());
    }
    EXPECT_LE(most, HistoryWriter::saveSoonerBytes + 2 * elsewhere.size() + 4096);
    const std::string raw = rawOf(id);
    EXPECT_GT(raw.size(), 4 * HistoryWriter::saveSoonerBytes);
    EXPECT_TRUE(raw.starts_with("$ export T=ghp_**********\x1b" "7")) << raw.substr(0, 40);
    // The key goes on and the line ends: masked whole as usual.
    show("k2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa\r\n$ ", t);
    stepAt(t + 1.1);
    writer().finishSession();
    std::string all;
    for (const std::string& text : texts(id)) all += text + "\n";
    EXPECT_NE(all.find("$ export T=ghp_" + std::string(36, '*')), std::string::npos) << all;
    EXPECT_EQ(testing::withoutControls(rawOf(id)).find("Zq7Xp"), std::string::npos);
}

// A possible key half typed in a full-screen program stays followed while
// the program runs, but the output is held back for it no longer than the
// hold: then the bytes that drew it are masked and the output stored, so a
// crash loses a few seconds of it at most.
TEST_F(HistoryWriterTest, OutputHeldForAKeyHalfTypedInAnEditorIsStoredOnTime) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("\x1b[?1049h\x1b[HK=sk-abc", 0.1);
    stepAt(0.1);
    // The cursor moved away, then a line typed a key a second.
    double t = 0.5;
    for (int k = 0; k < 9; ++k, t += 1) {
        show("\x1b[3;1Hline " + std::to_string(k), t);
        stepAt(t);
    }
    const std::string raw = rawOf(id);
    EXPECT_NE(raw.find("K=sk-***"), std::string::npos) << raw;
    EXPECT_NE(raw.find("line 4"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("sk-abc"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("line 8"), std::string::npos) << raw;
    // Finished later: masked all the same.
    show("\x1b[1;9H" + std::string(30, 'x') + "\x1b[?1049l", t);
    stepAt(t + 1.1);
    writer().finishSession();
    EXPECT_NE(rawOf(id).find("\x1b[1;9H" + std::string(30, '*')), std::string::npos) << rawOf(id);
}

// Typed across the margin as a line editor shows it (the key at the last
// column, then a space and a return that take the cursor to the next row,
// which it clears), with a pause longer than the hold in the middle of it.
TEST_F(HistoryWriterTest, AKeyTypedSlowlyAcrossTheMarginIsNeverStoredInClear) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    const testing::TestSecret& secret = testing::testSecrets()[1];
    const std::string line = "$ export K=" + secret.text; // the margin comes after "ghp_Zq7Xp"
    double t = 0.1;
    for (std::size_t k = 0; k < line.size(); ++k) {
        show((k + 1) % 20 == 0 ? line.substr(k, 1) + " \r\x1b[K" : line.substr(k, 1), t);
        stepAt(t);
        // Three keys after the margin, the typist stops for longer than the hold.
        t += k == 22 ? 6.5 : 0.2;
    }
    show("\r\n$ ", t);
    stepAt(t + 1.1);
    writer().finishSession();

    std::string all;
    for (const std::string& text : texts(id)) all += text + "\n";
    EXPECT_EQ(all, "$ export K=ghp_*****\n" + std::string(20, '*') + "\n" + std::string(11, '*') + "\n$\n");
    const std::string raw = rawOf(id);
    EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(raw), secret)) << testing::withoutControls(raw);
    const std::string cast = TranscriptExport::asciicast(sessions()[0], reader().chunks(id));
    EXPECT_EQ(testing::screenShowing(testing::asciicastOutput(cast), 20, 4, secret), "");
    for (const char* file : {"History.sqlite", "History.sqlite-wal"}) {
        std::string bytes;
        if (std::filesystem::exists(folder / file)) bytes = readFile(folder / file);
        EXPECT_FALSE(testing::showsPartOf(bytes, secret)) << file;
    }
}

TEST_F(HistoryWriterTest, PausesLeaveWhatWasShownMeanwhileOutOfTheTranscript) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("before\r\nb1\r\nb2\r\nb3\r\n", 0.1);
    stepAt(0.1);

    flag("paused", true);
    stepAt(1.2);
    show("hidden-one\r\nhidden-two\r\n", 1.3);
    stepAt(1.3);
    // This terminal's own pause while all are paused adds no marker.
    pauseTerminal(true, 2.4);
    stepAt(2.4);
    flag("paused", false);
    stepAt(3.5);
    pauseTerminal(false, 4.6);
    stepAt(4.6);
    // Nor does the stored screen hold them, which a repair would turn into lines.
    EXPECT_EQ(sessions()[0].tail, "b3");

    // Rows written during the pause stay out even when they scroll away
    // later; a row shown before it and left as it was (b3) is saved.
    show("after\r\nc1\r\nc2\r\nc3\r\nc4\r\n", 4.7);
    stepAt(5.8);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"before", "b1", "b2", "b3", "Recording paused", "Recording resumed",
                                                   "after", "c1", "c2", "c3", "c4"}));
    EXPECT_EQ(rawOf(id), "before\r\nb1\r\nb2\r\nb3\r\nafter\r\nc1\r\nc2\r\nc3\r\nc4\r\n");
}

// The lines shown before a pause stand before its marker, those shown
// after the resume after its marker; nothing shown meanwhile is stored,
// whether the writer takes the pause and the resume in one step or in
// steps of their own.
class HistoryWriterPauseTest : public HistoryWriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryWriterPauseTest, PauseMarkersStandWhereThePauseHappened) {
    const bool stepEach = GetParam();
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    const auto step = [&](double seconds) {
        if (stepEach) stepAt(seconds);
    };
    show("$ echo one\r\none\r\n$ echo two\r\ntwo\r\n$ rec pause\r\n", 0.1);
    step(0.1);
    pauseTerminal(true, 0.2);
    step(0.2);
    show("paused.\r\n$ echo hidden\r\nhidden\r\n$ rec resume\r\n", 0.3);
    step(0.3);
    pauseTerminal(false, 0.4);
    step(0.4);
    show("resumed.\r\n$ echo three\r\nthree\r\n$ exit\r\n", 0.5);
    stepAt(1.6);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"$ echo one", "one", "$ echo two", "two", "$ rec pause",
                                                   "Recording paused for this terminal", "Recording resumed",
                                                   "resumed.", "$ echo three", "three", "$ exit"}));
}

INSTANTIATE_TEST_SUITE_P(OneStepOrMany, HistoryWriterPauseTest, ::testing::Bool());

TEST_F(HistoryWriterTest, PauseMarkersAroundAFullScreenProgram) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    // A full-screen program runs while the recording is paused.
    show("$ echo one\r\none\r\n$ rec pause\r\n", 0.1);
    pauseTerminal(true, 0.2);
    show("paused.\r\n$ top\r\n\x1b[?1049h\x1b[Htop secret\r\nload 9\r\n", 0.3);
    stepAt(0.3);
    stepAt(1.5); // sampled after a second of quiet, while paused
    show("\x1b[?1049l$ rec resume\r\n", 1.6);
    pauseTerminal(false, 1.7);
    show("resumed.\r\n", 1.8);
    stepAt(1.8);
    // The recording is paused while one runs: its screen so far stands first.
    show("$ top\r\n\x1b[?1049h\x1b[Hload 1.0\r\nproc one\r\n", 2.0);
    stepAt(2.0);
    pauseTerminal(true, 2.1);
    show("\x1b[Hload 2.0\r\nproc two\r\n", 2.2);
    stepAt(2.2);
    stepAt(3.5);
    show("\x1b[?1049l$ ", 3.6);
    pauseTerminal(false, 3.7);
    show("echo three\r\nthree\r\n", 3.8);
    stepAt(3.8);
    writer().finishSession();
    // The prompt was drawn while paused: its row is stored without it.
    EXPECT_EQ(texts(id),
              (std::vector<std::string>{"$ echo one", "one", "$ rec pause",
                                        "Recording paused for this terminal", "Recording resumed", "resumed.",
                                        "$ top", "load 1.0", "proc one", "Recording paused for this terminal",
                                        "Recording resumed", "  echo three", "three"}));
}

// A row drawn on both sides of a pause: what the pause hid reaches no line,
// tail, search or export, whatever is drawn on the row after the resume;
// its cells read blank, as if nothing had been drawn there.
struct PausedRowCase {
    const char* name;
    std::string before; // then the pause
    std::string during; // then the resume
    std::string after;
    std::vector<std::string> lines; // stored between the markers and the last prompt
};

void PrintTo(const PausedRowCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryWriterPausedRowTest : public HistoryWriterTest,
                                   public ::testing::WithParamInterface<PausedRowCase> {};

TEST_P(HistoryWriterPausedRowTest, ARowDrawnOnBothSidesOfAPauseKeepsOnlyWhatWasShown) {
    const PausedRowCase& c = GetParam();
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("$ rec pause\r\n" + c.before, 0.1);
    stepAt(0.1);
    pauseTerminal(true, 0.2);
    show(c.during, 0.3);
    pauseTerminal(false, 0.4);
    show(c.after, 0.5);
    stepAt(1.6);
    const std::optional<std::string> tail = sessions()[0].tail;
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->find("hidden"), std::string::npos) << *tail;
    show("$ ", 1.7);
    stepAt(1.8);
    writer().finishSession();

    std::vector<std::string> expected{"$ rec pause", "Recording paused for this terminal",
                                      "Recording resumed"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("$");
    EXPECT_EQ(texts(id), expected);
    EXPECT_TRUE(reader().search("hidden", std::nullopt, 10).empty());
    EXPECT_EQ(TranscriptExport::plainText(sessions()[0], reader().lines(id), std::nullopt).find("hidden"),
              std::string::npos);
    EXPECT_EQ(rawOf(id).find("hidden"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HistoryWriterPausedRowTest,
    ::testing::Values(
        PausedRowCase{"BegunDuringContinuedAfter", "", "hidden-42", "Resumed.\r\n", {"         Resumed."}},
        PausedRowCase{
            "BegunBeforeContinuedDuringFinishedAfter", "ab", "hidden-42", "cd\r\n", {"ab         cd"}},
        PausedRowCase{"WrappedDuring",
                      "0123456789",
                      "hidden-42-hidden-42",
                      "tail\r\n",
                      {"0123456789" + std::string(19, ' ') + "tail"}},
        PausedRowCase{"DrawnOverInPartAfter", "", "hidden-42", "\rok\r\n", {"ok"}},
        PausedRowCase{"MovedAlongTheRowAfter", "", "hidden-42", "\r\x1b[3@new\r\n", {"new"}},
        PausedRowCase{"DrawnByARepeatDuring", "", "h\x1b[8b", "!\r\n", {"         !"}},
        // A cell shows one glyph: marks drawn while paused hide the base they join.
        PausedRowCase{"AMarkDuringJoinsABaseShownBefore", "e", "\xCC\x81", "x\r\n", {" x"}},
        PausedRowCase{"AMarkAfterJoinsABaseHiddenDuring", "", "e", "\xCC\x81x\r\n", {" x"}},
        PausedRowCase{
            "WideCharactersDuring", "", "\xE4\xB8\x80\xE4\xBA\x8C", "\xE4\xB8\x89\r\n", {"    \xE4\xB8\x89"}},
        // The row left as it was is stored as before: not at all.
        PausedRowCase{
            "TwoRowsDuringOneGoneOnWithAfter", "", "hidden-42\r\nhidden-43\r\n", "\x1b[2Aok\r\n\r\n", {"ok"}},
        PausedRowCase{"ScrolledAwayLater",
                      "",
                      "hidden-42",
                      "Resumed.\r\nc1\r\nc2\r\nc3\r\nc4\r\n",
                      {"         Resumed.", "c1", "c2", "c3", "c4"}},
        // Its first rows leave the screen while a secret going on in the
        // rows below could still reach them.
        PausedRowCase{"ScrolledAwayWhileItGoesOn",
                      "0123456789",
                      "hidden-42-hidden-42",
                      std::string(60, 'x') + "\r\n",
                      {"0123456789" + std::string(19, ' ') + std::string(60, 'x')}}),
    [](const ::testing::TestParamInfo<PausedRowCase>& info) { return std::string(info.param.name); });

// The screen reads secrets in what it really shows: a key the pause hid in
// part is masked in the output kept before it.
TEST_F(HistoryWriterTest, AKeyThePauseHidInPartIsMaskedInTheOutputKeptBeforeIt) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("$ rec pause\r\nsk-ant-api03-Ab", 0.1);
    stepAt(0.1);
    pauseTerminal(true, 0.2);
    show("CdEfGhIjKlMnOpQrStUvWxYz0123456789\r\n", 0.3);
    pauseTerminal(false, 0.4);
    show("$ ", 0.5);
    stepAt(6.0);
    writer().finishSession();
    EXPECT_EQ(rawOf(id), "$ rec pause\r\nsk-ant-********$ ");
    EXPECT_EQ(texts(id), (std::vector<std::string>{"$ rec pause", "Recording paused for this terminal",
                                                   "Recording resumed", "$"}));
}

// A full-screen program that runs across a pause: what it drew meanwhile is
// in no sample of its screen taken after the resume, nor in the tail.
TEST_F(HistoryWriterTest, AFullScreenProgramAcrossAPauseShowsOnlyWhatItDrewOutsideIt) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("$ top\r\n\x1b[?1049h\x1b[Hload 1.0\r\nproc one\r\n", 0.1);
    stepAt(0.1);
    pauseTerminal(true, 0.2);
    show("\x1b[Hload 2.0 hidden\r\nproc two\r\n", 0.3);
    stepAt(0.3);
    pauseTerminal(false, 0.4);
    show("\x1b[1;18Hok\x1b[3;1Hproc three", 0.5);
    stepAt(0.5);
    stepAt(1.6); // sampled after a second of quiet
    const std::optional<std::string> tail = sessions()[0].tail;
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(*tail, std::string(17, ' ') + "ok\nproc three");
    show("\x1b[?1049l$ ", 1.7);
    stepAt(1.8);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"$ top", "load 1.0", "proc one",
                                                   "Recording paused for this terminal", "Recording resumed",
                                                   std::string(17, ' ') + "ok", "proc three", "$"}));
    EXPECT_TRUE(reader().search("hidden", std::nullopt, 10).empty());
}

TEST_F(HistoryWriterTest, TheTerminalsOwnPauseAndADisabledHistory) {
    EXPECT_EQ(writer().recordingState(), RecordingState::starting) << "the folder is not found safe yet";
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    EXPECT_EQ(writer().recordingState(), RecordingState::stored);
    pauseTerminal(true, 0.1);
    stepAt(0.1);
    EXPECT_EQ(writer().recordingState(), RecordingState::stored) << "its own pause aside";
    enable(false);
    EXPECT_EQ(writer().recordingState(), RecordingState::off);
    stepAt(1.2);
    pauseTerminal(false, 2.3);
    stepAt(2.3);
    enable(true);
    stepAt(3.4);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"Recording paused for this terminal", "Recording resumed"}));
}

TEST_F(HistoryWriterTest, TheTerminalsPauseAndResumeTakeEffectAtTheirPlaceInTheOutput) {
    // A writer that lags behind takes the pause and the resume with the
    // output around them in one step; then each in a step of its own.
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("hello-42\r\n", 0.05);
    pauseTerminal(true, 0.1);
    show("hidden\r\n", 0.2);
    pauseTerminal(false, 0.3);
    show("after\r\n", 0.4);
    stepAt(1.5);
    show("more\r\n", 1.6);
    pauseTerminal(true, 1.7);
    stepAt(2.8);
    show("hidden-too\r\n", 2.9);
    pauseTerminal(false, 3.0);
    show("end\r\n", 3.1);
    stepAt(4.2);
    // A resume right after the pause, with nothing shown in between.
    pauseTerminal(true, 4.3);
    pauseTerminal(false, 4.4);
    show("last\r\n", 4.5);
    stepAt(5.6);
    writer().finishSession();

    EXPECT_EQ(rawOf(id), "hello-42\r\nafter\r\nmore\r\nend\r\nlast\r\n");
    std::vector<std::pair<double, std::string>> markers;
    for (const HistoryLine& line : reader().lines(id))
        if (line.kind == Kind::marker) markers.emplace_back(line.offset, line.text);
    EXPECT_EQ(markers,
              (std::vector<std::pair<double, std::string>>{{0.1, "Recording paused for this terminal"},
                                                           {0.3, "Recording resumed"},
                                                           {1.7, "Recording paused for this terminal"},
                                                           {3.0, "Recording resumed"},
                                                           {4.3, "Recording paused for this terminal"},
                                                           {4.4, "Recording resumed"}}));
    EXPECT_EQ(texts(id, Kind::output),
              (std::vector<std::string>{"hello-42", "after", "more", "end", "last"}));
}

TEST_F(HistoryWriterTest, APauseThatFindsTheEventListFullStillPauses) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    for (std::size_t k = 0; k < OutputBuffer::reservedEvents / 2; ++k) {
        out().resize(k * 0.0001, 20, 4);
        show("x", k * 0.0001);
    }
    pauseTerminal(true, 1.0);
    stepAt(1.0);
    show("hidden\r\n", 1.1);
    stepAt(2.2);
    writer().finishSession();
    EXPECT_EQ(rawOf(id), std::string(OutputBuffer::reservedEvents / 2, 'x'));
    EXPECT_EQ(texts(id, Kind::marker), (std::vector<std::string>{"Recording paused for this terminal"}));
}

TEST_F(HistoryWriterTest, AnExcludedProgramInTheForegroundIsNotRecorded) {
    int master = -1;
    winsize size{4, 20, 0, 0};
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        execl("/bin/sleep", "sleep", "120", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    {
        std::ofstream exclude(folder / "exclude");
        exclude << " other ,SLEEP\n\n";
    }
    ASSERT_TRUE(writer(master).open());
    const std::int64_t id = *writer().sessionID;
    // The child may not have replaced itself with the program yet.
    double t = 0;
    const auto until = std::chrono::steady_clock::now() + testing::deadline;
    while (writer().foreground != "sleep" && std::chrono::steady_clock::now() < until) {
        stepAt(t += 1.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    show("secret screen\r\n", t + 0.1);
    stepAt(t + 0.2);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(master);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"Not recorded: sleep"}));
    const std::vector<std::string> programs = sessions()[0].programs;
    EXPECT_NE(std::find(programs.begin(), programs.end(), "sleep"), programs.end());
}

// The folder the session started in is stored as its lines are: masked.
TEST_F(HistoryWriterTest, AKeyInTheWorkingFolderIsStoredMasked) {
    const testing::TestSecret& secret = testing::testSecrets()[1];
    cwd = "/home/me/" + secret.text + "/src";
    ASSERT_TRUE(writer().open());
    writer().finishSession();
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].cwd, "/home/me/ghp_" + std::string(secret.body().size(), '*') + "/src");
}

// A FIFO put in place of the never-record list while recording would block
// whoever opens it to read: the writer reads it as no list and goes on.
TEST_F(HistoryWriterTest, AFifoInPlaceOfTheNeverRecordListNeverBlocksTheWriter) {
    ASSERT_TRUE(writer().open());
    const std::string exclude = folder / "exclude";
    ASSERT_EQ(::mkfifo(exclude.c_str(), 0600), 0);
    std::atomic<bool> stepped{false};
    std::thread stepping([&] {
        stepAt(1.5);
        stepped = true;
    });
    const bool steppedInTime = testing::eventually([&] { return stepped.load(); });
    if (!steppedInTime) ::close(::open(exclude.c_str(), O_WRONLY)); // lets a blocked reader go
    stepping.join();
    EXPECT_TRUE(steppedInTime);
    EXPECT_TRUE(writer().excluded.empty());
    writer().finishSession();
}

TEST_F(HistoryWriterTest, ABusyDatabaseKeepsTheBatchForAMinuteThenDropsIt) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    testing::OtherConnection other(folder / "History.sqlite");
    other.exec("BEGIN IMMEDIATE");
    show("kept\r\n", 0.1);
    stepAt(0.1);
    stepAt(59.0);
    EXPECT_EQ(std::string(writer().raw.begin(), writer().raw.end()), "kept\r\n");
    EXPECT_TRUE(writer().lines.empty());

    stepAt(61.0);
    EXPECT_TRUE(writer().raw.empty());
    other.exec("COMMIT");
    stepAt(62.1);
    EXPECT_EQ(rawOf(id), "");
    EXPECT_EQ(texts(id, Kind::marker), (std::vector<std::string>{"Some output couldn't be saved"}));
    const std::string log = readFile(folder / "recorder.log");
    EXPECT_NE(log.find("database busy for over a minute; dropping 6 bytes"), std::string::npos) << log;
}

// The number of each line of a flood of numbered lines ("line 0000042 ...").
std::optional<long> lineNumber(const std::string& text) {
    if (!text.starts_with("line ") || text.size() < 12) return std::nullopt;
    return std::stol(text.substr(5, 7));
}

// While saves wait for a database another connection holds, a flood fills
// what they may keep: what waits is dropped, the later output is stored
// once the database is free, and the marker stands where the output is
// missing, also when the writer has handed on more saves before it hears
// of the drop.
TEST_F(HistoryWriterTest, InTheBackgroundTheMarkerOfDroppedOutputStandsWhereItIsMissing) {
    writer(-1, 16 << 20);
    ASSERT_TRUE(writer().open());
    writer().saveInTheBackground();
    const std::int64_t id = *writer().sessionID;
    testing::OtherConnection other(folder / "History.sqlite");
    other.exec("BEGIN IMMEDIATE");
    // Freed once the output waiting was dropped.
    std::thread release([&] {
        testing::eventually([&] {
            return std::filesystem::exists(folder / "recorder.log") &&
                   readFile(folder / "recorder.log").find("database busy for over a minute") !=
                       std::string::npos;
        });
        other.exec("COMMIT");
    });
    std::string flood;
    for (long n = 0; flood.size() < 10 << 20; ++n) {
        char number[32];
        std::snprintf(number, sizeof number, "%07ld", n);
        flood += "line " + std::string(number) + " " + std::string(40, '.') + "\r\n";
    }
    show(flood.substr(0, 100), 0.1);
    stepAt(0.1); // stored at once: it meets the other connection's lock
    show(flood.substr(100), 0.2);
    stepAt(0.2);
    release.join();
    stepAt(1.3);
    writer().finishSession();

    const std::vector<HistoryLine> lines = reader().lines(id);
    std::size_t markers = 0;
    std::optional<long> before;
    bool marked = false;
    for (const HistoryLine& line : lines) {
        if (line.kind == Kind::marker) {
            EXPECT_EQ(line.text, "Some output couldn't be saved");
            ++markers;
            marked = true;
            continue;
        }
        const std::optional<long> number = lineNumber(line.text);
        ASSERT_TRUE(number) << line.text;
        const bool missing = *number != (before ? *before + 1 : 0);
        EXPECT_EQ(marked, missing) << "before line " << *number << ", after line " << before.value_or(-1);
        before = number;
        marked = false;
    }
    EXPECT_GE(markers, 1u);
    EXPECT_EQ(before, std::count(flood.begin(), flood.end(), '\n') - 1);
}

TEST_F(HistoryWriterTest, ADeletedSessionGoesOnInANewRow) {
    ASSERT_TRUE(writer().open());
    const std::int64_t first = *writer().sessionID;
    show("old\r\n1\r\n2\r\n3\r\n4\r\n", 0.1);
    stepAt(0.1);
    {
        HistoryDatabase app(folder / "History.sqlite");
        app.deleteSessions({first});
    }
    show("new\r\n", 1.0);
    stepAt(1.2); // finds the row gone: a new one is made
    show("5\r\n6\r\n7\r\n8\r\n", 2.0);
    stepAt(2.3);
    writer().finishSession();
    ASSERT_EQ(sessions().size(), 1u);
    const HistorySession session = sessions()[0];
    EXPECT_NE(session.uuid, "6f1c2d3e-0000-4000-8000-000000000001");
    EXPECT_EQ(session.uuid.size(), 36u);
    EXPECT_EQ(session.uuid, lowercased(session.uuid));
    // Rows the old row had covered are not written again.
    EXPECT_EQ(texts(session.id), (std::vector<std::string>{"3", "4", "new", "5", "6", "7", "8"}));
}

// Either limit, raw output or transcript text, stops recording but not the
// terminal; the save that reached it is kept whole.
class HistoryWriterLimitTest : public HistoryWriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryWriterLimitTest, TheSizeLimitStopsRecordingButNotTheTerminal) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    if (GetParam())
        writer().storedRaw = SessionHistoryPolicy::maxRawBytesPerSession - 4;
    else
        writer().storedText = SessionHistoryPolicy::maxTranscriptBytesPerSession - 4;
    const std::string first = "full\r\n1\r\n2\r\n3\r\n4\r\n"; // two lines scroll off the 4-row screen
    show(first, 0.1);
    stepAt(0.1);
    EXPECT_TRUE(writer().truncated);
    EXPECT_EQ(writer().recordingState(), RecordingState::sizeLimit) << "what the terminal's commands hear";
    show("more\r\n5\r\n6\r\n7\r\n", 1.0);
    stepAt(1.5);
    writer().finishSession();
    EXPECT_EQ(texts(id, Kind::marker),
              (std::vector<std::string>{
                  "Recording stopped: this session reached its size limit (the terminal keeps working)"}));
    EXPECT_EQ(texts(id, Kind::output), (std::vector<std::string>{"full", "1"}));
    EXPECT_EQ(rawOf(id), first);
    EXPECT_TRUE(sessions()[0].truncated);
}

INSTANTIATE_TEST_SUITE_P(RawAndText, HistoryWriterLimitTest, ::testing::Bool());

TEST_F(HistoryWriterTest, OutputRefusedByAFullBufferLeavesAMarkerWhereItWasLost) {
    writer(-1, 16);
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("one\r\ntwo\r\n", 0.1);
    show("refused output", 0.2);
    show("x\r\n", 0.3);
    stepAt(0.4);
    writer().finishSession();
    EXPECT_EQ(texts(id), (std::vector<std::string>{"one", "two", "Some output came too fast to record", "x"}));
    EXPECT_EQ(rawOf(id), "one\r\ntwo\r\nx\r\n");
}

TEST_F(HistoryWriterTest, AnyOtherDatabaseErrorStopsRecording) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("saved\r\n", 0.1);
    stepAt(0.1);
    testing::OtherConnection(folder / "History.sqlite").exec("DROP TABLE chunks");
    show("lost\r\n", 1.0);
    stepAt(1.2);
    EXPECT_EQ(writer().db, nullptr);
    EXPECT_EQ(writer().recordingState(), RecordingState::failed) << "what the terminal's commands hear";
    show("later\r\n", 2.0);
    stepAt(2.3);
    writer().finishSession();
    EXPECT_EQ(sessions()[0].state, HistorySession::State::recording);
    EXPECT_EQ(sessions()[0].id, id);
    EXPECT_NE(readFile(folder / "recorder.log").find("stopped recording: SQLite 1: "), std::string::npos);
}

TEST_F(HistoryWriterTest, TheExportStartsAtTheSizeTheSessionStartedWith) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("small\r\n", 0.1);
    stepAt(0.1);
    out().resize(0.5, 30, 10);
    show("large\r\n", 0.6);
    stepAt(1.2);
    writer().finishSession();
    const std::string cast = TranscriptExport::asciicast(sessions()[0], reader().chunks(id));
    EXPECT_NE(cast.find("\"height\":4,"), std::string::npos) << cast;
    EXPECT_NE(cast.find("\"width\":20}"), std::string::npos) << cast;
    EXPECT_NE(cast.find("\"r\", \"30x10\"]"), std::string::npos) << cast;
}

TEST_F(HistoryWriterTest, ADatabaseBusyAtTheStartIsTriedAgain) {
    HistoryDatabase(folder / "History.sqlite");
    auto other = std::make_unique<testing::OtherConnection>(folder / "History.sqlite");
    other->exec("BEGIN EXCLUSIVE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(7));
        other->exec("COMMIT");
    });
    writer().start();
    show("recorded\r\n", 0.1);
    release.join();
    EXPECT_TRUE(writer().finish(0, 60));
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(texts(sessions()[0].id), (std::vector<std::string>{"recorded"}));
}

// The recorder writes the database and its log in the history folder: the
// folder becomes the user's alone, and so does every file, whatever the umask
// and whatever an earlier install left.
TEST_F(HistoryWriterTest, TheHistoryFolderAndWhatIsWrittenThereAreTheUsersAlone) {
    const testing::Umask everyone(0);
    ::chmod(folder.path().c_str(), 0755);
    const std::string database = folder / "History.sqlite";
    std::ofstream(database).flush(); // an earlier install's empty database
    ::chmod(database.c_str(), 0644);
    ASSERT_TRUE(writer().open());
    show("recorded\r\n", 0.1);
    stepAt(1.2);
    EXPECT_EQ(testing::modeOf(folder.path()), 0700u);
    for (const std::string& file : {database, database + "-wal", database + "-shm"})
        EXPECT_EQ(testing::modeOf(file), 0600u) << file;
    writer().finishSession();
    EXPECT_EQ(texts(sessions().at(0).id), (std::vector<std::string>{"recorded"}));
}

// A history folder of another user's gets nothing: no database, no log line,
// no change of mode. The application says why when it writes the hook.
TEST_F(HistoryWriterTest, AHistoryFolderOfAnotherUsersIsLeftAsItIs) {
    if (!testing::canHandOver()) GTEST_SKIP() << "only root can give a folder to another user";
    ::chmod(folder.path().c_str(), 0755);
    ASSERT_TRUE(testing::handOver(folder.path()));
    const std::vector<std::string> before = testing::namesIn(folder.path());
    writer().start();
    show("not recorded\r\n", 0.1);
    EXPECT_TRUE(writer().finish(0, 60));
    EXPECT_FALSE(writer().sessionID.has_value());
    EXPECT_EQ(testing::namesIn(folder.path()), before);
    EXPECT_EQ(testing::modeOf(folder.path()), 0755u);
}

TEST_F(HistoryWriterTest, GivingUpOnTheWriterLogsWhatIsLeftUnsaved) {
    writer().start();
    ASSERT_TRUE(testing::eventually([&] {
        try {
            return testing::OtherConnection(folder / "History.sqlite").text("SELECT count(*) FROM sessions") == "1";
        } catch (const std::exception&) {
            return false; // still being made
        }
    }));
    testing::OtherConnection other(folder / "History.sqlite");
    other.exec("BEGIN IMMEDIATE");
    show("unsaved\r\n", 0.1);
    EXPECT_FALSE(writer().finish(0, 0.3));
    other.exec("COMMIT");
    EXPECT_NE(readFile(folder / "recorder.log").find("the history writer did not finish in time; 9 bytes of output are left unsaved"),
              std::string::npos);
}

// Output still waiting when the session must end within a time it cannot
// all be taken in (a flood, then the terminal closed): what there is no
// time left for is left out with a marker where it is missing, the session
// is ended, and the log counts every byte not saved, the refused ones too.
TEST_F(HistoryWriterTest, AtItsEndOutputThereIsNoTimeLeftForIsLeftOutMarkedAndCounted) {
    ASSERT_TRUE(writer().open());
    const std::int64_t id = *writer().sessionID;
    show("before\r\n", 0.1);
    stepAt(0.1);
    std::string flood;
    while (flood.size() < out().capacity) flood += "a line of a flood\r\n";
    flood.resize(out().capacity);
    show(flood, 0.5);
    show("refused", 0.6);
    writer().requestFinish(3, 1.0);
    EXPECT_EQ(writer().unsavedBytes(), static_cast<std::int64_t>(flood.size()) + 7);
    stepAt(0.6 + HistoryWriter::finishTakingShare);
    writer().finishSession();

    EXPECT_EQ(sessions()[0].state, HistorySession::State::exited);
    EXPECT_EQ(sessions()[0].exitCode, 3);
    EXPECT_EQ(rawOf(id), "before\r\n");
    EXPECT_EQ(texts(id), (std::vector<std::string>{"before", std::string(HistoryWriter::notSavedMarker)}));
    const std::string counted = "this session's output not saved: 7 bytes came too fast to record, " +
                                std::to_string(flood.size()) +
                                " bytes came with no time left to record them as it ended";
    const std::string log = readFile(folder / "recorder.log");
    EXPECT_NE(log.find(counted), std::string::npos) << log;
    EXPECT_EQ(writer().unsavedBytes(), 0);
}

// A session played from a script of output, resizes and pauses on a clock
// the script moves, saved in the foreground or by the background saver.
class ScriptedSession {
public:
    explicit ScriptedSession(bool inTheBackground) {
        std::ofstream(folder / "enabled").flush();
        HistoryDatabase::NewSession session;
        session.uuid = "6f1c2d3e-0000-4000-8000-000000000002";
        session.started = start;
        session.shell = "/bin/zsh";
        session.cols = 40;
        session.rows = 6;
        session.recorderVersion = "test";
        writer = std::make_unique<HistoryWriter>(
            HistoryWriter::Configuration{ShellHook::Paths{"/opt/corvane/corvane-rec", folder.path()}, session,
                                         terminal.master(), start},
            buffer, [this] { return now.load(); });
        writer->open();
        if (inTheBackground) writer->saveInTheBackground();
    }

    void show(const std::string& text, double seconds) {
        buffer.append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), seconds);
    }
    void stepAt(double seconds) {
        now = Date{start.timeIntervalSinceReferenceDate + seconds};
        writer->step();
    }

    // Everything stored, in order.
    using Stored = testing::StoredHistory;
    Stored stored() { return testing::storedHistory(folder / "History.sqlite"); }

    testing::TempFolder folder;
    testing::Terminal terminal;
    OutputBuffer buffer{8 << 20};
    const Date start = Date::fromUnixTime(1700000000);
    std::atomic<Date> now{start}; // the background saver reads it too
    std::unique_ptr<HistoryWriter> writer;
};

void play(ScriptedSession& s) {
    const std::string body = "Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa";
    s.show("$ make\r\nstarted\r\n", 0.1);
    s.stepAt(0.1);
    s.buffer.resize(0.5, 50, 8);
    s.show("key ghp_" + body.substr(0, 10), 0.6);
    s.stepAt(0.6);
    s.show(body.substr(10) + " done\r\n", 0.9);
    s.stepAt(1.2);
    // A flood with a secret across its pieces.
    std::string flood;
    while (flood.size() < 1500000) flood += "line " + std::to_string(flood.size()) + " of a flood\r\n";
    flood.insert(0x80000 - 20, "\r\nkey sk-ant-api03-" + body + " end\r\n");
    s.show(flood, 1.3);
    s.stepAt(1.3);
    // This terminal's pause, then all recorders'.
    s.buffer.pauseTerminal(2.5, true);
    s.stepAt(2.5);
    s.show("hidden-one\r\n", 2.6);
    std::ofstream(s.folder / "paused").flush();
    s.stepAt(3.6);
    s.buffer.pauseTerminal(4.7, false);
    ::unlink((s.folder / "paused").c_str());
    s.stepAt(4.7);
    // A full-screen program, sampled after a second of quiet.
    s.show("$ top\r\n\x1b[?1049h\x1b[Hload 1.0\r\nproc one\r\n", 5.0);
    s.stepAt(5.0);
    s.stepAt(6.2);
    s.show("\x1b[?1049l$ ", 6.5);
    s.stepAt(6.5);
    // A token typed slowly: the hold ends before it does.
    s.show("export T=sk-ant-ab", 7.0);
    s.stepAt(7.0);
    s.stepAt(12.5);
    s.show("cdefghijklmnopqrstuvwxyz\r\n$ cat log\r\n", 13.0);
    s.stepAt(14.1);
    // The transcript's size limit is reached in the middle of a flood.
    s.writer->storedText = SessionHistoryPolicy::maxTranscriptBytesPerSession - 300000;
    s.show(flood, 14.5);
    s.stepAt(14.5);
    s.show("$ exit\r\n", 15.0);
    s.stepAt(15.5);
    s.now = Date{s.start.timeIntervalSinceReferenceDate + 16};
    s.writer->finishSession();
}

std::vector<std::string> textsOf(const ScriptedSession::Stored& stored, std::optional<Kind> kind = std::nullopt) {
    std::vector<std::string> result;
    for (const HistoryLine& line : stored.lines)
        if (!kind || line.kind == *kind) result.push_back(line.text);
    return result;
}

TEST(HistoryWriterPathsTest, SavingInTheBackgroundStoresWhatSavingInTheForegroundStores) {
    ScriptedSession foreground(false);
    ScriptedSession background(true);
    play(foreground);
    play(background);
    const ScriptedSession::Stored expected = foreground.stored();
    const ScriptedSession::Stored got = background.stored();
    ASSERT_EQ(expected.sessions.size(), 1u);
    EXPECT_GT(expected.chunks.size(), 4u);
    EXPECT_GT(expected.lines.size(), 20000u);
    std::vector<std::string> markers;
    for (const HistoryLine& line : expected.lines)
        if (line.kind == Kind::marker) markers.push_back(line.text);
    EXPECT_EQ(markers, (std::vector<std::string>{"Recording paused for this terminal", "Recording resumed",
                                                 std::string(HistoryWriter::sizeLimitMarker)}));
    // The secrets are masked in both (in the background, by the packer).
    const std::vector<std::string> texts = textsOf(got);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "key ghp_" + std::string(36, '*') + " done"), texts.end());
    for (const std::string& text : texts) ASSERT_EQ(text.find("Zq7Xp3Lm9Wk2"), std::string::npos) << text;
    EXPECT_EQ(got.sessions, expected.sessions);
    EXPECT_EQ(got.chunks, expected.chunks);
    ASSERT_EQ(got.lines.size(), expected.lines.size());
    for (std::size_t k = 0; k < got.lines.size(); ++k) ASSERT_EQ(got.lines[k], expected.lines[k]) << k;
}

// The database's failures, met by the background saver: the same rules as
// in the foreground.
TEST(HistoryWriterPathsTest, InTheBackgroundABusyDatabaseKeepsSavesForAMinuteThenDropsThem) {
    ScriptedSession s(true);
    auto other = std::make_unique<testing::OtherConnection>(s.folder / "History.sqlite");
    other->exec("BEGIN IMMEDIATE");
    s.show("kept\r\n", 0.1);
    s.stepAt(0.1);
    // The first attempt fails after the database's own busy wait; the first
    // failure after a minute by the clock drops what waits.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    s.now = Date{s.start.timeIntervalSinceReferenceDate + 61};
    ASSERT_TRUE(testing::eventually([&] {
        return std::filesystem::exists(s.folder / "recorder.log") &&
               readFile(s.folder / "recorder.log").find("database busy for over a minute; dropping 6 bytes") !=
                   std::string::npos;
    }));
    other->exec("COMMIT");
    other.reset();
    s.stepAt(62.1);
    s.writer->finishSession();
    const ScriptedSession::Stored stored = s.stored();
    EXPECT_TRUE(stored.chunks.empty() || stored.chunks[0].rawLength == 0);
    EXPECT_EQ(textsOf(stored, Kind::marker), (std::vector<std::string>{"Some output couldn't be saved"}));
    EXPECT_EQ(s.writer->unsavedBytes(), 0);
}

TEST(HistoryWriterPathsTest, InTheBackgroundADeletedSessionGoesOnInANewRow) {
    ScriptedSession s(true);
    const std::int64_t first = *s.writer->sessionID;
    s.show("old\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", 0.1);
    s.stepAt(0.1);
    ASSERT_TRUE(testing::eventually([&] { return textsOf(s.stored()) == std::vector<std::string>{"old", "1"}; }));
    HistoryDatabase(s.folder / "History.sqlite").deleteSessions({first});
    s.show("new\r\n", 1.0);
    s.stepAt(1.2); // its save finds the row gone: a new one is made
    ASSERT_TRUE(testing::eventually([&] {
        const std::vector<HistorySession> sessions = s.stored().sessions;
        return sessions.size() == 1 && sessions[0].uuid != "6f1c2d3e-0000-4000-8000-000000000002";
    }));
    s.show("7\r\n8\r\n9\r\n10\r\n11\r\n", 2.0);
    s.stepAt(2.3);
    s.writer->finishSession();
    const ScriptedSession::Stored stored = s.stored();
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_NE(stored.sessions[0].uuid, "6f1c2d3e-0000-4000-8000-000000000002");
    EXPECT_EQ(stored.sessions[0].state, HistorySession::State::exited);
    // Rows the old row had covered are not written again.
    EXPECT_EQ(textsOf(stored), (std::vector<std::string>{"3", "4", "5", "6", "new", "7", "8", "9", "10", "11"}));
}

TEST(HistoryWriterPathsTest, InTheBackgroundAnyOtherDatabaseErrorStopsRecording) {
    ScriptedSession s(true);
    s.show("saved\r\n", 0.1);
    s.stepAt(0.1);
    ASSERT_TRUE(testing::eventually([&] { return s.stored().chunks.size() == 1; }));
    testing::OtherConnection(s.folder / "History.sqlite").exec("DROP TABLE chunks");
    s.show("lost\r\n", 1.0);
    s.stepAt(1.2);
    s.show("later\r\n", 2.0);
    s.stepAt(2.3);
    s.writer->finishSession();
    EXPECT_EQ(s.writer->db, nullptr);
    HistoryDatabase db(s.folder / "History.sqlite", true);
    EXPECT_EQ(db.sessions(std::nullopt, std::nullopt, 10)[0].state, HistorySession::State::recording);
    EXPECT_NE(readFile(s.folder / "recorder.log").find("stopped recording: SQLite 1: "), std::string::npos);
    EXPECT_EQ(s.writer->unsavedBytes(), 0);
}

// An idle-heavy session: a prompt, a global pause and its end while the
// shell is silent, a full-screen program left alone, a wiped screen, a
// possible secret typed slowly, and long quiet. Each action at its time
// (multiples of 0.25 s); `wakes` when it reaches the writer through the
// output buffer (a flag file does not).
struct Action {
    double at;
    bool wakes;
    std::function<void(ScriptedSession&)> apply;
};

std::vector<Action> idleScript() {
    const auto output = [](double at, std::string text) {
        return Action{at, true, [at, text](ScriptedSession& s) { s.show(text, at); }};
    };
    const auto flag = [](double at, bool on) {
        return Action{at, false, [on](ScriptedSession& s) {
                          if (on)
                              std::ofstream(s.folder / "paused").flush();
                          else
                              ::unlink((s.folder / "paused").c_str());
                      }};
    };
    return {
        output(0.5, "$ echo hi\r\nhi\r\n$ "),
        flag(2.25, true),
        output(3.5, "hidden\r\n$ "),
        flag(4.25, false),
        output(5.5, "top\r\n\x1b[?1049h\x1b[Hload 1.0\r\nproc one\r\n"),
        output(8.0, "\x1b[?1049l$ "),
        output(9.0, "\x1b[H\x1b[2J$ echo hi\r\nhi\r\n$ "),
        output(10.5, "export T=sk-ant-ab"),
        output(17.5, "cdefghijklmnopqrstuvwxyz\r\n$ "),
    };
}

// The times of the saves that reached the database, in order.
using SaveTimes = std::vector<double>;

void noteSave(ScriptedSession& s, SaveTimes& saves) {
    const double at =
        s.writer->lastSave.timeIntervalSinceReferenceDate - s.start.timeIntervalSinceReferenceDate;
    if (saves.empty() || saves.back() != at) saves.push_back(at);
}

// As the writer once ran: a step every 0.1 s, whether or not output came.
SaveTimes playEveryTenthOfASecond(ScriptedSession& s, const std::vector<Action>& script, double end) {
    SaveTimes saves;
    std::size_t next = 0;
    for (int k = 0; k <= static_cast<int>(end * 10); ++k) {
        const double t = k / 10.0;
        while (next < script.size() && script[next].at <= t) script[next++].apply(s);
        s.stepAt(t);
        noteSave(s, saves);
    }
    return saves;
}

// As the writer runs now: a step when output comes, else when a duty is due
// (at once when it is already).
SaveTimes playWhenDue(ScriptedSession& s, const std::vector<Action>& script, double end) {
    SaveTimes saves;
    std::size_t next = 0;
    double t = 0;
    s.stepAt(t);
    noteSave(s, saves);
    int stepsAtOnce = 0;
    for (int steps = 0; steps < 10000; ++steps) {
        const double due = std::max(
            t, s.writer->nextDuty().timeIntervalSinceReferenceDate - s.start.timeIntervalSinceReferenceDate);
        stepsAtOnce = due > t ? 0 : stepsAtOnce + 1;
        if (stepsAtOnce > 1) {
            ADD_FAILURE() << "a duty stays due at " << t;
            break;
        }
        if (next < script.size() && script[next].at <= due) {
            const Action& action = script[next++];
            s.now = Date{s.start.timeIntervalSinceReferenceDate + action.at};
            action.apply(s);
            if (!action.wakes) continue;
            t = action.at;
        } else if (due <= end) {
            t = due;
        } else {
            break;
        }
        s.stepAt(t);
        noteSave(s, saves);
    }
    return saves;
}

TEST(HistoryWriterPathsTest, AWriterThatSleepsUntilItsDutiesStoresWhatSteppingEveryTenthOfASecondStores) {
    const double end = 80;
    ScriptedSession ticking(false);
    ScriptedSession sleeping(false);
    const SaveTimes tickingSaves = playEveryTenthOfASecond(ticking, idleScript(), end);
    const SaveTimes sleepingSaves = playWhenDue(sleeping, idleScript(), end);
    for (ScriptedSession* s : {&ticking, &sleeping}) {
        s->now = Date{s->start.timeIntervalSinceReferenceDate + end};
        s->writer->finishSession();
    }
    // Keep-alive rows among the saves: the row is written again 30 s after
    // the last save while nothing happens.
    EXPECT_EQ(sleepingSaves, tickingSaves);
    // Among them the keep-alive rows, 30 s after the last save.
    EXPECT_EQ(std::vector<double>(tickingSaves.end() - 3, tickingSaves.end()),
              (std::vector<double>{17.5, 47.5, 77.5}));
    const ScriptedSession::Stored expected = ticking.stored();
    EXPECT_EQ(sleeping.stored(), expected);

    // The duties all came: the markers of the pause, seen at the flag checks
    // after 2.25 s and 4.25 s, after the rows shown before the pause; the rows
    // shown before the full-screen program
    // (not what the pause hid: the prompt before its name was drawn while
    // paused), and its sample a second after its output;
    // the rows a wipe took (not their reprints); the secret's end masked.
    std::vector<std::pair<double, std::string>> rows;
    for (const HistoryLine& line : expected.lines) rows.emplace_back(line.offset, line.text);
    const std::vector<std::pair<double, std::string>> expectedRows{
        {3.0, "$ echo hi"}, {3.0, "hi"},     {3.0, "Recording paused"}, {5.0, "Recording resumed"},
        {5.5, "  top"},     {6.5, "load 1.0"}, {6.5, "proc one"},         {9.0, "$"},
        {80.0, "$ export T=sk-ant-" + std::string(26, '*')},  {80.0, "$"}};
    EXPECT_EQ(rows, expectedRows) << ::testing::PrintToString(rows);
}

// The markers stored in the folder's database so far.
std::vector<HistoryLine> storedMarkers(const testing::TempFolder& folder) {
    std::vector<HistoryLine> found;
    try {
        HistoryDatabase db(folder / "History.sqlite", true);
        for (const HistorySession& row : db.sessions(std::nullopt, std::nullopt, 10))
            for (HistoryLine& line : db.lines(row.id))
                if (line.kind == Kind::marker) found.push_back(std::move(line));
    } catch (const std::exception&) {
        // Not made yet.
    }
    return found;
}

bool sessionRowMade(const testing::TempFolder& folder) {
    try {
        HistoryDatabase db(folder / "History.sqlite", true);
        return db.sessions(std::nullopt, std::nullopt, 10).size() == 1;
    } catch (const std::exception&) {
        return false; // still being made
    }
}

TEST(HistoryWriterPathsTest, APauseFlagAppearingWhileTheShellIsSilentIsSeenWithinAboutASecond) {
    testing::TempFolder folder;
    testing::Terminal terminal;
    std::ofstream(folder / "enabled").flush();
    const HistoryDatabase::NewSession session = zshSession(5);
    OutputBuffer buffer(1 << 20);
    const HistoryWriter::Configuration config{ShellHook::Paths{"/opt/corvane/corvane-rec", folder.path()}, session,
                                              terminal.master(), session.started};
    HistoryWriter writer(config, buffer);
    writer.start();
    ASSERT_TRUE(testing::eventually([&] { return sessionRowMade(folder); }));
    // Past the first steps: nothing comes from the shell from here on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double flagged =
        Date::now().timeIntervalSinceReferenceDate - session.started.timeIntervalSinceReferenceDate;
    std::ofstream(folder / "paused").flush();
    ASSERT_TRUE(testing::eventually([&] { return !storedMarkers(folder).empty(); }));
    const HistoryLine marker = storedMarkers(folder).front();
    EXPECT_EQ(marker.text, "Recording paused");
    // Seen at the next check of the flags, a second at most after it
    // appeared (with room for a loaded machine).
    EXPECT_GE(marker.offset, flagged);
    EXPECT_LT(marker.offset, flagged + 2.0);
    EXPECT_TRUE(writer.finish(0, 60));
}

TEST(HistoryWriterPathsTest, APauseFlagIsSeenWithinAboutASecondAfterTheWallClockWasSetBack) {
    testing::TempFolder folder;
    testing::Terminal terminal;
    std::ofstream(folder / "enabled").flush();
    const HistoryDatabase::NewSession session = zshSession(6);
    OutputBuffer buffer(1 << 20);
    const HistoryWriter::Configuration config{ShellHook::Paths{"/opt/corvane/corvane-rec", folder.path()},
                                              session, terminal.master(), session.started};
    std::atomic<double> setBack{0};
    HistoryWriter writer(
        config, buffer, [&] { return Date{Date::now().timeIntervalSinceReferenceDate - setBack.load()}; },
        HistoryWriter::monotonicSeconds);
    writer.start();
    ASSERT_TRUE(testing::eventually([&] { return sessionRowMade(folder); }));
    // Past the first steps, the wall clock goes back an hour; the shell is silent.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    setBack = 3600;
    std::ofstream(folder / "paused").flush();
    const auto flagged = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing::eventually([&] { return !storedMarkers(folder).empty(); }));
    // Seen at the next check of the flags, a second at most after it
    // appeared (with room for a loaded machine).
    EXPECT_LT(std::chrono::steady_clock::now() - flagged, std::chrono::seconds(10));
    EXPECT_EQ(storedMarkers(folder).front().text, "Recording paused");
    EXPECT_TRUE(writer.finish(0, 60));
}

TEST_F(HistoryWriterTest, RecordingRunsBehindTheRelay) {
    const testing::Scheduling relay = testing::scheduling(gettid());
    writer().start();
    const auto recordingThreads = [] {
        std::map<std::string, testing::Scheduling> found;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name.starts_with("history-"))
                found[name] = testing::scheduling(std::stoi(task.path().filename()));
        }
        return found;
    };
    ASSERT_TRUE(testing::eventually([&] { return recordingThreads().size() == 3; }));
    for (const auto& [name, thread] : recordingThreads()) {
        EXPECT_EQ(thread.policy, SCHED_BATCH) << name;
        EXPECT_EQ(thread.nice, std::min(relay.nice + ThreadPriority::recordingNiceness, 19)) << name;
    }
    EXPECT_EQ(testing::scheduling(gettid()), relay);
    EXPECT_TRUE(writer().finish(0, 60));
}

TEST_F(HistoryWriterTest, AnUnusableDatabaseOnlyLogsWhileTheOutputIsDrained) {
    {
        std::ofstream corrupt(folder / "History.sqlite", std::ios::binary);
        corrupt << std::string(8192, '\x5a');
    }
    writer().start();
    const std::string ignored = "ignored\r\n";
    out().append(std::span(reinterpret_cast<const std::uint8_t*>(ignored.data()), ignored.size()), 0.1);
    EXPECT_TRUE(writer().finish(0, 60));
    EXPECT_NE(readFile(folder / "recorder.log").find("session history unavailable: "), std::string::npos);
    EXPECT_EQ(writer().recordingState(), RecordingState::unavailable);
}

// A writer left without `finish()` ends when it goes, also when it could
// not open the database and sleeps until output comes.
TEST_F(HistoryWriterTest, AWriterLeftUnfinishedEndsWhenItGoesEvenWithoutADatabase) {
    {
        std::ofstream corrupt(folder / "History.sqlite", std::ios::binary);
        corrupt << std::string(8192, '\x5a');
    }
    HistoryDatabase::NewSession session;
    session.uuid = "6f1c2d3e-0000-4000-8000-000000000007";
    session.started = start;
    session.cols = 20;
    session.rows = 4;
    session.recorderVersion = "test";
    auto left = std::make_unique<HistoryWriter>(
        HistoryWriter::Configuration{ShellHook::Paths{"/opt/corvane/corvane-rec", folder.path()}, session,
                                     terminal.master(), start},
        buffer);
    left->start();
    ASSERT_TRUE(testing::eventually([&] {
        return std::filesystem::exists(folder / "recorder.log") &&
               readFile(folder / "recorder.log").find("session history unavailable: ") != std::string::npos;
    }));
    std::atomic<bool> ended{false};
    std::thread leaving([&] {
        left.reset();
        ended = true;
    });
    const bool endedInTime = testing::eventually([&] { return ended.load(); });
    if (!endedInTime) buffer.wake(); // lets it end all the same
    leaving.join();
    EXPECT_TRUE(endedInTime);
}

} // namespace
} // namespace corvane
