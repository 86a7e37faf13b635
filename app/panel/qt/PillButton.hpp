#pragma once

// The capsule text button of cards and banners in four kinds (a primary
// action, ordinary secondary ones, accent-tinted ones and quiet ones), and
// the small turning arc that marks something busy.

#include "app/panel/ControlLooks.hpp"
#include "app/panel/MotionRules.hpp"
#include "app/panel/qt/PressableStyle.hpp"

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace corvane {

class PillButton final : public PanelButton {
public:
    using Kind = PillKind;

    // `icon` is a symbol name shown before the title; `shortcut` triggers
    // the button while its window is active, without a click.
    PillButton(const QString& title, const std::optional<QString>& icon, Kind kind,
               const std::optional<QKeySequence>& shortcut, bool compact, std::function<void()> action,
               QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool isCompact() const { return compact_; }
    PillLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;
    double opacity() const override;

private:
    // The capsule inside the room left around it for the shadow.
    QRectF capsule() const;
    double shadowMargin() const;

    std::optional<QString> icon_;
    Kind kind_;
    bool compact_;
};

// A 70 % arc in the accent colour that turns once every 0.9 s while it is
// on screen; its timer runs only while it is shown and turning.
class ActivitySpinner final : public QWidget {
public:
    static constexpr int frameMs = 16;

    // `reduceMotion` is asked each time the spinner comes on screen: then
    // the arc stands still.
    ActivitySpinner(double size, std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    bool isSpinning() const;
    // The rotation now, in degrees.
    double angle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double size_;
    std::function<bool()> reduceMotion_;
    QTimer* frames_;
    SpinnerTurn turn_;
};

} // namespace corvane
