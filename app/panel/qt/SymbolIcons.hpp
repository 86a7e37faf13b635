#pragma once

// The line symbols of the application's views, by the names the views use
// ("gearshape", "chevron.down"): SVG drawings shipped with the program,
// drawn in any colour at any size. An unknown name draws nothing.

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace corvane::SymbolIcons {

bool has(const QString& name);

// The symbol filling a square of `pixels`, in the colour.
QPixmap pixmap(const QString& name, const QColor& color, int pixels, qreal devicePixelRatio = 1);

// The symbol as text of `points` would show it: a square about the font's
// height, centred in `bounds`.
void paint(QPainter& painter, const QString& name, const QRectF& bounds, double points, const QColor& color);

// The side of the square a symbol of `points` takes.
double side(double points);

} // namespace corvane::SymbolIcons
