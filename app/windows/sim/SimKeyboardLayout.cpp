/*
 * Finds what a key types by asking the overrides first, then the KeyCodes character table, then
 * the cases for Return, Tab and Space.
 */
#include "app/windows/sim/SimKeyboardLayout.hpp"

#include "app/support/KeyCodes.hpp"

namespace corvane {

std::optional<std::u16string> SimKeyboardLayout::translate(std::uint16_t keyCode) {
    if (auto it = overrides.find(keyCode); it != overrides.end()) {
        // An override may itself hold nullopt, which silences the key instead of falling through
        // to the table.
        return it->second;
    }
    if (auto key = KeyCodes::characterKey(keyCode)) {
        return std::u16string(1, static_cast<char16_t>(key->plain));
    }
    switch (keyCode) {
    case KeyCodes::returnKey:
        return u"\r";
    case KeyCodes::tab:
        return u"\t";
    case KeyCodes::space:
        return u" ";
    default:
        return std::nullopt;
    }
}

} // namespace corvane
