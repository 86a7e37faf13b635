/*
 * Paints a small settings list and eases two numbers, knob_ and pointerScale_, towards the
 * illustration's state. A state change reaches follow(), which starts an animation for each number
 * whose target has moved; each animation step stores the number and calls update(), and
 * paintEvent() then draws the whole picture from both. The illustration is held by reference and
 * must outlive the view.
 */
#include "app/settings/qt/ToggleIllustrationView.hpp"

#include "app/history/qt/GroupedForm.hpp"
#include "app/history/qt/HistoryStyle.hpp"
#include "app/panel/qt/PanelParts.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

namespace {

constexpr QSizeF switchSize{32, 19};
constexpr double knobInset = 1.5;
constexpr double margin = 12;
constexpr double dividerIndent = 44;
constexpr double pressedScale = 0.85;

// The curve of one change, as a Qt easing curve and a duration.
void shape(QVariantAnimation& animation, const ToggleIllustration::Animation& how) {
    using Curve = ToggleIllustration::Animation::Curve;
    // Durations arrive in seconds and Qt wants milliseconds, hence the factor 1000. With `none`
    // the curve of the last change stays set, but a duration of 0 takes the value straight to its
    // end.
    switch (how.curve) {
    case Curve::none:
        animation.setDuration(0);
        return;
    case Curve::easeOut:
        animation.setEasingCurve(QEasingCurve::OutCubic);
        animation.setDuration(static_cast<int>(how.duration * 1000));
        return;
    case Curve::easeInOut:
        animation.setEasingCurve(QEasingCurve::InOutCubic);
        animation.setDuration(static_cast<int>(how.duration * 1000));
        return;
    case Curve::spring: {
        // A damped spring settles in about one and a half responses; its
        // small overshoot grows as the damping falls.
        QEasingCurve curve(QEasingCurve::OutBack);
        // Full damping of 1 gives no overshoot, and 0.7 gives 2.5 * 0.3 = 0.75. The factor 1500
        // below is the one and a half responses in milliseconds, so a response of 0.3 runs for 450
        // ms. The overshoot carries the value briefly past its target, which the painting has to
        // allow for.
        curve.setOvershoot(2.5 * (1 - how.dampingFraction));
        animation.setEasingCurve(curve);
        animation.setDuration(static_cast<int>(how.duration * 1500));
        return;
    }
    }
}

void animate(QVariantAnimation& animation, double from, double to, const ToggleIllustration::Animation& how) {
    animation.stop();
    shape(animation, how);

    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
}

QColor separatorColor(const QPalette& palette) {
    return palette.color(QPalette::Mid);
}

// Derived from the text colour, so the faint fill shows on light and dark backgrounds alike.
QColor quaternaryFill(const QPalette& palette) {
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    return fill;
}

} // namespace

ToggleIllustrationView::ToggleIllustrationView(ToggleIllustration& illustration, QWidget* parent)
    : QWidget(parent), illustration_(illustration), knobAnimation_(new QVariantAnimation(this)),
      pointerAnimation_(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    setAccessibleName(GroupedForm::text(ToggleIllustration::accessibilityLabel));
    connect(knobAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toDouble();
        update();
    });
    connect(pointerAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pointerScale_ = value.toDouble();
        update();
    });
    // The application's glyph sits in its row.
    auto* glyph = new AppGlyph(24, this);
    // The glyph is a child widget, so Qt draws it over everything painted here. Its top is 36 + 1
    // + (40 - 24) / 2 = 45, which centres it in the middle row.
    glyph->move(static_cast<int>(margin), placeholderHeight + 1 + (applicationHeight - 24) / 2);
    watch_ = illustration_.state().observe([this](const ToggleIllustration::State& state) { follow(state); });
    // Takes up the state that already holds. The drawing starts off and unpressed, so a state that
    // is already on moves the knob there from 0.
    follow(illustration_.state().get());
}

// Two placeholder rows, the application's row and two dividers of one pixel: 2 * 36 + 40 + 2 = 114
// high. The painting adds up the same heights, so the two must change together.
QSize ToggleIllustrationView::sizeHint() const {
    return {width, 2 * placeholderHeight + applicationHeight + 2};
}

void ToggleIllustrationView::follow(const ToggleIllustration::State& state) {
    // The curve is read when the state arrives, so the illustration must have set it before it
    // publishes the state.
    const auto& how = illustration_.animation();
    const double knob = state.isOn ? 1 : 0;
    const double scale = state.pressed ? pressedScale : 1;
    // The comparison is with the target, not with the drawn value, so a repeated state does not
    // restart an animation under way. Knob and pointer are checked apart, and a press leaves a
    // moving knob alone.
    if (knob != knobTarget_) {
        knobTarget_ = knob;
        animate(*knobAnimation_, knob_, knob, how);
    }
    if (scale != pointerTarget_) {
        pointerTarget_ = scale;
        animate(*pointerAnimation_, pointerScale_, scale, how);
    }
}

void ToggleIllustrationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath outline;
    outline.addRoundedRect(bounds, 10, 10);
    painter.fillPath(outline, palette().window());
    // The clip keeps the square-cornered row fills inside the rounded outline. It holds until
    // setClipping(false) below.
    painter.setClipPath(outline);

    paintPlaceholder(painter, 0, 92);
    painter.fillRect(QRectF(dividerIndent, placeholderHeight, bounds.width() - dividerIndent, 1),
                     separatorColor(palette()));

    // The application's row, highlighted in the accent colour.
    const double top = placeholderHeight + 1;
    QColor highlight = HistoryStyle::accent();
    highlight.setAlphaF(0.08f);
    painter.fillRect(QRectF(0, top, bounds.width(), applicationHeight), highlight);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(HistoryStyle::font(13));
    painter.drawText(QRectF(margin + 24 + 10, top, 160, applicationHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Corvane"));
    // With the margin of 12 the switch starts at x = 320 - 12 - 32 = 276, and at y = 37 + (40 -
    // 19) / 2 = 47.5.
    const QPointF switchAt(bounds.width() - margin - switchSize.width(),
                           top + (applicationHeight - switchSize.height()) / 2);
    paintSwitch(painter, switchAt, knob_);

    const double secondDivider = top + applicationHeight;
    painter.fillRect(QRectF(dividerIndent, secondDivider, bounds.width() - dividerIndent, 1),
                     separatorColor(palette()));
    paintPlaceholder(painter, secondDivider + 1, 70);

    // The pointer comes after the lower row because it reaches into it: its box runs from y = 62.5
    // to 78.5, across the divider at 77. Painted earlier, its tail would be covered.
    paintPointer(painter, QRectF(switchAt, switchSize));

    painter.setClipping(false);
    QPainterPath border;
    // The half-pixel inset puts the whole one-pixel line inside the widget, and the radius shrinks
    // by the same half to stay parallel to the outline. The clip is off so that it does not thin
    // the line's outer edge.
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    painter.setPen(QPen(separatorColor(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

void ToggleIllustrationView::paintPlaceholder(QPainter& painter, double top, double titleWidth) const {
    painter.save();
    painter.setOpacity(0.6);
    const QColor fill = quaternaryFill(palette());
    QPainterPath icon;
    icon.addRoundedRect(QRectF(margin, top + (placeholderHeight - 24) / 2, 24, 24), 6, 6);
    painter.fillPath(icon, fill);
    QPainterPath title;
    title.addRoundedRect(QRectF(margin + 24 + 10, top + (placeholderHeight - 8) / 2, titleWidth, 8), 3, 3);
    painter.fillPath(title, fill);
    // setOpacity() replaces the earlier value instead of multiplying it, so the switch's own half
    // is written out with the row's 0.6, giving 0.3. restore() then returns the full opacity for
    // the rest of the picture.
    painter.setOpacity(0.6 * 0.5);
    paintSwitch(
        painter,
        QPointF(width - margin - switchSize.width(), top + (placeholderHeight - switchSize.height()) / 2), 0);
    painter.restore();
}

void ToggleIllustrationView::paintSwitch(QPainter& painter, const QPointF& at, double knob) const {
    const QRectF capsule(at, switchSize);
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.28f * 0.6f);
    const QColor on = HistoryStyle::accent();
    // The colour blends with the knob's travel.
    const auto mix = [&](double a, double b) { return a + (b - a) * std::clamp(knob, 0.0, 1.0); };
    const QColor fill = QColor::fromRgbF(
        static_cast<float>(mix(off.redF(), on.redF())), static_cast<float>(mix(off.greenF(), on.greenF())),
        static_cast<float>(mix(off.blueF(), on.blueF())), static_cast<float>(mix(off.alphaF(), on.alphaF())));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const double side = switchSize.height() - 2 * knobInset;
    // The knob is 19 - 3 = 16 across and travels 32 - 16 - 3 = 13, so its left edge goes from 1.5
    // to 14.5 within the capsule. The travel is not clamped, which lets the spring's overshoot
    // show.
    const double x = capsule.left() + knobInset + knob * (switchSize.width() - side - 2 * knobInset);
    const QRectF knobFrame(x, capsule.top() + knobInset, side, side);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.2f));
    painter.drawEllipse(knobFrame.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobFrame);
}

void ToggleIllustrationView::paintPointer(QPainter& painter, const QRectF& switchFrame) const {
    // The arrow's box: bottom-trailing on the switch, 10 right and 12 down.
    const QSizeF box(11, 16);
    const QRectF frame(switchFrame.right() + 10 - box.width(), switchFrame.bottom() + 12 - box.height(),
                       box.width(), box.height());
    // The arrow is drawn in its own coordinates with the tip at the origin, inside the 11 by 16
    // box.
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 14);
    arrow.lineTo(3.4, 10.8);
    arrow.lineTo(5.8, 16);
    arrow.lineTo(8, 15);
    arrow.lineTo(5.7, 10);
    arrow.lineTo(10.2, 10);
    arrow.closeSubpath();
    painter.save();
    // Moving to the centre, scaling and moving back by half the box shrinks the arrow about its
    // middle. Without the last step the tip would land on the frame's centre.
    painter.translate(frame.center());
    painter.scale(pointerScale_, pointerScale_);
    painter.translate(-box.width() / 2, -box.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
    painter.drawPath(arrow.translated(0, 0.5));
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(palette().color(QPalette::WindowText));
    painter.drawPath(arrow);
    painter.restore();
}

} // namespace corvane
