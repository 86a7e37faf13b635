/*
 * Keeps the wanted bindings apart from the hot keys the system holds, and rebuilds the second from
 * the first on each pass. register_ stores the list and, unless suspended, drops the old hot keys
 * and puts each binding in registered_ or its key in failedKeys_; setSuspended empties or rebuilds
 * the same table. A press comes back through handle, which finds the binding by its id.
 */
#include "app/model/HotkeyCenter.hpp"

#include <cassert>
#include <unordered_set>

namespace corvane {

HotkeyCenter::HotkeyCenter(HotKeys& hotKeys) : hotKeys_(hotKeys) {}

HotkeyCenter::~HotkeyCenter() {
    *self_ = nullptr;
}

std::uint32_t HotkeyCenter::systemModifiers(Hotkey::Modifiers modifiers) {
    return HotKeys::modifierMask(modifiers.rawValue);
}

void HotkeyCenter::register_(std::vector<Binding> bindings) {
    bindings_ = std::move(bindings);
    if (isSuspended_) {
        return;
    }
    if (!handler_) {
        // A failed installation is tried again at the next pass.
        std::weak_ptr<HotkeyCenter*> weak = self_;
        handler_ = hotKeys_.installHotKeyHandler([weak](const HotKeyEvent& event) {
            auto self = weak.lock();
            return self && *self ? (*self)->handle(event) : HotKeys::noErr;
        });
    }
    // The ids restart at 1 below, so entries of the pass before must be gone first.
    unregisterAll();
    failedKeys_.clear();
    std::unordered_set<Hotkey> seen;
    std::uint32_t id = 1;
    for (const Binding& binding : bindings_) {
        // With hotkeys A, A, B the first A takes id 1, the second A fails without an id and B
        // takes id 2.
        if (!seen.insert(binding.hotkey).second) {
            failedKeys_.insert(binding.key);
            continue;
        }
        const HotKeys::Registration result = hotKeys_.registerHotKey(
            binding.hotkey.keyCode, systemModifiers(binding.hotkey.modifiers), EventHotKeyID{signature, id});
        // A good status without a reference counts as a failure too, since there would be nothing
        // to unregister later.
        if (result.status == HotKeys::noErr && result.ref) {
            registered_.insert_or_assign(id, std::pair{*result.ref, binding});
        } else {
            failedKeys_.insert(binding.key);
        }
        ++id;
    }
}

void HotkeyCenter::setSuspended(bool suspended) {
    isSuspended_ = suspended;
    if (suspended) {
        unregisterAll();
    } else {
        // Passed by value, so bindings_ is copied before register_ moves the copy back into it.
        register_(bindings_);
    }
}

void HotkeyCenter::unregisterAll() {
    for (const auto& [id, entry] : registered_) {
        (void)hotKeys_.unregisterHotKey(entry.first);
    }
    registered_.clear();
}

std::vector<std::uint32_t> HotkeyCenter::registeredIDs() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, entry] : registered_) {
        ids.push_back(id);
    }
    return ids;
}

OSStatus HotkeyCenter::handle(const HotKeyEvent& event) {
    assert(std::this_thread::get_id() == mainThread_);
    if (event.parameterStatus != HotKeys::noErr) {
        return event.parameterStatus;
    }
    if (event.hotKeyID.signature != signature) {
        return HotKeys::noErr;
    }
    auto it = registered_.find(event.hotKeyID.id);
    if (it == registered_.end()) {
        return HotKeys::noErr;
    }
    // Copied out first: the action may register anew and replace the table.
    std::function<void()> action = it->second.second.action;
    if (action) {
        action();
    }
    return HotKeys::noErr;
}

} // namespace corvane
