// A global hotkey: the platform's virtual key code (a key position,
// independent of the keyboard layout; stored in documents as is) and a set
// of modifier flags.
// JSON: {"keyCode": 0...65535, "modifiers": 0...255}, both required; bits
// beyond the four flags are kept.
#pragma once

#include "core/base/JsonCoding.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace corvane {

struct Hotkey {
    // A set of flags in 8 bits: control 1, option 2, shift 4, command 8.
    class Modifiers {
    public:
        static const Modifiers control;
        static const Modifiers option;
        static const Modifiers shift;
        static const Modifiers command;

        constexpr Modifiers() = default;
        constexpr explicit Modifiers(std::uint8_t rawValue) : rawValue(rawValue) {}
        // The union of the flags.
        constexpr Modifiers(std::initializer_list<Modifiers> flags) {
            for (Modifiers f : flags) rawValue = static_cast<std::uint8_t>(rawValue | f.rawValue);
        }

        std::uint8_t rawValue = 0;

        constexpr bool isEmpty() const { return rawValue == 0; }
        constexpr bool contains(Modifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
        constexpr void insert(Modifiers other) { rawValue = static_cast<std::uint8_t>(rawValue | other.rawValue); }
        constexpr void remove(Modifiers other) { rawValue = static_cast<std::uint8_t>(rawValue & ~other.rawValue); }
        friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
            return Modifiers(static_cast<std::uint8_t>(a.rawValue | b.rawValue));
        }
        friend constexpr Modifiers operator&(Modifiers a, Modifiers b) {
            return Modifiers(static_cast<std::uint8_t>(a.rawValue & b.rawValue));
        }
        friend constexpr Modifiers operator^(Modifiers a, Modifiers b) {
            return Modifiers(static_cast<std::uint8_t>(a.rawValue ^ b.rawValue));
        }

        // One glyph per set flag, always in the order ⌃ ⌥ ⇧ ⌘; empty for none.
        std::string symbols() const;

        friend constexpr bool operator==(Modifiers, Modifiers) = default;
    };

    // Virtual key codes the default hotkeys use.
    struct KeyCode {
        static constexpr std::uint16_t l = 37;
        static constexpr std::uint16_t m = 46;
        static constexpr std::uint16_t p = 35;
        static constexpr std::uint16_t r = 15;
        static constexpr std::uint16_t s = 1;
        static constexpr std::uint16_t v = 9;
        static constexpr std::uint16_t z = 6;
        // The digit keys 1 to 9, in that order.
        static constexpr std::array<std::uint16_t, 9> digits{18, 19, 20, 21, 23, 22, 26, 28, 25};
    };

    std::uint16_t keyCode = 0;
    Modifiers modifiers;

    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

inline constexpr Hotkey::Modifiers Hotkey::Modifiers::control{std::uint8_t{1}};
inline constexpr Hotkey::Modifiers Hotkey::Modifiers::option{std::uint8_t{2}};
inline constexpr Hotkey::Modifiers Hotkey::Modifiers::shift{std::uint8_t{4}};
inline constexpr Hotkey::Modifiers Hotkey::Modifiers::command{std::uint8_t{8}};

template <>
struct JsonCoding<Hotkey> {
    static JsonValue encode(const Hotkey& h);
    static Hotkey decode(const JsonReader& r);
};

} // namespace corvane

template <>
struct std::hash<corvane::Hotkey> {
    std::size_t operator()(const corvane::Hotkey& h) const noexcept {
        return std::hash<std::uint32_t>{}(static_cast<std::uint32_t>(h.keyCode) << 8 | h.modifiers.rawValue);
    }
};
