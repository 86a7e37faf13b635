#pragma once

// Layout capture on Qt: the HUD's content (one row: symbol, what is
// arranged, the name field and Cancel, Save, Save & Apply), its floating
// window (frameless, on top, shown without activating, moved by dragging its
// background) and the panel's banner with the same controls. The texts and
// every action come from `LayoutCaptureController`; both name fields show
// and set its `name`.

#include "app/panel/FloatingPanel.hpp"
#include "app/support/Token.hpp"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class LayoutCaptureController;
class PanelTextField;

// The HUD's row.
class CaptureHUDView final : public QWidget {
public:
    CaptureHUDView(LayoutCaptureController& capture, const CaptureHUDLook& look, QWidget* parent = nullptr);

    PanelTextField& nameField() const { return *field_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelTextField* field_;
    std::vector<Token> tokens_;
};

// The HUD's floating window around its row.
class CaptureHUDWindow final : public QWidget {
public:
    CaptureHUDWindow(LayoutCaptureController& capture, const CaptureHUDLook& look);

    CaptureHUDView& view() const { return *view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CaptureHUDView* view_;
    std::optional<QPoint> dragOffset_;
};

// The controller's handle on a HUD window: dropping it orders the window out
// and deletes it on the next turn, since a click in the window may be what
// ended the capture.
std::unique_ptr<CaptureHUD> makeQtCaptureHUD(LayoutCaptureController& capture, const CaptureHUDLook& look);

// The panel's banner during a capture.
class CaptureBanner final : public QWidget {
public:
    CaptureBanner(LayoutCaptureController& capture, std::optional<QString> shortcut,
                  std::function<void()> onSave, std::function<void()> onCancel, std::function<void()> onSaved,
                  QWidget* parent = nullptr);

    PanelTextField& nameField() const { return *field_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelTextField* field_;
    std::vector<Token> tokens_;
};

} // namespace corvane
