#pragma once

// The looks of the panel's shared buttons that change with their state, as
// plain values the widgets paint: sizes in points, colours as theme roles.

#include "app/panel/ThemeColor.hpp"

namespace corvane {

// The capsule text button of cards and banners.
enum class PillKind { primary, secondary, tinted, quiet };

struct PillLook {
    ThemeColor text; // title and icon
    ThemeColor fill;
    ThemeColor border; // stroked inside the capsule, 1 pt
    ThemeColor shadow; // 1 pt down
    double shadowRadius = 4;
    double height = 26;
    double sidePadding = 12;
    double titleSize = 12;
    double iconSize = 10.5;
    bool semiboldTitle = false; // else medium
    double opacity = 1;

    friend bool operator==(const PillLook&, const PillLook&) = default;
};

// A disabled button never shows its hover look, whatever the pointer does.
PillLook pillLook(PillKind kind, bool compact, bool pointerInside, bool enabled);

// The round 38 pt badge of the panel's top row.
struct BadgeLook {
    ThemeColor symbol;
    ThemeColor fill;
    ThemeColor ring; // stroked inside the circle, 1 pt
    double opacity = 1;

    friend bool operator==(const BadgeLook&, const BadgeLook&) = default;
};

// Only an enabled badge shows the accent of the focus.
BadgeLook badgeLook(bool focused, bool enabled);

} // namespace corvane
