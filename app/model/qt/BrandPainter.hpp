#pragma once

// Paints the application's glyph with QPainter in one colour, as the status
// item's image and as a view of the glyph at a given size.

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QRectF;

namespace corvane {

namespace BrandPainter {

// The glyph filling the square `bounds` (its width is the size).
void paint(QPainter& painter, const QRectF& bounds, const QColor& color);

// The status item's 18 x 18 image in the colour of its surroundings (the
// platform's template tint), at the screen's pixel density.
QPixmap menuBarImage(const QColor& color, qreal devicePixelRatio = 2);

} // namespace BrandPainter

// The glyph at `size` points in the widget's text colour, centred in exactly
// that square.
class BrandGlyphView final : public QWidget {
public:
    explicit BrandGlyphView(double size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};

} // namespace corvane
