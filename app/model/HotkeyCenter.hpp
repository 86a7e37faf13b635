#pragma once

// The one registry of the application's global hotkeys. It is handed the
// complete list of bindings, registers one system hot key per distinct
// combination, runs a binding's action when its hot key is pressed and
// remembers which bindings could not be registered. While suspended (a new
// hotkey is being recorded) nothing is registered, so the combination being
// recorded does not fire an existing binding.
//
// Every registration pass starts the ids at 1 and counts one up per
// combination tried, refused ones included; a repeated combination uses no
// id and fails, so the first binding of a combination wins. A press that
// arrives for an id of an earlier pass does nothing.

#include "app/windows/platform/HotKeys.hpp"
#include "core/model/Hotkey.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

class HotkeyCenter {
public:
    static constexpr std::uint32_t signature = HotKeys::fourCharCode("CVhk");

    struct Binding {
        // An opaque name, reported back in failedKeys().
        std::string key;
        Hotkey hotkey;
        // Runs on the main loop; it may register the hotkeys anew.
        std::function<void()> action;
    };

    explicit HotkeyCenter(HotKeys& hotKeys);
    ~HotkeyCenter();
    HotkeyCenter(const HotkeyCenter&) = delete;
    HotkeyCenter& operator=(const HotkeyCenter&) = delete;

    // Keeps the list (also while suspended) and, unless suspended, registers
    // it in place of the previous one. The outcome is read from failedKeys().
    void register_(std::vector<Binding> bindings);

    // The keys of the bindings the last registration pass could not register.
    const std::set<std::string>& failedKeys() const { return failedKeys_; }

    bool isSuspended() const { return isSuspended_; }
    // True unregisters every hot key; false registers the kept bindings
    // again (ids from 1), whatever the value was before.
    void setSuspended(bool suspended);

    // Unregisters every registered hot key; the kept bindings and
    // failedKeys() stay.
    void unregisterAll();

    // The ids registered now, ascending.
    std::vector<std::uint32_t> registeredIDs() const;

    // The system's modifier mask of a hotkey's modifiers.
    static std::uint32_t systemModifiers(Hotkey::Modifiers modifiers);

private:
    OSStatus handle(const HotKeyEvent& event);

    HotKeys& hotKeys_;
    std::set<std::string> failedKeys_;
    std::map<std::uint32_t, std::pair<HotKeys::HotKeyRef, Binding>> registered_;
    std::vector<Binding> bindings_;
    std::optional<HotKeys::HandlerRef> handler_;
    bool isSuspended_ = false;
    std::thread::id mainThread_ = std::this_thread::get_id();
    // The installed handler is never removed; it reaches the registry through
    // this and does nothing once the registry is gone.
    std::shared_ptr<HotkeyCenter*> self_ = std::make_shared<HotkeyCenter*>(this);
};

} // namespace corvane
