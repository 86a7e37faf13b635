#pragma once

// The texts the history window shows for a recorded session: the list row's
// title, subtitle and badge, the header's date and details line, the search
// snippets with their matches, and the headers of the search results. All
// computed afresh from the session record; the home folder is compared as a
// whole string.

#include "app/history/HistoryFormats.hpp"
#include "core/history/HistoryRecords.hpp"
#include "core/history/SessionHistoryPolicy.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::SessionTexts {

// Where the session ran: "Home" for the home folder itself, else the last
// component of the working folder; none without a working folder.
std::optional<std::string> place(const HistorySession& session, std::string_view home);

// The row's title: the known agents it ran, else its first program, else its
// place, else "Terminal".
std::string title(const HistorySession& session, std::string_view home);

// The row's subtitle: start time, place (unless it is the title), terminal
// and duration, joined by " · ".
std::string subtitle(const HistorySession& session, std::string_view home, const HistoryFormats& formats);

// Durations in seconds: "1 s", "59 s", "1 min", "1.0 h" in rows; "1 second",
// "59 seconds", "1 minute", "2 minutes", "1.0 hours" in the header. A
// duration below one second (or negative) counts as one second.
std::string rowDuration(double seconds);
std::string headerDuration(double seconds);

// The header's details line: folder (home as "~"), terminal, programs (agents
// by their titles), state, and the size limit when it cut the session short.
std::string details(const HistorySession& session, std::string_view home);

// The header's first line: the start as a complete date with a short time.
std::string headerDate(const HistorySession& session, const HistoryFormats& formats);

// The agent the badge shows: the first program that is a known agent.
std::optional<SessionHistoryPolicy::KnownProgram> badgeAgent(const HistorySession& session);
// The badge's first letter ("C"), or none for the neutral terminal badge.
std::optional<std::string> badgeLetter(const HistorySession& session);
// What the badge is called for accessibility: the agent's title, else "Terminal".
std::string badgeLabel(const HistorySession& session);

// A badge colour in sRGB, fully opaque.
struct RGB {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const RGB&) const = default;
};
// The badge colour of an agent; none means the system accent colour.
std::optional<RGB> badgeColor(std::string_view agentID);

// One run of a search snippet: plain, or a matched part to emphasise.
struct SnippetRun {
    std::string text;
    bool emphasised = false;
    bool operator==(const SnippetRun&) const = default;
};
// The snippet without its match marks, as runs. An unclosed match stays
// emphasised to the end; an end mark without a start emphasises nothing.
std::vector<SnippetRun> snippetRuns(std::string_view snippet);

// The header of one session's search hits: its start as an abbreviated date
// with a short time, then " · " and its place when it has one.
std::string hitSectionTitle(const HistorySession& session, std::string_view home, const HistoryFormats& formats);

} // namespace corvane::SessionTexts
