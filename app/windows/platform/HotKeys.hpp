#pragma once

// System-wide hot keys: combinations registered with the system, which then
// delivers a press of one to this application's handler whatever application
// is frontmost. The shape is the platform's event-manager interface: a
// registration names the combination by virtual key code and modifier mask
// and carries an id (a four-character signature and a number) that comes
// back with each press; answers are status codes, 0 meaning success.

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

using OSStatus = std::int32_t;

struct EventHotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    friend bool operator==(const EventHotKeyID&, const EventHotKeyID&) = default;
};

// One hot-key press as the handler receives it: the status of reading the
// event's hot-key id and, when that read succeeded, the id.
struct HotKeyEvent {
    OSStatus parameterStatus = 0;
    EventHotKeyID hotKeyID;

    friend bool operator==(const HotKeyEvent&, const HotKeyEvent&) = default;
};

class HotKeys {
public:
    static constexpr OSStatus noErr = 0;
    // The combination is already registered (by this or another application).
    static constexpr OSStatus eventHotKeyExistsErr = -9878;
    // No such registration.
    static constexpr OSStatus eventHotKeyInvalidErr = -9879;
    static constexpr OSStatus eventParameterNotFoundErr = -9870;

    // Bits of the modifier mask.
    static constexpr std::uint32_t cmdKey = 0x100;
    static constexpr std::uint32_t shiftKey = 0x200;
    static constexpr std::uint32_t optionKey = 0x800;
    static constexpr std::uint32_t controlKey = 0x1000;

    // The mask of a hotkey's modifier flags as documents store them
    // (control 1, option 2, shift 4, command 8; other bits are dropped).
    static constexpr std::uint32_t modifierMask(std::uint8_t flags) {
        return ((flags & 1) ? controlKey : 0) | ((flags & 2) ? optionKey : 0) | ((flags & 4) ? shiftKey : 0) |
               ((flags & 8) ? cmdKey : 0);
    }

    // A four-character code, first character in the highest byte.
    static constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
    }

    // Opaque references; never 0.
    using HotKeyRef = std::uint64_t;
    using HandlerRef = std::uint64_t;
    // Runs on the main loop, one call per press; its result is the event's
    // answer.
    using Handler = std::function<OSStatus(const HotKeyEvent&)>;

    struct Registration {
        OSStatus status = noErr;
        std::optional<HotKeyRef> ref;
    };

    virtual ~HotKeys() = default;

    // Installs a handler for hot-key presses on the application's event
    // target; none when the system gives no reference. A handler stays
    // installed for the process's life.
    virtual std::optional<HandlerRef> installHotKeyHandler(Handler handler) = 0;
    virtual Registration registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers, EventHotKeyID id) = 0;
    virtual OSStatus unregisterHotKey(HotKeyRef ref) = 0;
};

} // namespace corvane
