#pragma once

// The records the history store hands back to its readers. Points in time are
// Dates (the database stores them as seconds since 1970); offsets inside a
// session are seconds since the session's start.

#include "core/base/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One recorded terminal session as read back from the store.
struct HistorySession {
    enum class State : int {
        recording = 0,   // a recorder is, or was last known to be, writing it
        exited = 1,      // ended normally
        interrupted = 2, // its recorder disappeared; closed by repair
    };
    // The state with that raw value; none outside 0 to 2.
    static std::optional<State> stateFromRawValue(std::int64_t rawValue);

    std::int64_t id = 0;
    std::string uuid;
    Date started;
    std::optional<Date> ended;
    Date lastWrite;
    State state = State::recording;
    std::optional<std::int32_t> exitCode;
    std::int32_t pid = 0;
    std::optional<std::string> terminalBundleID;
    std::optional<std::string> terminalName;
    std::optional<std::string> cwd;
    std::optional<std::string> shell;
    std::int64_t cols = 80;
    std::int64_t rows = 24;
    std::vector<std::string> programs;
    std::int64_t rawBytes = 0;
    std::int64_t storedBytes = 0;
    std::int64_t lineCount = 0;
    bool truncated = false;
    std::optional<std::string> tail;

    // Seconds from the start to the end, or to the last write while there is no end.
    double duration() const;
    // None for a missing or empty working folder, "~" for the user's home
    // folder itself, otherwise the folder's last path component.
    std::optional<std::string> folderName() const;

    bool operator==(const HistorySession&) const = default;
};

// One transcript line.
struct HistoryLine {
    enum class Kind : int {
        output = 0, // a line of terminal output
        screen = 1, // a line read off the screen as a whole (alternate screen, repaired tail)
        marker = 2, // a note of the system itself, such as a pause or a repeat count
    };
    // The kind with that raw value; none outside 0 to 2.
    static std::optional<Kind> kindFromRawValue(std::int64_t rawValue);

    std::int64_t id = 0;
    std::int64_t sessionID = 0;
    std::int64_t seq = 0;
    double offset = 0;
    Kind kind = Kind::output;
    std::string text;

    bool operator==(const HistoryLine&) const = default;
};

// One stored raw chunk: compressed (or raw) output bytes and their timing records.
struct HistoryChunk {
    std::int64_t seq = 0;
    double offset = 0;
    std::int64_t rawLength = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> timing;

    bool operator==(const HistoryChunk&) const = default;
};

// One full-text search result. Each matched term inside `snippet` is enclosed
// in `matchStart` and `matchEnd`.
struct SearchHit {
    static constexpr std::string_view matchStart{"\x02"};
    static constexpr std::string_view matchEnd{"\x03"};

    std::int64_t lineID = 0;
    std::int64_t sessionID = 0;
    std::int64_t seq = 0;
    std::string snippet;

    bool operator==(const SearchHit&) const = default;
};

} // namespace corvane

template <> struct std::hash<corvane::HistorySession> {
    std::size_t operator()(const corvane::HistorySession& session) const noexcept;
};
template <> struct std::hash<corvane::HistoryLine> {
    std::size_t operator()(const corvane::HistoryLine& line) const noexcept;
};
template <> struct std::hash<corvane::HistoryChunk> {
    std::size_t operator()(const corvane::HistoryChunk& chunk) const noexcept;
};
template <> struct std::hash<corvane::SearchHit> {
    std::size_t operator()(const corvane::SearchHit& hit) const noexcept;
};
