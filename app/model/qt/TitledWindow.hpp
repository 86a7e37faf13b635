#pragma once

// One of the application's titled windows on Qt: made as the presenter's
// window description says, centred on the screen the first time (or where its frame
// was remembered, for a window with an autosave name), hidden (never
// destroyed) when closed.

#include "app/model/PresenterWindows.hpp"

#include <QString>
#include <QWidget>

#include <functional>

namespace corvane {

class TitledWindow final : public QWidget, public PresentedWindow {
public:
    // Remembered frames are kept in `framesFile` (an INI file).
    TitledWindow(const WindowDescription& description, std::function<void()> willClose, QString framesFile = defaultFramesFile());
    ~TitledWindow() override;

    // The application's settings file.
    static QString defaultFramesFile();

    // Fills the window with the widget, which the window then owns.
    void setContent(QWidget* content);

    bool isVisible() const override { return QWidget::isVisible(); }
    void makeKeyAndOrderFront() override;
    void close() override { QWidget::close(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rememberFrame();

    std::function<void()> willClose_;
    QString framesFile_;
    QString frameKey_; // empty: the frame is not remembered
};

} // namespace corvane
