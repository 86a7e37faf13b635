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
#include <memory>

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

std::string lineText(const HistoryLine& line) {
    return line.kind == HistoryLine::Kind::marker ? "[" + line.text + "]" : line.text;
}

// A string of the asciicast header, as the document writer writes strings
// (solidus escaped, invalid UTF-8 repaired).
std::string headerString(std::string_view value) { return writeJSON(JsonValue(value)); }

// Seconds with three decimals and a point, whatever the process locale.
std::string eventTime(double offset) {
    // A damaged row could hold a value that is not a number at all.
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, offset, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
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

std::string plainText(const HistorySession& session, const std::vector<HistoryLine>& lines,
                      const std::optional<std::string>& terminalName) {
    std::string text;
    for (const auto& line : header(session, terminalName))
        text += "# " + line + "\n";
    text += "\n";
    for (const auto& line : lines)
        text += lineText(line) + "\n";
    return text;
}

std::string markdown(const HistorySession& session, const std::vector<HistoryLine>& lines,
                     const std::optional<std::string>& terminalName) {
    std::string text = "# Terminal session, " +
                       formatted(session.started, icu::DateFormat::kMedium, icu::DateFormat::kShort) + "\n\n";
    auto headerLines = header(session, terminalName);
    for (std::size_t i = 1; i < headerLines.size(); ++i)
        text += "- " + headerLines[i] + "\n";

    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) body += "\n";
        body += lineText(lines[i]);
    }
    // Longer than any run of backquotes in the body, so the block cannot end early.
    std::string fence = "```";
    while (body.find(fence) != std::string::npos)
        fence += '`';
    text += "\n" + fence + "text\n" + body + "\n" + fence + "\n";
    return text;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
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
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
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

std::string asciicast(const HistorySession& session, const std::vector<HistoryChunk>& chunks) {
    std::vector<std::string> events;
    std::vector<std::uint8_t> carry;
    std::optional<std::pair<std::int64_t, std::int64_t>> initialSize;

    for (const auto& chunk : chunks) {
        const auto raw = ChunkCodec::decompress(chunk.data, chunk.rawLength);
        const auto timing = ChunkCodec::decodeTiming(chunk.timing, chunk.offset);
        std::size_t consumed = 0;
        for (const auto& event : timing) {
            if (const auto* output = event.asOutput()) {
                // Clamped to the bytes present: damaged data shortens the replay.
                std::size_t length = output->length > 0 ? static_cast<std::size_t>(output->length) : 0;
                std::size_t end = std::min(raw.size(), consumed + std::min(length, raw.size()));
                carry.insert(carry.end(), raw.begin() + static_cast<std::ptrdiff_t>(consumed),
                             raw.begin() + static_cast<std::ptrdiff_t>(end));
                consumed = end;
                std::size_t complete = completeUTF8Prefix(carry);
                if (complete == 0) continue;
                std::string text =
                    repairedUtf8(std::string_view(reinterpret_cast<const char*>(carry.data()), complete));
                carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(complete));
                events.push_back("[" + eventTime(output->offset) + ", \"o\", " + jsonString(text) + "]");
            } else if (const auto* resize = event.asResize()) {
                if (events.empty() && !initialSize) {
                    initialSize = {resize->cols, resize->rows};
                    continue;
                }
                events.push_back("[" + eventTime(resize->offset) + ", \"r\", \"" +
                                 std::to_string(resize->cols) + "x" + std::to_string(resize->rows) + "\"]");
            }
        }
    }

    const auto [width, height] = initialSize.value_or(std::make_pair(session.cols, session.rows));
    std::string text =
        "{\"env\":{\"SHELL\":" + headerString(session.shell.value_or("/bin/zsh")) +
        ",\"TERM\":\"xterm-256color\"},\"height\":" + std::to_string(height) +
        ",\"timestamp\":" + std::to_string(wholeSeconds(session.started.unixTime()));
    if (session.cwd) text += ",\"title\":" + headerString(*session.cwd);
    text += ",\"version\":2,\"width\":" + std::to_string(width) + "}\n";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) text += "\n";
        text += events[i];
    }
    if (!events.empty()) text += "\n";
    return text;
}

} // namespace corvane::TranscriptExport
