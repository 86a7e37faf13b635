#pragma once

// What the application delegate builds on when launching has finished: the
// main menu (as shortcuts on each of the application's own windows, since
// there is no global menu bar: Ctrl stands for command) and the panel's
// window system. The window of the status item's button stands for the menu
// bar: it takes the application menu (Quit), so the one window always on
// screen quits as the panel's Quit does; the other menus' commands are
// those of the other applications there.

#include "app/model/AppDelegate.hpp"
#include "app/panel/qt/QtPanelPlatform.hpp"

#include <vector>

class QWidget;

namespace corvane {

class MainLoop;
class StatusItemButton;

class QtAppShell final : public AppShell {
public:
    // The menu's Quit runs on `loop` behind the work already queued there.
    QtAppShell(StatusItemButton& statusButton, MainLoop& loop);

    void installMainMenu(const std::vector<MainMenu::Item>& items) override;
    PanelPlatform& panelPlatform() override { return panelPlatform_; }

    // Gives the window the main menu's shortcuts; windows made before the
    // menu is installed get them when it is.
    void addMainMenu(QWidget& window);

    QtPanelPlatform& qtPanelPlatform() { return panelPlatform_; }

private:
    // Every item, or only those of the application menu.
    void addActions(QWidget& window, bool applicationMenuOnly = false) const;

    QtPanelPlatform panelPlatform_;
    StatusItemButton& statusButton_;
    MainLoop& loop_;
    std::vector<MainMenu::Item> items_;
    std::vector<QWidget*> pending_;
};

} // namespace corvane
