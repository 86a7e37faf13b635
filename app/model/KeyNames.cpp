#include "app/model/KeyNames.hpp"

#include "core/base/Unicode.hpp"

namespace corvane::KeyNames {

const std::map<std::uint16_t, std::string>& specialKeys() {
    static const std::map<std::uint16_t, std::string> table{
        {36, "\u21A9"},  // Return
        {48, "\u21E5"},  // Tab
        {49, "Space"},
        {51, "\u232B"},  // Delete (backspace)
        {53, "\u238B"},  // Escape
        {117, "\u2326"}, // Forward delete
        {115, "\u2196"}, // Home
        {119, "\u2198"}, // End
        {116, "\u21DE"}, // Page up
        {121, "\u21DF"}, // Page down
        {123, "\u2190"}, // Left arrow
        {124, "\u2192"}, // Right arrow
        {126, "\u2191"}, // Up arrow
        {125, "\u2193"}, // Down arrow
        {76, "\u2324"},  // Enter on the keypad
        {71, "\u2327"},  // Clear on the keypad
        {122, "F1"},     {120, "F2"},  {99, "F3"},   {118, "F4"},  {96, "F5"},  {97, "F6"},  {98, "F7"},
        {100, "F8"},     {101, "F9"},  {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
        {113, "F15"},    {106, "F16"}, {64, "F17"},  {79, "F18"},  {80, "F19"}, {90, "F20"},
    };
    return table;
}

std::string name(std::uint16_t keyCode, KeyboardLayout& layout) {
    const auto& special = specialKeys();
    if (auto it = special.find(keyCode); it != special.end()) {
        return it->second;
    }
    if (layout.available()) {
        if (auto typed = character(keyCode, layout)) {
            return uppercased(*typed);
        }
    }
    return "#" + std::to_string(keyCode);
}

std::optional<std::string> character(std::uint16_t keyCode, KeyboardLayout& layout) {
    std::optional<std::u16string> units = layout.translate(keyCode);
    // The system's translation fills at most four units.
    if (!units || units->empty() || units->size() > 4) {
        return std::nullopt;
    }
    std::string text = utf8FromUtf16(*units);
    if (trimmingWhitespaceAndNewlines(text).empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace corvane::KeyNames
