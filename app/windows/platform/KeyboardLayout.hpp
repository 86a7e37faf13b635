#pragma once

// The user's current keyboard layout: which character a key types.

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // Whether a layout with character data is in effect now.
    virtual bool available() = 0;

    // What the key at that virtual key code shows on the current layout with
    // no modifier held: at most 4 UTF-16 units, dead keys not suppressed (a
    // dead key gives its own mark). None when the translation fails or gives
    // nothing.
    virtual std::optional<std::u16string> translate(std::uint16_t keyCode) = 0;
};

} // namespace corvane
