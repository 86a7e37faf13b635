#pragma once

// Which global hotkeys exist: one binding per hotkey action that has a
// hotkey in the settings, in the fixed action order, then one per saved
// layout with a hotkey, in library order. Actions come first, so where a
// layout's hotkey repeats an action's, the action wins the combination.

#include "app/model/HotkeyCenter.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/AppSettings.hpp"
#include "core/model/HotkeyAction.hpp"
#include "core/model/SavedLayout.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace corvane::HotkeyBindings {

// "layout." followed by the layout's id in upper case.
std::string layoutKey(const Uuid& layoutID);

// The bindings; each action comes from the matching function.
std::vector<HotkeyCenter::Binding>
make(const AppSettings& settings, const std::vector<SavedLayout>& layouts,
     const std::function<std::function<void()>(const HotkeyAction&)>& actionFor,
     const std::function<std::function<void()>(const Uuid&)>& layoutActionFor);

// The log line for refused bindings: "Hotkeys not registered: " and the keys
// in ascending order as a bracketed list of quoted strings.
std::string conflictMessage(const std::set<std::string>& keys);

} // namespace corvane::HotkeyBindings
