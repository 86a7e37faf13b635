/*
 * Produces SVG text for terminal icons from a constant table of colours and shapes. forApp scans
 * the table for the id and lets icon wrap the row's shapes in the common frame; forBundleID first
 * turns a bundle identifier into an id through TerminalApp, then takes the same path. An id or
 * identifier that is not found gives nullopt. Each successful call builds a new string, and
 * nothing is cached.
 */
#include "app/windows/sim/SimIcons.hpp"

#include "core/arrange/TerminalApp.hpp"

#include <array>
#include <string>
#include <utility>

namespace corvane::SimIcons {

namespace {

// A rounded square in `background` with `foreground` drawn over it in a
// 64-unit square.
std::string icon(std::string_view background, std::string_view foreground) {
    // The two arguments are pasted in without escaping, so the background must be a valid
    // attribute value and the foreground complete SVG elements.
    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">)";
    // The square runs from 2 to 62 on both axes, which leaves a margin of 2 units inside the
    // 64-unit view box.
    svg += R"(<rect x="2" y="2" width="60" height="60" rx="14" fill=")";
    svg += background;
    svg += R"("/>)";
    svg += foreground;
    svg += "</svg>";
    return svg;
}

// The views point at string literals, which live as long as the program, so rows can be constant
// and copied freely. The app member has to equal a TerminalApp id exactly, or forBundleID will not
// reach the row.
struct Drawing {
    std::string_view app;
    std::string_view background;
    std::string_view foreground;
};

// A prompt chevron and cursor, a split pane, a round face, slanted bars,
// three dots, a triangle and a zigzag.
constexpr std::array<Drawing, 7> drawings{{
    {"terminal", "#2B2F36",
     R"(<polyline points="16,22 28,32 16,42" fill="none" stroke="#F2F2F2" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>)"
     R"(<line x1="32" y1="44" x2="48" y2="44" stroke="#F2F2F2" stroke-width="5" stroke-linecap="round"/>)"},
    {"iterm2", "#12301F",
     R"(<rect x="12" y="14" width="40" height="36" rx="4" fill="none" stroke="#5BE38A" stroke-width="4"/>)"
     R"(<line x1="32" y1="16" x2="32" y2="48" stroke="#5BE38A" stroke-width="3"/>)"
     R"(<rect x="17" y="22" width="8" height="5" fill="#5BE38A"/>)"},
    {"ghostty", "#4B3B8F",
     R"(<circle cx="32" cy="31" r="16" fill="#F4F0FF"/>)"
     R"(<circle cx="26" cy="29" r="3" fill="#4B3B8F"/><circle cx="38" cy="29" r="3" fill="#4B3B8F"/>)"
     R"(<rect x="20" y="44" width="24" height="6" rx="3" fill="#F4F0FF"/>)"},
    {"warp", "#0E6E74",
     R"(<path d="M14 46 L30 18 L38 18 L22 46 Z" fill="#B8F3F0"/><path d="M30 46 L46 18 L54 18 L38 46 Z" fill="#7FE0DA"/>)"},
    {"kitty", "#C2571A",
     R"(<circle cx="20" cy="32" r="6" fill="#FFE9D6"/><circle cx="32" cy="32" r="6" fill="#FFE9D6"/>)"
     R"(<circle cx="44" cy="32" r="6" fill="#FFE9D6"/>)"},
    {"alacritty", "#B88A12",
     R"(<path d="M32 12 L52 50 L12 50 Z" fill="none" stroke="#FFF4CC" stroke-width="5" stroke-linejoin="round"/>)"},
    {"wezterm", "#3A3F9E",
     R"(<polyline points="12,22 22,44 32,26 42,44 52,22" fill="none" stroke="#E3E6FF" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>)"},
}};

} // namespace

std::optional<IconImage> forApp(std::string_view terminalAppID) {
    for (const Drawing& d : drawings)
        if (d.app == terminalAppID)
            return IconImage{IconImage::Format::svg, icon(d.background, d.foreground)};
    return std::nullopt;
}

std::optional<IconImage> forBundleID(std::string_view bundleID) {
    const auto app = TerminalApp::app(bundleID);
    if (!app) return std::nullopt;
    // A terminal that TerminalApp knows but the table has no row for also ends as nullopt.
    return forApp(app->id);
}

} // namespace corvane::SimIcons
