/*
 * Paints the key caps and the check mark with QPainter and gives each a fixed size computed from
 * its content. A row rebuilds its caps only when their data differs from what it last showed. The
 * check mark's animation only changes a scale factor and asks for a repaint; the drawing itself
 * happens in paintEvent.
 */
#include "app/settings/qt/OnboardingParts.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace corvane {

namespace {

QFont capFont() {
    QFont font;
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

// ---- Key caps ----

KeyCapView::KeyCapView(const KeyCaps::Cap& cap, QWidget* parent)
    : QWidget(parent), text_(QString::fromStdString(cap.text)), padding_(cap.horizontalPadding) {
    // The font comes first, because sizeHint() measures the text with it.
    setFont(capFont());
    setFixedSize(sizeHint());
}

QSize KeyCapView::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text_);
    // A text 50 wide with padding 8 gives 66; one 20 wide without padding gets the minimum, 44.
    const int width =
        std::max(static_cast<int>(KeyCaps::minimumSide), textWidth + 2 * static_cast<int>(padding_));
    // Room under the key for its shadow.
    return {width, static_cast<int>(KeyCaps::minimumSide) + 2};
}

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF key(0, 0, width(), KeyCaps::minimumSide);
    QPainterPath shape;
    shape.addRoundedRect(key, 8, 8);
    // Filled before the key, so only the lower 1.5 shows, within the 2 extra that sizeHint() adds.
    painter.fillPath(shape.translated(0, 1.5), QColor::fromRgbF(0, 0, 0, 0.18f));
    painter.fillPath(shape, palette().window());
    QPainterPath inside;
    // Inset by half the pen's width, so the whole outline stays inside the key.
    inside.addRoundedRect(key.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(inside);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(key, Qt::AlignCenter, text_);
}

KeyCapsRow::KeyCapsRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignCenter);
}

void KeyCapsRow::display(const std::vector<KeyCaps::Cap>& caps, const std::string& label) {
    // Set before the early return, so a new label is taken even when the caps are equal.
    setAccessibleName(QString::fromStdString(label));
    if (caps == shown_) return;
    shown_ = caps;
    // caps() returns a separate vector, so deleting a widget, which also takes it out of the
    // layout, does not disturb this loop.
    for (KeyCapView* cap : this->caps())
        delete cap;
    for (const auto& cap : caps)
        layout()->addWidget(new KeyCapView(cap, this));
}

std::vector<KeyCapView*> KeyCapsRow::caps() const {
    std::vector<KeyCapView*> result;
    // A dynamic_cast is used because KeyCapView has no Q_OBJECT macro, which qobject_cast would
    // need.
    for (int i = 0; i < layout()->count(); ++i)
        if (auto* cap = dynamic_cast<KeyCapView*>(layout()->itemAt(i)->widget())) result.push_back(cap);
    return result;
}

// ---- Check mark ----

CheckMark::CheckMark(double size, QWidget* parent)
    : QWidget(parent), size_(size), bounce_(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    // Up and back once, as a bounce.
    bounce_->setDuration(350);
    bounce_->setKeyValueAt(0, 1.0);
    bounce_->setKeyValueAt(0.4, 1.15);
    bounce_->setKeyValueAt(1, 1.0);
    // The easing acts on the whole run, so the peak at progress 0.4 comes after about 156 ms, not
    // 140.
    bounce_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(bounce_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toDouble();
        update();
    });
}

QSize CheckMark::sizeHint() const {
    // Leaves room for the peak of the bounce: a size of 56 gives a side of 68, and 56 * 1.15 is
    // 64.4.
    const int side = static_cast<int>(std::ceil(size_ * 1.2));
    return {side, side};
}

void CheckMark::bounce() {
    // start() does nothing on a running animation, so stopping first makes it begin again.
    bounce_->stop();
    bounce_->start();
}

void CheckMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin in the middle, the scale grows the mark evenly on all sides.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    const double r = size_ / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 199, 89));
    painter.drawEllipse(QPointF(0, 0), r, r);
    QPainterPath tick;
    // The tick's points are fractions of the radius, so it keeps its shape at any size.
    tick.moveTo(-0.42 * r, 0.02 * r);
    tick.lineTo(-0.12 * r, 0.32 * r);
    tick.lineTo(0.45 * r, -0.3 * r);
    painter.setPen(QPen(Qt::white, 0.16 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

} // namespace corvane
