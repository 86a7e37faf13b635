#pragma once

// A key press as the application's logic sees it: the keyboard's virtual key
// code (the codes documents store), the modifiers held, and the characters
// typed with and without them. The GUI layer makes these from its key
// events in one place, so a hotkey recorded and the same keys pressed later
// are equal.

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

struct KeyPress {
    // The modifier bits, the same as a stored hotkey's.
    static constexpr std::uint8_t control = 1;
    static constexpr std::uint8_t option = 2;
    static constexpr std::uint8_t shift = 4;
    static constexpr std::uint8_t command = 8;

    // None for a key without a code: the logic never takes such a key.
    std::optional<std::uint16_t> keyCode{};
    std::uint8_t modifiers = 0;
    std::string characters{};
    std::string charactersIgnoringModifiers{};

    bool has(std::uint8_t modifier) const { return (modifiers & modifier) != 0; }

    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

} // namespace corvane
