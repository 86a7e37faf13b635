/*
 * Renders modifier flags as glyphs and converts hotkeys to and from JSON, with the modifiers
 * stored as their raw number.
 */
#include "core/model/Hotkey.hpp"

namespace corvane {

std::string Hotkey::Modifiers::symbols() const {
    std::string out;
    // The escapes are the UTF-8 bytes of each glyph; the order of these tests fixes the order of
    // the output.
    if (contains(control)) out += "\xE2\x8C\x83"; // ⌃
    if (contains(option)) out += "\xE2\x8C\xA5";  // ⌥
    if (contains(shift)) out += "\xE2\x87\xA7";   // ⇧
    if (contains(command)) out += "\xE2\x8C\x98"; // ⌘
    return out;
}

JsonValue JsonCoding<Hotkey>::encode(const Hotkey& h) {
    return JsonValue::Object{{"keyCode", h.keyCode}, {"modifiers", h.modifiers.rawValue}};
}

Hotkey JsonCoding<Hotkey>::decode(const JsonReader& r) {
    return Hotkey{
        .keyCode = r.decode<std::uint16_t>("keyCode"),
        .modifiers = Hotkey::Modifiers(r.decode<std::uint8_t>("modifiers")),
    };
}

} // namespace corvane
