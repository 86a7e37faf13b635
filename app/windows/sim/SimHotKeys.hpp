#pragma once

// The simulated system's hot-key registry. Registrations are kept as the
// system keeps them; a combination that another application holds (the
// scene's taken hotkeys) or that is registered already is refused. A key
// press goes to pressKey first, as the system takes a hot key before the
// frontmost application sees the key: a registered combination is consumed
// and its event reaches the installed handlers on a later turn of the loop,
// never inside the press.

#include "app/support/MainLoop.hpp"
#include "app/windows/platform/HotKeys.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

class SimHotKeys final : public HotKeys {
public:
    explicit SimHotKeys(MainLoop& loop);
    ~SimHotKeys() override;
    SimHotKeys(const SimHotKeys&) = delete;
    SimHotKeys& operator=(const SimHotKeys&) = delete;

    struct Registered {
        HotKeyRef ref = 0;
        std::uint16_t keyCode = 0;
        std::uint32_t modifiers = 0;
        EventHotKeyID id;

        friend bool operator==(const Registered&, const Registered&) = default;
    };

    // Another application holds (or lets go of) the combination.
    void setTaken(std::uint16_t keyCode, std::uint32_t modifiers, bool taken = true);
    // The combinations other applications hold (key code, modifier mask), in
    // key-code order.
    const std::set<std::pair<std::uint16_t, std::uint32_t>>& taken() const { return taken_; }
    // The next handler installations give no reference.
    bool installFails = false;

    // A key press with the modifier mask held: true (consumed) when a hot key
    // of that combination is registered; its event is queued for the
    // handlers.
    bool pressKey(std::uint16_t keyCode, std::uint32_t modifiers);
    // Whether a hot key of that combination is registered now.
    bool isRegistered(std::uint16_t keyCode, std::uint32_t modifiers) const;
    // Queues an event as it is, for events no press makes (a parameter that
    // cannot be read, another signature, an id registered no more).
    void deliver(HotKeyEvent event);

    // In registration order.
    std::vector<Registered> registered() const;
    std::size_t handlerCount() const { return handlers_->size(); }
    // What the handlers answered, one entry per handler call.
    const std::vector<OSStatus>& answers() const { return *answers_; }

    // Told, in words, of each refused registration.
    std::function<void(const std::string& request)> onRequest;

    std::optional<HandlerRef> installHotKeyHandler(Handler handler) override;
    Registration registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers, EventHotKeyID id) override;
    OSStatus unregisterHotKey(HotKeyRef ref) override;

private:
    MainLoop& loop_;
    std::set<std::pair<std::uint16_t, std::uint32_t>> taken_;
    std::vector<Registered> registered_;
    HotKeyRef nextRef_ = 1;
    // Shared with queued deliveries, which find them gone after destruction.
    std::shared_ptr<std::vector<Handler>> handlers_ = std::make_shared<std::vector<Handler>>();
    std::shared_ptr<std::vector<OSStatus>> answers_ = std::make_shared<std::vector<OSStatus>>();
};

} // namespace corvane
