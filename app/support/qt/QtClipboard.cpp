/*
 * Replaces the clipboard's content with the given UTF-8 text, taken by its length rather than up
 * to a terminator.
 */
#include "app/support/qt/QtClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace corvane {

void QtClipboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace corvane
