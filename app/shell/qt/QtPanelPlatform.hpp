#pragma once

// The panel's window system on Qt: the status item (the "Menu-bar icon"
// button, and a tray icon as well where the desktop has a tray; the panel
// hangs under whichever was pressed last), the panel window, the
// application-wide key monitor, the key window, the colour panel, the
// capture HUD and the screens it opens on.

#include "app/panel/FloatingPanel.hpp"

#include <QPointer>
#include <QWidget>

namespace corvane {

class PanelWindow;
class StatusItemButton;

class QtPanelPlatform final : public PanelPlatform {
public:
    // The button stays owned by its window and must outlive this object.
    explicit QtPanelPlatform(StatusItemButton& button);
    ~QtPanelPlatform() override;

    std::unique_ptr<StatusItem> makeStatusItem(std::function<void()> pressed) override;
    std::unique_ptr<FloatingPanel> makePanel(PanelController& controller) override;
    Token addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) override;
    KeyWindowKind keyWindow() const override;
    bool isColorPanelVisible() const override;
    ColorPanel& colorPanel() override;
    void terminate() override;
    std::unique_ptr<CaptureHUD> makeCaptureHUD(LayoutCaptureController& capture,
                                               const CaptureHUDLook& look) override;
    FloatingScreens floatingScreens() const override;

    // The panel window once made.
    PanelWindow* panelWindow() const;

private:
    StatusItemButton& button_;
    QPointer<QWidget> panel_;
};

} // namespace corvane
