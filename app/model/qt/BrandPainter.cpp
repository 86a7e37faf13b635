/*
 * Turns the geometry that Brand computes for a given size into two QPainter paths, a stroked one
 * for the lines and a filled one for the pane. The pixmap for the status item and the widget both
 * go through the same paint function and differ only in the square and colour they pass.
 */
#include "app/model/qt/BrandPainter.hpp"

#include "app/model/Brand.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane {

namespace {

QPointF qt(const Point& p) {
    return QPointF(p.x, p.y);
}

} // namespace

void BrandPainter::paint(QPainter& painter, const QRectF& bounds, const QColor& color) {
    // Only the width sets the scale; the height of the bounds is not read, so a caller must pass a
    // square.
    const BrandGlyph g = Brand::glyph(bounds.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(bounds.topLeft());

    QPainterPath stroked;
    stroked.addRoundedRect(QRectF(g.outline.minX(), g.outline.minY(), g.outline.width(), g.outline.height()),
                           g.cornerRadius, g.cornerRadius);
    // Each moveTo starts a separate subpath, so no line joins the outline, the dividers and the
    // chevron.
    stroked.moveTo(qt(g.verticalDivider[0]));
    stroked.lineTo(qt(g.verticalDivider[1]));
    stroked.moveTo(qt(g.horizontalDivider[0]));
    stroked.lineTo(qt(g.horizontalDivider[1]));
    stroked.moveTo(qt(g.chevron[0]));
    stroked.lineTo(qt(g.chevron[1]));
    stroked.lineTo(qt(g.chevron[2]));
    QPen pen(color, g.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(stroked, pen);

    // Qt's angles turn counter-clockwise on screen; the glyph's, with y
    // down, clockwise: the same quarter turn with the signs flipped.
    QPainterPath pane;
    pane.moveTo(qt(g.paneStart));
    const QRectF arcBox(g.arcCenter.x - g.arcRadius, g.arcCenter.y - g.arcRadius, 2 * g.arcRadius, 2 * g.arcRadius);
    // Qt takes a start and a sweep, not an end: an arc from 180 to 270 degrees is passed as -180
    // and -90.
    pane.arcTo(arcBox, -g.arcStartAngle, -(g.arcEndAngle - g.arcStartAngle));
    pane.lineTo(qt(g.paneCorner));
    pane.lineTo(qt(g.paneEnd));
    pane.closeSubpath();
    painter.fillPath(pane, color);
    painter.restore();
}

QPixmap BrandPainter::menuBarImage(const QColor& color, qreal devicePixelRatio) {
    // Rounded up so that a fractional density loses no edge: 18 points at 1.25 need 22.5 pixels
    // and get 23.
    const int pixels = static_cast<int>(std::ceil(Brand::menuBarImageSize * devicePixelRatio));
    QPixmap image(pixels, pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, Brand::menuBarImageSize, Brand::menuBarImageSize), color);
    return image;
}

BrandGlyphView::BrandGlyphView(double size, QWidget* parent) : QWidget(parent), size_(size) {
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(QString::fromUtf8(Brand::menuBarImageDescription.data(),
                                        static_cast<int>(Brand::menuBarImageDescription.size())));
}

void BrandGlyphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The widget's side is rounded up to whole points, so a size of 17.5 sits in 18 with 0.25 free
    // on each side.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    BrandPainter::paint(painter, square, palette().color(foregroundRole()));
}

} // namespace corvane
