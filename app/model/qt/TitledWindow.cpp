/*
 * Applies a window description to a QWidget and, if it names an autosave frame, keeps the geometry
 * in an INI file between runs. The constructor reads the frame back, and closing the window or
 * destroying it while visible writes it.
 */
#include "app/model/qt/TitledWindow.hpp"

#include "app/support/qt/QSettingsUserDefaults.hpp"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <cmath>

namespace corvane {

namespace {

int points(double value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

TitledWindow::TitledWindow(const WindowDescription& description, std::function<void()> willClose, QString framesFile)
    : QWidget(nullptr, Qt::Window), willClose_(std::move(willClose)), framesFile_(std::move(framesFile)) {
    setWindowTitle(QString::fromStdString(description.title));
    const QSize size(points(description.contentSize.width), points(description.contentSize.height));
    if (!description.resizable) {
        setFixedSize(size);
    } else {
        if (description.minimumContentSize)
            setMinimumSize(points(description.minimumContentSize->width), points(description.minimumContentSize->height));
        if (description.maximumContentWidth) setMaximumWidth(points(*description.maximumContentWidth));
        resize(size);
    }
    if (description.frameAutosaveName) {
        frameKey_ = "WindowFrames/" + QString::fromStdString(*description.frameAutosaveName);
        const QByteArray frame = QSettings(framesFile_, QSettings::IniFormat).value(frameKey_).toByteArray();
        // A restored frame replaces both the size and the position set so far, so centring is
        // skipped. Missing or unusable data falls through to it.
        if (!frame.isEmpty() && restoreGeometry(frame)) return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

TitledWindow::~TitledWindow() {
    // A hidden window already stored its frame when it was closed; this covers one still open at
    // destruction.
    if (QWidget::isVisible()) rememberFrame();
}

QString TitledWindow::defaultFramesFile() {
    return QSettingsUserDefaults::defaultFile();
}

void TitledWindow::setContent(QWidget* content) {
    // Qt accepts one layout per widget, so call this at most once for a window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void TitledWindow::makeKeyAndOrderFront() {
    show();
    raise();
    activateWindow();
}

void TitledWindow::closeEvent(QCloseEvent* event) {
    if (willClose_) willClose_();
    // Saved before hiding, while the window still has its place on screen.
    rememberFrame();
    event->ignore();
    hide(); // kept, and shown again by the next request
}

void TitledWindow::rememberFrame() {
    if (frameKey_.isEmpty()) return;
    // The temporary QSettings writes its pending change to the file when it is destroyed at the
    // end of this statement.
    QSettings(framesFile_, QSettings::IniFormat).setValue(frameKey_, saveGeometry());
}

} // namespace corvane
