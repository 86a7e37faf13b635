/*
 * Checks the projects section as a whole: which form it takes, what its stack, cards and context
 * menu contain, and what their actions do to the model and the panel state. The section computes
 * its content on request from the number of projects, the expansion and the active project, so
 * tests change one of these and ask again. Cards, stacks and menus already handed out keep the
 * values they were built with, but their actions still work on the current model. Focus, selection
 * and the open editor are shared panel state, which the tests both set and read.
 */
#include "app/projects/ProjectsSection.hpp"

#include "app/model/WindowDrag.hpp"
#include "app/projects/tests/ProjectsTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::SectionWorld;
using Content = ProjectsSection::Content;
using Item = PanelState::Item;
using Group = PanelState::Disclosure;

TEST(ProjectsSection, TheFormFollowsTheNumberOfProjectsAndTheExpansion) {
    SectionWorld world;
    struct Expect {
        std::optional<std::string> trailing;
        std::optional<bool> disclosure;
        bool toggle;
        Content content;
    };
    // Compares the four results that depend on the same state together, so that a form with the
    // wrong header or toggle is caught too.
    const auto check = [&world](const Expect& e, const char* when) {
        EXPECT_EQ(world.section->headerTrailing(), e.trailing) << when;
        EXPECT_EQ(world.section->disclosure(), e.disclosure) << when;
        EXPECT_EQ(world.section->showsReopenToggle(), e.toggle) << when;
        EXPECT_EQ(world.section->content(), e.content) << when;
    };
    check({std::nullopt, std::nullopt, false, Content::empty}, "none");
    EXPECT_TRUE(world.section->cards().empty());
    EXPECT_EQ(world.section->stack(), std::nullopt);
    // Adding creates nothing by itself: it activates the new project badge, which the world
    // records.
    world.section->add();
    EXPECT_EQ(world.activated, std::vector<Item>{Item::badge(PanelState::Badge::newProject)});

    world.project();
    // The hotkey range ends at the number of projects, so one project reads 1–1. A single project
    // has nothing to expand and thus no disclosure.
    check({"\u2303\u23251\u20131", std::nullopt, true, Content::single}, "one");
    EXPECT_EQ(world.section->cards().size(), 1u);
    world.project();
    check({"\u2303\u23251\u20132", false, true, Content::stack}, "two");
    // The stack stands in for the cards while collapsed; the list of cards is filled only in the
    // single and expanded forms.
    EXPECT_TRUE(world.section->cards().empty());
    world.section->toggleDisclosure();
    check({"\u2303\u23251\u20132", true, true, Content::list}, "expanded");
    EXPECT_EQ(world.section->cards().size(), 2u);
    // Two and ten make twelve projects, but the hotkey range stops at 9.
    for (int i = 0; i < 10; ++i) world.project();
    check({"\u2303\u23251\u20139", true, true, Content::list}, "twelve");
    world.section->toggleDisclosure();
    EXPECT_EQ(world.section->content(), Content::stack);
}

TEST(ProjectsSection, TheEditorsOfProjectsShowHere) {
    SectionWorld world;
    EXPECT_FALSE(world.section->showsEditor());
    world.state.editor.set(PanelState::Editor::newProject());
    EXPECT_TRUE(world.section->showsEditor());
    world.state.editor.set(PanelState::Editor::editProject(Uuid::random()));
    EXPECT_TRUE(world.section->showsEditor());
    // A layout editor is open here, so the section must look at the kind of editor and not just at
    // whether there is one.
    world.state.editor.set(PanelState::Editor::addLayout());
    EXPECT_FALSE(world.section->showsEditor());
}

TEST(ProjectsSection, TheStackShowsTheActiveProjectOnTopAndTwoBehind) {
    SectionWorld world;
    std::vector<Uuid> ids;
    // Only the fourth project gets a window, which tells its members from the others' when it
    // comes out on top.
    for (int i = 0; i < 5; ++i) ids.push_back(world.project(i == 3 ? std::vector{world.numbers[0]} : std::vector<WindowNumber>{}));
    EXPECT_EQ(world.section->topProject()->id, ids[0]) << "no active project: the first";
    world.model->activateProject(ids[3]);
    // The active project is set as activation runs on the loop, so time has to pass before the
    // stack can be checked.
    world.loop.advance(1);
    ASSERT_EQ(world.model->projectLibrary().get().activeProjectID, ids[3]);
    const auto stack = world.section->stack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->fields().top.id, ids[3]);
    // The cards behind are the first two projects in library order with the top one left out: ids
    // 0 and 1 when 3 is on top. The count still covers all 5.
    ASSERT_EQ(stack->fields().behind.size(), 2u);
    EXPECT_EQ(stack->fields().behind[0].id, ids[0]);
    EXPECT_EQ(stack->fields().behind[1].id, ids[1]);
    EXPECT_EQ(stack->fields().count, 5u);
    EXPECT_TRUE(stack->fields().isActive);
    EXPECT_EQ(stack->fields().members.size(), 1u);
    EXPECT_FALSE(stack->fields().isFocused);
    world.state.focused.set(Item::disclosure(Group::projects));
    EXPECT_TRUE(world.section->stack()->fields().isFocused);
    // The stack is hovered as the section's disclosure, the item that has the focus already, so
    // the focus stays where it is.
    world.section->hoverStack(true);
    EXPECT_EQ(world.state.focused.get(), Item::disclosure(Group::projects));

    world.model->deleteProject(ids[3]);
    EXPECT_EQ(world.section->topProject()->id, ids[0]) << "the active one went: the first";
    world.section->expand();
    EXPECT_EQ(world.section->content(), Content::list) << "a click or a drag over the stack expands";
}

TEST(ProjectsSection, ADropOnTheStackAddsToTheTopAndClearsTheSelectionWhenAccepted) {
    SectionWorld world;
    const Uuid first = world.project();
    world.project();
    const std::string payload = WindowDrag::open(world.numbers[1]).text();
    // Two windows are selected but one is dropped. An accepted drop still clears the whole
    // selection, not just the part it used.
    world.state.selection.set({payload, WindowDrag::open(world.numbers[2]).text()});
    EXPECT_TRUE(world.section->dropOnTop({payload}));
    EXPECT_TRUE(world.state.selection.get().empty());
    // With no active project the top is the first one, so that is where the window must have gone.
    EXPECT_EQ(world.model->members(world.get(first)).size(), 1u);

    // Sets the selection again to show that a refused drop leaves it alone, so that the user can
    // try elsewhere.
    world.state.selection.set({payload});
    EXPECT_FALSE(world.section->dropOnTop({payload})) << "already a member";
    EXPECT_EQ(world.state.selection.get(), std::vector<std::string>{payload});
    EXPECT_FALSE(world.section->dropOnTop({"not a payload"}));

    world.section->deleteTop();
    EXPECT_EQ(world.model->projectLibrary().get().project(first), nullptr);
}

TEST(ProjectsSection, CardsCarryTheirStateHotkeyAndWiring) {
    SectionWorld world;
    std::vector<Uuid> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(world.project());
    // Ten projects would show as a stack, and cards() would be empty; expanding makes it return
    // the list.
    world.state.setExpanded(Group::projects, true);
    world.model->updateProject(ids[0], [&world](Project& p) {
        p.members.push_back(ProjectMember{.id = Uuid::random(), .bundleID = testing::ProjectWorld::terminalID,
                                          .title = "gone"});
    });
    world.state.focused.set(Item::project(ids[1]));
    auto cards = world.section->cards();
    ASSERT_EQ(cards.size(), 10u);
    EXPECT_EQ(cards[0].fields().hotkey, "\u2303\u23251");
    // Hotkeys go by position: index 0 has 1 and index 8 has 9, the last there is.
    EXPECT_EQ(cards[8].fields().hotkey, "\u2303\u23259");
    EXPECT_EQ(cards[9].fields().hotkey, std::nullopt) << "no hotkey for the tenth project";
    EXPECT_TRUE(cards[1].fields().isFocused);
    EXPECT_FALSE(cards[0].fields().isFocused);
    EXPECT_FALSE(cards[0].fields().isActive);
    EXPECT_EQ(cards[0].fields().assigned, AssignedLayoutBadge(world.get(ids[0]), *world.model));
    EXPECT_TRUE(cards[0].hasDelete());

    // Hotkeys are switched off by name, and the names count from 1: "project.1" takes the hotkey
    // from the card at index 0.
    world.model->updateSettings([](AppSettings& s) { s.disabledHotkeys.insert("project.1"); });
    EXPECT_EQ(world.section->cards()[0].fields().hotkey, std::nullopt);

    // The card does not activate the project itself but passes the item on, which the world
    // records. Hovering, by contrast, sets the focus directly.
    cards[2].activate();
    EXPECT_EQ(world.activated, std::vector<Item>{Item::project(ids[2])});
    world.section->hoverCard(ids[3], true);
    EXPECT_EQ(world.state.focused.get(), Item::project(ids[3]));

    // The selection has nothing to do with the window dropped; it is cleared all the same once the
    // card accepts the drop.
    world.state.selection.set({"x"});
    EXPECT_TRUE(cards[4].drop({WindowDrag::open(world.numbers[0]).text()}));
    EXPECT_TRUE(world.state.selection.get().empty());
    EXPECT_TRUE(world.model->projectBindings().get().contains(world.numbers[0], world.get(ids[4])));

    cards[5].deleteProject();
    EXPECT_EQ(world.model->projectLibrary().get().projects.size(), 9u);
    EXPECT_TRUE(world.section->animatesRemoval());
    // animatesRemoval follows the current Reduce Motion setting, so no new section is needed to
    // see the change.
    world.desktop.setReduceMotion(true);
    EXPECT_FALSE(world.section->animatesRemoval());
}

TEST(ProjectsSection, ACardReopensAClosedMemberOnce) {
    SectionWorld world;
    const Uuid id = world.project({world.numbers[0], world.numbers[1]});
    // Leaves a member without a window, the one kind of row that can be reopened.
    world.close(world.numbers[1]);
    auto card = world.section->card(world.get(id), 0);
    const auto rows = card.rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_FALSE(rows[1].window);
    const std::size_t before = world.model->windows().get().size();
    card.reopen(rows[1].member);
    // Runs just the pending work, so that the reopening is seen while under way. The model lists
    // it as "member:" and the id until the window is there, and the row takes isOpening from that.
    world.loop.runPending();
    EXPECT_TRUE(world.model->reopening().get().contains("member:" + rows[1].member.uuidString()));
    EXPECT_TRUE(world.section->card(world.get(id), 0).rows()[1].isOpening);
    card.reopen(rows[0].member); // has a window: no closed entry, nothing
    // Enough time for the new window to open and be matched to its member. Exactly one window more
    // shows that the call for the open member had no effect.
    world.loop.advance(6);
    EXPECT_EQ(world.model->windows().get().size(), before + 1);
    EXPECT_TRUE(world.section->card(world.get(id), 0).rows()[1].window.has_value());
}

TEST(ProjectsSection, TheMenuListsItsEntriesByWhatTheProjectHas) {
    SectionWorld world;
    const Uuid bare = world.project();
    // New projects start with a layout, so it has to be taken away first; otherwise "Remove
    // Layout" would be listed. "Remove Window" is missing because the project has no members.
    world.model->assignLayout(std::nullopt, bare);
    EXPECT_EQ(testing::titles(world.section->menu(world.get(bare))),
              (std::vector<std::string>{"Edit\u2026", "Color", "Layout", "Minimize Other Windows", "-",
                                        "Delete Project"}));

    const Uuid full = world.project({world.numbers[0], world.numbers[1]});
    world.close(world.numbers[1]);
    // This menu is built once and its actions are run through most of the test. Its entries and
    // checkmarks are those of this moment, so a later state is read from a new menu.
    const auto menu = world.section->menu(world.get(full));
    EXPECT_EQ(testing::titles(menu),
              (std::vector<std::string>{"Edit\u2026", "Color", "Layout", "Remove Layout", "Minimize Other Windows",
                                        "Remove Window", "-", "Delete Project"}));
    EXPECT_TRUE(testing::find(menu, "Delete Project").destructive);
    const auto& windows = testing::find(menu, "Remove Window").children;
    ASSERT_EQ(windows.size(), 2u);
    // An open member is listed with its app and title, a closed one with its stored title and a
    // remark. Both can be removed; the closed one goes below.
    EXPECT_EQ(windows[0].title, "Terminal \u2014 w1");
    EXPECT_EQ(windows[1].title, "w2 (not open)");
    windows[1].action();
    EXPECT_EQ(world.get(full).members.size(), 1u);

    testing::find(menu, "Edit\u2026").action();
    EXPECT_EQ(world.state.editor.get(), PanelState::Editor::editProject(full));
    // Clears the editor, so that the next check proves "Custom…" opened it: a custom color is
    // picked in the project's editor and not in the menu.
    world.state.editor.set(std::nullopt);
    testing::find(testing::find(menu, "Color").children, "Custom\u2026").action();
    EXPECT_EQ(world.state.editor.get(), PanelState::Editor::editProject(full));

    // This entry is a real switch, unlike the color and layout entries: run once it turns on, run
    // again from a new menu it turns off.
    testing::find(menu, "Minimize Other Windows").action();
    EXPECT_TRUE(world.get(full).minimizeOthers);
    EXPECT_TRUE(testing::find(world.section->menu(world.get(full)), "Minimize Other Windows").checked);
    testing::find(world.section->menu(world.get(full)), "Minimize Other Windows").action();
    EXPECT_FALSE(world.get(full).minimizeOthers);

    testing::find(menu, "Remove Layout").action();
    EXPECT_EQ(world.get(full).layout, std::nullopt);
    testing::find(menu, "Delete Project").action();
    EXPECT_EQ(world.model->projectLibrary().get().project(full), nullptr) << "at once, without confirmation";
}

TEST(ProjectsSection, ColorAndLayoutTogglesTurnOnButNeverOff) {
    SectionWorld world;
    ASSERT_TRUE(world.model->saveCurrentLayout("Desk"));
    const Uuid desk = world.model->library().get().layouts.back().id;
    const Uuid id = world.project();
    const auto menu = world.section->menu(world.get(id));

    const auto& colors = testing::find(menu, "Color").children;
    // The presets run from Blue at index 0 to Graphite at index 9, and "Custom…" is among the
    // entries as well.
    ASSERT_EQ(colors.size(), 12u);
    EXPECT_EQ(colors[0].title, "Blue");
    EXPECT_TRUE(colors[0].checked);
    EXPECT_EQ(colors[9].title, "Graphite");
    colors[0].action(); // on already: nothing
    EXPECT_EQ(world.get(id).color, ProjectColor::blue());
    // Picking another color replaces the first; that is the only way an entry loses its checkmark.
    colors[7].action();
    EXPECT_EQ(world.get(id).color, ProjectColor::green());

    const auto& layouts = testing::find(menu, "Layout").children;
    // Separators take up an index too, so Auto Grid is 2 and the saved layout "Desk" is 7, after
    // the second separator.
    EXPECT_EQ(testing::titles(layouts), (std::vector<std::string>{"None", "-", "Auto Grid", "Columns", "Rows",
                                                                  "Main + Stack", "-", "Desk"}));
    EXPECT_TRUE(layouts[2].checked) << "new projects use the auto grid";
    // Choosing the layout in use must leave it set and not clear it. Clearing is done by "None" at
    // index 0, which stores nullopt.
    layouts[2].action();
    EXPECT_EQ(world.get(id).layout, ProjectLayout::preset(LayoutPreset::autoGrid));
    layouts[7].action();
    EXPECT_EQ(world.get(id).layout, ProjectLayout::saved(desk));
    layouts[0].action();
    EXPECT_EQ(world.get(id).layout, std::nullopt);
    // "None" is a choice like the others: its binding is on when the project has no layout.
    EXPECT_TRUE(ProjectsSection::layoutBinding(world.get(id), std::nullopt));
    // False is what a control writes when its checked entry is clicked again. Ignoring it keeps
    // one choice on until another replaces it.
    world.section->setLayoutBinding(world.get(id), ProjectLayout::preset(LayoutPreset::rows), false);
    EXPECT_EQ(world.get(id).layout, std::nullopt) << "writing off does nothing";
    world.section->setLayoutBinding(world.get(id), ProjectLayout::preset(LayoutPreset::rows), true);
    EXPECT_EQ(world.get(id).layout, ProjectLayout::preset(LayoutPreset::rows));
}

TEST(ProjectsSection, ListCardsEnterFromAnOffsetCappedAtTheFifth) {
    // Each card starts 8 further off than the one before until index 4, 4 × -8 = -32. Without the
    // cap, cards far down a long list would come in from ever farther away.
    const double expected[] = {0, -8, -16, -24, -32, -32, -32};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(ProjectsSection::insertionOffset(i), expected[i]);
}

} // namespace
} // namespace corvane
