#pragma once

// Fonts and colours of the history window and its settings section. Sizes
// are in device-independent pixels, the unit the layout is specified in.

#include <QColor>
#include <QFont>
#include <QPalette>

namespace corvane::HistoryStyle {

QFont font(double pixels, QFont::Weight weight = QFont::Normal);
QFont monospaced(double pixels, QFont::Weight weight = QFont::Normal);

// The secondary text colour of a palette (the text colour, faded).
QColor secondary(const QPalette& palette);
// The accent colour of controls and agent badges without a colour of their own.
QColor accent();
QColor red();
QColor orange();
// The background of a found search term.
QColor findHighlight();

} // namespace corvane::HistoryStyle
