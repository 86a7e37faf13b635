#pragma once

// Everything a history file holds for its sessions, in order: what the
// writer's tests compare between two ways of storing the same output.

#include <string>
#include <utility>
#include <vector>

#include "core/history/HistoryDatabase.hpp"

namespace corvane::testing {

struct StoredHistory {
    std::vector<HistorySession> sessions;
    std::vector<HistoryLine> lines;
    std::vector<HistoryChunk> chunks;
    bool operator==(const StoredHistory&) const = default;
};

inline StoredHistory storedHistory(const std::string& path) {
    HistoryDatabase db(path, true);
    StoredHistory all;
    all.sessions = db.sessions(std::nullopt, std::nullopt, 100);
    for (const HistorySession& session : all.sessions) {
        for (HistoryLine& line : db.lines(session.id)) all.lines.push_back(std::move(line));
        for (HistoryChunk& chunk : db.chunks(session.id)) all.chunks.push_back(std::move(chunk));
    }
    return all;
}

} // namespace corvane::testing
