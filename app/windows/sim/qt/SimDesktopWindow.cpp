/*
 * Shows the simulated desktop as a scaled drawing and feeds mouse input back into it. DesktopView
 * paints what SimDesktop holds and turns presses and drags into user actions on it, with a fresh
 * ScreenMap converting between desktop and drawing coordinates. SimDesktopWindow puts that view
 * under a control row and fills SimDesktop's callbacks: a change brings a repaint and a new list
 * of minimised titles. It keeps no copy of the simulated windows, so SimDesktop stays the one
 * source of their state. The callbacks are set in the constructor and cleared in the destructor.
 */
#include "app/windows/sim/qt/SimDesktopWindow.hpp"

#include "app/panel/qt/StatusItemButton.hpp"
#include "app/support/qt/QtTermination.hpp"
#include "app/windows/sim/ScreenMap.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane {

namespace {

constexpr double margin = 16;
// The title bar, close box and corner are measured in pixels of the drawing, so they keep their
// size whatever the scale. Painting and hit testing share them; changing one moves both the
// picture and the area that answers the mouse.
constexpr double titleBarHeight = 16;
constexpr double closeBoxSize = 9;
constexpr double cornerSize = 12;

QRectF qt(const Rect& r) {
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

// The displays and windows, drawn and handled.
class DesktopView final : public QWidget {
public:
    explicit DesktopView(SimDesktop& desktop) : desktop_(desktop) {
        setMinimumSize(640, 400);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Without tracking, move events arrive only while a button is held, which is all a drag
        // needs.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override { drag_.reset(); }

private:
    struct Drag {
        WindowNumber window;
        bool resize;
        QPointF start;
        Rect frame;
    };

public:
    ScreenMap map() const {
        std::vector<Rect> frames;
        for (const auto& screen : desktop_.screens()) frames.push_back(screen.frame);
        return ScreenMap(frames, Size{double(width()), double(height())}, margin);
    }

private:
    // Open windows, front first.
    std::vector<WindowNumber> openWindows() const {
        std::vector<WindowNumber> list;
        for (WindowNumber number : desktop_.frontToBack())
            if (desktop_.exists(number) && !desktop_.window(number).setup.minimized) list.push_back(number);
        return list;
    }
    std::optional<WindowNumber> focusedWindow() const {
        const auto pid = desktop_.frontmost();
        if (!pid) return std::nullopt;
        return desktop_.app(*pid).mainWindow;
    }

    SimDesktop& desktop_;
    std::optional<Drag> drag_;
};

void DesktopView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(58, 62, 70));
    const ScreenMap m = map();
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);

    const double nameHeight = painter.fontMetrics().height();
    for (const auto& screen : desktop_.screens()) {
        const QRectF frame = qt(m.drawingRectOfScreen(screen.frame));
        painter.fillRect(frame, QColor(92, 98, 110));          // outside the visible area
        painter.fillRect(qt(m.drawingRectOfScreen(screen.visibleFrame)), QColor(122, 130, 145));
        painter.setPen(QColor(220, 224, 232));
        painter.drawRect(frame);
        // Above the display, where windows never cover it; inside it when
        // the display touches the top of the drawing.
        const double top = frame.top() >= nameHeight + 2 ? frame.top() - nameHeight - 1 : frame.top() + 2;
        // With a text height of 14, a display drawn at y 16 just meets the limit of 16 and its
        // name starts at y 1; one drawn at y 10 gets the name inside, at y 12.
        const QRectF nameRect(frame.left() + 2, top, frame.width() - 4, nameHeight);
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(QString::fromStdString(screen.localizedName),
                                                          Qt::ElideRight, int(nameRect.width())));
    }

    const auto focused = focusedWindow();
    const auto windows = openWindows();
    // The list is front first, so painting runs through it in reverse and the front window ends up
    // over the others.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = desktop_.window(*it);
        const QRectF r = qt(m.drawingRectOfAX(window.setup.frame));
        const bool isFocused = focused == *it;
        painter.fillRect(r, QColor(30, 32, 36));
        const QRectF bar(r.left(), r.top(), r.width(), std::min(titleBarHeight, r.height()));
        painter.fillRect(bar, isFocused ? QColor(214, 218, 226) : QColor(170, 174, 182));
        painter.setPen(QPen(isFocused ? QColor(255, 255, 255) : QColor(120, 124, 132), isFocused ? 2 : 1));
        painter.drawRect(r);
        painter.setBrush(QColor(230, 90, 80));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(bar.left() + 4, bar.top() + (bar.height() - closeBoxSize) / 2, closeBoxSize,
                                   closeBoxSize));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(20, 20, 24));
        // The text begins 19 pixels in (9 + 10) and ends 4 before the edge; the elided width takes
        // off the same 23 (9 + 14), so a long title is cut with an ellipsis inside the bar.
        painter.drawText(bar.adjusted(closeBoxSize + 10, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(QString::fromStdString(window.setup.title),
                                                          Qt::ElideRight, int(bar.width() - closeBoxSize - 14)));
        painter.setPen(QColor(150, 150, 160));
        painter.drawLine(r.bottomRight() - QPointF(cornerSize, 2), r.bottomRight() - QPointF(2, cornerSize));
    }
}

void DesktopView::mousePressEvent(QMouseEvent* event) {
    const ScreenMap m = map();
    const QPointF at = event->position();
    desktop_.setPointer(m.screenPoint({at.x(), at.y()}));
    desktop_.userMouseDown();
    // Front first, and each hit returns, so a covered window never gets the press.
    for (WindowNumber number : openWindows()) {
        const Rect frame = desktop_.window(number).setup.frame;
        const QRectF r = qt(m.drawingRectOfAX(frame));
        if (!r.contains(at)) continue;
        // The area that closes runs from 2 to 17 pixels from the left edge over the bar's full
        // height, wider than the circle drawn from 4 to 13.
        const QRectF closeBox(r.left() + 2, r.top(), closeBoxSize + 6, std::min(titleBarHeight, r.height()));
        if (closeBox.contains(at)) {
            desktop_.userClose(number);
            return;
        }
        desktop_.userFocus(number);
        const bool inTitleBar = at.y() < r.top() + titleBarHeight;
        const bool inCorner = at.x() > r.right() - cornerSize && at.y() > r.bottom() - cornerSize;
        // The title bar wins where both areas meet, as in a window drawn less than 28 pixels high:
        // such a press moves the window.
        if (inTitleBar || inCorner) drag_ = Drag{number, inCorner && !inTitleBar, at, frame};
        update();
        return;
    }
}

void DesktopView::mouseMoveEvent(QMouseEvent* event) {
    // The window may have gone since the press; the drag then has nothing to act on.
    if (!drag_ || !desktop_.exists(drag_->window)) return;
    const ScreenMap m = map();
    const double dx = m.desktopLength(event->position().x() - drag_->start.x());
    const double dy = m.desktopLength(event->position().y() - drag_->start.y());
    // Each move starts again from the frame at the press and adds the whole distance, so rounding
    // or a size limit met on the way doesn't add up.
    Rect frame = drag_->frame;
    if (drag_->resize) {
        // A window 300 wide whose corner is dragged 250 to the left would be 50 wide and is held
        // at 80 instead.
        frame.size.width = std::max(frame.width() + dx, 80.0);
        frame.size.height = std::max(frame.height() + dy, 60.0);
    } else {
        frame.origin.x += dx;
        frame.origin.y += dy;
    }
    desktop_.userSetFrame(drag_->window, frame);
}

} // namespace

SimDesktopWindow::SimDesktopWindow(SimDesktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window),
      desktop_(desktop),
      drawing_(new DesktopView(desktop)),
      minimized_(new QLabel),
      log_(new QLabel),
      trusted_(new QCheckBox("Trusted")),
      reduceMotion_(new QCheckBox("Reduce Motion")),
      statusButton_(new StatusItemButton) {
    setWindowTitle("Simulated desktop");
    connect(trusted_, &QCheckBox::toggled, this, [this](bool on) { desktop_.setTrusted(on); });
    connect(reduceMotion_, &QCheckBox::toggled, this, [this](bool on) { desktop_.setReduceMotion(on); });
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    log_->setMinimumWidth(200);
    minimized_->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(statusButton_);
    controls->addWidget(trusted_);
    controls->addWidget(reduceMotion_);
    controls->addWidget(log_, 1);
    // The control row is on top, as a menu bar is, so the panel hangs down
    // from its button over the drawing.
    auto* layout = new QVBoxLayout(this);
    // Adding the row to the window's layout makes this window the parent, and so the owner, of the
    // widgets created without one.
    layout->addLayout(controls);
    layout->addWidget(drawing_, 1);
    layout->addWidget(minimized_);
    resize(960, 640);

    desktop_.onChange = [this] { desktopChanged(); };
    desktop_.onRequest = [this](const std::string& request) { log_->setText(QString::fromStdString(request)); };
    desktop_.onActivate = [this] { bringApplicationForward(); };
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // No window has the focus when the user goes to another program; the order is kept for the
        // return.
        if (!window) return;
        activationOrder_.forget(nullptr); // the windows that were destroyed
        activationOrder_.activated(window);
    });
    desktopChanged();
}

// The callbacks hold this window's address; left in place, the desktop's next change would call
// into a destroyed object.
SimDesktopWindow::~SimDesktopWindow() {
    desktop_.onChange = nullptr;
    desktop_.onRequest = nullptr;
    desktop_.onActivate = nullptr;
}

void SimDesktopWindow::bringApplicationForward() {
    // Floating panels and popups never come back by themselves; they are
    // opened for a purpose.
    const auto counts = [this](const QPointer<QWindow>& window) {
        return window && window->isVisible() && window != windowHandle() &&
               (window->type() == Qt::Window || window->type() == Qt::Dialog);
    };
    if (const auto window = activationOrder_.mostRecent(counts)) {
        (*window)->raise();
        (*window)->requestActivate();
    }
}

void SimDesktopWindow::desktopChanged() {
    QStringList titles;
    for (WindowNumber number : desktop_.frontToBack())
        if (desktop_.exists(number) && desktop_.window(number).setup.minimized)
            titles << QString::fromStdString(desktop_.window(number).setup.title);
    minimized_->setText(titles.isEmpty() ? QString() : "Minimised: " + titles.join(", "));
    minimized_->setVisible(!titles.isEmpty());
    drawing_->update();
}

ScreenMap SimDesktopWindow::screenMap() const {
    // drawing_ is declared as a plain QWidget because DesktopView is local to this source; the
    // constructor puts a DesktopView there, which makes the cast valid.
    return static_cast<const DesktopView*>(drawing_)->map();
}

QRect SimDesktopWindow::placeOverDrawing(const Rect& frame) const {
    const Rect drawn = screenMap().drawingRectKeepingSize(frame);
    const QPoint topLeft =
        drawing_->mapToGlobal(QPoint(static_cast<int>(std::lround(drawn.minX())), static_cast<int>(std::lround(drawn.minY()))));
    QRect placed(topLeft, QSize(static_cast<int>(std::ceil(drawn.width())), static_cast<int>(std::ceil(drawn.height()))));
    const QScreen* screen = QGuiApplication::screenAt(placed.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return placed;
    const QRect area = screen->availableGeometry();
    // QRect's right() is the last pixel inside, hence the + 1. On an area from 0 to 1919 a window
    // 300 wide starts at 1620 at most. The outer max wins when the window is larger than the area,
    // so its left and top edges stay visible.
    placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
    placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    return placed;
}

void SimDesktopWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // setChecked emits toggled only on a change, so the handlers at most write the same value back
    // to the desktop.
    trusted_->setChecked(desktop_.isProcessTrusted());
    reduceMotion_->setChecked(desktop_.accessibilityDisplayShouldReduceMotion());
    desktopChanged();
}

void SimDesktopWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    terminateApplication();
}

} // namespace corvane
