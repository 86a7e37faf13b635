#pragma once

// The panel's borderless floating window: frameless, on top, not in the
// task bar; painted as a rounded sheet in the window colour with a hairline
// border (opaque, with a rounded mask, since translucency needs a
// compositor). It fades with its window opacity and animates its height on
// the panel's curve. Losing activation tells the controller.

#include "app/panel/FloatingPanel.hpp"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QVBoxLayout;

namespace corvane {

class PanelWindow final : public QWidget, public FloatingPanel {
public:
    // `resignedKey` runs when the window stops being the active one;
    // `contentResized` with the content's measured size.
    PanelWindow(std::function<void()> resignedKey, std::function<void(Size)> contentResized);
    ~PanelWindow() override;

    // Where the panel's views go.
    QWidget* content() const { return content_; }
    // Where a frame shows on the real screens, when that is not the frame's
    // own place (a window over the drawing of a simulated display). The
    // window then reports the frames it was given, not where it shows.
    void setPlacement(std::function<QRect(const Rect&)> place);

    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    void animateFrame(const Rect& frame, double duration) override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    void animateAlpha(double to, double duration, std::function<void()> completion) override;
    bool isVisible() const override;
    bool isKey() const override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    bool isEditingText() const override;
    void endTextEditing() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect placed(const Rect& frame) const;

    std::function<QRect(const Rect&)> place_;
    Rect frame_;
    std::function<void()> resignedKey_;
    std::function<void(Size)> contentResized_;
    QWidget* content_;
    QPointer<QPropertyAnimation> fade_;
    QPointer<QPropertyAnimation> frameAnimation_;
};

} // namespace corvane
