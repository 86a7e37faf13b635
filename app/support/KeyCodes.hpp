#pragma once

// Virtual key codes: the platform numbers key positions, not characters, and
// documents store hotkeys by these numbers. This is the one table of the US
// ANSI keyboard: which position types which character, unshifted and with
// shift, and the codes of the keys that type no character. The simulated
// keyboard layout translates with it, and the toolkit boundary maps its key
// events back to positions with it, so a recorded hotkey and its later press
// carry the same code.

#include <cstdint>
#include <optional>
#include <span>

namespace corvane::KeyCodes {

// A character key: its position and what it types (ASCII).
struct CharacterKey {
    std::uint16_t keyCode;
    char plain;
    char shifted;
    bool keypad = false;
};

// Letters, digits, punctuation and the keypad's digits and operators.
std::span<const CharacterKey> characterKeys();

// The character key at that position, if it is one.
std::optional<CharacterKey> characterKey(std::uint16_t keyCode);
// The main-block key that types the character, unshifted or shifted (so '!'
// is the key of '1'); keypad keys are not found this way.
std::optional<CharacterKey> keyTyping(char character);
// The keypad key that types the character.
std::optional<CharacterKey> keypadKeyTyping(char character);

// Keys that type no character of their own.
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteKey = 51; // backspace
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t forwardDelete = 117;
inline constexpr std::uint16_t home = 115;
inline constexpr std::uint16_t end = 119;
inline constexpr std::uint16_t pageUp = 116;
inline constexpr std::uint16_t pageDown = 121;
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;
inline constexpr std::uint16_t downArrow = 125;
inline constexpr std::uint16_t upArrow = 126;
inline constexpr std::uint16_t keypadEnter = 76;
inline constexpr std::uint16_t keypadClear = 71;
// F1 to F20, in that order.
inline constexpr std::uint16_t functionKeys[20] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                   103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

} // namespace corvane::KeyCodes
