#pragma once

// The short text drawn for a key on key caps, in menus and in captions,
// written after the modifier glyphs of a hotkey: a fixed name for the keys
// that type no character (arrows, Return, function keys), else what the key
// types on the current keyboard layout in capitals, else "#" and the key
// code.

#include "app/windows/platform/KeyboardLayout.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane::KeyNames {

// The 36 keys with fixed names, by key code.
const std::map<std::uint16_t, std::string>& specialKeys();

// Never fails: "Space", "⎋", "A", "/", or "#42" when the layout gives no
// printable character.
std::string name(std::uint16_t keyCode, KeyboardLayout& layout);

// What the key types on the current layout without modifiers, as it comes
// (not upper-cased); none when the layout gives nothing or only whitespace.
std::optional<std::string> character(std::uint16_t keyCode, KeyboardLayout& layout);

} // namespace corvane::KeyNames
