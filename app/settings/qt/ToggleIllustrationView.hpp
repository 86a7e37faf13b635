#pragma once

// The permission switch's picture on Qt: a few rows of a settings list, the
// middle one the application's with a switch under a mouse pointer. It draws
// the illustration's state and animates each change with the change's own
// curve; the rounds themselves run in the logic, on the main loop.

#include "app/settings/ToggleIllustration.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

class QVariantAnimation;

namespace corvane {

class ToggleIllustrationView final : public QWidget {
public:
    static constexpr int width = 320;
    static constexpr int placeholderHeight = 36;
    static constexpr int applicationHeight = 40;

    explicit ToggleIllustrationView(ToggleIllustration& illustration, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Where the drawing stands: the knob from 0 (leading, off) to 1
    // (trailing, on), and the pointer's scale.
    double knob() const { return knob_; }
    double pointerScale() const { return pointerScale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const ToggleIllustration::State& state);
    void paintPlaceholder(QPainter& painter, double top, double titleWidth) const;
    void paintSwitch(QPainter& painter, const QPointF& at, double knob) const;
    void paintPointer(QPainter& painter, const QRectF& switchFrame) const;

    ToggleIllustration& illustration_;
    double knob_ = 0;
    double pointerScale_ = 1;
    double knobTarget_ = 0;
    double pointerTarget_ = 1;
    QVariantAnimation* knobAnimation_;
    QVariantAnimation* pointerAnimation_;
    Token watch_;
};

} // namespace corvane
