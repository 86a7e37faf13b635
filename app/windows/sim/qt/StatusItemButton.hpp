#pragma once

// The status item's button where the desktop offers no tray: the
// "Menu-bar icon" button. It acts on mouse-down of the left or the right
// button, not on release, and shows the highlight while the panel is open.

#include <QPushButton>

#include <functional>

namespace corvane {

class StatusItemButton final : public QPushButton {
public:
    explicit StatusItemButton(QWidget* parent = nullptr);

    std::function<void()> onPress;

    void setHighlighted(bool highlighted);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace corvane
