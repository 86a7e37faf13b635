// A saved description of a window (a project member or a layout slot) that
// window matching ties to a live window by resemblance.
#pragma once

#include "core/base/Geometry.hpp"
#include "core/base/Uuid.hpp"

#include <optional>
#include <string>

namespace corvane {

struct MatchTarget {
    Uuid id; // the member's or the slot's id
    std::string bundleID;
    std::string title; // as it was saved
    // The working-directory word saved with it (WindowMatcher::directory).
    std::optional<std::string> directory{};
    // Where the window was; none for project members.
    std::optional<Rect> frame{};

    // Titles, directories and bundle identifiers compare as text
    // (canonical equivalence); frames by rectangle equality.
    friend bool operator==(const MatchTarget& a, const MatchTarget& b);
};

} // namespace corvane
