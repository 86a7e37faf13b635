/*
 * Shows an alert as a message box that owns itself and is deleted on close. The button's index
 * travels back through the answer callback, and the returned token closes the box early. Both
 * sides share one flag, which lets through at most one answer and none after the token has ended.
 */
#include "app/support/qt/QtAlerts.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace corvane {

namespace {

QMessageBox::Icon icon(Alert::Style style) {
    switch (style) {
    case Alert::Style::informational: return QMessageBox::Information;
    case Alert::Style::warning: return QMessageBox::Warning;
    case Alert::Style::critical: return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumerators.
    return QMessageBox::Warning;
}

} // namespace

Token QtAlerts::show(Alert alert, Answer answer) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(icon(alert.style));
    box->setWindowTitle("Corvane");
    box->setText(QString::fromStdString(alert.message));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    // Guarantees one button, since front() and back() below need a non-empty list.
    if (alert.buttons.empty()) alert.buttons.push_back({"OK"});
    std::vector<QAbstractButton*> buttons;
    for (const auto& b : alert.buttons)
        buttons.push_back(box->addButton(QString::fromStdString(b.title),
                                         b.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole));
    box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // Escape answers the last button, as Cancel would.
    box->setEscapeButton(buttons.back());

    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, answer, answered](QAbstractButton* clicked) {
        // The answer is the position in alert.buttons: with Delete and Cancel, clicking Cancel
        // answers 1.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == clicked && !*answered) {
                *answered = true;
                answer(i);
            }
    });
    box->open();
    box->raise();
    box->activateWindow();

    // Becomes null once the box deletes itself, so a token ended later closes nothing.
    QPointer<QMessageBox> open(box);
    return Token([open, answered] {
        *answered = true; // an owner that let go is never called back
        if (open) open->close();
    });
}

} // namespace corvane
