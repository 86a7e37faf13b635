#pragma once

// The small line symbols of the history window and its settings section,
// drawn from SVG and tinted to a colour. Names as the views ask for them
// ("trash", "pause.circle", ...); an unknown name gives an empty image.

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace corvane::HistorySymbols {

bool has(std::string_view name);
QPixmap pixmap(std::string_view name, const QColor& color, int pixels, qreal devicePixelRatio = 1.0);
// An icon that follows the palette: the given colour normally, faded when disabled.
QIcon icon(std::string_view name, const QColor& color, int pixels = 16);

} // namespace corvane::HistorySymbols
