/*
 * Resolves and edits the hotkey of an action, and maps the settings record to and from JSON. Both
 * hotkey methods work on the same two collections, keyed by the action's id, so a changed id would
 * orphan saved entries.
 */
#include "core/model/AppSettings.hpp"

namespace corvane {

std::optional<Hotkey> AppSettings::hotkey(const HotkeyAction& action) const {
    const std::string id = action.id();
    // Tested before the overrides, so a disabled id wins even if a loaded document also holds an
    // override for it.
    if (disabledHotkeys.contains(id)) return std::nullopt;
    if (const auto it = hotkeys.find(id); it != hotkeys.end()) return it->second;
    return action.defaultHotkey();
}

void AppSettings::setHotkey(const std::optional<Hotkey>& hotkey, const HotkeyAction& action) {
    const std::string id = action.id();
    if (!hotkey) {
        hotkeys.erase(id);
        disabledHotkeys.insert(id);
        return;
    }
    // Without this, hotkey() would go on returning nullopt whatever is stored below.
    disabledHotkeys.erase(id);
    // An action without a default compares unequal to any real hotkey, so its override is stored.
    if (hotkey == action.defaultHotkey())
        hotkeys.erase(id);
    else
        hotkeys.insert_or_assign(id, *hotkey);
}

JsonValue JsonCoding<AppSettings>::encode(const AppSettings& s) {
    return JsonValue::Object{
        {"layout", toJSON(s.layout)},
        {"hotkeys", toJSON(s.hotkeys)},
        {"disabledHotkeys", toJSON(s.disabledHotkeys)},
        {"enabledAppIDs", toJSON(s.enabledAppIDs)},
        {"gatherFromAllDisplays", s.gatherFromAllDisplays},
        {"animation", toJSON(s.animation)},
        {"reopenClosedWindows", s.reopenClosedWindows},
    };
}

AppSettings JsonCoding<AppSettings>::decode(const JsonReader& r) {
    // Fallbacks come from a default-constructed record, so the member initializers remain their
    // only source.
    const AppSettings d;
    return AppSettings{
        .layout = r.decodeLenient("layout", d.layout),
        .hotkeys = r.decodeLenient("hotkeys", d.hotkeys),
        .disabledHotkeys = r.decodeLenient("disabledHotkeys", d.disabledHotkeys),
        .enabledAppIDs = r.decodeLenient("enabledAppIDs", d.enabledAppIDs),
        .gatherFromAllDisplays = r.decodeLenient("gatherFromAllDisplays", d.gatherFromAllDisplays),
        .animation = r.decodeLenient("animation", d.animation),
        .reopenClosedWindows = r.decodeLenient("reopenClosedWindows", d.reopenClosedWindows),
    };
}

} // namespace corvane
