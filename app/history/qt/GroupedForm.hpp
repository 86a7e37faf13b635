#pragma once

// The parts of the settings window's grouped form: a section is a bold
// header over a rounded group of rows, each row a title (with an optional
// description under it) on the leading side and its control at the end,
// rows divided by indented hairlines, an optional footnote under the group.

#include <QString>

#include <string_view>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace corvane::GroupedForm {

QString text(std::string_view text);

// A wrapping label; secondary: in the faded text colour.
QLabel* label(std::string_view text, QWidget* parent, double pixels = 13, bool secondary = false);
// A title with an optional description under it.
QWidget* titled(std::string_view title, std::string_view description, QWidget* parent);
// One row: the leading side stretches, the control sits at the end.
QWidget* row(QWidget* leading, QWidget* trailing, QWidget* parent);
// The hairline between two rows.
QFrame* separator(QWidget* parent);

// A section: `header` over the group `rows` is placed in (its layout holds
// the rows), with `footer` under it when not empty.
struct Section {
    QWidget* widget;
    QFrame* group;
    QVBoxLayout* rows;
};
Section section(std::string_view header, std::string_view footer, QWidget* parent);

} // namespace corvane::GroupedForm
