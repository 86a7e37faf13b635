/*
 * Checks how settings and saved layouts become the list of hotkey bindings, and how refused keys
 * are worded in a message. The two factories passed in return closures that log an identifier, so
 * running a binding's action shows which action or layout it was built for.
 */
#include "app/model/HotkeyBindings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

std::vector<std::string> keysOf(const std::vector<HotkeyCenter::Binding>& bindings) {
    std::vector<std::string> keys;
    for (const auto& b : bindings)
        keys.push_back(b.key);
    return keys;
}

TEST(HotkeyBindingsTest, ActionsInTheirOrderThenLayoutsWithAHotkey) {
    AppSettings settings;
    std::vector<std::string> ran;
    auto actionFor = [&](const HotkeyAction& action) {
        // The id is copied into the closure because the action reference need not outlive the
        // call; the log is shared by reference.
        return [&ran, id = action.id()] { ran.push_back(id); };
    };
    auto layoutFor = [&](const Uuid& id) {
        return [&ran, id] { ran.push_back("layout " + id.uuidString()); };
    };

    auto defaults = HotkeyBindings::make(settings, {}, actionFor, layoutFor);
    ASSERT_EQ(defaults.size(), 17u);
    EXPECT_EQ(keysOf(defaults).front(), "preset.autoGrid");
    EXPECT_EQ(keysOf(defaults)[4], "undo");
    EXPECT_EQ(keysOf(defaults).back(), "project.9");
    EXPECT_EQ(defaults.front().hotkey, (Hotkey{37, {Hotkey::Modifiers::control, Hotkey::Modifiers::option}}));

    settings.setHotkey(std::nullopt, HotkeyAction::undo());
    settings.setHotkey(Hotkey{1, Hotkey::Modifiers::command}, HotkeyAction::redo());
    const Uuid withKey = *Uuid::fromString("0a1b2c3d-0000-4000-8000-00000000000f");
    SavedLayout bound{.id = withKey, .name = "Work", .hotkey = Hotkey{2, Hotkey::Modifiers::command}};
    SavedLayout unbound{.id = Uuid::random(), .name = "Plain"};
    auto bindings = HotkeyBindings::make(settings, {unbound, bound}, actionFor, layoutFor);
    // Still 17, by a different sum: undo drops out, the layout with a hotkey is added at the end,
    // and the one without adds nothing.
    ASSERT_EQ(bindings.size(), 17u);
    EXPECT_EQ(keysOf(bindings)[4], "redo") << "a switched-off action has no binding";
    EXPECT_EQ(bindings[4].hotkey, (Hotkey{1, Hotkey::Modifiers::command}));
    EXPECT_EQ(bindings.back().key, "layout.0A1B2C3D-0000-4000-8000-00000000000F");

    // Layouts follow the actions, so redo has moved up to undo's place at index 4 and the layout
    // is last.
    bindings[4].action();
    bindings.back().action();
    EXPECT_EQ(ran, (std::vector<std::string>{"redo", "layout 0A1B2C3D-0000-4000-8000-00000000000F"}));
}

TEST(HotkeyBindingsTest, ConflictMessageListsTheKeysSortedAndQuoted) {
    EXPECT_EQ(HotkeyBindings::conflictMessage({"undo", "layout.AB", "preset.columns"}),
              "Hotkeys not registered: [\"layout.AB\", \"preset.columns\", \"undo\"]");
    // A quote inside a key is escaped with a backslash, so the list stays readable as quoted
    // strings.
    EXPECT_EQ(HotkeyBindings::conflictMessage({"a\"b"}), "Hotkeys not registered: [\"a\\\"b\"]");
}

} // namespace
} // namespace corvane
