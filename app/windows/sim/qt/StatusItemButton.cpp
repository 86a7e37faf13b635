#include "app/windows/sim/qt/StatusItemButton.hpp"

#include "app/model/qt/BrandPainter.hpp"

#include <QEvent>
#include <QMouseEvent>

namespace corvane {

StatusItemButton::StatusItemButton(QWidget* parent) : QPushButton("Menu-bar icon", parent) {
    setCheckable(true); // checked is the highlight; only the panel sets it
    setFocusPolicy(Qt::NoFocus);
    setIcon(BrandPainter::menuBarImage(palette().color(QPalette::ButtonText)));
    setAccessibleName("Corvane");
}

void StatusItemButton::setHighlighted(bool highlighted) {
    setChecked(highlighted);
}

void StatusItemButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        if (onPress) onPress();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void StatusItemButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept(); // a release never toggles: the press has acted already
}

void StatusItemButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setIcon(BrandPainter::menuBarImage(palette().color(QPalette::ButtonText)));
}

} // namespace corvane
