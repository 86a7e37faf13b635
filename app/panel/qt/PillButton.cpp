/*
 * Draws the panel's capsule buttons and its turning busy arc. A button keeps only its kind,
 * compactness and icon: look() derives everything else afresh from hover and enabled state, and
 * sizing, hit testing and painting all read it through the same capsule geometry. The spinner is
 * driven by its show and hide events, which start and stop both the turn and the repaint timer.
 * Each frame takes its angle from the steady clock, not from a count of ticks.
 */
#include "app/panel/qt/PillButton.hpp"

#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace corvane {

namespace {

constexpr double iconSpacing = 5;
constexpr double shadowOffset = 1;

// Both sizeHint() and paintButton() measure with this font, so the painted title fits the width
// that was asked for.
QFont titleFont(const PillLook& look) {
    return Theme::font(look.titleSize, look.semiboldTitle ? QFont::DemiBold : QFont::Medium);
}

} // namespace

PillButton::PillButton(const QString& title, const std::optional<QString>& icon, Kind kind,
                       const std::optional<QKeySequence>& shortcut, bool compact,
                       std::function<void()> action, QWidget* parent)
    : PanelButton(parent), icon_(icon), kind_(kind), compact_(compact) {
    // The title has to be set before the shortcut: setText() replaces a button's shortcut with the
    // one its text defines, or clears it.
    setText(title);
    setAccessibleName(title);
    if (shortcut) setShortcut(*shortcut);
    setAction(std::move(action));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Nothing is cached, so the repaint that follows a hover or enabled change picks up the new look
// by itself.
PillLook PillButton::look() const {
    return pillLook(kind_, compact_, isHovering(), isEnabled());
}

// With a shadow the margin is 6 + 1 = 7 on each side, so a capsule 24 high asks for a widget 38
// high.
double PillButton::shadowMargin() const {
    // Only a kind with a visible shadow needs room for it.
    return look().shadow.isClear() ? 0 : 6 + shadowOffset;
}

QSize PillButton::sizeHint() const {
    const PillLook l = look();
    double width = QFontMetricsF(titleFont(l)).horizontalAdvance(text()) + 2 * l.sidePadding;
    if (icon_) width += SymbolIcons::side(l.iconSize) + iconSpacing;
    const double margin = shadowMargin();
    // Rounded up so that a fractional text width is not cut: 61.2 plus two margins of 7 is 75.2
    // and becomes 76.
    return QSize(static_cast<int>(std::ceil(width + 2 * margin)),
                 static_cast<int>(std::ceil(l.height + 2 * margin)));
}

QRectF PillButton::capsule() const {
    const double margin = shadowMargin();
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

QPainterPath PillButton::hitShape() const {
    const QRectF c = capsule();
    return Theme::roundedRect(c, c.height() / 2);
}

double PillButton::opacity() const {
    return look().opacity;
}

void PillButton::paintButton(QPainter& painter) {
    const PillLook l = look();
    const QRectF c = capsule();
    const double radius = c.height() / 2;
    const QPainterPath shape = Theme::roundedRect(c, radius);
    // The shadow goes down first, so the fill covers the part of it that lies under the capsule.
    Theme::drawShadow(painter, shape, Theme::color(l.shadow), l.shadowRadius, QPointF(0, shadowOffset));
    painter.fillPath(shape, Theme::color(l.fill));
    Theme::strokeInside(painter, c, radius, Theme::color(l.border), 1);

    const QColor foreground = Theme::color(l.text);
    const QFont font = titleFont(l);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const double iconSide = icon_ ? SymbolIcons::side(l.iconSize) : 0;
    const double content = textWidth + (icon_ ? iconSide + iconSpacing : 0);
    // Icon, gap and title are centred as one group. With the centre at 50, a title of 40 and an
    // icon of 12, content is 57: the icon starts at 21.5 and the title at 38.5.
    double x = c.center().x() - content / 2;
    if (icon_) {
        SymbolIcons::paint(painter, *icon_, QRectF(x, c.top(), iconSide, c.height()), l.iconSize, foreground);
        x += iconSide + iconSpacing;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    // The spare 1 in width keeps rounding from clipping the last letter; left alignment keeps it
    // from moving the text.
    painter.drawText(QRectF(x, c.top(), textWidth + 1, c.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

namespace {

// Seconds on a steady clock, for the spinner's turn.
double steadySeconds() {
    using namespace std::chrono;
    // The clock's zero point is arbitrary, so a reading means something only relative to another
    // one from this function.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ActivitySpinner::ActivitySpinner(double size, std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent), size_(size), reduceMotion_(std::move(reduceMotion)), frames_(new QTimer(this)) {
    setToolTip("Working…");
    setAccessibleName("Busy");
    setFixedSize(sizeHint());
    frames_->setInterval(frameMs);
    // update() only queues a repaint, and qOverload<> picks its version without arguments.
    connect(frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize ActivitySpinner::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

bool ActivitySpinner::isSpinning() const {
    return frames_->isActive();
}

double ActivitySpinner::angle() const {
    return turn_.angle(steadySeconds());
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An empty reduceMotion_ counts as no wish for less motion; calling it unchecked would throw.
    turn_.show(steadySeconds(), reduceMotion_ && reduceMotion_());
    if (turn_.isTurning()) frames_->start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.hide();
    frames_->stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double lineWidth = 1.6;
    // Inset by half the pen width, so the stroke stays inside the widget: a size of 16 gives a
    // square from 0.8 to 15.2.
    const QRectF square =
        QRectF(0, 0, size_, size_).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.translate(square.center());
    painter.rotate(angle());
    painter.translate(-square.center());
    painter.setPen(QPen(Theme::accent(0.85), lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Clockwise from the right, as Qt counts angles the other way.
    constexpr double sixteenths = 16 * 360;
    // Qt takes arc angles as whole sixteenths of a degree: a full turn is 5760, so half a turn
    // clockwise would be -2880.
    painter.drawArc(square, static_cast<int>(-SpinnerTurn::arcStart * sixteenths),
                    static_cast<int>(-(SpinnerTurn::arcEnd - SpinnerTurn::arcStart) * sixteenths));
}

} // namespace corvane
