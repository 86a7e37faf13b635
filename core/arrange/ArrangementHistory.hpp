// Bounded undo and redo of arrangements. The application records a snapshot
// before each change it makes (and for each settled burst of manual moves);
// undo and redo hand back the snapshot to restore, skipping entries whose
// windows are all gone or that already match the current arrangement. The
// whole history is the document "history.json".
#pragma once

#include "core/arrange/ArrangementSnapshot.hpp"
#include "core/base/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

class ArrangementHistory {
public:
    static constexpr std::int64_t defaultCapacity = 50;

    // Empty stacks; a capacity below 1 becomes 1.
    explicit ArrangementHistory(std::int64_t capacity = defaultCapacity);

    // Most entries record() keeps on the undo stack.
    std::int64_t capacity() const { return capacity_; }
    // Oldest first; the last element is the top.
    const std::vector<ArrangementSnapshot>& undoStack() const { return undoStack_; }
    const std::vector<ArrangementSnapshot>& redoStack() const { return redoStack_; }

    // Empties the redo stack, then pushes the snapshot unless it has no
    // windows or equals the top exactly; the oldest entries beyond the
    // capacity are dropped.
    void record(const ArrangementSnapshot& snapshot);

    // The snapshot to restore, restricted to the live windows, or none. The
    // entries passed over (no live window, or matching `current`) are dropped
    // for good; `current` goes onto the other stack.
    std::optional<ArrangementSnapshot> undo(const ArrangementSnapshot& current,
                                            const std::set<std::uint32_t>& live);
    std::optional<ArrangementSnapshot> redo(const ArrangementSnapshot& current,
                                            const std::set<std::uint32_t>& live);

    // Whether undo()/redo() with the same arguments would return a snapshot;
    // changes nothing.
    bool canUndo(const ArrangementSnapshot& current, const std::set<std::uint32_t>& live) const;
    bool canRedo(const ArrangementSnapshot& current, const std::set<std::uint32_t>& live) const;

    // Empties both stacks; the capacity stays.
    void clear();

    friend bool operator==(const ArrangementHistory&, const ArrangementHistory&) = default;

private:
    friend struct JsonCoding<ArrangementHistory>;

    std::int64_t capacity_;
    std::vector<ArrangementSnapshot> undoStack_;
    std::vector<ArrangementSnapshot> redoStack_;
};

// {"capacity": integer, "undoStack": [...], "redoStack": [...]}, all
// required. A capacity below 1 (only a hand-edited file has one) is read as 1,
// as the constructor makes it.
template <> struct JsonCoding<ArrangementHistory> {
    static JsonValue encode(const ArrangementHistory& history);
    static ArrangementHistory decode(const JsonReader& reader);
};

} // namespace corvane
