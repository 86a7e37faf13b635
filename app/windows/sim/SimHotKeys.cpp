/*
 * Keeps hot-key combinations in memory, answers registrations and presses against that list, and
 * passes events to installed handlers. pressKey finds the matching entry and gives its id to
 * deliver, which posts a closure to the main loop. The closure shares the handler and answer lists
 * with the registry, so it can run after the registry is destroyed. It reads the handlers when it
 * runs, not when the key is pressed.
 */
#include "app/windows/sim/SimHotKeys.hpp"

#include <algorithm>

namespace corvane {

SimHotKeys::SimHotKeys(MainLoop& loop) : loop_(loop) {}

SimHotKeys::~SimHotKeys() {
    // Deliveries still queued hold the lists; they must not call into a
    // handler whose owner may be gone with this registry.
    handlers_->clear();
}

void SimHotKeys::setTaken(std::uint16_t keyCode, std::uint32_t modifiers, bool taken) {
    if (taken) {
        taken_.insert({keyCode, modifiers});
    } else {
        taken_.erase({keyCode, modifiers});
    }
}

std::optional<HotKeys::HandlerRef> SimHotKeys::installHotKeyHandler(Handler handler) {
    if (installFails || !handler) {
        return std::nullopt;
    }
    handlers_->push_back(std::move(handler));
    // The reference is the list's new size, so the first handler gets 1 and the second 2.
    return handlers_->size();
}

HotKeys::Registration SimHotKeys::registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                                 EventHotKeyID id) {
    // Both tests compare the whole pair: key 37 with modifiers 3 does not block key 37 with
    // modifiers 1.
    if (isRegistered(keyCode, modifiers) || taken_.contains({keyCode, modifiers})) {
        if (onRequest) {
            onRequest("hotkey refused: key " + std::to_string(keyCode) + ", modifiers " +
                      std::to_string(modifiers));
        }
        return {eventHotKeyExistsErr, std::nullopt};
    }
    // References count up and are not handed out again, so a stale one cannot remove a later
    // registration of the same combination.
    const HotKeyRef ref = nextRef_++;
    registered_.push_back({ref, keyCode, modifiers, id});
    return {noErr, ref};
}

OSStatus SimHotKeys::unregisterHotKey(HotKeyRef ref) {
    const auto removed = std::erase_if(registered_, [ref](const Registered& r) { return r.ref == ref; });
    return removed > 0 ? noErr : eventHotKeyInvalidErr;
}

bool SimHotKeys::isRegistered(std::uint16_t keyCode, std::uint32_t modifiers) const {
    return std::any_of(registered_.begin(), registered_.end(),
                       [&](const Registered& r) { return r.keyCode == keyCode && r.modifiers == modifiers; });
}

bool SimHotKeys::pressKey(std::uint16_t keyCode, std::uint32_t modifiers) {
    for (const Registered& r : registered_) {
        if (r.keyCode == keyCode && r.modifiers == modifiers) {
            deliver({noErr, r.id});
            return true;
        }
    }
    return false;
}

void SimHotKeys::deliver(HotKeyEvent event) {
    loop_.post([handlers = handlers_, answers = answers_, event] {
        // A handler may install another; only those present now are called.
        const std::size_t count = handlers->size();
        // The size is read again on each pass because a handler may destroy the registry, which
        // empties this list midway.
        for (std::size_t i = 0; i < count && i < handlers->size(); ++i) {
            // The handler runs from a copy, since installing another can reallocate the vector and
            // destroy the function being executed.
            Handler handler = (*handlers)[i];
            answers->push_back(handler(event));
        }
    });
}

std::vector<SimHotKeys::Registered> SimHotKeys::registered() const {
    return registered_;
}

} // namespace corvane
