/*
 * Supplies fonts and colours without keeping any state: font families come from the system and the
 * secondary text colour from the given palette, while the other colours are fixed.
 */
#include "app/history/qt/HistoryStyle.hpp"

#include <QFontDatabase>

namespace corvane::HistoryStyle {

namespace {

QFont sized(QFont font, double pixels, QFont::Weight weight) {
    // Pixel sizes are whole numbers, so 12.5 becomes 13.
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

} // namespace

QFont font(double pixels, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixels, weight);
}

QFont monospaced(double pixels, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixels, weight);
}

QColor secondary(const QPalette& palette) {
    QColor color = palette.color(QPalette::Text);
    // Fading through alpha keeps the palette's own text colour, light or dark.
    color.setAlphaF(0.55f);
    return color;
}

QColor accent() {
    return QColor(10, 132, 255);
}

QColor red() {
    return QColor(255, 59, 48);
}

QColor orange() {
    return QColor(255, 149, 0);
}

QColor findHighlight() {
    QColor color(255, 230, 0);
    color.setAlphaF(0.5f);
    return color;
}

} // namespace corvane::HistoryStyle
