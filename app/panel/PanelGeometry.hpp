#pragma once

// Where the menu-bar panel goes and how tall its content may grow. Screen
// coordinates, y up. Pure functions; the panel controller applies them.
//
// - Placement: centred under the status button, its top edge 6 pt below the
//   button, kept 8 pt inside the left and right edges of the screen's
//   visible area. When the screen is narrower than the panel plus both
//   margins, the right margin wins. Without a screen the visible area is the
//   empty rectangle at the origin, and the right-margin rule still applies.
// - Budget of the scrolling sections: 450 without a screen, else the smaller
//   of the visible height less 40 and 600, less 150, never below 0 (a
//   visible height under 190 pt would otherwise give a negative height).
// - Resizing to the content: the height rounded up to whole points; a change
//   of 0.5 pt or less leaves the frame alone; the top edge stays put.

#include "core/base/Geometry.hpp"

#include <optional>

namespace corvane::PanelGeometry {

inline constexpr double width = 360;
inline constexpr double initialHeight = 400;
inline constexpr double cornerRadius = 14;
inline constexpr double gapBelowButton = 6;
inline constexpr double screenMargin = 8;
inline constexpr double resizeThreshold = 0.5;

// The panel's frame for a panel of `size` under the button.
Rect placement(const Rect& button, const Rect& visible, Size size);

double sectionsBudget(const std::optional<Rect>& visibleFrame);

// The new frame for content of `contentHeight` with the top edge at `top`;
// none when the current height is within the threshold.
std::optional<Rect> resized(const Rect& current, double top, double contentHeight);

} // namespace corvane::PanelGeometry
