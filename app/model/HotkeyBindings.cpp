/*
 * Builds the flat list of bindings that a HotkeyCenter takes, and words the keys that could not be
 * registered as one log line.
 */
#include "app/model/HotkeyBindings.hpp"

namespace corvane::HotkeyBindings {

std::string layoutKey(const Uuid& layoutID) {
    return "layout." + layoutID.uuidString();
}

std::vector<HotkeyCenter::Binding>
make(const AppSettings& settings, const std::vector<SavedLayout>& layouts,
     const std::function<std::function<void()>(const HotkeyAction&)>& actionFor,
     const std::function<std::function<void()>(const Uuid&)>& layoutActionFor) {
    std::vector<HotkeyCenter::Binding> bindings;
    for (const HotkeyAction& action : HotkeyAction::all()) {
        if (std::optional<Hotkey> hotkey = settings.hotkey(action)) {
            // actionFor runs now, while the list is built; the function it returns is what a press
            // runs later.
            bindings.push_back({action.id(), *hotkey, actionFor(action)});
        }
    }
    for (const SavedLayout& layout : layouts) {
        if (layout.hotkey) {
            bindings.push_back({layoutKey(layout.id), *layout.hotkey, layoutActionFor(layout.id)});
        }
    }
    return bindings;
}

// An empty set still gives a whole line, ending in "[]".
std::string conflictMessage(const std::set<std::string>& keys) {
    std::string list;
    for (const std::string& key : keys) {
        if (!list.empty()) {
            list += ", ";
        }
        list += '"';
        for (char c : key) {
            // A backslash goes before a quote or a backslash, so the key a"b is written as "a\"b"
            // and the closing quote stays unambiguous.
            if (c == '"' || c == '\\') {
                list += '\\';
            }
            list += c;
        }
        list += '"';
    }
    return "Hotkeys not registered: [" + list + "]";
}

} // namespace corvane::HotkeyBindings
