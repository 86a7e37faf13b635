/*
 * Defines the hotkey actions, their ids and titles, and their default key combinations. An action
 * is a variant holding a preset, a project number or a bare Kind; kind() reduces these to one
 * enum, on which id(), title() and defaultHotkey() switch before unpacking the payload.
 */
#include "core/model/HotkeyAction.hpp"

namespace corvane {

namespace {

// The list constructor unites the flags: 1 | 2 = 3.
constexpr Hotkey::Modifiers controlOption{Hotkey::Modifiers::control, Hotkey::Modifiers::option};

Hotkey withControlOption(std::uint16_t keyCode) { return Hotkey{keyCode, controlOption}; }

} // namespace

const std::vector<HotkeyAction>& HotkeyAction::all() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<HotkeyAction> actions = [] {
        std::vector<HotkeyAction> a;
        for (LayoutPreset p : LayoutPreset::allCases()) a.push_back(preset(p));
        a.push_back(undo());
        a.push_back(redo());
        a.push_back(saveLayout());
        a.push_back(addWindowToProject());
        for (std::int64_t n = 1; n <= 9; ++n) a.push_back(project(n));
        return a;
    }();
    return actions;
}

HotkeyAction::Kind HotkeyAction::kind() const {
    if (std::holds_alternative<LayoutPreset>(value_)) return Kind::preset;
    if (std::holds_alternative<Project>(value_)) return Kind::project;
    // The factories store a bare Kind just for the four actions without a payload, so preset and
    // project never come from here.
    return std::get<Kind>(value_);
}

std::optional<LayoutPreset> HotkeyAction::asPreset() const {
    if (const auto* p = std::get_if<LayoutPreset>(&value_)) return *p;
    return std::nullopt;
}

std::optional<std::int64_t> HotkeyAction::asProject() const {
    if (const auto* p = std::get_if<Project>(&value_)) return p->n;
    return std::nullopt;
}

std::string HotkeyAction::id() const {
    switch (kind()) {
    // Dereferencing without a check holds here because kind() reports preset only when the variant
    // contains a LayoutPreset; the project case relies on the same link.
    case Kind::preset: return "preset." + std::string(asPreset()->rawValue());
    case Kind::project: return "project." + std::to_string(*asProject());
    case Kind::undo: return "undo";
    case Kind::redo: return "redo";
    case Kind::saveLayout: return "saveLayout";
    case Kind::addWindowToProject: return "addWindowToProject";
    }
    return "";
}

std::string HotkeyAction::title() const {
    switch (kind()) {
    case Kind::preset: return std::string(asPreset()->title());
    case Kind::project: return "Switch to Project " + std::to_string(*asProject());
    case Kind::undo: return "Undo Arrangement";
    case Kind::redo: return "Redo Arrangement";
    case Kind::saveLayout: return "Save Current Layout";
    case Kind::addWindowToProject: return "Add Front Window to Project";
    }
    return "";
}

std::optional<Hotkey> HotkeyAction::defaultHotkey() const {
    switch (kind()) {
    case Kind::preset:
        switch (asPreset()->value()) {
        case LayoutPreset::Value::autoGrid: return withControlOption(Hotkey::KeyCode::l);
        case LayoutPreset::Value::columns: return withControlOption(Hotkey::KeyCode::v);
        case LayoutPreset::Value::rows: return withControlOption(Hotkey::KeyCode::r);
        case LayoutPreset::Value::mainStack: return withControlOption(Hotkey::KeyCode::m);
        }
        return std::nullopt;
    case Kind::project: {
        const std::int64_t n = *asProject();
        // project() accepts any number, so this guards the array index below: project 12 has an id
        // and a title but no default hotkey.
        if (n < 1 || n > 9) return std::nullopt;
        // Projects count from 1 and the array from 0: project 5 reads digits[4], key code 23. The
        // codes are not consecutive, so they cannot be computed from n.
        return withControlOption(Hotkey::KeyCode::digits[static_cast<std::size_t>(n - 1)]);
    }
    case Kind::undo: return withControlOption(Hotkey::KeyCode::z);
    // Shares the key with undo, so shift alone tells them apart: modifiers 3 | 4 = 7 against 3.
    case Kind::redo: return Hotkey{Hotkey::KeyCode::z, controlOption | Hotkey::Modifiers::shift};
    case Kind::saveLayout: return withControlOption(Hotkey::KeyCode::s);
    case Kind::addWindowToProject: return withControlOption(Hotkey::KeyCode::p);
    }
    return std::nullopt;
}

} // namespace corvane
