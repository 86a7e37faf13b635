// What a global hotkey can trigger, with its string id (the key of
// overrides and disabled hotkeys in the settings), title and default hotkey.
//
//   HotkeyAction::preset(LayoutPreset::columns).id()  // "preset.columns"
//   HotkeyAction::project(3).title()                  // "Switch to Project 3"
//   switch (action.kind()) { case HotkeyAction::Kind::undo: ... }
#pragma once

#include "core/arrange/LayoutPreset.hpp"
#include "core/model/Hotkey.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

class HotkeyAction {
public:
    enum class Kind { preset, project, undo, redo, saveLayout, addWindowToProject };

    static HotkeyAction preset(LayoutPreset preset) { return HotkeyAction(preset); }
    // n counts projects from 1.
    static HotkeyAction project(std::int64_t n) { return HotkeyAction(Project{n}); }
    static HotkeyAction undo() { return HotkeyAction(Kind::undo); }
    static HotkeyAction redo() { return HotkeyAction(Kind::redo); }
    static HotkeyAction saveLayout() { return HotkeyAction(Kind::saveLayout); }
    static HotkeyAction addWindowToProject() { return HotkeyAction(Kind::addWindowToProject); }

    // The 17 registered actions: the four presets, undo, redo, saveLayout,
    // addWindowToProject, then projects 1 to 9.
    static const std::vector<HotkeyAction>& all();

    Kind kind() const;
    std::optional<LayoutPreset> asPreset() const;
    std::optional<std::int64_t> asProject() const;

    // "preset.<raw value>", "project.<n>", "undo", "redo", "saveLayout",
    // "addWindowToProject".
    std::string id() const;
    std::string title() const;
    // ⌃⌥ with L, V, R, M for the presets, Z for undo (⌃⌥⇧ Z for redo), S, P,
    // and the digit keys for projects 1 to 9; none for other project numbers.
    std::optional<Hotkey> defaultHotkey() const;

    friend bool operator==(const HotkeyAction&, const HotkeyAction&) = default;

private:
    struct Project {
        std::int64_t n;
        friend bool operator==(const Project&, const Project&) = default;
    };
    explicit HotkeyAction(std::variant<LayoutPreset, Project, Kind> value) : value_(value) {}

    std::variant<LayoutPreset, Project, Kind> value_;
};

} // namespace corvane
