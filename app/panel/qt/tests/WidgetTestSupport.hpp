// Small helpers of the panel's widget tests: where pictures go, and the
// pointer entering, leaving and clicking a widget, and waiting for the
// animations to end.
#pragma once

#include "app/panel/qt/PanelMotion.hpp"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace corvane::testing {

// The path of a picture in the build folder's screenshots/, for a person
// to look at.
inline QString screenshot(const char* name) {
    const QString folder = QString(CORVANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

inline void hover(QWidget& widget, bool inside) {
    if (inside) {
        const QPointF centre = QRectF(widget.rect()).center();
        QEnterEvent enter(centre, widget.mapToGlobal(centre), widget.mapToGlobal(centre));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// Lets the panel's running animations (the spring is the longest) end.
inline void waitForMotion() {
    QTest::qWait(PanelMotion::springMs() + 100);
}

inline void click(QWidget& widget, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(&widget, Qt::LeftButton, modifiers, widget.rect().center());
}

} // namespace corvane::testing
