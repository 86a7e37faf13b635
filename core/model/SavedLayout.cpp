/*
 * Records windows as slots, each with a frame relative to the visible area of its display, and
 * later turns the slots back into absolute frames for live windows. capture() normalises the
 * frames and frame() reverses that against the displays present now. resolve() matches slots to
 * windows, and resolveAll() builds on its result to find room for the windows no slot claimed.
 * Both return frames keyed by window number and move nothing themselves.
 */
#include "core/model/SavedLayout.hpp"

#include "core/arrange/LayoutEngine.hpp"
#include "core/arrange/LayoutFill.hpp"
#include "core/arrange/UnitRect.hpp"
#include "core/arrange/WindowMatcher.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane {

namespace {

// Whether the frame covers some of the area. Touching along an edge does not
// count: a slot on the neighbouring display must not be split or crowded.
bool occupies(const Rect& frame, const Rect& area) {
    const Rect common = frame.intersection(area);
    return !common.isNull() && common.width() > 0 && common.height() > 0;
}

} // namespace

bool operator==(const SavedLayout::Slot& a, const SavedLayout::Slot& b) {
    return a.id == b.id && canonicallyEqual(a.bundleID, b.bundleID) && canonicallyEqual(a.title, b.title) &&
           canonicallyEqualIfPresent(a.directory, b.directory) && canonicallyEqual(a.displayID, b.displayID) &&
           a.unitFrame == b.unitFrame;
}

bool operator==(const SavedLayout& a, const SavedLayout& b) {
    // Slots compare in order and with their ids, so a second capture of unchanged windows does not
    // equal the first.
    return a.id == b.id && canonicallyEqual(a.name, b.name) && a.hotkey == b.hotkey && a.slots == b.slots &&
           a.projectID == b.projectID;
}

SavedLayout SavedLayout::capture(const std::string& name, const std::vector<MatchWindow>& windows,
                                 const Desktop& desktop) {
    std::vector<Slot> slots;
    for (const auto& w : windows) {
        const auto display = desktop.displayForAXRect(w.frame);
        // A window that belongs to no display gets no slot, so a layout can hold fewer slots than
        // there were windows, or none.
        if (!display) continue;
        // The frame is relative to this display's visible area, so it only has meaning together
        // with the display id stored beside it.
        slots.push_back(Slot{Uuid::random(), w.bundleID, w.title, WindowMatcher::directory(w.title),
                             display->id, UnitRect::normalize(w.frame, desktop.axVisibleFrame(*display))});
    }
    // Orders by minY, then minX: corners (0.5, 0), (0, 0.5), (0, 0) become (0, 0), (0.5, 0), (0,
    // 0.5). Values compare exactly, without tolerance, and the positions are relative, so slots of
    // different displays mix. Equal corners keep the order of the window list.
    std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
        if (a.unitFrame.minY() != b.unitFrame.minY()) return a.unitFrame.minY() < b.unitFrame.minY();
        return a.unitFrame.minX() < b.unitFrame.minX();
    });
    // Hotkey and project stay unset here.
    return SavedLayout{.id = Uuid::random(), .name = name, .slots = std::move(slots)};
}

Rect SavedLayout::frame(const Slot& slot, const Desktop& desktop, const DisplayInfo& fallback) {
    const auto display = desktop.displayWithID(slot.displayID);
    // When the slot's display is not connected, the same relative frame is applied to the fallback
    // display.
    return UnitRect::denormalize(slot.unitFrame, desktop.axVisibleFrame(display ? *display : fallback));
}

std::map<std::uint32_t, Rect> SavedLayout::resolve(const std::vector<MatchWindow>& windows,
                                                   const Desktop& desktop,
                                                   const DisplayInfo& fallback) const {
    std::vector<MatchTarget> targets;
    targets.reserve(slots.size());
    for (const auto& s : slots)
        targets.push_back(MatchTarget{s.id, s.bundleID, s.title, s.directory, frame(s, desktop, fallback)});
    // The minimum score is 0, against 0.5 for project bindings, so a weaker match can still fill a
    // slot.
    const auto matched = WindowMatcher::match(targets, windows, 0, true);
    std::map<std::uint32_t, Rect> result;
    // Each target was given a frame above, so the dereference is valid. A slot without a window
    // adds nothing to the result.
    for (const auto& t : targets)
        if (const auto it = matched.find(t.id); it != matched.end())
            result.insert_or_assign(it->second, *t.frame);
    return result;
}

std::map<std::uint32_t, Rect> SavedLayout::resolveAll(const std::vector<MatchWindow>& windows,
                                                      const Desktop& desktop, const DisplayInfo& fallback,
                                                      const LayoutOptions& options) const {
    std::map<std::uint32_t, Rect> result = resolve(windows, desktop, fallback);
    std::vector<const MatchWindow*> leftovers;
    for (const auto& w : windows)
        if (!result.contains(w.id)) leftovers.push_back(&w);
    // With a slot for every window the saved frames are returned untouched; the refitting below
    // happens only when something is left over.
    if (leftovers.empty()) return result;

    // Leftover windows are placed on the fallback display alone.
    const Rect area = desktop.axVisibleFrame(fallback);
    // In ascending window number, as the map holds them.
    std::vector<std::uint32_t> occupiedIDs;
    // Runs parallel to occupiedIDs: index i means the same window in both, and the slots of the
    // placement are read back by that index.
    std::vector<Rect> occupied;
    for (const auto& [window, f] : result) {
        // Windows elsewhere keep the frame that resolve() gave them.
        if (!occupies(f, area)) continue;
        occupiedIDs.push_back(window);
        occupied.push_back(f);
    }
    const auto placement =
        LayoutFill::place(std::move(occupied), static_cast<std::int64_t>(leftovers.size()), area, options);
    // Windows already placed may get a new frame to make room. The loop stops at the shorter list,
    // so a window without a returned slot keeps its resolved frame.
    for (std::size_t i = 0; i < occupiedIDs.size() && i < placement.slots.size(); ++i)
        result[occupiedIDs[i]] = placement.slots[i];

    std::vector<Rect> current;
    current.reserve(leftovers.size());
    for (const auto* w : leftovers)
        current.push_back(w->frame);
    // Here `w` is an index into leftovers, not a window number, and `extra` an index into the
    // extras. at() throws on a bad index instead of reading past the end, and a leftover without a
    // pair gets no entry in the result.
    for (const auto& [w, extra] : LayoutEngine::assign(current, placement.extras, {}))
        result[leftovers.at(static_cast<std::size_t>(w))->id] =
            placement.extras.at(static_cast<std::size_t>(extra));
    return result;
}

std::vector<Rect> SavedLayout::thumbnailFrames() const {
    std::map<std::string, std::size_t> counts;
    for (const auto& s : slots)
        ++counts[s.displayID];
    // Ties go to the display of the earliest slot among them.
    const std::string* chosen = nullptr;
    std::size_t best = 0;
    // Walks the slots, not the map, so that their order settles ties: displays A, B, B, A count
    // two each, and the strict comparison keeps A. `chosen` points into a slot, which this const
    // method leaves in place.
    for (const auto& s : slots) {
        const std::size_t n = counts[s.displayID];
        if (n > best) {
            best = n;
            chosen = &s.displayID;
        }
    }
    std::vector<Rect> out;
    // Happens only without slots, since any slot brings its display's count to at least 1.
    if (!chosen) return out;
    for (const auto& s : slots)
        if (s.displayID == *chosen) out.push_back(s.unitFrame);
    return out;
}

JsonValue JsonCoding<SavedLayout::Slot>::encode(const SavedLayout::Slot& s) {
    JsonValue::Object o{{"id", toJSON(s.id)},
                        {"bundleID", s.bundleID},
                        {"title", s.title},
                        {"displayID", s.displayID},
                        {"unitFrame", toJSON(s.unitFrame)}};
    setIfPresent(o, "directory", s.directory);
    return o;
}

SavedLayout::Slot JsonCoding<SavedLayout::Slot>::decode(const JsonReader& r) {
    // The values follow the field order of Slot; several are strings, so a swapped pair would
    // compile unnoticed.
    return SavedLayout::Slot{r.decode<Uuid>("id"),
                             r.decode<std::string>("bundleID"),
                             r.decode<std::string>("title"),
                             r.decodeIfPresent<std::string>("directory"),
                             r.decode<std::string>("displayID"),
                             r.decode<Rect>("unitFrame")};
}

JsonValue JsonCoding<SavedLayout>::encode(const SavedLayout& l) {
    JsonValue::Object o{{"id", toJSON(l.id)}, {"name", l.name}, {"slots", toJSON(l.slots)}};
    setIfPresent(o, "hotkey", l.hotkey);
    setIfPresent(o, "projectID", l.projectID);
    return o;
}

SavedLayout JsonCoding<SavedLayout>::decode(const JsonReader& r) {
    // An error in any slot fails the whole layout and, through the strict read in LayoutLibrary,
    // the whole document.
    return SavedLayout{.id = r.decode<Uuid>("id"),
                       .name = r.decode<std::string>("name"),
                       .hotkey = r.decodeIfPresent<Hotkey>("hotkey"),
                       .slots = r.decode<std::vector<SavedLayout::Slot>>("slots"),
                       .projectID = r.decodeIfPresent<Uuid>("projectID")};
}

} // namespace corvane
