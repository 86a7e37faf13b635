/*
 * Supplies the panel's easing curves and two ways to run them: MotionValue for a single number and
 * SpringReveal for a box that opens and closes around a child. Both remember a target, ignore a
 * repeated request for it, and turn back from the current value. SpringReveal derives its height,
 * the child's position and the fade from one revealed fraction. While closing it can show a still
 * picture in place of the child, which is put back when the box is gone or wanted again.
 */
#include "app/panel/qt/PanelMotion.hpp"

#include "app/panel/MotionRules.hpp"
#include "app/panel/PanelState.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace PanelMotion {

namespace {

// Qt passes a fraction of the run, while PanelSpring::progress takes elapsed time, so the fraction
// is scaled by the settle duration. The curve is therefore right only when run for springMs().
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

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point lies on the start and the second at (0.58, 1), so the motion sets
    // off at once and slows towards its end.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

int easeOutMs() {
    return static_cast<int>(std::lround(MotionRules::easeOutDuration * 1000));
}

void setOpacity(QWidget& widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (opacity >= 1) {
        // At full opacity the effect is removed, which also deletes it, so the widget paints
        // directly again and not through an offscreen image.
        if (effect) widget.setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace PanelMotion

// ---- MotionValue ----

MotionValue::MotionValue(QObject* parent, const QEasingCurve& curve, int ms, double initial,
                         std::function<void(double value)> step)
    : QObject(parent), animation_(new QVariantAnimation(this)), step_(std::move(step)), value_(initial),
      target_(initial) {
    animation_->setEasingCurve(curve);
    animation_->setDuration(ms);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setValue(value.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Lands exactly on the target even if the curve ends slightly off it, and does so before
        // onArrived runs.
        setValue(target_);
        if (onArrived) onArrived();
    });
}

bool MotionValue::isMoving() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void MotionValue::moveTo(double target, bool animated) {
    // A repeated target neither restarts a run nor calls onArrived again. This holds for animated
    // = false as well: a run already heading there is left to finish.
    if (target == target_ && (isMoving() || value_ == target)) return;
    target_ = target;
    animation_->stop(); // a stopped animation reports no finish
    // The value can equal a new target when a run is reversed before its first step; there is
    // nothing to animate, but the arrival is still reported.
    if (!animated || value_ == target) {
        setValue(target);
        if (onArrived) onArrived();
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->start();
}

void MotionValue::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    if (step_) step_(value);
}

// ---- SpringReveal ----

SpringReveal::SpringReveal(QWidget* child, QWidget* parent, bool slides)
    : QWidget(parent), child_(child), slides_(slides),
      animation_(new QPropertyAnimation(this, "revealed", this)) {
    child_->setParent(this);
    child_->installEventFilter(this);
    animation_->setEasingCurve(PanelMotion::spring());
    animation_->setDuration(PanelMotion::springMs());
    connect(animation_, &QPropertyAnimation::finished, this, [this] { finished(); });
    // The height is fixed to the hint, so the hint alone opens and closes the box.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SpringReveal::setRevealed(bool revealed, bool animated) {
    const double target = revealed ? 1 : 0;
    if (revealed && !picture_.isNull()) {
        // Wanted again: the live content takes the picture's place.
        picture_ = QPixmap();
        if (hidChild_) child_->show();
        hidChild_ = false;
        contentChanged();
    }
    if (target == target_ && (animation_->state() == QAbstractAnimation::Running || revealed_ == target))
        return;
    target_ = target;
    animation_->stop();
    if (revealed) show();
    // Under a hidden parent the box stays invisible even after show(), so it goes straight to the
    // end state.
    if (!animated || !isVisible()) {
        setRevealedValue(target);
        finished();
        return;
    }
    if (!revealed) {
        if (picture_.isNull()) holdPicture();
        if (!picture_.isNull() && child_->isVisible()) {
            child_->hide();
            // Records that the box hid the child itself, so a child hidden by its owner is not
            // shown again later.
            hidChild_ = true;
        }
    }
    animation_->setStartValue(revealed_);
    animation_->setEndValue(target);
    animation_->start();
}

void SpringReveal::holdPicture() {
    if (!isVisible() || !child_->isVisible() || revealed_ <= 0 || width() <= 0) return;
    // Full opacity first, or the fade would be baked into the picture and then applied a second
    // time in paintEvent.
    setChildOpacity(1);
    picture_ = child_->grab(QRect(0, 0, width(), naturalHeight(width())));
}

bool SpringReveal::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void SpringReveal::finished() {
    if (target_ == 0) {
        // The box is hidden before the child is shown again, so the child does not flash up at the
        // end of closing.
        hide();
        picture_ = QPixmap();
        if (hidChild_) child_->show();
        hidChild_ = false;
    }
    setChildOpacity(1);
    contentChanged();
    // Comes last, when picture, opacity and geometry are settled.
    if (target_ == 0 && onGone) onGone();
}

void SpringReveal::setRevealedValue(double value) {
    // The spring overshoots a little; the box never grows past its content.
    revealed_ = std::clamp(value, 0.0, 1.0);
    if (isAnimating()) setChildOpacity(revealed_);
    placeChild();
    updateGeometry();
    update();
}

void SpringReveal::setChildOpacity(double opacity) {
    PanelMotion::setOpacity(*child_, opacity);
}

int SpringReveal::naturalHeight(int width) const {
    // A pixmap counts device pixels: 200 high at a ratio of 2 is 100 in layout units. While a
    // picture is held, its height stands even if the child changes.
    if (!picture_.isNull())
        return static_cast<int>(std::lround(picture_.height() / picture_.devicePixelRatio()));
    return child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
}

int SpringReveal::offset(int natural) const {
    // With a natural height of 80 and 0.25 revealed the content moves up by 60, so its lowest 20
    // fill the box, which is then 20 high. Without sliding, the top stays in place and is
    // uncovered downwards.
    return slides_ ? -static_cast<int>(std::lround((1 - revealed_) * natural)) : 0;
}

QSize SpringReveal::sizeHint() const {
    // At the width the box has once laid out: wrapping content is taller
    // the narrower it is, and the box's height is fixed to this hint.
    const QSize natural = child_->sizeHint();
    const int width = this->width() > 0 ? this->width() : natural.width();
    return QSize(natural.width(), static_cast<int>(std::ceil(naturalHeight(width) * revealed_)));
}

QSize SpringReveal::minimumSizeHint() const {
    // The width may shrink to nothing, but the height may not be squeezed below the revealed part.
    return QSize(0, sizeHint().height());
}

int SpringReveal::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(naturalHeight(width) * revealed_));
}

void SpringReveal::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setOpacity(revealed_);
    const int natural = naturalHeight(width());
    painter.drawPixmap(QPoint(0, offset(natural)), picture_);
}

void SpringReveal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChild();
    // Limited to width changes, as a new height is the result of the hint and asking again would
    // be pointless layout work.
    if (event->oldSize().width() != width()) updateGeometry(); // the hint follows the width
}

void SpringReveal::placeChild() {
    const int natural = naturalHeight(width());
    // With a picture held, the child keeps its old geometry and paintEvent uses the same offset
    // for the picture.
    if (picture_.isNull()) child_->setGeometry(0, offset(natural), width(), natural);
}

bool SpringReveal::event(QEvent* event) {
    // The child's size hint changed.
    if (event->type() == QEvent::LayoutRequest) contentChanged();
    return QWidget::event(event);
}

bool SpringReveal::eventFilter(QObject* watched, QEvent* event) {
    // A child with its own layout receives this request itself, so watching the box's events alone
    // could miss a change of content.
    if (watched == child_ && event->type() == QEvent::LayoutRequest) contentChanged();
    return QWidget::eventFilter(watched, event);
}

void SpringReveal::contentChanged() {
    placeChild();
    updateGeometry();
}

} // namespace corvane
