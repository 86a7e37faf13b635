#include "app/support/qt/QtKeys.hpp"

#include "app/support/KeyCodes.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace corvane::QtKeys {

namespace {

// A character key by what its Qt key types: Qt names a printable ASCII key
// by its character (letters in capitals, shifted symbols by themselves).
std::optional<KeyCodes::CharacterKey> characterKey(int key, bool keypad) {
    if (key < 0x20 || key > 0x7e) return std::nullopt;
    char typed = static_cast<char>(key);
    if (typed >= 'A' && typed <= 'Z') typed = static_cast<char>(typed - 'A' + 'a');
    if (keypad) {
        if (auto onKeypad = KeyCodes::keypadKeyTyping(typed)) return onKeypad;
    }
    return KeyCodes::keyTyping(typed);
}

std::optional<std::uint16_t> special(int key, bool keypad) {
    switch (key) {
    case Qt::Key_Return: return KeyCodes::returnKey;
    case Qt::Key_Enter: return keypad ? KeyCodes::keypadEnter : KeyCodes::returnKey;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KeyCodes::tab;
    case Qt::Key_Backspace: return KeyCodes::deleteKey;
    case Qt::Key_Escape: return KeyCodes::escape;
    case Qt::Key_Clear: return KeyCodes::keypadClear;
    case Qt::Key_Home: return KeyCodes::home;
    case Qt::Key_PageUp: return KeyCodes::pageUp;
    case Qt::Key_Delete: return KeyCodes::forwardDelete;
    case Qt::Key_End: return KeyCodes::end;
    case Qt::Key_PageDown: return KeyCodes::pageDown;
    case Qt::Key_Left: return KeyCodes::leftArrow;
    case Qt::Key_Right: return KeyCodes::rightArrow;
    case Qt::Key_Down: return KeyCodes::downArrow;
    case Qt::Key_Up: return KeyCodes::upArrow;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return KeyCodes::functionKeys[key - Qt::Key_F1];
    return std::nullopt;
}

} // namespace

KeyPress keyPress(const QKeyEvent& event) {
    KeyPress press;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::ControlModifier) press.modifiers |= KeyPress::command;
    if (mods & Qt::MetaModifier) press.modifiers |= KeyPress::control;
    if (mods & Qt::AltModifier) press.modifiers |= KeyPress::option;
    if (mods & Qt::ShiftModifier) press.modifiers |= KeyPress::shift;

    const int key = event.key();
    const bool keypad = (mods & Qt::KeypadModifier) != 0;
    if (key == Qt::Key_Space) {
        press.keyCode = KeyCodes::space;
        press.charactersIgnoringModifiers.push_back(' ');
    } else if (const auto entry = characterKey(key, keypad)) {
        press.keyCode = entry->keyCode;
        press.charactersIgnoringModifiers.push_back(press.has(KeyPress::shift) ? entry->shifted : entry->plain);
    } else if (const auto code = special(key, keypad)) {
        press.keyCode = *code;
    }
    press.characters = event.text().toStdString();
    return press;
}

namespace {

// Sees every key press of the application first while installed.
class KeyMonitor final : public QObject {
public:
    explicit KeyMonitor(std::function<bool(const KeyPress&)> handler) : handler_(std::move(handler)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key event goes to the focus widget (the window when nothing has
        // the focus) and, while unaccepted, on to each of its parents: the
        // handler sees it once, at the first.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const QWidget* focus = QApplication::focusWidget();
        if (focus ? watched != focus : !static_cast<QWidget*>(watched)->isWindow()) return false;
        return handler_(keyPress(*static_cast<QKeyEvent*>(event)));
    }

private:
    std::function<bool(const KeyPress&)> handler_;
};

} // namespace

Token installMonitor(std::function<bool(const KeyPress&)> handler) {
    auto* monitor = new KeyMonitor(std::move(handler));
    QPointer<KeyMonitor> guard(monitor);
    return Token([guard] {
        // Removal may come from inside the monitor's own handler.
        if (guard) guard->deleteLater();
        if (guard) qApp->removeEventFilter(guard);
    });
}

} // namespace corvane::QtKeys
