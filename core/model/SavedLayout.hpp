// An arrangement of terminal windows the user captured to apply again: for
// every window its application, title, title directory, display and place
// as fractions of that display's visible area. Applying it finds the live
// windows that best fit the slots and moves them to the remembered places,
// scaled to the display as it is now. All frames are in Accessibility
// coordinates.
//
// JSON, read strictly (one fault fails the whole document): a layout is
// {"id", "name", "slots", "hotkey"?, "projectID"?}, a slot {"id",
// "bundleID", "title", "directory"?, "displayID", "unitFrame"}; optional
// keys are left out when none and read as none when absent or null.
#pragma once

#include "core/arrange/Desktop.hpp"
#include "core/arrange/LayoutOptions.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/base/Geometry.hpp"
#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/Hotkey.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct SavedLayout {
    struct Slot {
        Uuid id; // also the id of the match target made from it
        std::string bundleID{};
        std::string title{};
        // The title's working-directory word (WindowMatcher::directory).
        std::optional<std::string> directory{};
        // The display (DisplayInfo::id) that held the window.
        std::string displayID{};
        // The frame as fractions of that display's visible area; values
        // outside 0...1 are kept.
        Rect unitFrame{};

        // Texts compare by canonical equivalence, frames as rectangles.
        friend bool operator==(const Slot& a, const Slot& b);
    };

    Uuid id;
    std::string name{};
    std::optional<Hotkey> hotkey{};
    // A captured layout holds them in reading order: top to bottom, then
    // left to right, whatever the display.
    std::vector<Slot> slots{};
    // The project the layout was captured for.
    std::optional<Uuid> projectID{};

    // A new layout (fresh id, no hotkey, no project) with one slot per window
    // that has a display to belong to.
    static SavedLayout capture(const std::string& name, const std::vector<MatchWindow>& windows,
                               const Desktop& desktop);

    // The slot's place on its display as it is now (on the fallback display
    // when its display is gone), edges rounded to whole points.
    static Rect frame(const Slot& slot, const Desktop& desktop, const DisplayInfo& fallback);

    // Window number -> frame for the windows the slots claim: matched by
    // resemblance with no minimum, then remaining slots and windows paired by
    // place. Windows beyond the number of slots stay out.
    std::map<std::uint32_t, Rect> resolve(const std::vector<MatchWindow>& windows, const Desktop& desktop,
                                          const DisplayInfo& fallback) const;

    // resolve(), plus places on the fallback display for the windows no slot
    // claimed: free room beside the slots there, or a share of the largest.
    std::map<std::uint32_t, Rect> resolveAll(const std::vector<MatchWindow>& windows, const Desktop& desktop,
                                             const DisplayInfo& fallback, const LayoutOptions& options) const;

    // The unit frames of the slots on the display that holds the most slots
    // (on a tie, the display of the earliest such slot), in slot order.
    std::vector<Rect> thumbnailFrames() const;

    friend bool operator==(const SavedLayout& a, const SavedLayout& b);
};

template <> struct JsonCoding<SavedLayout::Slot> {
    static JsonValue encode(const SavedLayout::Slot& s);
    static SavedLayout::Slot decode(const JsonReader& r);
};

template <> struct JsonCoding<SavedLayout> {
    static JsonValue encode(const SavedLayout& l);
    static SavedLayout decode(const JsonReader& r);
};

} // namespace corvane
