/*
 * Turns named SVG drawings into tinted pixmaps and paints them centred in a rectangle. paint works
 * out the square and the pixel density and asks pixmap for the image, which draws it from the
 * bytes that drawing has read. Two caches carry the work: SVG bytes by name in a static hash, and
 * finished images in QPixmapCache. QPixmapCache belongs to the GUI thread and the hash has no
 * lock, so call these functions from there.
 */
#include "app/panel/qt/SymbolIcons.hpp"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// The symbols are compiled into the library; a static library's resources
// are registered by hand, from outside any namespace.
static void registerSymbols() {
    Q_INIT_RESOURCE(symbols);
}

namespace corvane::SymbolIcons {

namespace {

// The drawing of a symbol, read once; empty for an unknown name.
const QByteArray& drawing(const QString& name) {
    // Runs once, before the first file is opened; without it the ":/symbols/" paths would not be
    // found.
    static const bool registered = (registerSymbols(), true);
    (void)registered;
    static QHash<QString, QByteArray> drawings;
    if (auto found = drawings.find(name); found != drawings.end()) return *found;
    QByteArray bytes;
    QFile file(":/symbols/" + name + ".svg");
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    // A name without a file is stored as empty bytes, so the resource is not tried again. The
    // reference points into the hash: use it before looking up another name, as an insert may move
    // the entries.
    return *drawings.insert(name, bytes);
}

} // namespace

bool has(const QString& name) {
    return !drawing(name).isEmpty();
}

QPixmap pixmap(const QString& name, const QColor& color, int pixels, qreal devicePixelRatio) {
    const int device = static_cast<int>(std::lround(pixels * devicePixelRatio));
    if (!has(name) || device <= 0) return {};
    // The key holds the device size, not the ratio: 10 pixels at 2x and 20 pixels at 1x share one
    // 20-pixel image.
    const QString key = QString("symbol:%1:%2:%3").arg(name).arg(color.rgba(), 8, 16).arg(device);
    QPixmap image;
    if (!QPixmapCache::find(key, &image)) {
        image = QPixmap(device, device);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer svg(drawing(name));
        svg.render(&painter, QRectF(0, 0, device, device));
        // The drawing takes the colour, its coverage kept.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        QPixmapCache::insert(key, image);
    }
    // Set on every return, as a cached image may have been made for another ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

double side(double points) {
    // Rounded to whole units: 8 points give 9.6, so 10, and 12 points give 14.4, so 14.
    return std::round(points * 1.2);
}

void paint(QPainter& painter, const QString& name, const QRectF& bounds, double points, const QColor& color) {
    const double s = side(points);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Drawn at twice the size at least, then scaled down smoothly on a 1x device. The side is
    // already whole, so the cast drops nothing.
    const QPixmap image = pixmap(name, color, static_cast<int>(s), std::max<qreal>(ratio, 2));
    if (image.isNull()) return;
    const QRectF target(bounds.center().x() - s / 2, bounds.center().y() - s / 2, s, s);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, QRectF(image.rect()));
    painter.restore();
}

} // namespace corvane::SymbolIcons
