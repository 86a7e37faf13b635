/*
 * Derives the display texts of a session from its record: title, subtitle, details, durations,
 * badge parts, and the marked runs of a search snippet. The functions keep no state; the home
 * folder and the formats come in as arguments. Known agents take precedence over other programs,
 * and place() supplies the folder name that the title, the subtitle and the hit headings share.
 */
#include "app/history/SessionTexts.hpp"

#include "core/base/Unicode.hpp"
#include "core/history/PathText.hpp"

#include <charconv>
#include <cmath>

namespace corvane::SessionTexts {

namespace {

constexpr std::string_view separator = " \u00B7 ";

// The separator depends on the text so far, not on the position: an empty first part leaves no
// leading separator, while an empty part in the middle leaves two in a row.
std::string joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += between;
        text += part;
    }
    return text;
}

// Seconds from the start to the end, or to the last write while it runs on.
double elapsed(const HistorySession& session) {
    const Date end = session.ended.value_or(session.lastWrite);
    return end.timeIntervalSinceReferenceDate - session.started.timeIntervalSinceReferenceDate;
}

// Whole units, truncated towards zero; a value no integer holds counts as 0.
long long whole(double value) {
    // The bound lies just below 2^63 (about 9.22e18), because casting a double outside the range
    // of long long is undefined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return 0;
    return static_cast<long long>(std::trunc(value));
}

// One decimal, independent of the process's locale ("1.0").
std::string oneDecimal(double value) {
    char buffer[64];
    // Fixed notation of a huge double can need over 300 digits; to_chars then reports an error
    // instead of overrunning the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc()) return "0.0";
    return std::string(buffer, result.ptr);
}

std::string programTitle(const std::string& program) {
    if (auto agent = SessionHistoryPolicy::agent(program)) return agent->title;
    return program;
}

} // namespace

// None when the session has no folder. The comparison with home is exact, so a path with a
// trailing slash does not count as "Home".
std::optional<std::string> place(const HistorySession& session, std::string_view home) {
    if (!session.cwd) return std::nullopt;
    if (*session.cwd == home) return "Home";
    return session.folderName();
}

// Falls back in steps: all known agents in stored order, else the first program, else the place,
// else "Terminal". One agent is enough to hide the other programs: "vim" followed by a known agent
// shows the agent's title alone.
std::string title(const HistorySession& session, std::string_view home) {
    std::vector<std::string> agents;
    for (const std::string& program : session.programs) {
        if (auto agent = SessionHistoryPolicy::agent(program)) agents.push_back(agent->title);
    }
    if (!agents.empty()) return joined(agents, ", ");
    if (!session.programs.empty()) return session.programs.front();
    if (auto where = place(session, home)) return *where;
    return "Terminal";
}

std::string subtitle(const HistorySession& session, std::string_view home, const HistoryFormats& formats) {
    std::vector<std::string> parts{formats.shortTime(session.started)};
    // A session without programs already has its place as the title, so it is not repeated here.
    if (auto where = place(session, home); where && *where != title(session, home)) parts.push_back(*where);
    if (session.terminalName) parts.push_back(*session.terminalName);
    parts.push_back(rowDuration(elapsed(session)));
    return joined(parts, separator);
}

std::string rowDuration(double seconds) {
    // The negated test also sends NaN here. Zero, negative and NaN durations all read "1 s", and
    // 59.9 reads "59 s".
    if (!(seconds >= 60)) return std::to_string(std::max(1LL, whole(seconds))) + " s";
    if (seconds < 3600) return std::to_string(whole(seconds / 60)) + " min";
    // Hours are rounded while minutes are truncated: 3599 s gives "59 min", 7199 s gives "2.0 h".
    return oneDecimal(seconds / 3600) + " h";
}

std::string headerDuration(double seconds) {
    // Everything under two seconds, NaN included, takes the singular, so the plural below starts
    // at 2. Likewise 119 s is "1 minute" and 120 s is "2 minutes".
    if (!(seconds >= 2)) return "1 second";
    if (seconds < 60) return std::to_string(whole(seconds)) + " seconds";
    if (seconds < 120) return "1 minute";
    if (seconds < 3600) return std::to_string(whole(seconds / 60)) + " minutes";
    return oneDecimal(seconds / 3600) + " hours";
}

std::string details(const HistorySession& session, std::string_view home) {
    std::vector<std::string> parts;
    if (session.cwd) parts.push_back(PathText::abbreviatingHome(*session.cwd, home));
    if (session.terminalName) parts.push_back(*session.terminalName);
    if (!session.programs.empty()) {
        std::vector<std::string> programs;
        // Unlike the title, this lists every program, with agents under their titles and others
        // under their own names.
        for (const std::string& program : session.programs) programs.push_back(programTitle(program));
        parts.push_back(joined(programs, ", "));
    }
    // Only a session that exited normally shows a duration. The size-limit note below is
    // independent and can follow any state.
    switch (session.state) {
    case HistorySession::State::recording: parts.emplace_back("Recording now"); break;
    case HistorySession::State::exited: parts.push_back(headerDuration(elapsed(session))); break;
    case HistorySession::State::interrupted: parts.emplace_back("Ended unexpectedly"); break;
    }
    if (session.truncated) parts.emplace_back("Stopped at the size limit");
    return joined(parts, separator);
}

std::string headerDate(const HistorySession& session, const HistoryFormats& formats) {
    return formats.completeDateTime(session.started);
}

// The first agent in stored order decides. Letter, label and colour all start from this choice, so
// they describe the same agent.
std::optional<SessionHistoryPolicy::KnownProgram> badgeAgent(const HistorySession& session) {
    for (const std::string& program : session.programs) {
        if (auto agent = SessionHistoryPolicy::agent(program)) return agent;
    }
    return std::nullopt;
}

std::optional<std::string> badgeLetter(const HistorySession& session) {
    const auto agent = badgeAgent(session);
    if (!agent) return std::nullopt;
    const auto letters = characters(agent->title);
    // An empty title gives an empty letter, not none, since none would stand for the terminal
    // glyph.
    if (letters.empty()) return std::string();
    return std::string(letters.front());
}

std::string badgeLabel(const HistorySession& session) {
    if (auto agent = badgeAgent(session)) return agent->title;
    return "Terminal";
}

// Matches the agent's id, not its title; any other id gives none.
std::optional<RGB> badgeColor(std::string_view agentID) {
    if (agentID == "claude") return RGB{0.84, 0.47, 0.34};
    if (agentID == "codex") return RGB{0.2, 0.2, 0.2};
    if (agentID == "gemini") return RGB{0.26, 0.52, 0.96};
    return std::nullopt;
}

// Splits a snippet at its match marks and drops the marks. With [ and ] standing for them, "a [b]
// c" gives "a " plain, "b" matched and " c" plain.
std::vector<SnippetRun> snippetRuns(std::string_view snippet) {
    std::vector<SnippetRun> runs;
    std::string buffer;
    bool inMatch = false;
    const auto flush = [&] {
        // Must run before inMatch changes, because the run takes the state its text was collected
        // under. Empty text makes no run, and clear() puts the moved-from buffer back into a known
        // state.
        if (!buffer.empty()) runs.push_back({std::move(buffer), inMatch});
        buffer.clear();
    };
    // The marks are single bytes that never occur inside a longer UTF-8
    // sequence, so the walk can go byte by byte.
    for (const char c : snippet) {
        if (c == SearchHit::matchStart.front()) {
            flush();
            inMatch = true;
        } else if (c == SearchHit::matchEnd.front()) {
            flush();
            inMatch = false;
        } else {
            buffer += c;
        }
    }
    // Emits the text after the last mark; if a match was never closed, that tail counts as
    // matched.
    flush();
    return runs;
}

std::string hitSectionTitle(const HistorySession& session, std::string_view home, const HistoryFormats& formats) {
    std::string text = formats.abbreviatedDateTime(session.started);
    // Without a folder the heading is the date alone.
    if (auto where = place(session, home)) text += std::string(separator) + *where;
    return text;
}

} // namespace corvane::SessionTexts
