/*
 * A push button that acts when pressed: onPress runs on a left or right mouse-down, and releases
 * are swallowed so that QPushButton's own toggling never happens. The highlight is left to
 * setHighlighted.
 */
#include "app/windows/sim/qt/StatusItemButton.hpp"

#include <QEvent>
#include <QMouseEvent>

#include <utility>

namespace corvane {

StatusItemButton::StatusItemButton(QWidget* parent) : QPushButton("Menu-bar icon", parent) {
    setCheckable(true); // checked is the highlight; only the panel sets it
    setFocusPolicy(Qt::NoFocus);
}

void StatusItemButton::setHighlighted(bool highlighted) {
    setChecked(highlighted);
}

void StatusItemButton::setImage(std::function<QPixmap(const QColor&)> image, const QString& description) {
    image_ = std::move(image);
    setAccessibleName(description);
    drawImage();
}

// The function is kept, not just its picture, because the icon has to be made again in a new text
// colour; before setImage there is none and nothing is drawn.
void StatusItemButton::drawImage() {
    if (image_) setIcon(image_(palette().color(QPalette::ButtonText)));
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
    if (event->type() == QEvent::PaletteChange) drawImage();
}

} // namespace corvane
