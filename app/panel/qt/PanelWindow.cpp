/*
 * Implements the floating panel as a top-level Qt window whose frame and opacity can be set at
 * once or animated. Each setter or animation first stops the one running on the same property, so
 * two never write to it together. Frames pass through placed() on their way to the screen. In the
 * other direction, the window reports lost activation and the content's new size through the two
 * callbacks; it does not resize itself to the content, but leaves that to the receiver.
 */
#include "app/panel/qt/PanelWindow.hpp"

#include "app/panel/PanelGeometry.hpp"
#include "app/support/qt/ScreenCoordinates.hpp"

#include <QApplication>
#include <QEasingCurve>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// Rounds instead of truncating, so a product a hair below a whole number does not lose a
// millisecond.
int milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000));
}

// The panel's window curve: a cubic through (0.25, 0.9) and (0.3, 1.0).
QEasingCurve windowTiming() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
    return curve;
}

QPainterPath sheet(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, PanelGeometry::cornerRadius, PanelGeometry::cornerRadius);
    return path;
}

} // namespace

PanelWindow::PanelWindow(std::function<void()> resignedKey, std::function<void(Size)> contentResized)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      resignedKey_(std::move(resignedKey)),
      contentResized_(std::move(contentResized)),
      content_(new QWidget(this)) {
    setObjectName("CorvanePanel");
    setAccessibleName("Corvane");
    resize(static_cast<int>(PanelGeometry::width), static_cast<int>(PanelGeometry::initialHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Top alignment keeps the content at its own height while the window's height is moving,
    // instead of stretching it.
    layout->addWidget(content_, 0, Qt::AlignTop);
    content_->installEventFilter(this);
}

PanelWindow::~PanelWindow() = default;

// frame() has to be read before place_ is set, since from then on it returns frame_, which may be
// out of date until this line. The window itself moves only at the next setFrame() or
// animateFrame().
void PanelWindow::setPlacement(std::function<QRect(const Rect&)> place) {
    frame_ = frame();
    place_ = std::move(place);
}

QRect PanelWindow::placed(const Rect& frame) const {
    return place_ ? place_(frame) : ScreenCoordinates::toQt(frame);
}

// With a placement this is the last frame asked for, even in the middle of an animation; without
// one it is the live geometry, which changes at each step.
Rect PanelWindow::frame() const {
    return place_ ? frame_ : ScreenCoordinates::fromQt(geometry());
}

void PanelWindow::setFrame(const Rect& frame) {
    if (frameAnimation_) frameAnimation_->stop();
    frame_ = frame;
    setGeometry(placed(frame));
}

// No start value is set, so the move begins at the current geometry, and one that replaces another
// goes on from where that had got to.
void PanelWindow::animateFrame(const Rect& frame, double duration) {
    if (frameAnimation_) frameAnimation_->stop();
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(milliseconds(duration));
    animation->setEasingCurve(windowTiming());
    frame_ = frame;
    animation->setEndValue(placed(frame));
    // The animation deletes itself when it stops, and the QPointer then turns null, which is what
    // the checks before stop() rely on.
    frameAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

double PanelWindow::alpha() const {
    return windowOpacity();
}

void PanelWindow::setAlpha(double alpha) {
    if (fade_) fade_->stop();
    setWindowOpacity(alpha);
}

// `completion` runs only if the fade reaches its end; a later setAlpha() or animateAlpha() drops
// it. Callers must not count on it for work that has to happen.
void PanelWindow::animateAlpha(double to, double duration, std::function<void()> completion) {
    if (fade_) fade_->stop(); // a stopped fade never reports finished
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(milliseconds(duration));
    animation->setEndValue(to);
    if (completion) connect(animation, &QPropertyAnimation::finished, this, std::move(completion));
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool PanelWindow::isVisible() const {
    // The qualified name is needed: a plain isVisible() would call this override again without
    // end.
    return QWidget::isVisible();
}

bool PanelWindow::isKey() const {
    return isActiveWindow();
}

void PanelWindow::makeKeyAndOrderFront() {
    // Showing comes first, because a hidden window cannot be activated.
    show();
    raise();
    activateWindow();
}

void PanelWindow::orderOut() {
    hide();
}

bool PanelWindow::isEditingText() const {
    // This is the window's own focus child, remembered even while the window is inactive. With
    // none, the casts give null and the answer is false.
    const QWidget* focus = focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
           qobject_cast<const QTextEdit*>(focus);
}

void PanelWindow::endTextEditing() {
    if (QWidget* focus = focusWidget()) focus->clearFocus();
}

void PanelWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5 wide border straddles its path, so an inset of 0.25 puts the stroke between 0 and
    // 0.5, wholly inside the window.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.fillPath(sheet(bounds), palette().window());
    QPen border(palette().color(QPalette::Mid));
    border.setWidthF(0.5);
    painter.setPen(border);
    painter.drawPath(sheet(bounds));
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask depends on the size, so it is made anew at each resize, including the steps of a
    // frame animation.
    setMask(QRegion(sheet(QRectF(rect())).toFillPolygon().toPolygon()));
}

void PanelWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event also arrives when the window gains activation, hence the check that it is now
    // inactive.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && resignedKey_) resignedKey_();
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest && contentResized_) {
        // Wrapped text is as tall as the panel's width makes it.
        const QSize hint = content_->sizeHint();
        const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width()) : hint.height();
        contentResized_(Size{static_cast<double>(hint.width()), static_cast<double>(height)});
    }
    // The event is passed on rather than consumed, so the content still carries out its own
    // layout.
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
