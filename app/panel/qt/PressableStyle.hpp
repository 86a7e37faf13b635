#pragma once

// The press style of the panel's small buttons: while pressed the button's
// label shrinks to 94 % about its centre, and grows back when released,
// each change over 0.12 s with an ease-out curve (also under Reduce Motion).
//
// PanelButton is the painted button that every such control builds on: it
// keeps the style, a hover flag that starts false, and a hit shape, so a
// click outside the drawn circle or capsule is not a click.

#include <QAbstractButton>
#include <QPainterPath>

#include <functional>

class QVariantAnimation;

namespace corvane {

class PressableStyle final : public QObject {
public:
    static constexpr double pressedScale = 0.94;

    // Follows the button's pressed state.
    explicit PressableStyle(QAbstractButton& button);

    double scale() const { return scale_; }
    // Scales the painter about the centre of `bounds`.
    void apply(QPainter& painter, const QRectF& bounds) const;

private:
    void animateTo(double scale);

    QAbstractButton& button_;
    QVariantAnimation* animation_;
    double scale_ = 1;
};

class PanelButton : public QAbstractButton {
public:
    // `pressable` false: no shrinking while pressed (a header's title).
    explicit PanelButton(QWidget* parent = nullptr, bool pressable = true);

    bool isHovering() const { return hovering_; }
    // Runs on every click.
    void setAction(std::function<void()> action);
    // Told of each change of the hover flag, after the widget repainted.
    std::function<void(bool inside)> onHover;

protected:
    // Where a click counts, in widget coordinates; the whole widget unless
    // overridden.
    virtual QPainterPath hitShape() const;
    // Paints the label; the press scale is applied already.
    virtual void paintButton(QPainter& painter) = 0;
    // The opacity of the whole button.
    virtual double opacity() const { return 1; }

    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    PressableStyle* style_ = nullptr;
    bool hovering_ = false;
};

} // namespace corvane
