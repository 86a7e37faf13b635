/*
 * Builds the two forms for naming and saving a layout capture: a floating window that the
 * controller drives through a CaptureHUD handle, and a banner that sits inside another widget.
 * Both edit the same LayoutCaptureController: typing sets its name, and an observer writes the
 * name back into the field, so the two stay in step. Other texts are read from the controller
 * once, at construction. The button and field callbacks hold the controller by reference, so it
 * must outlive both forms.
 */
#include "app/panel/qt/CaptureViews.hpp"

#include "app/panel/LayoutCaptureController.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"
#include "app/support/qt/ScreenCoordinates.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace corvane {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Scales the alpha the colour already has: an alpha of 0.5 at an opacity of 0.15 gives 0.075.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// A symbol on a rounded tile of its colour at 15 %.
class SymbolTile final : public QWidget {
public:
    // A fractional side is cut to whole pixels, and the tile is painted over that whole square.
    // `points` sizes only the symbol.
    SymbolTile(QString symbol, QColor color, double side, double radius, double points)
        : symbol_(std::move(symbol)), color_(std::move(color)), radius_(radius), points_(points) {
        const int pixels = static_cast<int>(side);
        setFixedSize(pixels, pixels);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Theme::roundedRect(QRectF(rect()), radius_), withOpacity(color_, 0.15));
        SymbolIcons::paint(painter, symbol_, QRectF(rect()), points_, color_);
    }

private:
    QString symbol_;
    QColor color_;
    double radius_;
    double points_;
};

// Two lines, leading-aligned.
QWidget* twoLines(QLabel* first, QLabel* second, int spacing) {
    // Created without a parent: the labels become its children through the column, and the box
    // gets its own parent once the caller adds it to a layout.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(first);
    column->addWidget(second);
    return box;
}

// A name field showing and setting the capture's name.
PanelTextField* makeNameField(LayoutCaptureController& capture, std::optional<double> width,
                              std::function<void()> onSubmit, std::vector<Token>& tokens) {
    PanelTextField::Fields fields;
    fields.placeholder = qs(capture.placeholder());
    fields.icon = QString("tag");
    fields.width = width;
    fields.height = 28;
    fields.onSubmit = std::move(onSubmit);
    // Typing goes to the capture's name, and the observer below brings changes made elsewhere back
    // into the field.
    fields.onTextChanged = [&capture](const QString& text) { capture.name.set(text.toStdString()); };
    auto* field = new PanelTextField(fields);
    field->setText(qs(capture.name.get()));
    // The observer holds a bare pointer to the field, so its token goes to the view that owns the
    // field. A view's members are destroyed before QWidget deletes the child widgets, so the token
    // goes first.
    tokens.push_back(capture.name.observe([field](const std::string& name) { field->setText(qs(name)); }));
    return field;
}

// The components are fractions from 0 to 1, as fromRgbF() takes them; a look without a colour uses
// the accent.
QColor lookColor(const CaptureHUDLook& look) {
    if (!look.color) return Theme::accent();
    return QColor::fromRgbF(static_cast<float>(look.color->red), static_cast<float>(look.color->green),
                            static_cast<float>(look.color->blue));
}

// The window behind the controller's handle.
class QtCaptureHUD final : public CaptureHUD {
public:
    explicit QtCaptureHUD(CaptureHUDWindow* window) : window_(window) {}
    // Hiding takes effect at once, while deleteLater() waits for the event loop. A handle dropped
    // from within one of the window's own button callbacks thus does not destroy the button that
    // is still running.
    ~QtCaptureHUD() override {
        if (!window_) return;
        window_->hide();
        window_->deleteLater();
    }

    Size size() const override {
        // Without a window this is the invalid default QSize, so the answer is -1 by -1 and not
        // zero.
        const QSize size = window_ ? window_->size() : QSize();
        return {static_cast<double>(size.width()), static_cast<double>(size.height())};
    }

    void show(Point origin, double fadeDuration) override {
        if (!window_) return;
        const Size hud = size();
        window_->setGeometry(ScreenCoordinates::toQt(Rect(origin, hud)));
        // Must come before show(), or the window would flash at full opacity before the fade. It
        // is also where the fade begins, since the animation has no start value of its own.
        window_->setWindowOpacity(0);
        window_->show();
        window_->raise();
        // The window is the animation's parent, so closing down in the middle of a fade destroys
        // both together.
        auto* fade = new QPropertyAnimation(window_.data(), "windowOpacity", window_.data());
        // The duration comes in seconds and Qt wants milliseconds: 0.25 becomes 250.
        fade->setDuration(static_cast<int>(std::lround(fadeDuration * 1000)));
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Only hides: the window lives on until the handle is destroyed and can be shown again.
    void orderOut() override {
        if (window_) window_->hide();
    }

private:
    // Turns null when the window is deleted by other means, hence the check before each use.
    QPointer<CaptureHUDWindow> window_;
};

} // namespace

// ---- the HUD ----

CaptureHUDView::CaptureHUDView(LayoutCaptureController& capture, const CaptureHUDLook& look, QWidget* parent)
    : QWidget(parent) {
    const QColor color = lookColor(look);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(qs(capture.hudIcon()), color, 30, 8, 14), 0, Qt::AlignVCenter);

    auto* headline =
        Theme::label(qs(capture.headline()), Theme::font(12.5, QFont::DemiBold), Theme::primary());
    headline->setObjectName("headline");
    auto* detail = Theme::label(qs(LayoutCaptureController::hudDetail(look.windowCount, look.shortcut)),
                                Theme::font(11), Theme::secondary());
    detail->setObjectName("detail");
    row->addWidget(twoLines(headline, detail, 2), 0, Qt::AlignVCenter);

    // Return saves and also applies if that is possible, and otherwise only saves. canApply() is
    // asked when the key is pressed, not when the view is built.
    field_ = makeNameField(
        capture, 170, [&capture] { capture.save(capture.canApply()); }, tokens_);
    field_->setToolTip(LayoutCaptureController::nameHelp);
    row->addWidget(field_, 0, Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    using Kind = PillButton::Kind;
    buttons->addWidget(new PillButton("Cancel", std::nullopt, Kind::quiet, std::nullopt, false,
                                      [&capture] { capture.cancel(); }));
    auto* save = new PillButton("Save", QString("tray.and.arrow.down"), Kind::secondary, std::nullopt, false,
                                [&capture] { capture.save(false); });
    save->setToolTip(LayoutCaptureController::saveHelp);
    buttons->addWidget(save);
    auto* apply = new PillButton("Save & Apply", QString("checkmark"), Kind::primary, std::nullopt, false,
                                 [&capture] { capture.save(true); });
    apply->setToolTip(qs(capture.saveAndApplyHelp()));
    buttons->addWidget(apply);
    row->addLayout(buttons);
    // Ties the view to its size hint, so a longer headline makes it wider and it cannot be
    // stretched.
    row->setSizeConstraint(QLayout::SetFixedSize);
}

void CaptureHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::windowBackground(0.82));
}

// The window has no parent, so whoever creates it has to see to its deletion; makeQtCaptureHUD()
// leaves that to the handle.
CaptureHUDWindow::CaptureHUDWindow(LayoutCaptureController& capture, const CaptureHUDLook& look)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("CorvaneCaptureHUD");
    setAccessibleName("Layout capture");
    // Showing the window leaves the keyboard with the window that has it; eventFilter() takes it
    // later, on a click into the name field.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CaptureHUDView(capture, look, this);
    layout->addWidget(view_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Gives the window its final size before it is shown, because the handle's size() can be asked
    // that early and show() builds its rectangle from it.
    adjustSize();
    // The window becomes active only when a control needs the keyboard.
    view_->nameField().lineEdit().installEventFilter(this);
}

void CaptureHUDWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 0.5 border. A stroke is centred on its path, so without the inset
    // its outer half would be cut off at the window's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.fillPath(Theme::roundedRect(bounds, 14), Theme::windowBackground());
    QPen border(Theme::separator());
    border.setWidthF(0.5);
    painter.setPen(border);
    painter.drawPath(Theme::roundedRect(bounds, 14));
}

void CaptureHUDWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Cuts the corners off the window itself, so that nothing is drawn there and clicks reach what
    // lies behind. The mask does not follow the size by itself and is made again at each resize;
    // its outline is rounded to whole pixels.
    setMask(QRegion(Theme::roundedRect(QRectF(rect()), 14).toFillPolygon().toPolygon()));
}

void CaptureHUDWindow::mousePressEvent(QMouseEvent* event) {
    // Remembers where in the window it was grabbed. A press at (500, 300) with the window at (420,
    // 260) stores (80, 40), and moving the pointer to (510, 300) then puts the window at (430,
    // 260).
    if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - pos();
    QWidget::mousePressEvent(event);
}

void CaptureHUDWindow::mouseMoveEvent(QMouseEvent* event) {
    // The offset is kept after the button is released, so the button state is what ends a drag.
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *dragOffset_);
    QWidget::mouseMoveEvent(event);
}

// Installed on the name field's line edit alone, which makes the cast to QWidget valid. The event
// is passed on afterwards, so the same click also places the text cursor.
bool CaptureHUDWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        activateWindow();
        static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<CaptureHUD> makeQtCaptureHUD(LayoutCaptureController& capture, const CaptureHUDLook& look) {
    // The handle takes over the bare window pointer and disposes of the window in its destructor.
    return std::make_unique<QtCaptureHUD>(new CaptureHUDWindow(capture, look));
}

// ---- the banner ----

CaptureBanner::CaptureBanner(LayoutCaptureController& capture, std::optional<QString> shortcut,
                             std::function<void()> onSave, std::function<void()> onCancel,
                             std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent) {
    setObjectName("CaptureBanner");
    auto* column = new QVBoxLayout(this);
    // The first 12 on each side is the gap outside the card, the second the padding within it.
    // paintEvent() leaves out the same 12, so the two must change together.
    column->setContentsMargins(12 + 12, 12, 12 + 12, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new SymbolTile("rectangle.3.group", Theme::accent(), 20, 5, 10), 0, Qt::AlignVCenter);
    auto* title = Theme::label(qs(capture.bannerTitle()), Theme::font(12, QFont::DemiBold), Theme::primary());
    title->setObjectName("title");
    title->setWordWrap(true);
    const std::optional<std::string> key = shortcut ? std::optional(shortcut->toStdString()) : std::nullopt;
    auto* detail =
        Theme::label(qs(LayoutCaptureController::bannerDetail(key)), Theme::font(10.5), Theme::secondary());
    detail->setObjectName("detail");
    // The stretch gives the texts all the width beside the tile, which the wrapping title needs to
    // break its lines sensibly.
    top->addWidget(twoLines(title, detail, 1), 1, Qt::AlignVCenter);
    column->addLayout(top);

    // Copied here and moved only into the last button. Moving it already would leave "Save &
    // Apply" with an empty callback.
    field_ = makeNameField(capture, std::nullopt, onSave, tokens_);
    column->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // Takes up the free width and so pushes the buttons to the trailing edge.
    buttons->addStretch(1);
    using Kind = PillButton::Kind;
    buttons->addWidget(
        new PillButton("Cancel", std::nullopt, Kind::quiet, std::nullopt, false, std::move(onCancel)));
    buttons->addWidget(new PillButton("Save", QString("tray.and.arrow.down"), Kind::secondary, std::nullopt,
                                      false, [&capture, onSaved] {
                                          // The owner hears of a save only when it succeeded, and
                                          // `onSaved` may be empty. It is captured by copy because
                                          // the constructor's parameter is gone by the time of a
                                          // click.
                                          if (capture.save(false) && onSaved) onSaved();
                                      }));
    buttons->addWidget(new PillButton("Save & Apply", QString("checkmark"), Kind::primary, std::nullopt,
                                      false, std::move(onSave)));
    column->addLayout(buttons);
}

void CaptureBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the sides are inset; the card fills the full height of the banner.
    const QRectF card = QRectF(rect()).adjusted(12, 0, -12, 0);
    painter.fillPath(Theme::roundedRect(card, 10), Theme::accent(0.08));
    Theme::strokeInside(painter, card, 10, Theme::accent(0.25), 1);
}

} // namespace corvane
