/*
 * Works out the colours and sizes of pills and badges from their arguments alone, so equal
 * arguments give equal looks. For a pill, the sizes and opacity are set first, then the switch
 * adds the colours of its kind.
 */
#include "app/panel/ControlLooks.hpp"

namespace corvane {

PillLook pillLook(PillKind kind, bool compact, bool pointerInside, bool enabled) {
    const bool hovering = pointerInside && enabled;
    PillLook look;
    look.height = compact ? 21 : 26;
    // The condition reads as "compact or quiet": a full-size quiet pill gets 9 and a full-size
    // primary one 12.
    look.sidePadding = compact || kind == PillKind::quiet ? 9 : 12;
    look.titleSize = compact ? 11 : 12;
    look.iconSize = compact ? 9 : 10.5;
    look.semiboldTitle = kind == PillKind::primary;
    look.shadowRadius = hovering ? 6 : 4;
    look.opacity = enabled ? 1 : 0.45;
    // Each case sets all four colours, and a new kind must do the same, since nothing before the
    // switch gives them a value.
    switch (kind) {
    case PillKind::primary:
        look.text = ThemeColor::white();
        look.fill = ThemeColor::accent(hovering ? 0.88 : 1);
        look.border = ThemeColor::white(0.18);
        look.shadow = ThemeColor::accent(hovering ? 0.45 : 0.30);
        break;
    case PillKind::secondary:
        look.text = ThemeColor::primary();
        look.fill = ThemeColor::primary(hovering ? 0.12 : 0.07);
        look.border = ThemeColor::primary(0.08);
        look.shadow = ThemeColor::clear();
        break;
    case PillKind::tinted:
        look.text = ThemeColor::accent();
        look.fill = ThemeColor::accent(hovering ? 0.20 : 0.12);
        look.border = ThemeColor::accent(0.22);
        look.shadow = ThemeColor::clear();
        break;
    case PillKind::quiet:
        look.text = hovering ? ThemeColor::primary() : ThemeColor::secondary();
        // Opacity 0 leaves the pill without a visible fill until it is hovered.
        look.fill = ThemeColor::primary(hovering ? 0.07 : 0);
        look.border = ThemeColor::clear();
        look.shadow = ThemeColor::clear();
        break;
    }
    return look;
}

BadgeLook badgeLook(bool focused, bool enabled) {
    const bool accented = focused && enabled;
    return BadgeLook{
        .symbol = accented ? ThemeColor::accent() : ThemeColor::primary(0.8),
        .fill = accented ? ThemeColor::accent(0.16) : ThemeColor::primary(0.07),
        .ring = ThemeColor::primary(0.06),
        .opacity = enabled ? 1 : 0.35,
    };
}

} // namespace corvane
