/*
 * Supplies colours, fonts and a few painting helpers. The palette-based colours are read from the
 * application's palette at each call, so code that asks while painting follows a palette change,
 * while a label keeps the colour it was made with. The colour functions end in one helper that
 * multiplies opacities. The painting helpers that change the painter save and restore it, so
 * callers keep their pen and brush.
 */
#include "app/panel/qt/Theme.hpp"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace corvane::Theme {

namespace {

QColor withOpacity(QColor color, double opacity) {
    // Multiplied, not replaced, so a translucent palette colour stays translucent: with opaque
    // text, primary(0.5) has an alpha of 0.85 * 0.5 = 0.425.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor text() {
    return QApplication::palette().color(QPalette::WindowText);
}

} // namespace

QColor color(ThemeColor c) {
    using Role = ThemeColor::Role;
    switch (c.role) {
    case Role::accent:
        return accent(c.opacity);
    case Role::primary:
        return primary(c.opacity);
    case Role::secondary:
        return secondary(c.opacity);
    case Role::tertiary:
        return tertiary(c.opacity);
    case Role::white:
        return withOpacity(Qt::white, c.opacity);
    case Role::black:
        return withOpacity(Qt::black, c.opacity);
    case Role::red:
        return red(c.opacity);
    case Role::orange:
        return orange(c.opacity);
    case Role::windowBackground:
        return windowBackground(c.opacity);
    }
    // Reached only by a value outside the listed roles, which is shown as primary text.
    return primary(c.opacity);
}

// The desktop's selection colour stands for the user's accent.
QColor accent(double opacity) {
    return withOpacity(QApplication::palette().color(QPalette::Highlight), opacity);
}

QColor primary(double opacity) {
    return withOpacity(text(), 0.85 * opacity);
}

QColor secondary(double opacity) {
    return withOpacity(text(), 0.55 * opacity);
}

QColor tertiary(double opacity) {
    return withOpacity(text(), 0.3 * opacity);
}

QColor red(double opacity) {
    return withOpacity(QColor(255, 59, 48), opacity);
}

QColor orange(double opacity) {
    return withOpacity(QColor(255, 149, 0), opacity);
}

QColor indigo(double opacity) {
    return withOpacity(QColor(88, 86, 214), opacity);
}

QColor windowBackground(double opacity) {
    return withOpacity(QApplication::palette().color(QPalette::Window), opacity);
}

QColor separator() {
    return withOpacity(text(), 0.12);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    QPalette palette = result->palette();
    // Only this label's own palette copy is changed; the colour is fixed here and does not follow
    // the application's palette later.
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

QFont font(double points, QFont::Weight weight, double tracking) {
    QFont result = QApplication::font();
    const QScreen* screen = QApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Qt scales point sizes by the screen's DPI, which this undoes: 13 at 96 DPI becomes 9.75
    // points, drawn 13 pixels tall.
    result.setPointSizeF(points * 72.0 / dpi);
    result.setWeight(weight);
    if (tracking != 0) result.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return result;
}

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
                const QPointF& offset) {
    // Draw the shadow before the shape itself, since half of each ring's width falls inside the
    // outline.
    if (color.alpha() == 0 || radius <= 0) return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QPainterPath moved = shape.translated(offset);
    // Rings of growing width, each faint, add up to a blur that is strongest
    // at the edge and fades out over the radius.
    const int steps = std::max(3, static_cast<int>(std::ceil(radius * 1.5)));
    // For a radius of 4 there are 6 rings, each with 0.1 of the colour's alpha. Their pens grow
    // from 1.33 to 8 wide, and as half a pen lies outside the path, the widest reaches exactly 4
    // beyond the edge.
    QColor ring = color;
    ring.setAlphaF(static_cast<float>(color.alphaF() * 0.6 / steps));
    for (int i = 1; i <= steps; ++i) {
        painter.setPen(QPen(ring, 2.0 * radius * i / steps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(moved);
    }
    painter.restore();
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // Limited to half the shorter side, so a radius of 50 on a 360 by 28 rectangle gives 14, a
    // capsule.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
    if (color.alpha() == 0 || width <= 0) return;
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width. With width 1 and
    // radius 9 it has radius 8.5, and the stroke's outer edge follows the original radius of 9.
    const double half = width / 2;
    painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    painter.restore();
}

} // namespace corvane::Theme
