#pragma once

// Everything a history file holds for its sessions, in order: what the
// writer's tests compare between two ways of storing the same output; and
// a session's raw output as stored.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/history/ChunkCodec.hpp"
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

// The raw output stored for a session, its chunks decompressed and joined.
inline std::string rawOf(HistoryDatabase& db, std::int64_t session) {
    std::string all;
    for (const HistoryChunk& chunk : db.chunks(session)) {
        const std::vector<std::uint8_t> bytes = ChunkCodec::decompress(chunk.data, chunk.rawLength);
        all.append(bytes.begin(), bytes.end());
    }
    return all;
}

} // namespace corvane::testing
