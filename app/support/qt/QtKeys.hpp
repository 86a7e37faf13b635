#pragma once

// The one place where Qt's key events become the logic's key presses, for
// every key handler and hotkey recorder of the application. Keys get the
// keyboard's virtual key codes by US ANSI position (A 0, S 1, ..., the
// digits 1-9 as 18, 19, 20, 21, 23, 22, 26, 28, 25), shifted symbols the
// code of their key, keypad digits and operators the keypad's codes (one
// table, KeyCodes, for the whole application); Return, Tab, Space,
// Backspace, Escape, keypad Enter, the arrows, Home, End, the page keys,
// keypad Clear, Forward Delete and F1-F20 their own. A key without an entry
// has no code. Modifiers follow Qt's convention: Ctrl is command, Meta
// control, Alt option.
//
// The characters ignoring modifiers come from the same table (shift
// applied), because a key event's own text holds control characters while
// Ctrl is down.
//
// The key monitor sees every key-down of the application first, once per
// press, until its token ends; the handler's true swallows the key. The
// panel and the project picker watch the keyboard with it.

#include "app/support/KeyPress.hpp"
#include "app/support/Token.hpp"

#include <functional>

class QKeyEvent;

namespace corvane::QtKeys {

KeyPress keyPress(const QKeyEvent& event);

// Ending the token may come from inside the handler.
Token installMonitor(std::function<bool(const KeyPress&)> handler);

} // namespace corvane::QtKeys
