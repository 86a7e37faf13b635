/*
 * Builds a grouped form out of small widgets: strings become wrapping labels, labels become titled
 * boxes, and a box and a control become a row. section makes the frame and hands back its layout,
 * which the caller fills with rows and separators. Widgets are owned through their Qt parents, so
 * a caller passing a null parent has to take ownership of the result.
 */
#include "app/history/qt/GroupedForm.hpp"

#include "app/history/qt/HistoryStyle.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace corvane::GroupedForm {

QString text(std::string_view text) {
    // The size is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(std::string_view content, QWidget* parent, double pixels, bool secondary) {
    auto* result = new QLabel(text(content), parent);
    result->setFont(HistoryStyle::font(pixels));
    result->setWordWrap(true);
    if (secondary) {
        QPalette faded = result->palette();
        faded.setColor(QPalette::WindowText, HistoryStyle::secondary(faded));
        result->setPalette(faded);
    }
    return result;
}

QWidget* titled(std::string_view title, std::string_view description, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(label(title, box));
    if (!description.empty()) column->addWidget(label(description, box, 11, true));
    return box;
}

QWidget* row(QWidget* leading, QWidget* trailing, QWidget* parent) {
    auto* result = new QWidget(parent);
    auto* layout = new QHBoxLayout(result);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    // Stretch 1 against 0 gives the leading side all spare width; without a trailing widget it
    // fills the row.
    layout->addWidget(leading, 1);
    if (trailing) layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return result;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: palette(midlight); margin-left: 12px;");
    return line;
}

Section section(std::string_view header, std::string_view footer, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* title = label(header, widget, 13);
    // Replaces the regular font that label has set.
    title->setFont(HistoryStyle::font(13, QFont::DemiBold));
    title->setContentsMargins(4, 4, 4, 0);

    auto* group = new QFrame(widget);
    group->setObjectName("formGroup");
    // The selector limits the style to this frame; a bare rule would also give the widgets inside
    // it a border and background.
    group->setStyleSheet("#formGroup { background: palette(base); border: 1px solid palette(midlight);"
                         " border-radius: 8px; }");
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(0);

    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(title);
    column->addWidget(group);
    if (!footer.empty()) {
        auto* note = label(footer, widget, 11, true);
        note->setContentsMargins(4, 0, 4, 0);
        column->addWidget(note);
    }
    // Plain pointers: group and rows live only as long as widget.
    return {widget, group, rows};
}

} // namespace corvane::GroupedForm
