/*
 * Checks the conversion of Qt key events into key codes, modifier bits and characters. The events
 * are built by hand and converted directly, so no window, focus or event loop takes part.
 */
#include "app/support/qt/QtKeys.hpp"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

KeyPress press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    return QtKeys::keyPress(QKeyEvent(QEvent::KeyPress, key, modifiers, text));
}

TEST(QtKeys, KeysMapToVirtualKeyCodesAndModifiersToTheLogicsBits) {
    // Qt names the key by its capital, yet without Shift the expected character is the small
    // letter.
    const KeyPress l = press(Qt::Key_L, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(l.keyCode, 37);
    EXPECT_EQ(l.modifiers, KeyPress::control | KeyPress::option);
    EXPECT_EQ(l.charactersIgnoringModifiers, "l");

    // The text passed here is the control character that Ctrl+Z types; it must come through in
    // characters only.
    const KeyPress z = press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    EXPECT_EQ(z.keyCode, 6);
    EXPECT_EQ(z.modifiers, KeyPress::command | KeyPress::shift);
    EXPECT_EQ(z.charactersIgnoringModifiers, "Z") << "from the table, not the control character typed";
    EXPECT_EQ(z.characters, "\x1a");

    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // None stands for a key that has no code, such as Caps Lock.
        std::optional<std::uint16_t> code;
        std::string characters;
    };
    // A shifted symbol shares the code of its key: the exclamation mark and 1 both give 18. Keys
    // such as Return and the arrows get a code but no character, while Space gets both.
    const std::vector<Case> cases{
        {Qt::Key_A, {}, 0, "a"},          {Qt::Key_1, {}, 18, "1"},         {Qt::Key_5, {}, 23, "5"},
        {Qt::Key_9, {}, 25, "9"},         {Qt::Key_0, {}, 29, "0"},         {Qt::Key_Exclam, Qt::ShiftModifier, 18, "!"},
        {Qt::Key_Plus, Qt::ShiftModifier, 24, "+"}, {Qt::Key_Slash, {}, 44, "/"}, {Qt::Key_QuoteLeft, {}, 50, "`"},
        {Qt::Key_Return, {}, 36, ""},     {Qt::Key_Enter, Qt::KeypadModifier, 76, ""},
        {Qt::Key_Tab, {}, 48, ""},        {Qt::Key_Space, {}, 49, " "},     {Qt::Key_Backspace, {}, 51, ""},
        {Qt::Key_Escape, {}, 53, ""},     {Qt::Key_Delete, {}, 117, ""},    {Qt::Key_Up, {}, 126, ""},
        {Qt::Key_F1, {}, 122, ""},        {Qt::Key_F20, {}, 90, ""},        {Qt::Key_CapsLock, {}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const KeyPress p = press(c.key, c.modifiers);
        // The Qt key is printed on failure to tell which row broke.
        EXPECT_EQ(p.keyCode, c.code) << c.key;
        EXPECT_EQ(p.charactersIgnoringModifiers, c.characters) << c.key;
    }
}

} // namespace
} // namespace corvane
