#pragma once

// The simulated menu bar's status item button, where the desktop offers no
// tray: the "Menu-bar icon" button. It acts on mouse-down of the left or the
// right button, not on release, and shows the highlight while the panel is
// open. The application gives it its image, as a status item takes the
// application's template image and its description: drawn in the button's
// text colour, and again whenever the palette changes.

#include <QPixmap>
#include <QPushButton>

#include <functional>

class QColor;

namespace corvane {

class StatusItemButton final : public QPushButton {
public:
    explicit StatusItemButton(QWidget* parent = nullptr);

    std::function<void()> onPress;

    void setHighlighted(bool highlighted);
    void setImage(std::function<QPixmap(const QColor&)> image, const QString& description);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawImage();

    std::function<QPixmap(const QColor&)> image_;
};

} // namespace corvane
