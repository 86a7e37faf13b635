#include "core/history/TranscriptExport.hpp"

#include "core/base/JsonWriter.hpp"
#include "core/base/Unicode.hpp"
#include "core/history/ChunkCodec.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>

namespace corvane::TranscriptExport {

namespace {

// The date in the user's locale and time zone, in ICU's styles.
std::string formatted(Date date, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(
        dateStyle == icu::DateFormat::kNone
            ? icu::DateFormat::createTimeInstance(timeStyle, icu::Locale::getDefault())
            : icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale::getDefault()));
    if (!format) return {};
    icu::UnicodeString text;
    format->format(date.unixTime() * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// How much text is gathered before it is handed on.
constexpr std::size_t pieceSize = 256 * 1024;

// Gathers the text and hands it on in pieces of about pieceSize.
class Buffered {
public:
    explicit Buffered(const Output& output) : output_(output) { text_.reserve(pieceSize + pieceSize / 4); }
    Buffered(const Buffered&) = delete;
    Buffered& operator=(const Buffered&) = delete;

    Buffered& operator<<(std::string_view text) {
        text_.append(text);
        return *this;
    }
    Buffered& operator<<(char c) {
        text_.push_back(c);
        return *this;
    }
    // Where appending in place goes.
    std::string& text() { return text_; }
    // Between items, so that a piece never waits long.
    void handOnIfFull() {
        if (text_.size() >= pieceSize) handOn();
    }
    void handOn() {
        if (!text_.empty()) output_(text_);
        text_.clear();
    }

private:
    const Output& output_;
    std::string text_;
};

std::string collected(const std::function<void(const Output&)>& write) {
    std::string text;
    write([&](std::string_view piece) { text.append(piece); });
    return text;
}

void appendLineText(Buffered& out, const TranscriptLines::Line& line) {
    if (line.kind == HistoryLine::Kind::marker) {
        out << '[' << line.text << ']';
    } else {
        out << line.text;
    }
}

// The longest run of backquotes in any line (lines are joined by newlines,
// so no run crosses from one to the next).
std::size_t longestBackquoteRun(const TranscriptLines& lines) {
    std::size_t longest = 0;
    for (const TranscriptLines::Line line : lines) {
        const std::string_view text = line.text;
        for (std::size_t at = text.find('`'); at != std::string_view::npos;) {
            const std::size_t end = std::min(text.find_first_not_of('`', at), text.size());
            longest = std::max(longest, end - at);
            at = text.find('`', end);
        }
    }
    return longest;
}

// A string of the asciicast header, as the document writer writes strings
// (solidus escaped, invalid UTF-8 repaired).
std::string headerString(std::string_view value) { return writeJSON(JsonValue(value)); }

bool needsEscape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f || c == '"' || c == '\\';
}

// jsonString(text), appended; runs that need no escape are copied whole.
void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t run = at;
        while (run < text.size() && !needsEscape(text[run]))
            ++run;
        out.append(text.substr(at, run - at));
        if (run == text.size()) break;
        const char c = text[run];
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        }
        }
        at = run + 1;
    }
    out += '"';
}

// Seconds with three decimals and a point, whatever the process locale.
void appendEventTime(std::string& out, double offset) {
    // A damaged row could hold a value that is not a number at all, or one
    // of hundreds of digits.
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    char buffer[std::numeric_limits<double>::max_exponent10 + 8];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, offset, std::chars_format::fixed, 3);
    // Never nothing: the event would not be valid JSON.
    if (result.ec != std::errc()) {
        out += "0.000";
        return;
    }
    out.append(buffer, result.ptr);
}

// Whole seconds of the start; a damaged row's value that no such number can
// hold (or that is not a number) reads as 0.
std::int64_t wholeSeconds(double seconds) {
    const double whole = std::trunc(seconds);
    if (!(std::fabs(whole) < 9.2e18)) return 0;
    return static_cast<std::int64_t>(whole);
}

} // namespace

std::vector<std::string> header(const HistorySession& session,
                                const std::optional<std::string>& terminalName) {
    std::vector<std::string> lines{
        "Terminal session",
        "Started: " + formatted(session.started, icu::DateFormat::kFull, icu::DateFormat::kMedium)};
    if (session.ended)
        lines.push_back("Ended: " +
                        formatted(*session.ended, icu::DateFormat::kNone, icu::DateFormat::kMedium));
    if (terminalName) lines.push_back("Terminal: " + *terminalName);
    if (session.cwd) lines.push_back("Folder: " + *session.cwd);
    if (!session.programs.empty()) {
        std::string programs;
        for (std::size_t i = 0; i < session.programs.size(); ++i) {
            if (i > 0) programs += ", ";
            programs += session.programs[i];
        }
        lines.push_back("Programs: " + programs);
    }
    if (session.state == HistorySession::State::interrupted)
        lines.push_back("Ended unexpectedly (the last moments may be missing)");
    return lines;
}

void writePlainText(const HistorySession& session, const TranscriptLines& lines,
                    const std::optional<std::string>& terminalName, const Output& output) {
    Buffered out(output);
    for (const auto& line : header(session, terminalName))
        out << "# " << line << '\n';
    out << '\n';
    for (const TranscriptLines::Line line : lines) {
        appendLineText(out, line);
        out << '\n';
        out.handOnIfFull();
    }
    out.handOn();
}

std::string plainText(const HistorySession& session, const std::vector<HistoryLine>& lines,
                      const std::optional<std::string>& terminalName) {
    return collected([&](const Output& output) { writePlainText(session, lines, terminalName, output); });
}

void writeMarkdown(const HistorySession& session, const TranscriptLines& lines,
                   const std::optional<std::string>& terminalName, const Output& output) {
    Buffered out(output);
    out << "# Terminal session, "
        << formatted(session.started, icu::DateFormat::kMedium, icu::DateFormat::kShort) << "\n\n";
    const auto headerLines = header(session, terminalName);
    for (std::size_t i = 1; i < headerLines.size(); ++i)
        out << "- " << headerLines[i] << '\n';
    // Longer than any run of backquotes in the body, so the block cannot end early.
    const std::string fence(std::max<std::size_t>(3, longestBackquoteRun(lines) + 1), '`');
    out << '\n' << fence << "text\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out << '\n';
        appendLineText(out, lines[i]);
        out.handOnIfFull();
    }
    out << '\n' << fence << '\n';
    out.handOn();
}

std::string markdown(const HistorySession& session, const std::vector<HistoryLine>& lines,
                     const std::optional<std::string>& terminalName) {
    return collected([&](const Output& output) { writeMarkdown(session, lines, terminalName, output); });
}

std::string jsonString(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

std::size_t completeUTF8Prefix(std::span<const std::uint8_t> bytes) {
    const std::size_t count = bytes.size();
    if (count == 0) return 0;
    auto isContinuation = [](std::uint8_t byte) { return (byte & 0xC0) == 0x80; };
    std::size_t lead = count;
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, count); ++back) {
        if (!isContinuation(bytes[count - back])) {
            lead = count - back;
            break;
        }
    }
    if (lead == count) return count; // only continuation bytes: nothing to wait for
    const std::uint8_t byte = bytes[lead];
    std::size_t need = 0;
    if ((byte & 0xE0) == 0xC0)
        need = 2;
    else if ((byte & 0xF0) == 0xE0)
        need = 3;
    else if ((byte & 0xF8) == 0xF0)
        need = 4;
    else
        return count;
    return count - lead < need ? lead : count;
}

namespace {

// The header line and the event lines of a replay, written as the events come.
class AsciicastWriter {
public:
    AsciicastWriter(const HistorySession& session, const Output& output) : session_(session), out_(output) {}

    void output(double offset, std::span<const std::uint8_t> bytes);
    void resize(double offset, std::int64_t cols, std::int64_t rows);
    // The header, when no event line has written it yet; an unfinished
    // UTF-8 sequence still waiting is dropped.
    void finish();

private:
    void writeHeader();
    void startEvent(double offset, std::string_view kind);

    const HistorySession& session_;
    Buffered out_;
    // The start of a UTF-8 sequence the next output finishes (at most three bytes).
    std::vector<std::uint8_t> carry_;
    // The size of a resize before the first event line, which the header takes.
    std::optional<std::pair<std::int64_t, std::int64_t>> initialSize_;
    bool headerWritten_ = false; // once the first event line is due
};

void AsciicastWriter::writeHeader() {
    const auto [width, height] = initialSize_.value_or(std::make_pair(session_.cols, session_.rows));
    out_ << "{\"env\":{\"SHELL\":" << headerString(session_.shell.value_or("/bin/zsh"))
         << ",\"TERM\":\"xterm-256color\"},\"height\":" << std::to_string(height)
         << ",\"timestamp\":" << std::to_string(wholeSeconds(session_.started.unixTime()));
    if (session_.cwd) out_ << ",\"title\":" << headerString(*session_.cwd);
    out_ << ",\"version\":2,\"width\":" << std::to_string(width) << "}\n";
    headerWritten_ = true;
}

void AsciicastWriter::startEvent(double offset, std::string_view kind) {
    if (!headerWritten_) writeHeader();
    out_ << '[';
    appendEventTime(out_.text(), offset);
    out_ << ", \"" << kind << "\", ";
}

void AsciicastWriter::output(double offset, std::span<const std::uint8_t> bytes) {
    std::span<const std::uint8_t> text = bytes;
    if (!carry_.empty()) {
        carry_.insert(carry_.end(), bytes.begin(), bytes.end());
        text = carry_;
    }
    const std::size_t complete = completeUTF8Prefix(text);
    if (complete == 0) {
        if (carry_.empty()) carry_.assign(bytes.begin(), bytes.end());
        return;
    }
    const std::string_view part(reinterpret_cast<const char*>(text.data()), complete);
    startEvent(offset, "o");
    appendJsonString(out_.text(), isValidUtf8(part) ? part : std::string_view(repairedUtf8(part)));
    out_ << "]\n";
    out_.handOnIfFull();
    // What is left waits for the next output.
    if (carry_.empty()) {
        carry_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(complete), bytes.end());
    } else {
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(complete));
    }
}

void AsciicastWriter::resize(double offset, std::int64_t cols, std::int64_t rows) {
    if (!headerWritten_ && !initialSize_) {
        initialSize_ = {cols, rows};
        return;
    }
    startEvent(offset, "r");
    out_ << '"' << std::to_string(cols) << 'x' << std::to_string(rows) << "\"]\n";
    out_.handOnIfFull();
}

void AsciicastWriter::finish() {
    if (!headerWritten_) writeHeader();
    out_.handOn();
}

} // namespace

void writeAsciicast(const HistorySession& session, std::span<const HistoryChunk> chunks,
                    const Output& output) {
    AsciicastWriter writer(session, output);
    for (const auto& chunk : chunks) {
        // One chunk decompressed at a time.
        const auto raw = ChunkCodec::decompress(chunk.data, chunk.rawLength);
        const auto timing = ChunkCodec::decodeTiming(chunk.timing, chunk.offset);
        std::size_t consumed = 0;
        for (const auto& event : timing) {
            if (const auto* output = event.asOutput()) {
                // Clamped to the bytes present: damaged data shortens the replay.
                std::size_t length = output->length > 0 ? static_cast<std::size_t>(output->length) : 0;
                std::size_t end = std::min(raw.size(), consumed + std::min(length, raw.size()));
                writer.output(output->offset, std::span(raw).subspan(consumed, end - consumed));
                consumed = end;
            } else if (const auto* resize = event.asResize()) {
                writer.resize(resize->offset, resize->cols, resize->rows);
            }
        }
    }
    writer.finish();
}

std::string asciicast(const HistorySession& session, const std::vector<HistoryChunk>& chunks) {
    return collected([&](const Output& output) { writeAsciicast(session, chunks, output); });
}

} // namespace corvane::TranscriptExport
