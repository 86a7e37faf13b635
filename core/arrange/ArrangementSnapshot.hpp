// A recorded arrangement of terminal windows: the state of each window by its
// window-server number, the active project, the front-to-back stacking order,
// whether restoring it also restores that order, and the windows that the
// change recorded after it opened. Equality is exact; matches() is the
// tolerant comparison that decides whether an arrangement is already in place.
#pragma once

#include "core/arrange/WindowState.hpp"
#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

struct ArrangementSnapshot {
    // Frames may differ by this much per edge and size and still match.
    static constexpr double matchTolerance = 2.0;

    std::map<std::uint32_t, WindowState> windows;
    std::optional<Uuid> activeProject;
    // Front first; each window number at most once.
    std::vector<std::uint32_t> order;
    bool restoresOrder = false;
    // Windows that the following change opened: an arrangement matches this
    // snapshot only while each of them is absent or minimised there.
    std::set<std::uint32_t> opened;

    // No windows, no active project, empty order, order not restored, nothing
    // opened (the same as a default-constructed snapshot).
    static ArrangementSnapshot empty() { return {}; }

    bool isEmpty() const { return windows.empty(); }

    // Only the given windows, in windows, order and opened; the active project
    // and restoresOrder stay.
    ArrangementSnapshot restricted(const std::set<std::uint32_t>& windowIDs) const;

    // Asked of the recorded snapshot with the current arrangement: shared
    // windows agree (same minimised flag; unminimised frames within 2 points),
    // the active project is the same, every opened window is absent or
    // minimised in `other`, and, when restoresOrder, the shared windows stand
    // in the same order.
    bool matches(const ArrangementSnapshot& other) const;

    // The windows both lists hold stand in the same relative order in each.
    static bool sameOrder(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

    // The windows to raise, one after another, so that the windows both lists
    // hold end up stacked as recorded: the recorded order from the front
    // through the deepest position that differs, deepest first. Empty when the
    // two orders agree.
    std::vector<std::uint32_t> windowsToRaise(const std::vector<std::uint32_t>& current) const;

    friend bool operator==(const ArrangementSnapshot&, const ArrangementSnapshot&) = default;
};

// "windows" is a flat array alternating window number and window state (a
// number given twice keeps its last state); "activeProject" is left out when
// there is none; "opened" is a set. Window numbers are written ascending.
template <> struct JsonCoding<ArrangementSnapshot> {
    static JsonValue encode(const ArrangementSnapshot& snapshot);
    static ArrangementSnapshot decode(const JsonReader& reader);
};

} // namespace corvane
