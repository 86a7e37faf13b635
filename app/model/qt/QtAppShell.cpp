#include "app/model/qt/QtAppShell.hpp"

#include "app/panel/qt/StatusItemButton.hpp"
#include "app/support/MainLoop.hpp"
#include "app/support/qt/QtTermination.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QWidget>

namespace corvane {

namespace {

// The menu's action goes to whatever has the keyboard focus, and up its
// parents, as a menu item without a target goes to the first responder.
void sendToFocus(const char* method, std::optional<int> tag) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const bool sent = tag ? QMetaObject::invokeMethod(w, method, Q_ARG(int, *tag))
                              : QMetaObject::invokeMethod(w, method);
        if (sent) return;
    }
}

const char* methodName(MainMenu::Action action) {
    switch (action) {
    case MainMenu::Action::cut: return "cut";
    case MainMenu::Action::copy: return "copy";
    case MainMenu::Action::paste: return "paste";
    case MainMenu::Action::selectAll: return "selectAll";
    case MainMenu::Action::findPanelAction: return "performFindPanelAction";
    default: return nullptr;
    }
}

} // namespace

QtAppShell::QtAppShell(StatusItemButton& statusButton, MainLoop& loop)
    : panelPlatform_(statusButton), statusButton_(statusButton), loop_(loop) {}

void QtAppShell::installMainMenu(const std::vector<MainMenu::Item>& items) {
    items_ = items;
    for (QWidget* window : pending_) addActions(*window);
    pending_.clear();
    if (QWidget* menuBar = statusButton_.window(); menuBar != &statusButton_) addActions(*menuBar, true);
}

void QtAppShell::addMainMenu(QWidget& window) {
    if (items_.empty())
        pending_.push_back(&window);
    else
        addActions(window);
}

void QtAppShell::addActions(QWidget& window, bool applicationMenuOnly) const {
    for (const auto& item : items_) {
        // The application menu comes first in the table.
        if (applicationMenuOnly && item.menu != items_.front().menu) continue;
        auto* action = new QAction(QString::fromStdString(item.title), &window);
        QString key = "Ctrl+" + QString::fromStdString(item.key).toUpper();
        if (item.shift) key = "Ctrl+Shift+" + QString::fromStdString(item.key).toUpper();
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        const MainMenu::Action kind = item.action;
        const std::optional<int> tag = item.tag;
        QWidget* target = &window;
        MainLoop* loop = &loop_;
        QObject::connect(action, &QAction::triggered, [kind, tag, target, loop] {
            switch (kind) {
            // A hot key pressed just before reaches the application through
            // the loop: quitting behind it keeps it from being lost.
            case MainMenu::Action::terminate: loop->post(terminateApplication); break;
            case MainMenu::Action::close: target->close(); break;
            default: sendToFocus(methodName(kind), tag); break;
            }
        });
        window.addAction(action);
    }
}

} // namespace corvane
