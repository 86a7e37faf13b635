// The panel's view in its floating window, as the application puts it, for
// the widget tests that need the whole panel.
#pragma once

#include "app/panel/qt/PanelWindow.hpp"
#include "app/shell/qt/PanelView.hpp"

#include <QApplication>
#include <QBoxLayout>

#include <memory>

namespace corvane::testing {

// A window whose closing and resizing nobody listens to.
inline std::unique_ptr<PanelWindow> quietPanelWindow() {
    return std::make_unique<PanelWindow>([] {}, [](Size) {});
}

// Fills the window's content with the controller's view; the window owns it.
inline PanelView* addPanelView(PanelWindow& window, PanelController& controller) {
    auto* layout = new QVBoxLayout(window.content());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PanelView(controller, window.content());
    layout->addWidget(view);
    return view;
}

// Lays the window out at its content's height, as the controller does.
inline void settlePanel(PanelWindow& window, PanelView& view) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        window.resize(PanelView::panelWidth, view.heightForWidth(PanelView::panelWidth));
    }
    QApplication::processEvents();
}

} // namespace corvane::testing
