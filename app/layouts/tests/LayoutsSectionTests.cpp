/*
 * Checks the panel section that offers layouts as tiles, with no widgets involved. Tiles,
 * disclosure and menus are values computed from the model and the panel state at the time of the
 * call, so a test changes one of these and asks again. Clicks and edits leave through the recorded
 * panel actions, adding and renaming open an editor in the panel state, and the other menu entries
 * change the model directly.
 */
#include "app/layouts/LayoutsSection.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ProjectWorld;
using Item = PanelState::Item;
using LayoutRef = PanelState::LayoutRef;
using MenuItem = LayoutsSection::MenuItem;
constexpr Hotkey::Modifiers controlOptionKeys{Hotkey::Modifiers::control, Hotkey::Modifiers::option};

// A started model with two windows and `saved` saved layouts "L1", "L2"...;
// the panel's calls are recorded.
struct SectionWorld : ProjectWorld {
    // Saves the same arrangement several times under different names; ids[0] belongs to "L1",
    // ids[1] to "L2" and so on.
    explicit SectionWorld(int saved) {
        openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}});
        start();
        for (int i = 1; i <= saved; ++i) {
            EXPECT_TRUE(model->saveCurrentLayout("L" + std::to_string(i)));
            ids.push_back(model->library().get().layouts.back().id);
        }
        PanelActions actions;
        actions.activate = [this](const Item& item) { activated.push_back(item); };
        actions.beginEditLayout = [this](const Uuid& id) { edited.push_back(id); };
        // Reads the member when called, so a test can change previewCount after the section is
        // built.
        actions.previewWindowCount = [this] { return previewCount; };
        section = std::make_unique<LayoutsSection>(*model, state, actions);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& tile : section->tiles()) result.push_back(tile.title);
        return result;
    }
    PanelState state{[] { return false; }};
    std::vector<Uuid> ids;
    std::int64_t previewCount = 3;
    std::vector<Item> activated;
    std::vector<Uuid> edited;
    // Declared after the state it refers to, so it is destroyed before it.
    std::unique_ptr<LayoutsSection> section;
};

std::vector<std::string> titles(const std::vector<MenuItem>& items) {
    std::vector<std::string> result;
    for (const MenuItem& item : items) result.push_back(item.kind == MenuItem::Kind::separator ? "-" : item.title);
    return result;
}

// The result points into the given vector, which must outlive it. Only the top level is searched,
// not the children of a submenu, and a missing title throws so that the test fails at once.
const MenuItem& find(const std::vector<MenuItem>& items, const std::string& title) {
    for (const MenuItem& item : items)
        if (item.title == title) return item;
    throw std::runtime_error("no menu item " + title);
}

TEST(LayoutsSection, PresetsAlwaysAndSavedTilesWhileExpanded) {
    SectionWorld none(0);
    none.state.setExpanded(PanelState::Disclosure::layouts, true);
    EXPECT_EQ(none.titles(), (std::vector<std::string>{"Auto Grid", "Columns", "Rows", "Main + Stack"}));
    // With nothing saved there is nothing to unfold, so the row is absent even though the state
    // says expanded.
    EXPECT_EQ(none.section->disclosure(), std::nullopt);

    SectionWorld world(3);
    EXPECT_EQ(world.titles().size(), 4u);
    EXPECT_EQ(world.section->disclosure(), (LayoutsSection::Disclosure{"More (3)", false, false}));
    // Toggling goes through the same panel state that the other tests set directly with
    // setExpanded.
    world.section->toggleDisclosure();
    EXPECT_EQ(world.titles(),
              (std::vector<std::string>{"Auto Grid", "Columns", "Rows", "Main + Stack", "L1", "L2", "L3"}));
    EXPECT_EQ(world.section->disclosure()->title, "Show Less");
    world.state.focused.set(Item::disclosure(PanelState::Disclosure::layouts));
    EXPECT_TRUE(world.section->disclosure()->focused);
    world.section->toggleDisclosure();
    EXPECT_EQ(world.titles().size(), 4u);
}

TEST(LayoutsSection, TilesCarryFramesHotkeysAndFocus) {
    SectionWorld world(1);
    ASSERT_EQ(world.model->setLayoutHotkey(world.ids[0], Hotkey{18, {Hotkey::Modifiers::command, controlOptionKeys}}), std::nullopt);
    world.state.setExpanded(PanelState::Disclosure::layouts, true);
    world.previewCount = 5;
    // The hover is set before the tiles are taken, as a tile carries its highlight as a plain
    // value.
    world.section->hover(Item::layout(LayoutRef::saved(world.ids[0])), true);
    const auto tiles = world.section->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[0].hotkey, "\u2303\u2325L");
    EXPECT_EQ(tiles[1].hotkey, "\u2303\u2325V");
    world.model->updateSettings([](AppSettings& s) { s.disabledHotkeys.insert("preset.columns"); });
    // Asks for new tiles: `tiles` is a snapshot from before the setting changed and still has the
    // old caption.
    EXPECT_EQ(world.section->tiles()[1].hotkey, std::nullopt);
    // The preview count was raised to 5 before the snapshot, so columns is drawn for five windows.
    EXPECT_EQ(tiles[1].frames, LayoutPreset::columns.thumbnailFrames(5));
    EXPECT_FALSE(tiles[1].editable);
    const SavedLayout saved = *world.model->layout(world.ids[0]);
    EXPECT_EQ(tiles[2].dragPayload, "corvane-layout:preset:rows");
    // Compares the whole tile, so a saved layout's item, drag text, frames, hotkey caption and
    // hover are all covered at once.
    EXPECT_EQ(tiles[4], (LayoutsSection::Tile{Item::layout(LayoutRef::saved(saved.id)), ProjectLayout::saved(saved.id),
                                              "corvane-layout:saved:" + saved.id.uuidString(), "L1", saved.thumbnailFrames(), "\u2303\u2325\u23181", true, true}));

    world.section->click(tiles[2]);
    world.section->edit(tiles[2]); // presets have nothing to edit
    world.section->edit(tiles[4]);
    EXPECT_EQ(world.activated, std::vector<Item>{Item::layout(LayoutRef::preset(LayoutPreset::rows))});
    // One entry for two edit calls: the one on the rows preset was ignored.
    EXPECT_EQ(world.edited, std::vector<Uuid>{saved.id});
    world.section->add();
    EXPECT_EQ(world.state.editor.get(), PanelState::Editor::addLayout());
}

TEST(LayoutsSection, SavedTileMenuFollowsTheHotkeyAndTheProjects) {
    SectionWorld world(1);
    world.state.setExpanded(PanelState::Disclosure::layouts, true);
    // Fetches the tile anew each time, since its hotkey changes during the test and the menu
    // depends on it.
    const auto savedTile = [&world] { return world.section->tiles().back(); };
    const auto presetTile = world.section->tiles().front();
    EXPECT_EQ(titles(world.section->menu(savedTile())),
              (std::vector<std::string>{"Edit with Windows\u2026", "Rename\u2026", "Set Hotkey\u2026", "-",
                                        "Update to Current Arrangement", "-", "Delete"}));
    // A preset cannot be renamed, deleted or updated, so without any project its menu has nothing
    // to offer.
    EXPECT_TRUE(world.section->menu(presetTile).empty());

    world.model->createProject("Api", ProjectColor::blue(), std::nullopt);
    ASSERT_EQ(world.model->setLayoutHotkey(world.ids[0], Hotkey{18, {Hotkey::Modifiers::command, controlOptionKeys}}), std::nullopt);
    const auto menu = world.section->menu(savedTile());
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Edit with Windows\u2026", "Rename\u2026",
                                                      "Change Hotkey (\u2303\u2325\u23181)\u2026", "Remove Hotkey",
                                                      "Use for Project", "-", "Update to Current Arrangement", "-",
                                                      "Delete"}));
    EXPECT_TRUE(find(menu, "Delete").destructive);
    EXPECT_EQ(titles(world.section->menu(presetTile)), std::vector<std::string>{"Use for Project"});

    // Left over from an earlier attempt; opening the hotkey editor from the menu must clear it, or
    // it would show for the new one.
    world.state.hotkeyMessage.set("Taken by another app");
    find(menu, "Change Hotkey (\u2303\u2325\u23181)\u2026").action();
    EXPECT_EQ(world.state.hotkeyMessage.get(), std::nullopt);
    EXPECT_EQ(world.state.editor.get(), PanelState::Editor::layoutHotkey(world.ids[0]));
    // The actions below all come from the menu taken above, so they have to work after the state
    // has moved on.
    find(menu, "Rename\u2026").action();
    EXPECT_EQ(world.state.editor.get(), PanelState::Editor::renameLayout(world.ids[0]));
    find(menu, "Edit with Windows\u2026").action();
    EXPECT_EQ(world.edited, world.ids);
    find(menu, "Remove Hotkey").action();
    EXPECT_EQ(world.model->layout(world.ids[0])->hotkey, std::nullopt);

    find(menu, "Delete").action();
    // Only the four presets are left, although the section is still expanded.
    EXPECT_EQ(world.titles().size(), 4u) << "gone at once, without confirmation";
}

TEST(LayoutsSection, UseForProjectTogglesReplaceOrClearTheProjectsLayout) {
    SectionWorld world(1);
    const Uuid api = world.model->createProject("Api", ProjectColor::blue(), std::nullopt)->id;
    const Uuid web = world.model->createProject("Web", ProjectColor::blue(), std::nullopt)->id;
    world.model->assignLayout(ProjectLayout::preset(LayoutPreset::rows), api);
    world.model->assignLayout(ProjectLayout::saved(world.ids[0]), web);
    const auto layoutOf = [&world](const Uuid& id) { return world.model->projectLibrary().get().project(id)->layout; };

    // Has one child per project in the order they were made, checked when that project already
    // uses this layout: "Api" is on rows, "Web" on "L1".
    auto menu = world.section->useForProjectMenu(ProjectLayout::saved(world.ids[0]));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->children.size(), 2u);
    EXPECT_EQ(menu->children[0].title, "Api");
    EXPECT_FALSE(menu->children[0].checked);
    EXPECT_TRUE(menu->children[1].checked);
    // An unchecked child assigns the layout, a checked one clears it; "Web" was checked when the
    // menu was built, so its action below removes the layout.
    menu->children[0].action();
    EXPECT_EQ(layoutOf(api), ProjectLayout::saved(world.ids[0])) << "replaces the project's other layout";
    menu->children[1].action();
    EXPECT_EQ(layoutOf(web), std::nullopt) << "unchecking leaves the project without a layout";
}

} // namespace
} // namespace corvane
