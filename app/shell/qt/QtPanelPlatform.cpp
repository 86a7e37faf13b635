/*
 * Connects the panel's platform interfaces to Qt. A press on the status button or on the tray icon
 * runs one shared callback and first records which of the two it was, so the frame asked for
 * afterwards belongs to the place that was pressed. The window built by makePanel is handed to the
 * caller but remembered here through a QPointer, which keyWindow and panelWindow read; until
 * makePanel has run they find null. Screen frames pass through ScreenCoordinates::fromQt before
 * they are returned.
 */
#include "app/shell/qt/QtPanelPlatform.hpp"

#include "app/model/Brand.hpp"
#include "app/model/qt/BrandPainter.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/CaptureViews.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/shell/qt/PanelView.hpp"
#include "app/support/qt/QtKeys.hpp"
#include "app/support/qt/QtTermination.hpp"
#include "app/support/qt/ScreenCoordinates.hpp"
#include "app/windows/sim/qt/StatusItemButton.hpp"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <memory>

namespace corvane {

namespace {

// Both press handlers capture `this`. The tray's connection ends with tray_, which this object
// owns, while the button belongs to someone else and has to be released in the destructor.
class QtStatusItem final : public StatusItem {
public:
    QtStatusItem(StatusItemButton& button, std::function<void()> pressed) : button_(&button) {
        // This replaces any handler the button had, so one button serves one status item at a
        // time. fromTray_ is set before the callback runs, because the callback may ask for
        // buttonFrame() at once.
        button.onPress = [this, pressed] {
            fromTray_ = false;
            pressed();
        };
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            // The tray icon is a picture painted once in the palette's current text colour,
            // whereas the button gets a function that it can call with a colour.
            tray_ = std::make_unique<QSystemTrayIcon>(
                QIcon(BrandPainter::menuBarImage(QGuiApplication::palette().color(QPalette::WindowText))));
            tray_->setToolTip("Corvane");
            QObject::connect(tray_.get(), &QSystemTrayIcon::activated,
                             [this, pressed](QSystemTrayIcon::ActivationReason reason) {
                                 // Trigger is a plain click and Context a request for the context
                                 // menu; both open the panel. Double and middle clicks end here
                                 // and leave fromTray_ as it was.
                                 if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
                                     return;
                                 fromTray_ = true;
                                 pressed();
                             });
            tray_->show();
        }
    }
    ~QtStatusItem() override {
        // The QPointer is null if the button was destroyed first. Otherwise the handler has to go,
        // since it would call into this object after its end.
        if (button_) button_->onPress = nullptr;
    }

    std::optional<Rect> buttonFrame() const override {
        if (fromTray_ && tray_) {
            const QRect g = tray_->geometry();
            // A tray that gives no geometry: under the pointer.
            return ScreenCoordinates::fromQt(g.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : g);
        }
        // After a button press the frame comes from the button, but a button in a hidden window
        // has no place on the screen, so there is no frame to give.
        if (!button_ || !button_->window()->isVisible()) return std::nullopt;
        return ScreenCoordinates::fromQt(QRect(button_->mapToGlobal(QPoint(0, 0)), button_->size()));
    }

    std::optional<Rect> screenVisibleFrame() const override {
        // Without a visible button the primary screen is used, and the result is empty when Qt has
        // no primary screen either. availableGeometry leaves out areas such as task bars.
        QScreen* screen = button_ && button_->window()->isVisible() ? button_->screen() : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        return ScreenCoordinates::fromQt(screen->availableGeometry());
    }

    void setHighlighted(bool highlighted) override {
        if (button_) button_->setHighlighted(highlighted);
    }

private:
    QPointer<StatusItemButton> button_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    bool fromTray_ = false;
};

} // namespace

QtPanelPlatform::QtPanelPlatform(StatusItemButton& button) : button_(button) {
    // The length is passed along with the bytes, so the description needs no terminating zero.
    button_.setImage([](const QColor& color) { return BrandPainter::menuBarImage(color); },
                     QString::fromUtf8(Brand::menuBarImageDescription.data(),
                                       static_cast<qsizetype>(Brand::menuBarImageDescription.size())));
}

QtPanelPlatform::~QtPanelPlatform() = default;

std::unique_ptr<StatusItem> QtPanelPlatform::makeStatusItem(std::function<void()> pressed) {
    return std::make_unique<QtStatusItem>(button_, std::move(pressed));
}

std::unique_ptr<FloatingPanel> QtPanelPlatform::makePanel(PanelController& controller) {
    // Both callbacks hold the controller by reference, so it must outlive the window. They carry
    // the loss of key status and size changes back to it.
    auto panel = std::make_unique<PanelWindow>([&controller] { controller.windowDidResignKey(); },
                                               [&controller](Size size) { controller.resize(size); });
    // Constructing the layout with the content widget installs it there. The view is a child of
    // the same widget and is deleted with it.
    auto* content = new QVBoxLayout(panel->content());
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(new PanelView(controller, panel->content()));
    // Noted before ownership goes to the caller. The QPointer turns null when the caller destroys
    // the panel, so later lookups don't meet a dead window.
    panel_ = panel.get();
    return panel;
}

Token QtPanelPlatform::addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) {
    return QtKeys::installMonitor(std::move(handler));
}

KeyWindowKind QtPanelPlatform::keyWindow() const {
    QWidget* key = QApplication::activeWindow();
    if (!key) return KeyWindowKind::none;
    // The walk crosses window borders: a dialog whose parent is a widget in the panel is reached
    // as dialog, widget, content, panel, and counts as the panel's child. It comes before the
    // popover test, so a popover parented inside the panel is reported as panelOrChild.
    for (QWidget* w = key; w; w = w->parentWidget())
        if (w == panel_) return KeyWindowKind::panelOrChild;
    // The popover is recognised by its class name, so renaming such a class changes this answer.
    // metaObject() names the nearest class that declares Q_OBJECT.
    if (QString(key->metaObject()->className()).contains("Popover")) return KeyWindowKind::popover;
    return KeyWindowKind::other;
}

bool QtPanelPlatform::isColorPanelVisible() const {
    // A closed dialog can stay among the top-level widgets, hence the check for visibility as well
    // as for type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QColorDialog*>(w) && w->isVisible()) return true;
    return false;
}

ColorPanel& QtPanelPlatform::colorPanel() {
    return sharedColorPanel();
}

void QtPanelPlatform::terminate() {
    terminateApplication();
}

std::unique_ptr<CaptureHUD> QtPanelPlatform::makeCaptureHUD(LayoutCaptureController& capture,
                                                            const CaptureHUDLook& look) {
    return makeQtCaptureHUD(capture, look);
}

FloatingScreens QtPanelPlatform::floatingScreens() const {
    FloatingScreens result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        result.screens.push_back({ScreenCoordinates::fromQt(screen->geometry()),
                                  ScreenCoordinates::fromQt(screen->availableGeometry())});
    // indexOf gives -1 when there is no primary screen in the list. Cast to size_t that would
    // become a huge index, so result.main then keeps its default.
    const auto primary = screens.indexOf(QGuiApplication::primaryScreen());
    if (primary >= 0) result.main = static_cast<std::size_t>(primary);
    // The conversion works on rectangles, so the pointer travels as a 1 by 1 rectangle and its
    // minimum corner is taken as the point.
    const Rect pointer = ScreenCoordinates::fromQt(QRect(QCursor::pos(), QSize(1, 1)));
    result.pointer = Point{pointer.minX(), pointer.minY()};
    return result;
}

PanelWindow* QtPanelPlatform::panelWindow() const {
    // The cast holds because panel_ is assigned in makePanel alone, from a PanelWindow. A null
    // pointer stays null.
    return static_cast<PanelWindow*>(panel_.data());
}

} // namespace corvane
