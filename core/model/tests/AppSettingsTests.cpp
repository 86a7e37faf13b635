/*
 * Pins down hotkeys, the default shortcut of each action, and the settings document in memory, as
 * JSON and on disk. Settings store only departures from the defaults: overrides in hotkeys and
 * switched-off actions in disabledHotkeys, which the lookup combines with the action's own
 * default. A lone hotkey is read strictly, while the settings around it are read member by member,
 * with defaults in place of faulty ones.
 */
#include "core/base/JSONFile.hpp"
#include "core/model/AppSettings.hpp"

#include "core/base/Files.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using M = Hotkey::Modifiers;
// Raw value 3, the modifiers of every default in the table below except redo, which adds shift to
// make 7.
constexpr M controlOption{M::control, M::option};

AppSettings decode(const char* text) { return JsonReader(parseJSON(text)).decode<AppSettings>(); }

TEST(Hotkey, ModifierSymbolsInFixedOrder) {
    // The order in which modifiers are listed has no effect: command comes first here, yet its
    // symbol follows control's.
    EXPECT_EQ((M{M::command, M::control}).symbols(), "\xE2\x8C\x83\xE2\x8C\x98");
    EXPECT_EQ((M{M::shift, M::option, M::control, M::command}).symbols(),
              "\xE2\x8C\x83\xE2\x8C\xA5\xE2\x87\xA7\xE2\x8C\x98");
    EXPECT_EQ(M{}.symbols(), "");
    // The upper four bits belong to no modifier and give no symbol.
    EXPECT_EQ(M(std::uint8_t{0xF0}).symbols(), "");
    EXPECT_EQ(controlOption.rawValue, 3);
    M m = controlOption | M::shift;
    // Shift adds 4 to the 3 of control and option; removing option then takes away 2, which leaves
    // 5.
    EXPECT_EQ(m.rawValue, 7);
    EXPECT_TRUE(m.contains(controlOption));
    m.remove(M::option);
    EXPECT_EQ(m.rawValue, 5);
    EXPECT_FALSE(m.contains(M::option));
}

TEST(Hotkey, StrictJSON) {
    const auto hotkey = [](const char* text) { return JsonReader(parseJSON(text)).decode<Hotkey>(); };
    EXPECT_EQ(hotkey(R"({"keyCode": 37, "modifiers": 3})"), (Hotkey{37, controlOption}));
    // Both fields at their upper limits. Bits without a symbol are kept, not masked away.
    EXPECT_EQ(hotkey(R"({"keyCode": 65535, "modifiers": 255})").modifiers.rawValue, 255);
    // 6.0 is accepted because its value is whole; 37.5 below is not.
    EXPECT_EQ(hotkey(R"({"keyCode": 6.0, "modifiers": 7})"), (Hotkey{6, M(std::uint8_t{7})}));
    // Covers a missing field, a value one past each limit, a negative, a fraction and a string.
    // Throwing matters for the limits: 65536 cut to 16 bits would silently become key code 0.
    for (const char* bad : {R"({"keyCode": 37})", R"({"modifiers": 3})", R"({"keyCode": 65536, "modifiers": 3})",
                            R"({"keyCode": 37, "modifiers": 256})", R"({"keyCode": -1, "modifiers": 3})",
                            R"({"keyCode": 37.5, "modifiers": 3})", R"({"keyCode": "37", "modifiers": 3})"})
        EXPECT_THROW(hotkey(bad), JsonDecodingError) << bad;
    EXPECT_EQ(writeJSON(toJSON(Hotkey{6, M(std::uint8_t{7})})), "{\n  \"keyCode\" : 6,\n  \"modifiers\" : 7\n}");
}

TEST(HotkeyAction, TheDefaultTable) {
    struct Row {
        const char* id;
        const char* title;
        std::uint8_t modifiers;
        std::uint16_t keyCode;
    };
    // The loop compares by index, so the rows must stand in the order of HotkeyAction::all(). The
    // IDs are also the keys of saved overrides, so renaming one would detach what users have
    // stored. Project key codes do not rise with the number (21, 23, 22 for 4 to 6), so they need
    // a table, not a formula.
    const Row rows[] = {
        {"preset.autoGrid", "Auto Grid", 3, 37},
        {"preset.columns", "Columns", 3, 9},
        {"preset.rows", "Rows", 3, 15},
        {"preset.mainStack", "Main + Stack", 3, 46},
        {"undo", "Undo Arrangement", 3, 6},
        {"redo", "Redo Arrangement", 7, 6},
        {"saveLayout", "Save Current Layout", 3, 1},
        {"addWindowToProject", "Add Front Window to Project", 3, 35},
        {"project.1", "Switch to Project 1", 3, 18},
        {"project.2", "Switch to Project 2", 3, 19},
        {"project.3", "Switch to Project 3", 3, 20},
        {"project.4", "Switch to Project 4", 3, 21},
        {"project.5", "Switch to Project 5", 3, 23},
        {"project.6", "Switch to Project 6", 3, 22},
        {"project.7", "Switch to Project 7", 3, 26},
        {"project.8", "Switch to Project 8", 3, 28},
        {"project.9", "Switch to Project 9", 3, 25},
    };
    const auto& all = HotkeyAction::all();
    // Must be an ASSERT: with unequal sizes the loop below could read past the end of rows.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id(), rows[i].id);
        EXPECT_EQ(all[i].title(), rows[i].title);
        EXPECT_EQ(all[i].defaultHotkey(), (Hotkey{rows[i].keyCode, M(rows[i].modifiers)})) << rows[i].id;
    }
    EXPECT_EQ(all[3], HotkeyAction::preset(LayoutPreset::mainStack));
    EXPECT_EQ(all[3].kind(), HotkeyAction::Kind::preset);
    // Eight other actions come first, so project 1 is at index 8 and project 2 at index 9.
    EXPECT_EQ(all[9].asProject(), 2);
    EXPECT_EQ(all[4].kind(), HotkeyAction::Kind::undo);
    EXPECT_FALSE(all[4].asPreset());

    // Numbers outside 1 to 9 still make an action with an ID, but without a default hotkey.
    const HotkeyAction ten = HotkeyAction::project(10);
    EXPECT_EQ(ten.id(), "project.10");
    EXPECT_EQ(ten.title(), "Switch to Project 10");
    EXPECT_EQ(ten.defaultHotkey(), std::nullopt);
    EXPECT_EQ(HotkeyAction::project(0).defaultHotkey(), std::nullopt);
    EXPECT_EQ(HotkeyAction::project(-2).id(), "project.-2");
}

TEST(AppSettings, HotkeyInEffect) {
    AppSettings s;
    EXPECT_EQ(s.hotkey(HotkeyAction::undo()), (Hotkey{6, controlOption}));
    EXPECT_EQ(s.hotkey(LayoutPreset::rows), (Hotkey{15, controlOption}));
    s.hotkeys["undo"] = Hotkey{16, controlOption};
    EXPECT_EQ(s.hotkey(HotkeyAction::undo()), (Hotkey{16, controlOption}));
    // Disabling wins over the override, which stays in the map.
    s.disabledHotkeys.insert("undo");
    EXPECT_EQ(s.hotkey(HotkeyAction::undo()), std::nullopt);

    EXPECT_EQ(s.hotkey(HotkeyAction::project(10)), std::nullopt);
    // An override works even for an action that has no default.
    s.hotkeys["project.10"] = Hotkey{29, controlOption};
    EXPECT_EQ(s.hotkey(HotkeyAction::project(10)), (Hotkey{29, controlOption}));
}

TEST(AppSettings, SetHotkeyKeepsTheDocumentMinimal) {
    AppSettings s;
    const HotkeyAction redo = HotkeyAction::redo();
    const Hotkey y{16, controlOption};
    // This equals redo's default, so there is no departure to store and both collections stay
    // empty.
    s.setHotkey(Hotkey{6, controlOption | M::shift}, redo);
    EXPECT_TRUE(s.hotkeys.empty());
    EXPECT_TRUE(s.disabledHotkeys.empty());
    s.setHotkey(y, redo);
    EXPECT_EQ(s.hotkeys, (std::map<std::string, Hotkey>{{"redo", y}}));
    // The action has to be recorded as disabled; removing the override alone would bring the
    // default back into effect.
    s.setHotkey(std::nullopt, redo);
    EXPECT_TRUE(s.hotkeys.empty());
    EXPECT_EQ(s.disabledHotkeys, (std::set<std::string>{"redo"}));
    EXPECT_EQ(s.hotkey(redo), std::nullopt);
    // Setting a hotkey also lifts the disabled mark, which would otherwise hide the new one.
    s.setHotkey(y, redo);
    EXPECT_TRUE(s.disabledHotkeys.empty());
    EXPECT_EQ(s.hotkey(redo), y);
    s.setHotkey(std::nullopt, LayoutPreset::columns);
    EXPECT_EQ(s.hotkey(LayoutPreset::columns), std::nullopt);
    EXPECT_TRUE(s.disabledHotkeys.contains("preset.columns"));
}

TEST(AppSettings, DefaultDocumentIsByteExact) {
    const AppSettings defaults;
    EXPECT_EQ(defaults.enabledAppIDs, TerminalApp::allIDs());
    // Object keys and application IDs come out in alphabetical order, and an empty list or object
    // holds a blank line. A change in the writer's spacing or order fails here even if the data is
    // the same.
    EXPECT_EQ(writeJSON(toJSON(defaults)), R"({
  "animation" : {
    "enabled" : true,
    "speed" : "normal"
  },
  "disabledHotkeys" : [

  ],
  "enabledAppIDs" : [
    "alacritty",
    "ghostty",
    "iterm2",
    "kitty",
    "terminal",
    "warp",
    "wezterm"
  ],
  "gatherFromAllDisplays" : false,
  "hotkeys" : {

  },
  "layout" : {
    "gap" : 8,
    "mainRatio" : 0.6,
    "padding" : 8
  },
  "reopenClosedWindows" : true
})");
}

TEST(AppSettings, LenientMemberByMember) {
    EXPECT_EQ(decode("{}"), AppSettings{});
    // A null member counts as a missing one.
    EXPECT_EQ(decode(R"({"layout": null, "hotkeys": null, "enabledAppIDs": null, "animation": null})"), AppSettings{});

    // One bad hotkey entry drops all overrides; the other members stay.
    const AppSettings s = decode(R"({
        "hotkeys": {"undo": {"keyCode": 16, "modifiers": 3}, "redo": {"keyCode": 16}},
        "disabledHotkeys": ["saveLayout", "no.such.action"],
        "gatherFromAllDisplays": true,
        "reopenClosedWindows": false,
        "unknown": [1, 2, 3]
    })");
    // The redo entry lacks its modifiers, so the valid undo override goes with it.
    EXPECT_TRUE(s.hotkeys.empty());
    // An ID that matches no action is kept rather than filtered out.
    EXPECT_EQ(s.disabledHotkeys, (std::set<std::string>{"no.such.action", "saveLayout"}));
    EXPECT_TRUE(s.gatherFromAllDisplays);
    EXPECT_FALSE(s.reopenClosedWindows);

    const AppSettings t = decode(R"({
        "gatherFromAllDisplays": "yes",
        "reopenClosedWindows": 0,
        "layout": {"gap": 4, "padding": 2},
        "enabledAppIDs": [],
        "animation": {"enabled": false, "speed": "fast"},
        "hotkeys": {"project.10": {"keyCode": 29, "modifiers": 3}}
    })");
    // Each wrong type falls back to that member's own default: "yes" gives false here, and 0 gives
    // true on the next line.
    EXPECT_FALSE(t.gatherFromAllDisplays);
    EXPECT_TRUE(t.reopenClosedWindows);
    EXPECT_EQ(t.layout, LayoutOptions::default_()); // a partial layout is no layout
    EXPECT_TRUE(t.enabledAppIDs.empty());           // an empty list is not a missing one
    EXPECT_EQ(t.animation, (AnimationSettings{false, AnimationSpeed::fast}));
    EXPECT_EQ(t.hotkey(HotkeyAction::project(10)), (Hotkey{29, controlOption}));

    // One number among the strings spoils the whole list, so all applications are enabled instead
    // of just "kitty".
    EXPECT_EQ(decode(R"({"enabledAppIDs": ["kitty", 7]})").enabledAppIDs, TerminalApp::allIDs());
    // With all three numbers present the layout is taken as it stands: decoding checks types, not
    // ranges, so a negative gap or a ratio of 12 comes through.
    EXPECT_EQ(decode(R"({"layout": {"gap": -3, "padding": 1e300, "mainRatio": 12}})").layout,
              (LayoutOptions{-3, 1e300, 12}));

    // Leniency ends at the top level: JSON that is not an object and text that does not parse
    // throw the same error type.
    for (const char* bad : {"[]", "null", "\"settings\"", "{", ""})
        EXPECT_THROW(decode(bad), JsonDecodingError) << bad;
}

TEST(AppSettings, RoundTripThroughTheDocumentFile) {
    testing::TempDir dir;
    JSONFile<AppSettings> file(dir / "Corvane" / "settings.json");
    // A file that does not exist loads as no value, not as default settings, so the caller can
    // tell the two apart.
    EXPECT_EQ(file.load(), std::nullopt);
    AppSettings s;
    // Every member except reopenClosedWindows is moved off its default, so one lost in saving or
    // loading would make the final comparison fail.
    s.layout = {12, 0, 0.5};
    s.setHotkey(Hotkey{16, controlOption}, HotkeyAction::redo());
    s.setHotkey(std::nullopt, HotkeyAction::project(3));
    s.enabledAppIDs = {"kitty", "terminal"};
    s.animation = {false, AnimationSpeed::relaxed};
    s.gatherFromAllDisplays = true;
    // Nothing in the test creates the "Corvane" folder, so saving has to.
    file.save(s);
    EXPECT_EQ(file.load(), s);
}

} // namespace
} // namespace corvane
