// The settings document "settings.json". A plain record: the application
// changes fields directly and saves the whole document.
//
// The hotkey in effect for an action: none when its id is disabled, else the
// override stored under its id, else the action's default. setHotkey keeps
// the document minimal: no override equal to the default, and switching a
// hotkey off disables its id rather than storing an empty override.
//
// JSON: all seven members are written; reading is lenient member by member
// (a missing, null or unreadable member takes its default, the others are
// kept); only text that is no JSON object fails. "layout" is strict inside,
// one bad "hotkeys" entry drops all overrides, "animation" is lenient inside.
#pragma once

#include "core/arrange/LayoutOptions.hpp"
#include "core/arrange/LayoutPreset.hpp"
#include "core/arrange/TerminalApp.hpp"
#include "core/model/AnimationSettings.hpp"
#include "core/model/Hotkey.hpp"
#include "core/model/HotkeyAction.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace corvane {

struct AppSettings {
    LayoutOptions layout = LayoutOptions::default_();
    std::map<std::string, Hotkey> hotkeys;     // overrides, keyed by HotkeyAction::id()
    std::set<std::string> disabledHotkeys;     // action ids whose hotkey is off
    std::set<std::string> enabledAppIDs = TerminalApp::allIDs(); // TerminalApp ids whose windows are managed
    bool gatherFromAllDisplays = false;        // "Gather windows from all displays"
    AnimationSettings animation;
    bool reopenClosedWindows = true;           // "Reopen closed windows when switching projects"

    std::optional<Hotkey> hotkey(const HotkeyAction& action) const;
    std::optional<Hotkey> hotkey(LayoutPreset preset) const { return hotkey(HotkeyAction::preset(preset)); }

    // Afterwards hotkey(action) returns the given value.
    void setHotkey(const std::optional<Hotkey>& hotkey, const HotkeyAction& action);
    void setHotkey(const std::optional<Hotkey>& hotkey, LayoutPreset preset) {
        setHotkey(hotkey, HotkeyAction::preset(preset));
    }

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

template <>
struct JsonCoding<AppSettings> {
    static JsonValue encode(const AppSettings& s);
    static AppSettings decode(const JsonReader& r);
};

} // namespace corvane
