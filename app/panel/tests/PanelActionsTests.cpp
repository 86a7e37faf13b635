// The panel's dispatcher, its keyboard and the focus movement over the
// navigation grid.
#include "app/panel/PanelController.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/PanelViewData.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeFloatingPanel;
using testing::FakePanelPlatform;
using testing::ModelWorld;
using Item = PanelState::Item;
using Badge = PanelState::Badge;
using Direction = PanelState::Direction;
using Disclosure = PanelState::Disclosure;

// The first four tiles are the presets in the order of allCases, the rest are saved layouts told
// apart by the last digit of their id. The text before it leaves room for one digit, so n must
// stay below 10: tile(5) gives an id ending in 5, while 10 would make the id one character too
// long.
Item tile(std::size_t n) {
    if (n < 4) return Item::layout(PanelState::LayoutRef::preset(LayoutPreset::allCases()[n]));
    return Item::layout(PanelState::LayoutRef::saved(
        Uuid::fromString("00000000-0000-0000-0000-00000000000" + std::to_string(n)).value()));
}

// Five badges, two projects, six tiles four to a row, the layouts'
// disclosure and Quit, with an empty section among them.
std::vector<PanelState::Section> grid() {
    // A section pairs its items with the number of columns they are laid out in. The cases pick
    // sections by position, so the order of the returned list counts: 0 badges, 1 projects, 2 the
    // empty one, 3 tiles, 4 the disclosure, 5 Quit.
    PanelState::Section badges{{}, 5};
    for (const auto badge : PanelState::allBadges)
        badges.items.push_back(Item::badge(badge));
    PanelState::Section projects{
        {Item::project(Uuid::fromString("10000000-0000-0000-0000-000000000001").value()),
         Item::project(Uuid::fromString("10000000-0000-0000-0000-000000000002").value())},
        1};
    // Six tiles at four columns make one full row, 0 to 3, and a short one, 4 and 5. The cases
    // about a missing column rest on that short row.
    PanelState::Section tiles{{}, 4};
    for (std::size_t n = 0; n < 6; ++n)
        tiles.items.push_back(tile(n));
    return {
        badges, projects, {{}, 1}, tiles, {{Item::disclosure(Disclosure::layouts)}, 1}, {{Item::quit()}, 1}};
}

// Entering a section from above, the column picks an item by position and is held to the last one:
// b2 is in column 2, the projects have positions 0 and 1, so the focus lands on p2. Entering from
// below, the column counts within the last row, so the disclosure in column 0 leads up to tile(4).
// Inside the tiles, down adds four: tile(1) reaches tile(5), while tile(2) would reach 6 and ends
// on 5.
TEST(PanelNavigation, FocusMovesOverTheGridAndStopsAtItsEnds) {
    const auto sections = grid();
    const Item b0 = sections[0].items[0], b2 = sections[0].items[2], b4 = sections[0].items[4];
    const Item p1 = sections[1].items[0], p2 = sections[1].items[1];
    const Item d = sections[4].items[0], quit = Item::quit();
    struct Case {
        const char* name;
        std::optional<Item> from;
        Direction direction;
        Item to;
    };
    const std::vector<Case> cases{
        {"nothing focused: the first item, whatever the key", std::nullopt, Direction::up, b0},
        {"a focus outside the grid: the first item", Item::closedWindow("recent:1"), Direction::down, b0},
        {"down from a badge to the project of its column", b0, Direction::down, p1},
        {"down from a badge beyond the projects: the last project", b2, Direction::down, p2},
        {"down past an empty section", p2, Direction::down, tile(0)},
        {"down within the tiles", tile(1), Direction::down, tile(5)},
        {"down from a column the short last row lacks: the last tile", tile(2), Direction::down, tile(5)},
        {"down from the last row to the disclosure", tile(5), Direction::down, d},
        {"up from the disclosure to the first tile of the last row", d, Direction::up, tile(4)},
        {"up within the tiles", tile(4), Direction::up, tile(0)},
        {"up from the tiles to the last project row", tile(0), Direction::up, p2},
        {"up from the first project to the badge of its column", p1, Direction::up, b0},
        {"right to the next section's first item", b4, Direction::right, p1},
        {"left to the previous section's last item", p1, Direction::left, b4},
        {"next and previous as right and left", tile(3), Direction::next, tile(4)},
        {"previous across the empty section", tile(0), Direction::previous, p2},
        {"left on the first badge stays", b0, Direction::left, b0},
        {"up in the first section stays", b2, Direction::up, b2},
        {"right on Quit stays", quit, Direction::right, quit},
        {"down on Quit stays", quit, Direction::down, quit},
    };
    for (const auto& c : cases) {
        // A new state for each case keeps the focus and the keyboard flag of one move from
        // reaching the next.
        PanelState state([] { return false; });
        state.sections = sections;
        // Setting the focus directly lets a case begin on an item that no section holds, as
        // happens when a group is expanded and its disclosure leaves the grid.
        state.focused.set(c.from);
        state.move(c.direction);
        EXPECT_EQ(state.focused.get(), c.to) << c.name;
        // A move turns the keyboard flag on even when the focus has nowhere to go, as with left on
        // the first badge.
        EXPECT_TRUE(state.keyboardActive.get()) << c.name;
    }
    // There is a section here but no item in it, so the fallback to the first item finds nothing
    // and the focus must stay unset.
    PanelState empty([] { return false; });
    empty.sections = {{{}, 1}};
    empty.move(Direction::next);
    EXPECT_FALSE(empty.focused.get()) << "an empty grid focuses nothing";
}

// Both ends are compared exactly, so an animation starts at its origin and finishes on its target
// without a remainder. Between them the curve is near 1 at 0.2 and above 1 at 0.25, so callers
// must accept values beyond 1.
TEST(PanelNavigation, TheSpringSettles) {
    EXPECT_EQ(PanelSpring::progress(0), 0);
    EXPECT_NEAR(PanelSpring::progress(0.2), 1, 0.01);
    EXPECT_GT(PanelSpring::progress(0.25), 1) << "a slight overshoot";
    EXPECT_EQ(PanelSpring::progress(PanelSpring::settleDuration), 1);
}

// The model and controller are built by make() and not by the fixture, so a test can first add
// terminals and write library files. The controller is declared after the model and the platform
// it is built on, and is therefore destroyed before them.
class PanelActionsTest : public ::testing::Test {
protected:
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;
    // Not owned here: it points at the platform's panel and is null until make() has run, so
    // open(), closing() and the key tests need make() first.
    FakeFloatingPanel* panel = nullptr;

    // The model is started and its queued work run before the controller exists, so the controller
    // begins with a model that has settled. The panel pointer is taken last, once the controller
    // has been constructed.
    void make() {
        model = world.makeModel();
        model->start();
        world.loop.runPending();
        controller = std::make_unique<PanelController>(*model, platform);
        panel = platform.panel;
    }
    PanelState& state() { return controller->state(); }
    // Leaves the panel fully shown, with no fade and with the work queued by opening done, such as
    // the refresh of the window list. A fade-out should be finished before this is called, because
    // a click on the status item during one closes the panel again.
    void open() {
        controller->statusItemClicked();
        panel->finishFade();
        world.loop.runPending();
    }
    // True only between the start of a fade-out and finishFade(), which is why the tests check it
    // before they finish the fade.
    bool closing() const { return panel->fade && panel->fade->to == 0; }
    // The result tells whether the panel used the key. False means that the key goes on to
    // whatever else would receive it, such as a text field.
    bool type(std::uint16_t code, std::uint8_t modifiers = 0, const char* character = "") {
        return platform.type(testing::key(code, modifiers, character));
    }
    // Call this before make(), so that the file is there when the model starts. The ids are
    // random, so a test has to read them back from the model's library; the names are p0, p1 and
    // so on.
    void writeProjects(int count) {
        ProjectLibrary projects;
        for (int i = 0; i < count; ++i)
            projects.projects.push_back(Project{.id = Uuid::random(), .name = "p" + std::to_string(i)});
        JSONFile<ProjectLibrary>(world.documents() / "projects.json").save(projects);
    }
};

// Items fall into two kinds: those that work inside the panel, such as the project editor and the
// groups, leave it open, and those that lead to another window start the fade-out at once.
TEST_F(PanelActionsTest, BadgesOpenTheirWindowsOrEditorsAndTheGroupsToggle) {
    make();
    open();
    controller->activate(Item::badge(Badge::newProject));
    EXPECT_EQ(state().editor.get(), PanelState::Editor::newProject());
    EXPECT_FALSE(panel->fade) << "the panel stays open";

    controller->activate(Item::disclosure(Disclosure::layouts));
    EXPECT_TRUE(state().expanded.get().contains(Disclosure::layouts));
    // The same item is activated twice because activating a disclosure flips its group, with no
    // separate item for collapsing.
    controller->activate(Item::disclosure(Disclosure::layouts));
    EXPECT_FALSE(state().expanded.get().contains(Disclosure::layouts));

    controller->activate(Item::badge(Badge::settings));
    EXPECT_TRUE(closing());
    ASSERT_TRUE(world.windows.settings);
    EXPECT_TRUE(world.windows.settings->visible);
    // The fade-out has to end here, or the click in open() would count as one during closing and
    // leave the panel shut.
    panel->finishFade();

    open();
    controller->activate(Item::badge(Badge::history));
    EXPECT_TRUE(closing()) << "closed before the history window shows";
    ASSERT_TRUE(world.windows.history);
    EXPECT_EQ(world.windows.history->shown, 1);

    controller->activate(Item::quit());
    // Quitting is queued on the loop and does not happen inside activate(), so the count can be
    // read only after the loop has run.
    world.loop.runPending();
    EXPECT_EQ(platform.terminations, 1);
}

TEST_F(PanelActionsTest, AWindowIsRaisedAndAGoneWindowOnlyClosesThePanel) {
    const Pid terminal = world.addTerminal({{"one"}, {"two", {200, 200, 600, 400}, true}});
    // The second application gives the check on the frontmost one something to tell the terminal
    // apart from.
    world.addApplication("com.googlecode.iterm2", {{"other"}});
    make();
    open();
    const auto& windows = model->windows().get();
    const auto minimized =
        std::find_if(windows.begin(), windows.end(), [](auto& w) { return w.isMinimized; });
    ASSERT_NE(minimized, windows.end());
    // The number is copied out while the iterator is valid, since raising the window can change
    // the model's list that it points into.
    const WindowNumber number = minimized->windowID;
    controller->activate(Item::availableWindow(number));
    EXPECT_TRUE(closing());
    // Activating a minimised window takes three effects together: it is restored, its application
    // comes to the front and it is first in the window order. Each is checked on the desktop, not
    // in the model.
    EXPECT_FALSE(world.desktop.window(number).setup.minimized);
    EXPECT_EQ(world.desktop.frontmost(), terminal) << "its application comes to the front";
    EXPECT_EQ(world.desktop.frontToBack().front(), number) << "raised in front";
    panel->finishFade();

    open();
    const std::size_t beeps = world.desktop.beepCount();
    // This number stands for a window that went away after the panel listed it. The panel closes
    // as usual, and the unchanged beep count shows that the miss stays silent.
    controller->activate(Item::window(9999));
    EXPECT_TRUE(closing());
    EXPECT_EQ(world.desktop.beepCount(), beeps) << "nothing is reported";
}

TEST_F(PanelActionsTest, AClosedEntryIsReopenedAndAProjectIsSwitchedTo) {
    world.addTerminal({{"one"}, {"two", {200, 200, 600, 400}, true}});
    writeProjects(1);
    make();
    open();
    // This is a copy, so the entry and its id stay usable while reopening the window changes the
    // model's own sections.
    const auto closed = model->windowSections().closed;
    ASSERT_EQ(closed.size(), 1u) << "the minimised window";
    const auto* minimized = closed.front().source.asMinimized();
    ASSERT_TRUE(minimized);
    const WindowNumber number = minimized->window;
    controller->activate(Item::closedWindow(closed.front().id()));
    EXPECT_TRUE(closing());
    // Reopening goes on after activate() has returned, so the loop is given a second before the
    // window's state is read.
    world.loop.advance(1);
    EXPECT_FALSE(world.desktop.window(number).setup.minimized) << "restored";
    panel->finishFade();

    open();
    const std::size_t beeps = world.desktop.beepCount();
    controller->activate(Item::closedWindow("recent:gone"));
    EXPECT_EQ(world.desktop.beepCount(), beeps) << "an entry that is gone does nothing more";
    panel->finishFade();

    open();
    // Opening the panel resets the groups, so the group is expanded only now. The switch must then
    // collapse it again, which would go unnoticed if it had been collapsed from the start.
    state().setExpanded(Disclosure::projects, true);
    const Uuid project = model->projectLibrary().get().projects.front().id;
    // The project was written without members, so the beep is the only sign that the switch took
    // place. The count is taken just before, to leave out earlier beeps.
    const std::size_t before = world.desktop.beepCount();
    controller->activate(Item::project(project));
    EXPECT_TRUE(closing());
    EXPECT_FALSE(state().expanded.get().contains(Disclosure::projects));
    world.loop.advance(1);
    EXPECT_GT(world.desktop.beepCount(), before) << "the switch ran: a project without windows beeps";
}

TEST_F(PanelActionsTest, TheSavedLayoutThatWasDeletedOnlyClosesAndAPresetArranges) {
    world.addTerminal({{"one", {10, 40, 300, 200}}, {"two", {50, 80, 300, 200}}});
    make();
    open();
    const std::size_t beeps = world.desktop.beepCount();
    // A random id matches no saved layout, as when one is deleted while the panel still shows it.
    controller->activate(Item::layout(PanelState::LayoutRef::saved(Uuid::random())));
    EXPECT_TRUE(closing());
    // An arrangement needs time on the loop, so the two seconds pass before the checks; without
    // them a late arrangement would be missed.
    world.loop.advance(2);
    EXPECT_EQ(world.desktop.beepCount(), beeps);
    EXPECT_FALSE(controller->isEnabled(Badge::undo)) << "nothing was arranged";
    panel->finishFade();

    open();
    controller->activate(Item::layout(PanelState::LayoutRef::preset(LayoutPreset::columns)));
    EXPECT_TRUE(closing());
    world.loop.advance(2);
    EXPECT_TRUE(controller->isEnabled(Badge::undo)) << "the arrangement can be undone";
    EXPECT_FALSE(controller->isEnabled(Badge::redo));
    panel->finishFade();

    open();
    // Undo and redo may be pressed several times in a row, and neither starts a fade. The loop has
    // to run after the undo before redo becomes available.
    controller->activate(Item::badge(Badge::undo));
    EXPECT_FALSE(panel->fade) << "undo keeps the panel open";
    world.loop.advance(2);
    EXPECT_TRUE(controller->isEnabled(Badge::redo));
    controller->activate(Item::badge(Badge::redo));
    EXPECT_FALSE(panel->fade);
}

TEST_F(PanelActionsTest, CheckForUpdatesClosesThePanelBringsTheApplicationForwardThenChecks) {
    make();
    open();
    std::vector<std::string> requests;
    // Each request is noted with the panel's state at that moment and its first word. A text
    // starting with "Activated" that arrives during the fade-out becomes "closing, Activated", so
    // one comparison of the list checks the order of all three steps.
    world.desktop.onRequest = [&](const std::string& text) {
        requests.push_back((closing() ? "closing, " : "open, ") + text.substr(0, text.find(' ')));
    };
    PanelViewData::chooseMenuEntry(*controller, PanelViewData::MenuEntry::Kind::checkForUpdates);
    EXPECT_EQ(requests, (std::vector<std::string>{"closing, Activated", "closing, Checked"}));
    EXPECT_EQ(world.desktop.updateFramework().checks().size(), 1u);

    // While the framework is busy the entry cannot be chosen: nothing happens.
    open();
    requests.clear();
    world.desktop.updateFramework().setCanCheck(false);
    PanelViewData::chooseMenuEntry(*controller, PanelViewData::MenuEntry::Kind::checkForUpdates);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(closing());
}

TEST_F(PanelActionsTest, ShortcutTextsAndThePreviewWindowCount) {
    make();
    EXPECT_EQ(controller->shortcut(Badge::undo), "⌃⌥Z");
    EXPECT_EQ(controller->shortcut(Badge::redo), "⌃⌥⇧Z");
    EXPECT_EQ(controller->shortcut(Badge::newProject), "⌘N");
    EXPECT_EQ(controller->shortcut(Badge::history), std::nullopt);
    EXPECT_EQ(controller->shortcut(Badge::settings), "⌘,");
    // The shortcut text is looked up in the current settings on each call, so clearing the hotkey
    // takes effect on the controller that already exists.
    model->updateSettings(
        [](AppSettings& settings) { settings.setHotkey(std::nullopt, HotkeyAction::undo()); });
    EXPECT_EQ(controller->shortcut(Badge::undo), std::nullopt) << "the undo hotkey was turned off";

    EXPECT_EQ(controller->previewWindowCount(), 3) << "no window";
    // Each pair is the number of windows and the number drawn, which is held between 2 and 6: one
    // window draws 2, five draw 5 and eight draw 6. No window at all is a case of its own and
    // draws 3, not 2.
    const std::vector<std::pair<int, int>> counts{{1, 2}, {2, 2}, {5, 5}, {8, 6}};
    // The count carries over from row to row, so each row adds only the difference: 1, 1, 3 and 3
    // new windows make totals of 1, 2, 5 and 8.
    int made = 0;
    for (const auto& [windows, drawn] : counts) {
        std::vector<testing::TerminalSetup> more;
        for (; made < windows; ++made)
            more.push_back({"w" + std::to_string(made)});
        world.addTerminal(more);
        model->refreshWindows();
        EXPECT_EQ(controller->previewWindowCount(), drawn) << windows << " windows";
    }
    world.addTerminal({{"hidden", {0, 0, 100, 100}, true}});
    model->refreshWindows();
    EXPECT_EQ(controller->previewWindowCount(), 6) << "minimised windows do not count";
}

TEST_F(PanelActionsTest, SaveLayoutOpensThePanelOnItsEditor) {
    make();
    controller->saveLayout();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(state().editor.get(), PanelState::Editor::saveLayout());
    panel->finishFade();
    // The editor is cleared so that the second call, now with the panel already open, has to set
    // it again to pass.
    state().editor.set(std::nullopt);
    controller->saveLayout();
    EXPECT_EQ(state().editor.get(), PanelState::Editor::saveLayout());
    controller->startAddLayout();
    EXPECT_EQ(state().editor.get(), PanelState::Editor::addLayout());
}

// The sections come in the order of the panel from top to bottom: badges, projects, layout tiles,
// the layouts' disclosure, the window groups and Quit. Each has to follow what is enabled,
// expanded and filled at the time of the call, or the keyboard would stop at things that are not
// shown.
TEST_F(PanelActionsTest, TheGridMirrorsThePanel) {
    writeProjects(2);
    LayoutLibrary layouts;
    layouts.layouts.push_back(SavedLayout{.id = Uuid::random(), .name = "Desk"});
    JSONFile<LayoutLibrary>(world.documents() / "layouts.json").save(layouts);
    world.addTerminal({{"zsh", {40, 60, 700, 500}}, {"make test", {300, 200, 600, 400}}});
    make();
    const auto& windows = model->windows().get();
    ASSERT_EQ(windows.size(), 2u);
    // The numbers are copied because the list is a reference into the model, which is changed
    // further down.
    const WindowNumber inProject = windows[0].windowID;
    const WindowNumber outside = windows[1].windowID;
    ASSERT_TRUE(model->addWindow(inProject, model->projectLibrary().get().projects[0].id));
    auto sections = controller->navigationSections();
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections[0].items, (std::vector{Item::badge(Badge::newProject), Item::badge(Badge::history),
                                              Item::badge(Badge::settings)}))
        << "undo and redo cannot act";
    // The column count follows the badges that can act, three here, so up and down match the row
    // as drawn and not the full set of five.
    EXPECT_EQ(sections[0].columns, 3u);
    EXPECT_EQ(sections[1].items, std::vector{Item::disclosure(Disclosure::projects)}) << "two projects stack";
    EXPECT_EQ(sections[2].items.size(), 4u);
    EXPECT_EQ(sections[2].columns, 4u);
    EXPECT_EQ(sections[3].items, std::vector{Item::disclosure(Disclosure::layouts)});
    EXPECT_EQ(sections[4].items,
              (std::vector{Item::disclosure(Disclosure::available), Item::disclosure(Disclosure::windows)}))
        << "a collapsed group is one stop; the empty closed group none";
    EXPECT_EQ(sections[5].items, std::vector{Item::quit()});

    state().setExpanded(Disclosure::projects, true);
    state().setExpanded(Disclosure::layouts, true);
    state().setExpanded(Disclosure::windows, true);
    // The sections are built anew on each call. The earlier list does not change when a group is
    // expanded, so it has to be fetched again.
    sections = controller->navigationSections();
    EXPECT_EQ(sections[1].items.size(), 2u);
    EXPECT_EQ(sections[2].items.back(), Item::layout(PanelState::LayoutRef::saved(layouts.layouts[0].id)));
    EXPECT_EQ(sections[4].items,
              (std::vector{Item::disclosure(Disclosure::available), Item::window(inProject)}))
        << "an expanded group has no disclosure stop";

    // A window of no project is a stop in its own group only, never twice.
    state().setExpanded(Disclosure::available, true);
    EXPECT_EQ(controller->navigationSections()[4].items,
              (std::vector{Item::availableWindow(outside), Item::window(inProject)}));
    // Taking the window out of its project moves it to the available group, where it again comes
    // before the other one. The windows group is still expanded but now holds nothing, so it adds
    // neither a disclosure nor an item.
    model->removeFromProject(model->projectLibrary().get().projects[0].members[0].id, inProject,
                             model->projectLibrary().get().projects[0].id);
    EXPECT_EQ(controller->navigationSections()[4].items,
              (std::vector{Item::availableWindow(inProject), Item::availableWindow(outside)}))
        << "without projects the open group is empty and no stop";
}

TEST_F(PanelActionsTest, ReturnFocusesFirstThenActsAndAnExpandedStackLosesItsStop) {
    writeProjects(2);
    make();
    open();
    // With nothing focused, Return only puts the focus on the first item. The second Return acts
    // on it, so a stray first press cannot set anything off.
    EXPECT_TRUE(type(36));
    EXPECT_EQ(state().focused.get(), Item::badge(Badge::newProject))
        << "the first enabled badge, nothing acted on";
    EXPECT_FALSE(state().editor.get());
    EXPECT_TRUE(type(36));
    EXPECT_EQ(state().editor.get(), PanelState::Editor::newProject());

    state().editor.set(std::nullopt);
    EXPECT_TRUE(type(125)); // down: the collapsed stack is one stop
    EXPECT_EQ(state().focused.get(), Item::disclosure(Disclosure::projects));
    EXPECT_TRUE(type(49)); // space expands it
    EXPECT_TRUE(state().expanded.get().contains(Disclosure::projects));
    // The focus is still on the disclosure, which expanding has removed from the grid. A move from
    // an item that is not in the grid goes to the first item, whatever the direction.
    EXPECT_TRUE(type(125));
    EXPECT_EQ(state().focused.get(), Item::badge(Badge::newProject))
        << "the stop went away: the grid starts over";

    EXPECT_TRUE(type(48, KeyPress::shift)); // shift-tab at the start stays
    EXPECT_EQ(state().focused.get(), Item::badge(Badge::newProject));
    EXPECT_TRUE(type(48));
    EXPECT_EQ(state().focused.get(), Item::badge(Badge::history));
    EXPECT_FALSE(type(0, 0, "a")) << "other keys go on";
    EXPECT_FALSE(type(20, 0, "3")) << "there is no third project";
}

TEST_F(PanelActionsTest, CommandKeysAndTextFields) {
    make();
    open();
    EXPECT_TRUE(type(45, KeyPress::command, "n"));
    EXPECT_EQ(state().editor.get(), PanelState::Editor::newProject());
    // The capital letter without the shift modifier shows that letters in command keys are matched
    // without regard to case.
    EXPECT_TRUE(type(1, KeyPress::command, "S"));
    EXPECT_EQ(state().editor.get(), PanelState::Editor::saveLayout());
    EXPECT_FALSE(type(0, KeyPress::command, "a"));

    // While a field is being edited, undo, Return, the arrows and digits must be left to it. The
    // unchanged beep count also shows that the command key did not reach the panel's own undo.
    panel->editingText = true;
    const std::size_t beeps = world.desktop.beepCount();
    EXPECT_FALSE(type(6, KeyPress::command, "z")) << "a name field keeps its own undo";
    EXPECT_FALSE(type(36)) << "Return goes to the field";
    EXPECT_FALSE(type(123));
    EXPECT_FALSE(type(18, 0, "1")) << "digits are typed";
    EXPECT_EQ(world.desktop.beepCount(), beeps);
    panel->editingText = false;
    // The same key is now used by the panel even though there is nothing to undo. It answers with
    // a beep and does not pass the key on; with shift it asks for redo.
    EXPECT_TRUE(type(6, KeyPress::command, "z"));
    EXPECT_EQ(world.desktop.beepCount(), beeps + 1) << "nothing to undo";
    EXPECT_TRUE(type(6, KeyPress::command | KeyPress::shift, "z"));
    EXPECT_EQ(world.desktop.beepCount(), beeps + 2) << "nothing to redo";

    EXPECT_TRUE(type(43, KeyPress::command, ","));
    EXPECT_TRUE(closing());
    ASSERT_TRUE(world.windows.settings);
    EXPECT_TRUE(world.windows.settings->visible);
}

} // namespace
} // namespace corvane
