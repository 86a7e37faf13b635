/*
 * Turns the button's position, the screen's visible area and the content height into panel frames;
 * as y grows upward, each frame's origin is its top edge less its height.
 */
#include "app/panel/PanelGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace corvane::PanelGeometry {

namespace {

constexpr double budgetWithoutScreen = 450;
constexpr double budgetScreenInset = 40;
constexpr double budgetCap = 600;
constexpr double budgetFixedPart = 150;

} // namespace

Rect placement(const Rect& button, const Rect& visible, Size size) {
    double x = button.midX() - size.width / 2;
    if (x <= visible.minX() + screenMargin) x = visible.minX() + screenMargin;
    // Coming after the left rule, this one wins: a visible area from 0 to 370 gives 8, then min(8,
    // 370 - 360 - 8) = 2.
    x = std::min(x, visible.maxX() - size.width - screenMargin);
    const double top = button.minY() - gapBelowButton;
    return Rect(x, top - size.height, size.width, size.height);
}

double sectionsBudget(const std::optional<Rect>& visibleFrame) {
    if (!visibleFrame) return budgetWithoutScreen;
    const double budget = std::min(visibleFrame->height() - budgetScreenInset, budgetCap) - budgetFixedPart;
    return std::max(budget, 0.0);
}

std::optional<Rect> resized(const Rect& current, double top, double contentHeight) {
    // Rounding precedes the threshold test, so content of 400.2 in a 400 pt panel still resizes it
    // to 401.
    const double height = std::ceil(contentHeight);
    if (std::fabs(current.height() - height) <= resizeThreshold) return std::nullopt;
    return Rect(current.minX(), top - height, width, height);
}

} // namespace corvane::PanelGeometry
