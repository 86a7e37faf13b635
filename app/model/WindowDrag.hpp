#pragma once

// What travels when a window chip, a closed-window chip or a layout tile is
// dragged inside the panel: one plain text naming the dragged thing.
//
//   "corvane-window:" + window number (decimal)           a live window
//   "corvane-closed:" + closed entry id ("minimized:7",   a closed-window entry
//                       "member:<UUID>", "recent:<UUID>")
//   "corvane-layout:preset:" + raw name ("autoGrid",...)  a layout preset
//   "corvane-layout:saved:" + upper-case UUID             a saved layout
//
// A multi-selection of chips travels as several payloads joined by single
// line feeds. Prefixes are compared exactly and nothing is trimmed: the
// texts come from the panel itself, so anything else is not a payload.

#include "app/windows/platform/Accessibility.hpp"
#include "core/model/ProjectLayout.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

class WindowDrag {
public:
    static constexpr std::string_view windowPrefix = "corvane-window:";
    static constexpr std::string_view closedPrefix = "corvane-closed:";
    static constexpr std::string_view layoutPrefix = "corvane-layout:";

    static WindowDrag open(WindowNumber window) { return WindowDrag(Open{window}); }
    static WindowDrag closed(std::string entryID) { return WindowDrag(Closed{std::move(entryID)}); }
    static WindowDrag layout(const ProjectLayout& layout) { return WindowDrag(layout); }

    std::optional<WindowNumber> asOpen() const;
    // The id of the closed-window entry; whether it exists is the reader's
    // business.
    const std::string* asClosed() const;
    std::optional<ProjectLayout> asLayout() const;

    // The payload text of the value.
    std::string text() const;
    // The payload of a layout tile.
    static std::string payload(const ProjectLayout& layout) { return WindowDrag::layout(layout).text(); }

    // The single payloads of the dropped texts, in order: each text cut at
    // its line feeds (a carriage return and line feed stay together, as one
    // character), empty pieces dropped, repeats kept.
    static std::vector<std::string> unbundle(const std::vector<std::string>& texts);
    // One payload read back exactly as given; none when it is not one.
    static std::optional<WindowDrag> parse(std::string_view text);

    friend bool operator==(const WindowDrag&, const WindowDrag&) = default;

private:
    struct Open {
        WindowNumber window;
        friend bool operator==(const Open&, const Open&) = default;
    };
    struct Closed {
        std::string id;
        friend bool operator==(const Closed&, const Closed&) = default;
    };
    template <class Case> explicit WindowDrag(Case value) : value_(std::move(value)) {}

    std::variant<Open, Closed, ProjectLayout> value_;
};

} // namespace corvane
