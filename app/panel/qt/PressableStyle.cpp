/*
 * Gives buttons their press, hover and click behaviour and leaves the drawing to subclasses. The
 * pressed and released signals start an animation that writes the scale and asks for a repaint;
 * the paint event then sets opacity and scale on the painter before it calls paintButton(). The
 * hit shape decides which mouse positions count, and it takes no part in the scaling.
 */
#include "app/panel/qt/PressableStyle.hpp"

#include "app/panel/qt/PanelMotion.hpp"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace corvane {

PressableStyle::PressableStyle(QAbstractButton& button)
    : QObject(&button), button_(button), animation_(new QVariantAnimation(this)) {
    animation_->setEasingCurve(PanelMotion::easeOut());
    animation_->setDuration(PanelMotion::easeOutMs());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toDouble();
        button_.update();
    });
    connect(&button, &QAbstractButton::pressed, this, [this] { animateTo(pressedScale); });
    connect(&button, &QAbstractButton::released, this, [this] { animateTo(1); });
}

// Starts from the scale reached so far, so a release halfway through the press, say at 0.97, grows
// back from 0.97 without a jump to 0.94.
void PressableStyle::animateTo(double scale) {
    animation_->stop();
    animation_->setStartValue(scale_);
    animation_->setEndValue(scale);
    animation_->start();
}

// Moving the centre to the origin and back keeps it in place: bounds 100 wide at 0.94 lose 3 at
// each side.
void PressableStyle::apply(QPainter& painter, const QRectF& bounds) const {
    if (scale_ == 1) return;
    painter.translate(bounds.center());
    painter.scale(scale_, scale_);
    painter.translate(-bounds.center());
}

PanelButton::PanelButton(QWidget* parent, bool pressable) : QAbstractButton(parent) {
    // The button owns the style as its QObject parent. Without one, style_ stays null and
    // paintEvent() skips the scaling.
    if (pressable) style_ = new PressableStyle(*this);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus); // the panel moves its own focus
}

void PanelButton::setAction(std::function<void()> action) {
    // An empty action is not connected at all. Connections add up, so a second call adds an action
    // and does not replace the first.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QPainterPath PanelButton::hitShape() const {
    QPainterPath path;
    path.addRect(QRectF(rect()));
    return path;
}

bool PanelButton::hitButton(const QPoint& pos) const {
    return hitShape().contains(QPointF(pos));
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    if (style_) style_->apply(painter, QRectF(rect()));
    paintButton(painter);
}

void PanelButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void PanelButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void PanelButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

void PanelButton::setHovering(bool hovering) {
    // Repeated values stop here, so onHover hears only of real changes.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    update();
    if (onHover) onHover(hovering);
}

} // namespace corvane
