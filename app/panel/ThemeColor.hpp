#pragma once

// A colour as the panel's views name it: a role of the theme (the accent,
// the label tiers, a named system colour) with an opacity. The widget layer
// turns roles into the platform's actual colours.

namespace corvane {

struct ThemeColor {
    enum class Role { accent, primary, secondary, tertiary, white, black, red, orange, windowBackground };

    Role role = Role::primary;
    double opacity = 1;

    static constexpr ThemeColor accent(double opacity = 1) { return {Role::accent, opacity}; }
    static constexpr ThemeColor primary(double opacity = 1) { return {Role::primary, opacity}; }
    static constexpr ThemeColor secondary(double opacity = 1) { return {Role::secondary, opacity}; }
    static constexpr ThemeColor white(double opacity = 1) { return {Role::white, opacity}; }
    // Fully transparent.
    static constexpr ThemeColor clear() { return {Role::primary, 0}; }

    constexpr bool isClear() const { return opacity == 0; }
    friend constexpr bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

} // namespace corvane
