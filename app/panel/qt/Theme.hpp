#pragma once

// The colours and fonts of the panel and the application's small windows:
// the accent, the label tiers (the text colour at falling opacities), the
// named system colours, and fonts sized in points as the layout is given
// (device-independent pixels, so 13 pt text is 13 pixels tall at 1x).

#include "app/panel/ThemeColor.hpp"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPainter;
class QPainterPath;
class QPointF;
class QRectF;
class QWidget;

namespace corvane::Theme {

QColor color(ThemeColor color);

QColor accent(double opacity = 1);
QColor primary(double opacity = 1);
QColor secondary(double opacity = 1);
QColor tertiary(double opacity = 1);
QColor red(double opacity = 1);
QColor orange(double opacity = 1);
QColor indigo(double opacity = 1);
QColor windowBackground(double opacity = 1);
QColor separator();

// The system font at that size; `tracking` adds space between letters.
QFont font(double points, QFont::Weight weight = QFont::Normal, double tracking = 0);
// A label of one text in the font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// A soft shadow of the shape, `radius` points of blur, moved by `offset`.
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
                const QPointF& offset);
// A rounded rectangle; a radius of half the height makes a capsule, of half
// a square's side a circle.
QPainterPath roundedRect(const QRectF& rect, double radius);
// Strokes that rounded rectangle's outline inside its edge with a pen of
// `width`.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width);

} // namespace corvane::Theme
