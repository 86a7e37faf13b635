/*
 * Flips rectangles vertically about the primary screen's bottom edge, the reference both
 * directions share.
 */
#include "app/support/qt/ScreenCoordinates.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace corvane::ScreenCoordinates {

namespace {

// The y of the primary screen's bottom edge in Qt's coordinates.
double primaryBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a screen the edge counts as 0.
    if (!primary) return 0;
    const QRect g = primary->geometry();
    return g.y() + g.height();
}

} // namespace

// On a 1080-high primary screen at y 0, a Qt rectangle at y 100 with height 200 gets y 1080 - 300
// = 780.
Rect fromQt(const QRect& rect) {
    return Rect(rect.x(), primaryBottom() - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRect toQt(const Rect& rect) {
    // Position and size are rounded separately, to the nearest whole pixel.
    const int x = static_cast<int>(std::lround(rect.minX()));
    const int top = static_cast<int>(std::lround(primaryBottom() - rect.maxY()));
    return QRect(x, top, static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

} // namespace corvane::ScreenCoordinates
