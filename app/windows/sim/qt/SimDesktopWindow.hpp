#pragma once

// The "Simulated desktop" window: the stand-in for the platform that lets a
// person act for the other applications. It draws the simulated displays
// and the terminal windows live (back to front, the focused one with a
// stronger frame, minimised ones listed below), and turns the person's
// mouse into the simulated user's actions: dragging a title bar moves a
// window and dragging its bottom-right corner resizes it (the path of a
// manual move, so observation sees it), the close box closes it, a click
// brings it and its application to the front. Every press on the drawing is
// also a click into "another application" and moves the pointer there. The
// control row holds the status item's "Menu-bar icon" button, the Trusted
// and Reduce Motion switches, and one line telling what the simulated
// system was last asked for. When the application is activated, its own
// titled window that was active last (not this one, which stands for the
// other applications) comes to the front.

#include "app/windows/sim/ActivationOrder.hpp"
#include "app/windows/sim/ScreenMap.hpp"

#include <QPointer>
#include <QWidget>
#include <QWindow>

class QCheckBox;
class QLabel;

namespace corvane {

class SimDesktop;
class StatusItemButton;

class SimDesktopWindow final : public QWidget {
public:
    explicit SimDesktopWindow(SimDesktop& desktop, QWidget* parent = nullptr);
    ~SimDesktopWindow() override;

    StatusItemButton& statusButton() { return *statusButton_; }
    // The drawing of the displays, and how it maps the desktop now.
    QWidget& drawing() { return *drawing_; }
    ScreenMap screenMap() const;
    // Where a floating window of the application with `frame` (screen
    // coordinates) shows: over the drawing of its display, at its own size,
    // kept on the real screen.
    QRect placeOverDrawing(const Rect& frame) const;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the desktop ends the application.
    void closeEvent(QCloseEvent* event) override;

private:
    void desktopChanged();
    void bringApplicationForward();

    SimDesktop& desktop_;
    QWidget* drawing_;
    QLabel* minimized_;
    QLabel* log_;
    QCheckBox* trusted_;
    QCheckBox* reduceMotion_;
    StatusItemButton* statusButton_;
    ActivationOrder<QPointer<QWindow>> activationOrder_;
};

} // namespace corvane
