// A live terminal window as window matching, capture and closed-window
// tracking see it: its window-server number, the owning application, the
// current title and the frame (Accessibility coordinates).
#pragma once

#include "core/base/Geometry.hpp"

#include <cstdint>
#include <string>

namespace corvane {

struct MatchWindow {
    std::uint32_t id = 0; // the window server's window number
    std::string bundleID{};
    std::string title{};
    Rect frame{};

    // Titles and bundle identifiers compare as text (canonical equivalence).
    friend bool operator==(const MatchWindow& a, const MatchWindow& b);
};

} // namespace corvane
