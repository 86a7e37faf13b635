/*
 * Keeps two stacks of snapshots and moves between them. Recording adds to the undo stack and
 * empties the redo stack. Undo and redo run one shared routine with the stacks swapped: it pops
 * until an entry still has something to restore, and hands the current arrangement to the opposite
 * stack. The queries apply the same test without popping, and the JSON coding carries the capacity
 * and both stacks.
 */
#include "core/arrange/ArrangementHistory.hpp"

#include <algorithm>

namespace corvane {

namespace {

using Stack = std::vector<ArrangementSnapshot>;

// The entry worth restoring: restricted to the live windows, it still has a
// window and differs from the current arrangement.
std::optional<ArrangementSnapshot> restorable(const ArrangementSnapshot& entry,
                                              const ArrangementSnapshot& current,
                                              const std::set<std::uint32_t>& live) {
    // An entry for windows 1 and 2 with only 2 live is judged, and returned, as a snapshot of 2
    // alone; with neither live it is empty and turned down.
    ArrangementSnapshot restricted = entry.restricted(live);
    if (restricted.isEmpty() || restricted.matches(current)) return std::nullopt;
    return restricted;
}

// Pops `from` until an entry is worth restoring; pushes `current` onto `to`
// for it. Undo and redo are the same walk in opposite directions.
std::optional<ArrangementSnapshot> step(Stack& from, Stack& to, const ArrangementSnapshot& current,
                                        const std::set<std::uint32_t>& live) {
    while (!from.empty()) {
        // Popped before it is judged, so a rejected entry is gone even if the walk finds nothing.
        // The other stack is touched only on success, and at least one entry is popped for the one
        // pushed, so the two stacks together never grow here.
        const ArrangementSnapshot entry = std::move(from.back());
        from.pop_back();
        auto target = restorable(entry, current, live);
        if (!target) continue;
        ArrangementSnapshot back = current;
        // Going back must put the stacking order back too when this step
        // changes it.
        if (target->restoresOrder) back.restoresOrder = true;
        to.push_back(std::move(back));
        return target;
    }
    return std::nullopt;
}

bool anyRestorable(const Stack& stack, const ArrangementSnapshot& current,
                   const std::set<std::uint32_t>& live) {
    // Shares its test with step(), so the answer agrees with what undo or redo would return. Only
    // existence matters, hence the scan may start at the oldest entry.
    return std::any_of(stack.begin(), stack.end(), [&](const ArrangementSnapshot& entry) {
        return restorable(entry, current, live).has_value();
    });
}

} // namespace

ArrangementHistory::ArrangementHistory(std::int64_t capacity)
    : capacity_(std::max<std::int64_t>(capacity, 1)) {}

void ArrangementHistory::record(const ArrangementSnapshot& snapshot) {
    // Comes before the early returns: even a snapshot that is not pushed ends the redo chain.
    redoStack_.clear();
    // An entry without windows could never be restored, since restorable() rejects it.
    if (snapshot.isEmpty()) return;
    if (!undoStack_.empty() && undoStack_.back() == snapshot) return;
    undoStack_.push_back(snapshot);
    // A decoded stack may be longer than the capacity, so the whole surplus is cut from the front,
    // not just one entry.
    const auto limit = static_cast<std::uint64_t>(capacity_);
    if (undoStack_.size() > limit)
        undoStack_.erase(undoStack_.begin(), undoStack_.end() - static_cast<std::ptrdiff_t>(limit));
}

std::optional<ArrangementSnapshot> ArrangementHistory::undo(const ArrangementSnapshot& current,
                                                            const std::set<std::uint32_t>& live) {
    return step(undoStack_, redoStack_, current, live);
}

std::optional<ArrangementSnapshot> ArrangementHistory::redo(const ArrangementSnapshot& current,
                                                            const std::set<std::uint32_t>& live) {
    return step(redoStack_, undoStack_, current, live);
}

bool ArrangementHistory::canUndo(const ArrangementSnapshot& current,
                                 const std::set<std::uint32_t>& live) const {
    return anyRestorable(undoStack_, current, live);
}

bool ArrangementHistory::canRedo(const ArrangementSnapshot& current,
                                 const std::set<std::uint32_t>& live) const {
    return anyRestorable(redoStack_, current, live);
}

void ArrangementHistory::clear() {
    undoStack_.clear();
    redoStack_.clear();
}

JsonValue JsonCoding<ArrangementHistory>::encode(const ArrangementHistory& history) {
    JsonValue::Object object;
    object.emplace("capacity", history.capacity_);
    object.emplace("undoStack", toJSON(history.undoStack_));
    object.emplace("redoStack", toJSON(history.redoStack_));
    return object;
}

ArrangementHistory JsonCoding<ArrangementHistory>::decode(const JsonReader& reader) {
    // The constructor raises a capacity below 1; the stacks are then taken as read, untrimmed
    // until record() next pushes.
    ArrangementHistory history(reader.decode<std::int64_t>("capacity"));
    history.undoStack_ = reader.decode<std::vector<ArrangementSnapshot>>("undoStack");
    history.redoStack_ = reader.decode<std::vector<ArrangementSnapshot>>("redoStack");
    return history;
}

} // namespace corvane
