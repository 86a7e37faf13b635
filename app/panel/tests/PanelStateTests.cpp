/*
 * Exercises the panel's shared state: what a fresh one holds, which writes reach observers, how
 * the selection turns into drag text, and which changes happen inside a spring. The fixture tests
 * drive one PanelState and record what its observers see, so both the values and the number of
 * notifications count. The last test needs no state and covers how items compare, hash and are
 * located in sections.
 */
#include "app/panel/PanelState.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {
namespace {

using Item = PanelState::Item;

struct StateFixture : ::testing::Test {
    bool reduceMotion = false;
    // The lambda reads the flag each time it is called, so a test can flip reduceMotion after the
    // state has been built.
    PanelState state{[this] { return reduceMotion; }};
};

TEST_F(StateFixture, ANewStateHasNothingFocusedSelectedOrExpanded) {
    EXPECT_FALSE(state.focused.get());
    EXPECT_FALSE(state.keyboardActive.get());
    EXPECT_FALSE(state.editor.get());
    EXPECT_TRUE(state.selection.get().empty());
    EXPECT_TRUE(state.expanded.get().empty());
    EXPECT_TRUE(state.sections.empty());
}

TEST_F(StateFixture, AssigningAnEqualValueAnnouncesNothing) {
    int editorChanges = 0;
    int inlineChanges = 0;
    Token a = state.editor.observe([&](const auto&) { ++editorChanges; });
    Token b = state.inlineEdit.observe([&](const auto&) { ++inlineChanges; });
    const Uuid layout = Uuid::random();
    // Three writes but two changes: the second equals the value already held, while the third
    // differs by its kind although it carries the same layout.
    state.editor.set(PanelState::Editor::renameLayout(layout));
    state.editor.set(PanelState::Editor::renameLayout(layout));
    state.editor.set(PanelState::Editor::layoutHotkey(layout));
    state.inlineEdit.set(std::nullopt);
    EXPECT_EQ(editorChanges, 2);
    EXPECT_EQ(inlineChanges, 0);
}

TEST_F(StateFixture, SelectionTogglesKeepOrderAndDragTextsFollowTheSelection) {
    state.toggleSelection("corvane-window:1");
    state.toggleSelection("corvane-window:1");
    EXPECT_TRUE(state.selection.get().empty()) << "toggled twice: as before";

    // The selection goes [a], [a, b], [b], [b, a]: a removed entry loses its place and comes back
    // at the end.
    state.toggleSelection("a");
    state.toggleSelection("b");
    state.toggleSelection("a");
    state.toggleSelection("a");
    EXPECT_EQ(state.selection.get(), (std::vector<std::string>{"b", "a"})) << "off and on again: at the end";
    // The text follows the selection order, so the dragged "a" does not move to the front.
    EXPECT_EQ(state.dragPayload("a"), "b\na");
    EXPECT_EQ(state.dragPayload("c"), "c") << "not among the selected";
    state.toggleSelection("b");
    EXPECT_EQ(state.dragPayload("a"), "a") << "one selected: the payload alone";
}

TEST_F(StateFixture, SpringChangesAnimateUnlessReduceMotionIsOn) {
    std::vector<bool> springs;
    // inSpring is sampled inside the callbacks because it is false again once the change is over.
    Token a = state.selection.observe([&](const auto&) { springs.push_back(state.inSpring()); });
    Token b = state.expanded.observe([&](const auto&) { springs.push_back(state.inSpring()); });
    state.toggleSelection("a");
    state.setExpanded(PanelState::Disclosure::closed, true);
    state.setExpanded(PanelState::Disclosure::closed, true); // already so: nothing at all
    reduceMotion = true;
    state.setExpanded(PanelState::Disclosure::closed, false);
    // "a" is still selected from the first toggle, so this is a real change and gives the fourth
    // entry.
    state.clearSelection();
    EXPECT_EQ(springs, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(state.inSpring());
    EXPECT_TRUE(state.expanded.get().empty());
}

TEST_F(StateFixture, HoverTakesTheFocusButLeavingKeepsAKeyboardFocus) {
    const Item quit = Item::quit();
    const Item badge = Item::badge(PanelState::Badge::undo);
    state.hover(quit, true);
    EXPECT_EQ(state.focused.get(), quit);
    state.hover(badge, false);
    EXPECT_EQ(state.focused.get(), quit) << "leaving another item changes nothing";
    state.hover(quit, false);
    EXPECT_FALSE(state.focused.get());

    state.focused.set(badge);
    // Both values are set by hand to stand for a focus moved by key; keyboardActive is what makes
    // the following leave keep it.
    state.keyboardActive.set(true);
    state.hover(badge, false);
    EXPECT_EQ(state.focused.get(), badge) << "a focus the keyboard set stays";
    state.hover(quit, true);
    EXPECT_EQ(state.focused.get(), quit);
    EXPECT_FALSE(state.keyboardActive.get());
}

TEST(PanelStateItem, ItemsCompareAndHashByKindThenPayload) {
    const Uuid id = Uuid::random();
    // The same id and the same number 7 appear under several kinds, so the set keeps its full size
    // only if the kind takes part in the comparison.
    const std::vector<Item> items{
        Item::badge(PanelState::Badge::settings),
        Item::disclosure(PanelState::Disclosure::closed),
        Item::project(id),
        Item::layout(PanelState::LayoutRef::preset(LayoutPreset::columns)),
        Item::layout(PanelState::LayoutRef::saved(id)),
        Item::window(7),
        Item::availableWindow(7),
        Item::closedWindow("recent:" + id.uuidString()),
        Item::quit(),
    };
    std::unordered_set<Item> set(items.begin(), items.end());
    EXPECT_EQ(set.size(), items.size()) << "a window and an available window of one number differ";
    EXPECT_EQ(Item::window(7), Item::window(7));
    EXPECT_EQ(items[5].windowNumber(), 7u);
    EXPECT_EQ(items[6].kind(), Item::Kind::availableWindow);
    EXPECT_EQ(items[4].layoutValue()->saved(), id);

    // items[5] stands at positions 0 and 2 of the second section; the first match is expected,
    // hence {1, 0}.
    const std::vector<PanelState::Section> sections{{{Item::quit()}, 1}, {{items[5], items[2], items[5]}, 2}};
    EXPECT_EQ(PanelState::locate(items[5], sections), (std::pair<std::size_t, std::size_t>{1, 0}));
    EXPECT_FALSE(PanelState::locate(items[0], sections));
}

} // namespace
} // namespace corvane
