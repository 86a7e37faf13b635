#include "app/panel/qt/PanelMotion.hpp"

#include "app/panel/PanelState.hpp"

#include <QEvent>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace PanelMotion {

namespace {

qreal springProgress(qreal progress) {
    return PanelSpring::progress(progress * PanelSpring::settleDuration);
}

} // namespace

QEasingCurve spring() {
    QEasingCurve curve;
    curve.setCustomType(springProgress);
    return curve;
}

int springMs() {
    return static_cast<int>(std::lround(PanelSpring::settleDuration * 1000));
}

} // namespace PanelMotion

SpringReveal::SpringReveal(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), animation_(new QPropertyAnimation(this, "revealed", this)) {
    child_->setParent(this);
    child_->installEventFilter(this);
    animation_->setEasingCurve(PanelMotion::spring());
    animation_->setDuration(PanelMotion::springMs());
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        if (target_ == 0) hide();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SpringReveal::setRevealed(bool revealed, bool animated) {
    const double target = revealed ? 1 : 0;
    if (target == target_ && (animation_->state() == QAbstractAnimation::Running || revealed_ == target))
        return;
    target_ = target;
    animation_->stop();
    if (revealed) show();
    if (!animated) {
        setRevealedValue(target);
        if (!revealed) hide();
        return;
    }
    animation_->setStartValue(revealed_);
    animation_->setEndValue(target);
    animation_->start();
}

bool SpringReveal::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void SpringReveal::setRevealedValue(double value) {
    // The spring overshoots a little; the box never grows past its content.
    revealed_ = std::clamp(value, 0.0, 1.0);
    updateGeometry();
}

int SpringReveal::naturalHeight(int width) const {
    return child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
}

QSize SpringReveal::sizeHint() const {
    const QSize natural = child_->sizeHint();
    return QSize(natural.width(), static_cast<int>(std::ceil(naturalHeight(natural.width()) * revealed_)));
}

QSize SpringReveal::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

int SpringReveal::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(naturalHeight(width) * revealed_));
}

void SpringReveal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    child_->setGeometry(0, 0, width(), naturalHeight(width()));
}

bool SpringReveal::event(QEvent* event) {
    // The child's size hint changed.
    if (event->type() == QEvent::LayoutRequest) contentChanged();
    return QWidget::event(event);
}

bool SpringReveal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && event->type() == QEvent::LayoutRequest) contentChanged();
    return QWidget::eventFilter(watched, event);
}

void SpringReveal::contentChanged() {
    child_->setGeometry(0, 0, width(), naturalHeight(width()));
    updateGeometry();
}

} // namespace corvane
