/*
 * Compares what the exporter makes of a session with strings built by hand: header lines, plain
 * text, Markdown and asciicast. Small helpers build a session, single lines and encoded chunks,
 * and each test changes just the fields it is about. The chunks go through the real codec, so the
 * asciicast tests cover decoding and timing as well as writing. Later tests feed damaged or random
 * blobs and then texts long enough to reach the output callback in several pieces. The fixture
 * sets process-wide ICU defaults before each test, and the expected dates and hours depend on
 * them.
 */
#include "core/history/TranscriptExport.hpp"

#include "core/base/Unicode.hpp"
#include "core/history/ChunkCodec.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <clocale>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using Kind = HistoryLine::Kind;
using ChunkCodec::Event;

// Dates in a known locale and zone.
class TranscriptExportTest : public ::testing::Test {
protected:
    // These defaults belong to the whole process, so formatters created later without a locale or
    // zone of their own pick them up. With another zone the expected 10:15:30 would shift, and
    // with another locale the month and day names would change.
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    }
};

// The end, folder, shell and programs stay unset so that a test can add them one at a time. The
// .75 in the start time shows that the asciicast timestamp drops the fraction: 1718100930.75 is
// written as 1718100930.
HistorySession session() {
    HistorySession s;
    s.id = 1;
    s.started = Date::fromUnixTime(1718100930.75); // Tuesday, 11 June 2024, 10:15:30 UTC
    s.lastWrite = Date::fromUnixTime(1718101000);
    s.state = HistorySession::State::exited;
    s.cols = 100;
    s.rows = 30;
    return s;
}

// The numeric fields are the same for each line built here, so expectations can rest on text and
// kind alone.
HistoryLine line(std::string text, Kind kind = Kind::output) {
    return HistoryLine{0, 1, 0, 0, kind, std::move(text)};
}

TEST_F(TranscriptExportTest, HeaderLines) {
    auto s = session();
    // With no end, folder, programs or terminal name, the header is just the title and the start.
    auto minimal = TranscriptExport::header(s, std::nullopt);
    ASSERT_EQ(minimal.size(), 2u);
    EXPECT_EQ(minimal[0], "Terminal session");
    // Comparing rfind(text, 0) with 0 is a prefix test. The date and the time are checked apart,
    // which leaves the words and spaces that ICU puts between them open.
    EXPECT_EQ(minimal[1].rfind("Started: Tuesday, June 11, 2024", 0), 0u) << minimal[1];
    EXPECT_NE(minimal[1].find("10:15:30"), std::string::npos) << minimal[1];

    // This is 3600 seconds after the start, so the end reads 11:15:30 on the same day, and its
    // line is expected to leave out the date.
    s.ended = Date::fromUnixTime(1718104530);
    // An empty folder is still a set one: it gives a "Folder: " line, where an unset folder gives
    // none.
    s.cwd = "";
    s.programs = {"vim", "claude"};
    s.state = HistorySession::State::interrupted;
    auto full = TranscriptExport::header(s, "Terminal");
    ASSERT_EQ(full.size(), 7u);
    EXPECT_EQ(full[2].rfind("Ended: 11:15:30", 0), 0u) << full[2];
    EXPECT_EQ(full[2].find("2024"), std::string::npos) << full[2];
    EXPECT_EQ(full[3], "Terminal: Terminal");
    EXPECT_EQ(full[4], "Folder: ");
    EXPECT_EQ(full[5], "Programs: vim, claude");
    EXPECT_EQ(full[6], "Ended unexpectedly (the last moments may be missing)");
}

TEST_F(TranscriptExportTest, PlainTextAndMarkdown) {
    auto s = session();
    // The start line is taken from the header itself, so the exact comparisons below don't depend
    // on how ICU spells a date.
    auto started = TranscriptExport::header(s, std::nullopt)[1];
    // Each header line gets "# " in front and a blank line ends the header. Without lines the text
    // stops there.
    EXPECT_EQ(TranscriptExport::plainText(s, {}, std::nullopt), "# Terminal session\n# " + started + "\n\n");
    // A marker is put in brackets, and an empty screen line still writes its newline, hence the
    // two newlines after [Paused].
    EXPECT_EQ(TranscriptExport::plainText(
                  s, {line("$ ls"), line("Paused", Kind::marker), line("", Kind::screen)}, std::nullopt),
              "# Terminal session\n# " + started + "\n\n$ ls\n[Paused]\n\n");

    s.cwd = "/home/bob";
    auto empty = TranscriptExport::markdown(s, {}, std::nullopt);
    // The Markdown title carries a shorter date than the header's start line. The check after it
    // cuts at the first blank line, so the exact title text doesn't matter there.
    EXPECT_EQ(empty.rfind("# Terminal session, Jun 11, 2024", 0), 0u) << empty;
    EXPECT_NE(empty.find(", 2024, 10:15"), std::string::npos) << empty;
    EXPECT_EQ(empty.substr(empty.find("\n\n")),
              "\n\n- " + started + "\n- Folder: /home/bob\n\n```text\n\n```\n");

    struct Case {
        std::vector<HistoryLine> lines;
        std::string block;
    };
    // The fence is one backquote longer than the longest run in the lines, and at least three. No
    // run gives three, the run of three in "```sh" gives four, and the run of four in "x ```` y"
    // gives five. A shorter fence could be closed by the content.
    const Case cases[] = {
        {{line("a"), line("Paused", Kind::marker)}, "```text\na\n[Paused]\n```\n"},
        {{line("```sh"), line("``")}, "````text\n```sh\n``\n````\n"},
        {{line("x ```` y")}, "`````text\nx ```` y\n`````\n"},
    };
    for (const auto& c : cases) {
        // The block ends the text, so comparing the tail is enough and the header above it needs
        // no spelling out.
        auto text = TranscriptExport::markdown(s, c.lines, std::nullopt);
        EXPECT_EQ(text.substr(text.size() - c.block.size()), c.block);
        EXPECT_EQ(text.substr(text.size() - c.block.size() - 2, 2), "\n\n")
            << "a blank line before the block";
    }
}

TEST_F(TranscriptExportTest, JsonStringAndUtf8Prefix) {
    EXPECT_EQ(TranscriptExport::jsonString(""), "\"\"");
    // The slash stays bare here, although the asciicast header writes its slashes as \/; the two
    // places escape differently.
    EXPECT_EQ(TranscriptExport::jsonString("a\tb\nc\rd\"e\\f/g"), "\"a\\tb\\nc\\rd\\\"e\\\\f/g\"");
    // DEL (0x7f) is escaped like the control characters below 0x20, though JSON would allow it
    // bare. Characters of several bytes pass through unescaped.
    EXPECT_EQ(TranscriptExport::jsonString("\x1b[0m\x07\x7f\x01"), "\"\\u001b[0m\\u0007\\u007f\\u0001\"");
    EXPECT_EQ(TranscriptExport::jsonString("caf\xc3\xa9 \xe2\x9c\x93"), "\"caf\xc3\xa9 \xe2\x9c\x93\"");

    struct Case {
        std::vector<std::uint8_t> bytes;
        // The number of leading bytes that can be decoded now, without an unfinished sequence at
        // the end. For 'a', f0, 9f, 98 the fourth byte of the sequence is still to come, so the
        // answer is 1. Bytes that no later byte could complete, such as ff, count as complete and
        // are not held back.
        std::size_t complete;
    };
    const Case cases[] = {
        {{}, 0},
        {{'a', 'b'}, 2},
        {{'a', 0xc3}, 1},
        {{'a', 0xc3, 0xa9}, 3},
        {{0xe2, 0x9c}, 0},
        {{'a', 0xf0, 0x9f, 0x98}, 1},
        {{0xf0, 0x9f, 0x98, 0x80}, 4},
        {{0x80, 0x80}, 2},                  // only continuation bytes
        {{'a', 0x80, 0x80, 0x80, 0x80}, 5}, // no lead among the last four
        {{'a', 0xff}, 2},                   // not a lead byte at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptExport::completeUTF8Prefix(c.bytes), c.complete);
}

// Event times are absolute and are encoded against the same offset the chunk carries. An event's
// count is a number of raw bytes, not of compressed ones, so the counts should add up to the
// length of `raw` when the whole of it is to be replayed.
HistoryChunk chunk(std::int64_t seq, double offset, const std::string& raw,
                   const std::vector<Event>& events) {
    std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    return HistoryChunk{seq, offset, static_cast<std::int64_t>(bytes.size()), ChunkCodec::compress(bytes),
                        ChunkCodec::encodeTiming(events, offset)};
}

TEST_F(TranscriptExportTest, Asciicast) {
    auto s = session();
    s.shell = "/usr/bin/zsh";
    s.cwd = "/home/bob/src";
    const std::string check = "\xe2\x9c\x93"; // three bytes, split below
    // The counts follow the raw bytes: "$ ls\r\n" is 6 and the first byte of the check mark 1;
    // then come its other two bytes and 11 for the space, "done" in quotes and the escape
    // sequence. The 200 x have no event and must not appear in the export.
    std::vector<HistoryChunk> chunks{
        chunk(0, 0, "$ ls\r\n\xe2",
              {Event::resize(0, 120, 40), Event::resize(0.1, 100, 30), Event::output(0.25, 6),
               Event::output(1.5, 1)}),
        chunk(1, 2, "\x9c\x93 \"done\"\x1b[0m" + std::string(200, 'x'),
              {Event::output(2, 2), Event::output(2.001, 11), Event::resize(3, 80, 24)}),
    };
    // The resize at time 0 sets the header to 120 by 40 in place of the session's 100 by 30, while
    // the one at 0.1 gets a line of its own. The event at 1.5 brings one byte of an unfinished
    // character, so it writes no line and the whole character appears at 2.000.
    EXPECT_EQ(TranscriptExport::asciicast(s, chunks),
              "{\"env\":{\"SHELL\":\"\\/usr\\/bin\\/zsh\",\"TERM\":\"xterm-256color\"},\"height\":40,"
              "\"timestamp\":1718100930,\"title\":\"\\/home\\/bob\\/src\",\"version\":2,\"width\":120}\n"
              "[0.100, \"r\", \"100x30\"]\n"
              "[0.250, \"o\", \"$ ls\\r\\n\"]\n"
              "[2.000, \"o\", \"" +
                  check +
                  "\"]\n"
                  "[2.001, \"o\", \" \\\"done\\\"\\u001b[0m\"]\n"
                  "[3.000, \"r\", \"80x24\"]\n");

    // No shell, no folder, no events.
    auto bare = session();
    // Without a shell the header names /bin/zsh, without a folder it has no title, and without a
    // resize the size comes from the session.
    EXPECT_EQ(TranscriptExport::asciicast(bare, {}),
              "{\"env\":{\"SHELL\":\"\\/bin\\/zsh\",\"TERM\":\"xterm-256color\"},\"height\":30,"
              "\"timestamp\":1718100930,\"version\":2,\"width\":100}\n");
}

TEST_F(TranscriptExportTest, AsciicastOfDamagedData) {
    auto s = session();
    // The header of an empty recording can stand for those below because none of their chunks
    // begins with a resize.
    const std::string headerLine = TranscriptExport::asciicast(s, {});
    // A resize after an event line is written; times before the start read 0.
    std::vector<HistoryChunk> chunks{chunk(0, -2, "ab", {Event::output(-2, 2), Event::resize(-1, 90, 20)})};
    EXPECT_EQ(TranscriptExport::asciicast(s, chunks),
              headerLine + "[0.000, \"o\", \"ab\"]\n[0.000, \"r\", \"90x20\"]\n");

    // Bytes that are not UTF-8 become U+FFFD; an unfinished sequence at the end is dropped.
    chunks = {chunk(0, 0, "a\xff\xc0\xafz\xe2\x9c", {Event::output(1, 7)})};
    EXPECT_EQ(TranscriptExport::asciicast(s, chunks),
              headerLine + "[1.000, \"o\", \"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\"]\n");

    // A damaged blob decodes to nothing and timing past the data is clamped.
    auto damaged = chunk(0, 0, std::string(300, 'y'), {Event::output(1, 300)});
    damaged.data = {1, 2, 3};
    auto shortData = chunk(1, 5, "ok", {Event::output(5, 2), Event::output(6, 50)});
    EXPECT_EQ(TranscriptExport::asciicast(s, {damaged, shortData}), headerLine + "[5.000, \"o\", \"ok\"]\n");
}

// A start time no whole number of seconds can hold (a damaged row) reads as 0.
TEST_F(TranscriptExportTest, AsciicastOfADamagedStartTime) {
    // Neither value fits a 64-bit integer, and in C++ converting such a double to an integer is
    // undefined, so the range has to be tested before the conversion.
    for (double started : {std::numeric_limits<double>::infinity(), -1e300}) {
        auto s = session();
        s.started = Date::fromUnixTime(started);
        EXPECT_EQ(TranscriptExport::asciicast(s, {}),
                  "{\"env\":{\"SHELL\":\"\\/bin\\/zsh\",\"TERM\":\"xterm-256color\"},\"height\":30,"
                  "\"timestamp\":0,\"version\":2,\"width\":100}\n")
            << started;
    }
}

// Whatever the stored blobs hold, every line of the export is valid JSON.
TEST_F(TranscriptExportTest, AsciicastOfRandomBlobsIsValidJson) {
    // The fixed seed repeats the same blobs on each run, so a failing round can be reproduced.
    std::mt19937 random(99);
    auto bytes = [&](std::size_t count) {
        std::vector<std::uint8_t> out(count);
        // On average one byte in four is forced into c0 to ff, where the UTF-8 lead bytes lie,
        // which makes broken and cut-off sequences frequent.
        for (auto& b : out)
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xc0 + random() % 64 : random());
        return out;
    };
    for (int round = 0; round < 100; ++round) {
        std::vector<HistoryChunk> chunks;
        for (int i = 0; i < 3; ++i) {
            auto raw = bytes(random() % 64);
            std::vector<Event> events;
            // Five events can claim up to 145 bytes while the chunk has at most 63, so timing
            // often runs past the data.
            for (int e = 0; e < 5; ++e)
                events.push_back(random() % 4 == 0 ? Event::resize(e, random() % 300, random() % 100)
                                                   : Event::output(e, random() % 30));
            // A raw length equal to the size of the data marks the data as stored uncompressed, so
            // random bytes reach the exporter without passing through the compressor.
            HistoryChunk c{i, static_cast<double>(i), static_cast<std::int64_t>(raw.size()), raw,
                           ChunkCodec::encodeTiming(events, i)};
            if (random() % 3 == 0) c.timing = bytes(random() % 40);
            if (random() % 5 == 0) c.rawLength += 7; // data no longer raw: decoded, and damaged
            chunks.push_back(std::move(c));
        }
        auto text = TranscriptExport::asciicast(session(), chunks);
        ASSERT_TRUE(isValidUtf8(text));
        std::size_t start = 0;
        while (start < text.size()) {
            auto end = text.find('\n', start);
            // This has to stop the test: with npos, `end + 1` would wrap to 0 and the loop would
            // start over without end.
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(nlohmann::json::accept(text.substr(start, end - start)))
                << text.substr(start, end - start);
            start = end + 1;
        }
    }
}

TEST_F(TranscriptExportTest, TimesIgnoreTheProcessLocale) {
    // A null locale only asks for the current one. The name is copied because a later setlocale
    // call may overwrite the string returned here.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    auto text = TranscriptExport::asciicast(session(), {chunk(0, 0, "a", {Event::output(1.5, 1)})});
    // The old locale is put back before the check, so the tests that follow don't run with a
    // decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find("[1.500, \"o\", \"a\"]"), std::string::npos) << text;
}

// A damaged chunk's time of more digits than a short buffer holds is still
// written whole, as a number.
TEST_F(TranscriptExportTest, AnEventTimeOfManyDigitsIsWrittenWhole) {
    // 1e70 takes 71 digits, a point and three decimals, 75 characters in all. The largest finite
    // double needs 313 in this format, so 400 leaves room.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.3f", 1e70);
    const auto text = TranscriptExport::asciicast(session(), {chunk(0, 1e70, "a", {Event::output(1e70, 1)})});
    EXPECT_NE(text.find("\n[" + std::string(expected) + ", \"o\", \"a\"]\n"), std::string::npos) << text;
}

// Texts longer than one piece are handed on in several, which joined are
// the text: every line once and in order, the fence longer than the longest
// run of backquotes anywhere, every output byte replayed once.
TEST_F(TranscriptExportTest, LongTextsArriveInPieces) {
    auto s = session();
    std::vector<HistoryLine> lines;
    std::string plainBody, markdownBody;
    for (int i = 0; i < 40000; ++i) {
        lines.push_back(
            line("line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 40), 'x'),
                 i % 1000 == 7 ? Kind::marker : Kind::output));
        // The expected bodies are built beside the lines, with markers in brackets. Plain text
        // ends each line with a newline; Markdown gets newlines between lines, as the last one
        // comes with the closing fence.
        const std::string shown =
            lines.back().kind == Kind::marker ? "[" + lines.back().text + "]" : lines.back().text;
        plainBody += shown + "\n";
        markdownBody += (i > 0 ? "\n" : "") + shown;
    }
    lines[30000].text = "a ```` run";
    const std::string shown30000 = "line 30000 " + std::string(30000 % 40, 'x');
    plainBody.replace(plainBody.find(shown30000), shown30000.size(), "a ```` run");
    markdownBody.replace(markdownBody.find(shown30000), shown30000.size(), "a ```` run");

    const auto pieces = [](const auto& write) {
        std::vector<std::string> received;
        // Each piece is copied, since a string_view owns no text and need not stay valid after the
        // call.
        write([&](std::string_view piece) { received.emplace_back(piece); });
        return received;
    };
    const auto joined = [](const std::vector<std::string>& received) {
        std::string text;
        for (const auto& piece : received)
            text += piece;
        return text;
    };

    const auto plain =
        pieces([&](const auto& output) { TranscriptExport::writePlainText(s, lines, "Term", output); });
    EXPECT_GT(plain.size(), 1u);
    const std::string plainText = joined(plain);
    EXPECT_EQ(plainText.substr(plainText.find("\n\n") + 2), plainBody);

    const auto markdown =
        pieces([&](const auto& output) { TranscriptExport::writeMarkdown(s, lines, {}, output); });
    EXPECT_GT(markdown.size(), 1u);
    const std::string markdownText = joined(markdown);
    EXPECT_EQ(markdownText.substr(markdownText.find("`````text\n")),
              "`````text\n" + markdownBody + "\n`````\n");

    // Reads of 4 KiB in chunks of 512 KiB, a check mark split across two.
    std::string raw;
    // One repeat is 21 bytes and 4096 leaves 1 when divided by 21, so each read ends one byte
    // further into the repeat. The eighth read therefore ends after the first byte of a check
    // mark, which has to be carried over to the next read.
    while (raw.size() < 3 * 512 * 1024)
        raw += "output \xe2\x9c\x93 \"quoted\"\r\n";
    std::vector<HistoryChunk> chunks;
    std::size_t reads = 0;
    // The text is 1572879 bytes, 15 more than three full chunks, so a fourth chunk with a single
    // short read follows: 3 * 128 + 1 = 385 reads.
    for (std::size_t at = 0; at < raw.size(); at += 512 * 1024) {
        const std::string part = raw.substr(at, 512 * 1024);
        std::vector<Event> events;
        for (std::size_t read = 0; read < part.size(); read += 4096)
            events.push_back(
                Event::output(static_cast<double>(at + read) / 1e6,
                              static_cast<std::int64_t>(std::min<std::size_t>(4096, part.size() - read))));
        reads += events.size();
        chunks.push_back(
            chunk(static_cast<std::int64_t>(chunks.size()), static_cast<double>(at) / 1e6, part, events));
    }
    const auto cast =
        pieces([&](const auto& output) { TranscriptExport::writeAsciicast(s, chunks, output); });
    EXPECT_GT(cast.size(), 1u);
    const std::string castText = joined(cast);
    std::string replayed;
    std::size_t eventLines = 0;
    // Starts after the header line. Parsing undoes the JSON escapes, so the joined texts can be
    // compared with the raw bytes.
    for (std::size_t start = castText.find('\n') + 1; start < castText.size();) {
        const std::size_t end = castText.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const auto event = nlohmann::json::parse(castText.substr(start, end - start));
        replayed += event[2].get<std::string>();
        ++eventLines;
        start = end + 1;
    }
    EXPECT_EQ(replayed, raw);
    EXPECT_EQ(eventLines, reads) << "one event line per read";
}

} // namespace
} // namespace corvane
