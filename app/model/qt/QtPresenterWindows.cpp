/*
 * Builds hidden top-level QWidgets from a window specification and runs the prepare callback on
 * each before handing it over as an owned handle. Closing such a window passes through its
 * closeEvent, which reports the close and then only hides it, so the handle stays usable.
 */
#include "app/model/qt/QtPresenterWindows.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <limits>

namespace corvane {

namespace {

int points(double value) {
    return static_cast<int>(std::lround(value));
}

// It has no Qt parent, so whoever holds the unique_ptr alone decides when it is destroyed.
class TitledWindow final : public QWidget, public PresentedWindow {
public:
    TitledWindow(const WindowSpec& spec, std::function<void()> willClose)
        : QWidget(nullptr, Qt::Window), willClose_(std::move(willClose)) {
        setWindowTitle(QString::fromStdString(spec.title));
        const QSize size(points(spec.contentSize.width), points(spec.contentSize.height));
        if (!spec.resizable) {
            setFixedSize(size);
        } else {
            // The limits are set before resize, which Qt keeps within them: a wider requested size
            // ends at the maximum width.
            if (spec.minimumContentSize)
                setMinimumSize(points(spec.minimumContentSize->width), points(spec.minimumContentSize->height));
            if (spec.maximumContentWidth) setMaximumWidth(points(*spec.maximumContentWidth));
            resize(size);
        }
        // A 460 by 540 window is placed 230 left of and 270 above the centre of the usable screen
        // area. Without a screen the position is left to the system.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }

    bool isVisible() const override { return QWidget::isVisible(); }
    void makeKeyAndOrderFront() override {
        show();
        raise();
        activateWindow();
    }
    void close() override { QWidget::close(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Runs on each close while the window still counts as visible, since hide comes last.
        if (willClose_) willClose_();
        event->ignore();
        hide(); // kept, and shown again by the next request
    }

private:
    std::function<void()> willClose_;
};

} // namespace

QtPresenterWindows::QtPresenterWindows(std::function<void(QWidget&)> prepare) : prepare_(std::move(prepare)) {}

std::unique_ptr<PresentedWindow> QtPresenterWindows::makeOnboarding(AppModel&, const WindowSpec& spec,
                                                                    std::function<void()> willClose) {
    auto window = std::make_unique<TitledWindow>(spec, std::move(willClose));
    if (prepare_) prepare_(*window);
    return window;
}

std::unique_ptr<PresentedWindow> QtPresenterWindows::makeSettings(AppModel&, const WindowSpec& spec) {
    // A null callback becomes an empty std::function, which closeEvent tests before calling.
    auto window = std::make_unique<TitledWindow>(spec, nullptr);
    if (prepare_) prepare_(*window);
    return window;
}

std::unique_ptr<HistoryWindowHandle> QtPresenterWindows::makeHistory(AppModel&) {
    // The presenter checks for null before showing, so a request then shows no window.
    return nullptr;
}

std::unique_ptr<ProjectPickerHandle> QtPresenterWindows::makeProjectPicker(AppModel&) {
    return nullptr;
}

} // namespace corvane
