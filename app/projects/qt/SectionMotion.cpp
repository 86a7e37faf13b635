/*
 * Turns a `ProjectsMotion` transition into running widget animations. `value` maps the curve and
 * duration to a `MotionValue`, and `enter` and `fadeOut` both drive their drawing through one,
 * installing the arrival hook before the move starts. `enter` paints through a graphics effect on
 * the live widget, while `fadeOut` and `foldAway` work on a picture, so the original widget may
 * already be gone. Each piece removes its own effect or widget when its motion ends.
 */
#include "app/projects/qt/SectionMotion.hpp"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace SectionMotion {

namespace {

int milliseconds(const ProjectsMotion::Transition& transition) {
    // Rounds instead of truncating, so a product that lands just under a whole number does not
    // lose a millisecond; 0.25 s gives 250.
    return static_cast<int>(std::lround(transition.duration * 1000));
}

// Draws its widget at the entering progress: faded by it and moved down
// from the offset into place.
class EnterEffect final : public QGraphicsEffect {
public:
    EnterEffect(const ProjectsMotion::Transition& transition, QObject* parent)
        : QGraphicsEffect(parent), offset_(transition.fromOffset) {}

    void setProgress(double progress) {
        progress_ = progress;
        update();
    }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override {
        // The shift is painted outside the widget's own rect, so the rect must grow to match. With
        // an offset of -8, top and bottom each gain 8.
        return rect.adjusted(0, std::min(0.0, offset_), 0, std::max(0.0, -offset_));
    }
    void draw(QPainter* painter) override {
        QPoint at;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
        painter->save();
        // Only the opacity is clamped. A progress of 1.1 with an offset of -8 still shifts by -8 *
        // (1 - 1.1) = 0.8, a little past the resting place.
        painter->setOpacity(painter->opacity() * std::clamp(progress_, 0.0, 1.0));
        painter->translate(0, offset_ * (1 - progress_));
        painter->drawPixmap(at, pixmap);
        painter->restore();
    }

private:
    double offset_;
    double progress_ = 0;
};

// A picture over its parent's children, taking no clicks, fading out.
class FadingPicture final : public QWidget {
public:
    FadingPicture(QWidget& parent, const QRect& area, QPixmap picture) : QWidget(&parent), picture_(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area);
    }
    void setOpacity(double opacity) {
        opacity_ = std::clamp(opacity, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

} // namespace

QEasingCurve curve(ProjectsMotion::Curve curve) {
    return curve == ProjectsMotion::Curve::spring ? PanelMotion::spring() : PanelMotion::easeOut();
}

MotionValue* value(QObject* parent, const ProjectsMotion::Transition& transition, double initial,
                   std::function<void(double)> step) {
    return new MotionValue(parent, curve(transition.curve), milliseconds(transition), initial, std::move(step));
}

void enter(QWidget& widget, const ProjectsMotion::Transition& transition) {
    auto* effect = new EnterEffect(transition, &widget);
    widget.setGraphicsEffect(effect); // replaces (and deletes) any earlier effect
    MotionValue* progress = value(effect, transition, 0, [effect](double p) { effect->setProgress(p); });
    // Later: the effect owns the value that is telling of its arrival.
    progress->onArrived = [target = QPointer<QWidget>(&widget), done = QPointer<EnterEffect>(effect)] {
        QMetaObject::invokeMethod(
            target,
            [target, done] {
                // A second `enter` may have installed a new effect before this queued call runs;
                // the comparison keeps that newer one in place.
                if (target && done && target->graphicsEffect() == done) target->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    };
    progress->moveTo(1, true);
}

bool isEntering(const QWidget& widget) {
    // Stays true after the progress reaches 1, until the queued call in `enter` has removed the
    // effect.
    return dynamic_cast<const EnterEffect*>(widget.graphicsEffect()) != nullptr;
}

QPixmap picture(QWidget& widget) {
    return widget.grab();
}

QWidget* fadeOut(QWidget& parent, const QRect& area, const QPixmap& picture,
                 const ProjectsMotion::Transition& transition) {
    auto* fading = new FadingPicture(parent, area, picture);
    fading->show();
    fading->raise();
    MotionValue* opacity = value(fading, transition, 1, [fading](double o) { fading->setOpacity(o); });
    // Deferred because the value calling this hook was created with the picture as its parent.
    // Callers must not keep the returned pointer beyond the fade.
    opacity->onArrived = [fading] { fading->deleteLater(); };
    opacity->moveTo(0, true);
    return fading;
}

SpringReveal* foldAway(const QPixmap& picture, QWidget* parent) {
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new SpringReveal(label, parent);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the hook is set here; no fold is started by this function.
    box->onGone = [box] { box->deleteLater(); };
    return box;
}

} // namespace SectionMotion

} // namespace corvane
