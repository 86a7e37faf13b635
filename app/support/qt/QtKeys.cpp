#include "app/support/qt/QtKeys.hpp"

#include <QKeyEvent>

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::QtKeys {

namespace {

struct Entry {
    std::uint16_t code;
    char plain;   // the character without shift; 0 for keys that type none
    char shifted; // with shift
};

// Letters by their position on a US ANSI keyboard.
constexpr std::uint16_t letterCodes[26] = {
    0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46, // A-M
    45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6,  // N-Z
};
// 0-9.
constexpr std::uint16_t digitCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
constexpr char shiftedDigits[11] = ")!@#$%^&*(";

std::optional<Entry> printable(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const int i = key - Qt::Key_A;
        return Entry{letterCodes[i], static_cast<char>('a' + i), static_cast<char>('A' + i)};
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int i = key - Qt::Key_0;
        return Entry{digitCodes[i], static_cast<char>('0' + i), shiftedDigits[i]};
    }
    for (int i = 0; i < 10; ++i)
        if (key == shiftedDigits[i]) return Entry{digitCodes[i], static_cast<char>('0' + i), shiftedDigits[i]};
    struct Symbol {
        char plain, shifted;
        std::uint16_t code;
    };
    static constexpr Symbol symbols[] = {
        {'=', '+', 24}, {'-', '_', 27}, {']', '}', 30}, {'[', '{', 33}, {'\'', '"', 39}, {';', ':', 41},
        {'\\', '|', 42}, {',', '<', 43}, {'/', '?', 44}, {'.', '>', 47}, {'`', '~', 50},
    };
    for (const auto& s : symbols)
        if (key == s.plain || key == s.shifted) return Entry{s.code, s.plain, s.shifted};
    return std::nullopt;
}

std::optional<std::uint16_t> special(int key, bool keypad) {
    switch (key) {
    case Qt::Key_Return: return 36;
    case Qt::Key_Enter: return keypad ? 76 : 36;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 48;
    case Qt::Key_Space: return 49;
    case Qt::Key_Backspace: return 51;
    case Qt::Key_Escape: return 53;
    case Qt::Key_Clear: return 71;
    case Qt::Key_Home: return 115;
    case Qt::Key_PageUp: return 116;
    case Qt::Key_Delete: return 117;
    case Qt::Key_End: return 119;
    case Qt::Key_PageDown: return 121;
    case Qt::Key_Left: return 123;
    case Qt::Key_Right: return 124;
    case Qt::Key_Down: return 125;
    case Qt::Key_Up: return 126;
    default: break;
    }
    static constexpr std::uint16_t functionCodes[20] = {122, 120, 99,  118, 96,  97,  98,  100, 101, 109,
                                                        103, 111, 105, 107, 113, 106, 64,  79,  80,  90};
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return functionCodes[key - Qt::Key_F1];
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
    if (const auto entry = printable(key)) {
        press.keyCode = entry->code;
        press.charactersIgnoringModifiers.push_back(press.has(KeyPress::shift) ? entry->shifted : entry->plain);
    } else if (const auto code = special(key, (mods & Qt::KeypadModifier) != 0)) {
        press.keyCode = *code;
        if (*code == 49) press.charactersIgnoringModifiers.push_back(' ');
    }
    press.characters = event.text().toStdString();
    return press;
}

} // namespace corvane::QtKeys
