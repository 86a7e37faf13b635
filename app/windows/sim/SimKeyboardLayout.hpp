#pragma once

// The simulated keyboard layout: US ANSI. A key types its unshifted
// character; Return, Tab and Space type their control or blank character,
// other keys nothing. Tests can switch the layout off or make single keys
// answer differently (a dead key's mark, whitespace, nothing).

#include "app/windows/platform/KeyboardLayout.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane {

class SimKeyboardLayout final : public KeyboardLayout {
public:
    bool isAvailable = true;
    // Answers that replace the table's for single keys.
    std::map<std::uint16_t, std::optional<std::u16string>> overrides;

    bool available() override { return isAvailable; }
    std::optional<std::u16string> translate(std::uint16_t keyCode) override;
};

} // namespace corvane
