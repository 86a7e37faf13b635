#include "app/windows/sim/qt/HotKeyFilter.hpp"

#include "app/support/qt/QtKeys.hpp"
#include "app/windows/sim/SimHotKeys.hpp"

#include <QEvent>
#include <QKeyEvent>

namespace corvane {

HotKeyFilter::HotKeyFilter(SimHotKeys& hotKeys, QObject* parent) : QObject(parent), hotKeys_(hotKeys) {}

bool HotKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key first comes as a shortcut check, where a menu shortcut would take
    // it, then as the press itself.
    const bool check = event->type() == QEvent::ShortcutOverride;
    if (!check && event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const KeyPress press = QtKeys::keyPress(*key);
    if (!press.keyCode) return false;
    const std::pair combination{*press.keyCode, HotKeys::modifierMask(press.modifiers)};

    if (!check && taken_ == combination) {
        taken_.reset();
        return true;
    }
    taken_.reset();
    if (key->isAutoRepeat()) {
        // Holding the keys down presses the hot key once.
        return hotKeys_.isRegistered(combination.first, combination.second);
    }
    if (!hotKeys_.pressKey(combination.first, combination.second)) return false;
    if (check) {
        // Accepted: no shortcut runs, and the press that follows is swallowed.
        key->accept();
        taken_ = combination;
    }
    return true;
}

} // namespace corvane
