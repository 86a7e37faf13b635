/*
 * Compares, narrows and serialises recorded arrangements. Matching runs from the recorded snapshot
 * against a current one and looks only at windows both know, so swapping the two can change the
 * answer. Stacking orders are compared after reducing each list to the shared windows, and the
 * same reduction feeds the list of windows to raise. The JSON coding flattens the window map into
 * one array of alternating keys and values.
 */
#include "core/arrange/ArrangementSnapshot.hpp"

#include <algorithm>

namespace corvane {

namespace {

using WindowList = std::vector<std::uint32_t>;

// The elements of `list` that `other` also holds, in the order of `list`.
WindowList reducedTo(const WindowList& list, const WindowList& other) {
    // The set is only for lookup; walking `list` keeps its order and any repeated numbers.
    const std::set<std::uint32_t> keep(other.begin(), other.end());
    WindowList out;
    for (auto id : list)
        if (keep.contains(id)) out.push_back(id);
    return out;
}

} // namespace

ArrangementSnapshot ArrangementSnapshot::restricted(const std::set<std::uint32_t>& windowIDs) const {
    ArrangementSnapshot out;
    for (const auto& [id, state] : windows)
        if (windowIDs.contains(id)) out.windows.emplace(id, state);
    out.activeProject = activeProject;
    for (auto id : order)
        if (windowIDs.contains(id)) out.order.push_back(id);
    out.restoresOrder = restoresOrder;
    // std::set_intersection needs both ranges sorted alike, which two sets with the default order
    // guarantee.
    std::set_intersection(opened.begin(), opened.end(), windowIDs.begin(), windowIDs.end(),
                          std::inserter(out.opened, out.opened.end()));
    return out;
}

bool ArrangementSnapshot::matches(const ArrangementSnapshot& other) const {
    for (const auto& [id, mine] : windows) {
        const auto it = other.windows.find(id);
        // A window missing from `other` is no difference, and windows only `other` has are never
        // looked at, so snapshots with no window in common can still match.
        if (it == other.windows.end()) continue;
        const WindowState& theirs = it->second;
        if (mine.isMinimized != theirs.isMinimized) return false;
        // Where a minimised window sits is of no interest.
        if (!mine.isMinimized && !mine.frame.isApproximatelyEqual(theirs.frame, matchTolerance)) return false;
    }
    if (activeProject != other.activeProject) return false;
    for (auto id : opened) {
        const auto it = other.windows.find(id);
        // A window the change opened that is still showing makes the arrangements differ, even
        // when the recorded frames all agree.
        if (it != other.windows.end() && !it->second.isMinimized) return false;
    }
    // Only this snapshot's flag decides whether order counts; the one in `other` is ignored.
    if (restoresOrder && !sameOrder(order, other.order)) return false;
    return true;
}

bool ArrangementSnapshot::sameOrder(const std::vector<std::uint32_t>& a,
                                    const std::vector<std::uint32_t>& b) {
    // [1, 2, 3] and [3, 9, 1] reduce to [1, 3] and [3, 1], so they differ. Lists with nothing in
    // common both reduce to empty and count as the same order.
    return reducedTo(a, b) == reducedTo(b, a);
}

std::vector<std::uint32_t>
ArrangementSnapshot::windowsToRaise(const std::vector<std::uint32_t>& current) const {
    const WindowList recorded = reducedTo(order, current);
    const WindowList now = reducedTo(current, order);
    // Both lists hold the same windows, so they have the same length unless a
    // hand-edited order repeats a number; a position only one of them has
    // then counts as differing, and nothing is read past either end.
    const std::size_t length = std::max(recorded.size(), now.size());
    // `length` stands for "no difference found", as it is no valid position.
    std::size_t k = length;
    // Scans from the back, because windows behind the deepest difference already stand right and
    // need no raise. The test in the condition also steps the unsigned index down without wrapping
    // below zero.
    for (std::size_t i = length; i-- > 0;) {
        if (i >= recorded.size() || i >= now.size() || recorded[i] != now[i]) {
            k = i;
            break;
        }
    }
    if (k == length) return {};
    // `recorded` cannot be empty here: with no shared window both lists are empty and the return
    // above was taken, so the subtraction does not wrap.
    const std::size_t last = std::min(k, recorded.size() - 1);
    WindowList out(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    // Each raised window lands in front of the earlier ones, so the front window must come last.
    // Recorded [1, 2, 3] against current [2, 1, 3] differs deepest at position 1 and gives [2, 1];
    // raising 2 and then 1 yields 1, 2, 3.
    std::reverse(out.begin(), out.end());
    return out;
}

JsonValue JsonCoding<ArrangementSnapshot>::encode(const ArrangementSnapshot& snapshot) {
    JsonValue::Array flat;
    flat.reserve(snapshot.windows.size() * 2);
    for (const auto& [id, state] : snapshot.windows) {
        flat.emplace_back(id);
        flat.push_back(toJSON(state));
    }
    JsonValue::Object object;
    object.emplace("windows", std::move(flat));
    setIfPresent(object, "activeProject", snapshot.activeProject);
    object.emplace("order", toJSON(snapshot.order));
    object.emplace("restoresOrder", snapshot.restoresOrder);
    object.emplace("opened", toJSON(snapshot.opened));
    return object;
}

ArrangementSnapshot JsonCoding<ArrangementSnapshot>::decode(const JsonReader& reader) {
    ArrangementSnapshot snapshot;
    const JsonReader windows = reader.member("windows");
    const auto flat = windows.elements();
    // The loop below reads elements in pairs, so an odd count has to be refused before `i + 1` is
    // used.
    if (flat.size() % 2 != 0) windows.fail("Expected an even number of elements (key, value pairs)");
    for (std::size_t i = 0; i < flat.size(); i += 2)
        snapshot.windows.insert_or_assign(flat[i].decode<std::uint32_t>(), flat[i + 1].decode<WindowState>());
    snapshot.activeProject = reader.decodeIfPresent<Uuid>("activeProject");
    snapshot.order = reader.decode<std::vector<std::uint32_t>>("order");
    snapshot.restoresOrder = reader.decode<bool>("restoresOrder");
    snapshot.opened = reader.decode<std::set<std::uint32_t>>("opened");
    return snapshot;
}

} // namespace corvane
