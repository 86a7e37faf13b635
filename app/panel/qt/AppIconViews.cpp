/*
 * Paints application icons and provides the square widgets that show them. A widget asks its
 * virtual image() at each paint and hands the answer to IconPainting::paint(), which decodes it at
 * device resolution through a process-wide cache, or draws the fallback symbol. Setters therefore
 * only store the new value and request a repaint.
 */
#include "app/panel/qt/AppIconViews.hpp"

#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace corvane {

namespace IconPainting {

namespace {

QPixmap rendered(QSvgRenderer& renderer, int pixels) {
    if (!renderer.isValid()) return {};
    QPixmap pixmap(pixels, pixels);
    // A new pixmap has undefined contents, so it is cleared before the drawing leaves parts of it
    // uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return pixmap;
}

// `data` holds the image itself or, for the file format, a path. The result is a square of
// `pixels`, or a null pixmap when decoding fails.
QPixmap render(const IconImage& image, int pixels) {
    QByteArray bytes = QByteArray::fromStdString(image.data);
    bool svg = image.format == IconImage::Format::svg;
    if (image.format == IconImage::Format::file) {
        const QString path = QString::fromStdString(image.data);
        // For files the extension alone chooses the decoder, so "Icon.SVG" also goes to the SVG
        // renderer.
        svg = path.endsWith(".svg", Qt::CaseInsensitive);
        if (!svg) {
            QPixmap file(path);
            return file.isNull()
                       ? file
                       : file.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        QSvgRenderer renderer(path);
        return rendered(renderer, pixels);
    }
    if (svg) {
        QSvgRenderer renderer(bytes);
        return rendered(renderer, pixels);
    }
    QPixmap png;
    if (!png.loadFromData(bytes, "PNG")) return {};
    return png.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decoded images by format, data and pixel size; a failed decode is kept
// too (as a null pixmap), so it is not tried at every paint.
const QPixmap& decoded(const IconImage& image, int pixels) {
    // Entries are never removed, and std::map does not move its elements on insertion, so the
    // returned reference stays valid. There is no locking; QPixmap belongs to the GUI thread
    // anyway.
    static std::map<std::tuple<int, std::string, int>, QPixmap> cache;
    const auto key = std::make_tuple(static_cast<int>(image.format), image.data, pixels);
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, render(image, pixels)).first;
    return found->second;
}

} // namespace

void paint(QPainter& painter, const QRectF& bounds, const std::optional<IconImage>& image) {
    if (image) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Rounded up so that the pixmap is not smaller than its area on the device: 15 points at a
        // ratio of 1.5 are 22.5, hence 23 pixels.
        const int pixels = static_cast<int>(std::ceil(std::max(bounds.width(), bounds.height()) * ratio));
        const QPixmap& pixmap = decoded(*image, pixels);
        // A failed decode falls through to the symbol below, just like a missing image.
        if (!pixmap.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(bounds, pixmap, QRectF(pixmap.rect()));
            painter.restore();
            return;
        }
    }
    const QString symbol = QString::fromUtf8(AppIcons::fallbackSymbol.data(),
                                             static_cast<qsizetype>(AppIcons::fallbackSymbol.size()));
    const QPixmap fallback = SymbolIcons::pixmap(
        symbol, Theme::secondary(), static_cast<int>(std::ceil(std::min(bounds.width(), bounds.height()))),
        painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    // The symbol keeps its proportions in a centred square: bounds of 30 by 20 give a side of 20,
    // with 5 free on the left and right.
    const double side = std::min(bounds.width(), bounds.height());
    painter.drawPixmap(QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side),
                       fallback, QRectF(fallback.rect()));
}

} // namespace IconPainting

IconView::IconView(AppIcons& icons, double size, QWidget* parent)
    : QWidget(parent), icons_(icons), size_(size) {
    // During construction the call resolves to IconView's own sizeHint(), which needs size_ to be
    // initialised already.
    setFixedSize(sizeHint());
}

QSize IconView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

void IconView::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // The widget has whole pixels but the icon keeps its exact size: 17.5 gives a widget of 18 and
    // a margin of 0.25 on each side.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    IconPainting::paint(painter, square, image());
}

AppIcon::AppIcon(AppIcons& icons, Pid pid, double size, QWidget* parent)
    : IconView(icons, size, parent), pid_(pid) {}

// An unchanged value causes no repaint; a changed one needs nothing more, because the image is
// fetched while painting.
void AppIcon::setPid(Pid pid) {
    if (pid_ == pid) return;
    pid_ = pid;
    update();
}

BundleIcon::BundleIcon(AppIcons& icons, std::string bundleID, double size, QWidget* parent)
    : IconView(icons, size, parent), bundleID_(std::move(bundleID)) {}

void BundleIcon::setBundleID(std::string bundleID) {
    if (bundleID_ == bundleID) return;
    bundleID_ = std::move(bundleID);
    update();
}

} // namespace corvane
