/*
 * Checks the chips that stand for open and closed windows: their texts and marks, what a drag
 * carries, how a rename is committed and what a click does. The earlier tests pass hand-made
 * windows and a bare PanelState to the WindowChips functions and compare the returned data. The
 * click tests need more, so their fixture opens a real controller on a fake world with two
 * terminal windows. Selection, focus and inline edit live in the PanelState, which ties the calls
 * of each test together.
 */
#include "app/panel/WindowChips.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::FakeFloatingPanel;
using testing::FakePanelPlatform;
using testing::ModelWorld;
using Item = PanelState::Item;

// Builds a fixed id for each number, for example 1 gives one ending in 11. Keep n between 0 and
// 89, so that 10 + n fills exactly the two digits missing from the text.
Uuid uuid(int n) {
    return Uuid::fromString("00000000-0000-0000-0000-0000000000" + std::to_string(10 + n)).value();
}

ClosedWindowEntry entry(ClosedWindowEntry::Source source, std::string title, std::string bundleID,
                        std::vector<Uuid> projects = {}) {
    return ClosedWindowEntry{source, std::move(bundleID), std::move(title), std::nullopt,
                             std::move(projects)};
}

TerminalWindow terminalWindow(std::uint32_t number, std::string title) {
    TerminalWindow w;
    w.windowID = number;
    w.title = std::move(title);
    // The result of the lookup is dereferenced directly, so the identifier has to be one that
    // TerminalApp knows.
    w.app = *TerminalApp::app("com.apple.Terminal");
    w.bundleID = "com.apple.Terminal";
    return w;
}

TEST(WindowChipTests, ChipDataFollowsTheWindowAndThePanelState) {
    PanelState state([] { return false; });
    // The title has three parts that are treated differently. The leading spinner marks the chip
    // as busy, and both it and the trailing size are cut from the placeholder, leaving "make —
    // ~/src/app". The accessibility label keeps the title whole, with the application's name in
    // front.
    TerminalWindow w = terminalWindow(7, "◐ make — ~/src/app — 120×40");
    w.isMinimized = true;
    auto chip = WindowChips::windowChip(w, "build", {ProjectColor::red()}, Item::window(7), state);
    EXPECT_EQ(chip.payload, "corvane-window:7");
    EXPECT_EQ(chip.name, "build");
    EXPECT_EQ(chip.placeholder, "make — ~/src/app");
    EXPECT_TRUE(chip.isBusy) << "a spinner in the title";
    EXPECT_TRUE(chip.dimmed) << "minimised";
    EXPECT_FALSE(chip.isFocused);
    EXPECT_EQ(chip.accessibilityLabel, "Terminal — ◐ make — ~/src/app — 120×40");
    EXPECT_EQ(chip.help, chip.accessibilityLabel + " · ⌘-click to select several");

    state.toggleSelection("corvane-window:7");
    WindowChips::startRename(state, 7);
    // The chip is built again because the returned data describes the state at the time of the
    // call. No item has the focus here, so the highlight comes from the selection alone.
    chip = WindowChips::windowChip(w, "build", {}, Item::window(7), state);
    EXPECT_TRUE(chip.isSelected);
    EXPECT_TRUE(chip.isFocused) << "selected chips are highlighted";
    EXPECT_TRUE(chip.isEditing);

    // The opposite case: window 8 is focused but not selected. The inline edit still belongs to
    // window 7, so this chip must not show an editor.
    state.focused.set(Item::availableWindow(8));
    const auto other =
        WindowChips::windowChip(terminalWindow(8, "idle"), "idle", {}, Item::availableWindow(8), state);
    EXPECT_TRUE(other.isFocused);
    EXPECT_FALSE(other.isBusy);
    EXPECT_FALSE(other.isEditing);

    EXPECT_EQ(WindowChips::windowLabel(std::nullopt, terminalWindow(1, "")), "Terminal")
        << "no title: the app";
    // A size written with a plain x is cut off just like one with the multiplication sign above.
    EXPECT_EQ(WindowChips::windowLabel(std::nullopt, terminalWindow(1, "vim — notes — 80x24")),
              "vim — notes");
}

TEST(ClosedChipTests, LabelsHelpMarksAndMenusBySource) {
    using Source = ClosedWindowEntry::Source;
    using Action = WindowChips::ClosedMenuAction;
    // One closed window with its expected texts. An empty string in the menu list stands for a
    // separator.
    struct Case {
        const char* name;
        ClosedWindowEntry entry;
        std::optional<std::string> customName;
        std::string label;
        std::string help;
        std::string symbol;
        std::vector<std::string> menu;
    };
    // Shared by the minimised and the recent rows, which differ in the ending: the application's
    // name if it is known, otherwise "terminal".
    const std::string recentHelp = "Recently closed · click to open a new ";
    // The label is the custom name if there is one, then the title, then the application's name,
    // and "Window" when the application is unknown. So "server" wins over "api", and the kitty row
    // without a title reads "kitty". Just the recent rows can be removed from the list, and just
    // the minimised one is restored with its own symbol instead of being opened anew.
    const std::vector<Case> cases{
        {"a minimised window",
         entry(Source::minimized(5), "htop — 80x24", "com.mitchellh.ghostty"),
         std::nullopt,
         "htop",
         recentHelp + "Ghostty window",
         "arrow.up.left.and.arrow.down.right",
         {"Restore Window", "", "Clear All Closed Windows"}},
        {"a project member",
         entry(Source::member(uuid(1), uuid(2)), "api", "com.apple.Terminal", {uuid(1)}),
         "server",
         "server",
         "Not open · click to open a new window, or drag onto a project",
         "arrow.counterclockwise",
         {"Open New Window", "", "Clear All Closed Windows"}},
        {"a recently closed window of an unknown application",
         entry(Source::recent(uuid(3)), "", "org.example.editor"),
         std::nullopt,
         "Window",
         recentHelp + "terminal window",
         "arrow.counterclockwise",
         {"Open New Window", "Remove from List", "", "Clear All Closed Windows"}},
        {"no title, a known application",
         entry(Source::recent(uuid(4)), "", "net.kovidgoyal.kitty"),
         std::nullopt,
         "kitty",
         recentHelp + "kitty window",
         "arrow.counterclockwise",
         {"Open New Window", "Remove from List", "", "Clear All Closed Windows"}},
    };
    PanelState state([] { return false; });
    for (const auto& c : cases) {
        const auto chip = WindowChips::closedChip(c.entry, c.customName, {}, {}, state);
        EXPECT_EQ(chip.label, c.label) << c.name;
        EXPECT_EQ(chip.help, c.help) << c.name;
        EXPECT_EQ(chip.trailingSymbol, c.symbol) << c.name;
        std::vector<std::string> titles;
        for (const auto& item : chip.menu) {
            titles.push_back(item.title);
            // Holds in both directions: a separator has no title, and an entry that does something
            // has one.
            EXPECT_EQ(item.title.empty(), item.action == Action::separator) << c.name;
        }
        EXPECT_EQ(titles, c.menu) << c.name;
    }

    const auto recent = entry(Source::recent(uuid(3)), "x", "org.example.editor");
    const std::string id = recent.id();
    state.focused.set(Item::closedWindow(id));
    // The set holds the ids of entries being reopened; finding its own id there is what marks the
    // chip as opening.
    const auto chip = WindowChips::closedChip(recent, std::nullopt, {}, {id}, state);
    EXPECT_EQ(chip.payload, "corvane-closed:" + id);
    EXPECT_TRUE(chip.isOpening) << "while being reopened";
    EXPECT_TRUE(chip.isFocused);
    EXPECT_EQ(chip.item, Item::closedWindow(id));
}

TEST(ChipDragTests, ASelectedChipOfTwoOrMoreCarriesTheWholeSelection) {
    PanelState state([] { return false; });
    state.toggleSelection("corvane-window:1");
    // The second field is the number of chips in a group drag. It is empty for a single one, even
    // if that one is selected.
    EXPECT_EQ(WindowChips::drag(state, "corvane-window:1"),
              (WindowChips::Drag{"corvane-window:1", std::nullopt}))
        << "one selected: its own payload, the single preview";
    state.toggleSelection("corvane-closed:recent:X");
    // The second chip is the one dragged, yet the text starts with the first: the order comes from
    // the selection, not from the grabbed chip.
    EXPECT_EQ(WindowChips::drag(state, "corvane-closed:recent:X"),
              (WindowChips::Drag{"corvane-window:1\ncorvane-closed:recent:X", 2}))
        << "mixed kinds, in selection order";
    EXPECT_EQ(WindowChips::drag(state, "corvane-window:3"),
              (WindowChips::Drag{"corvane-window:3", std::nullopt}))
        << "an unselected chip drags itself";
    EXPECT_EQ(state.selection.get().size(), 2u) << "dragging leaves the selection alone";

    EXPECT_EQ(WindowChips::multiDragTitle(5), "5 windows");
    // The stacked preview stops at three shapes, so 5 windows draw 3 and 2 windows draw 2.
    EXPECT_EQ(WindowChips::multiDragShapes(5), 3u);
    EXPECT_EQ(WindowChips::multiDragShapes(2), 2u);
}

TEST(ChipRenameTests, ACommitRenamesOnlyWhileTheInlineEditIsStillThisWindows) {
    PanelState state([] { return false; });
    std::vector<std::pair<std::uint32_t, std::string>> renames;
    const auto rename = [&](std::uint32_t window, const std::string& text) {
        renames.emplace_back(window, text);
    };

    WindowChips::startRename(state, 4);
    // There is one inline edit for the whole panel, so starting on window 5 takes it away from
    // window 4. The commit that row 4 sends afterwards must neither rename nor end the new edit.
    WindowChips::startRename(state, 5);
    WindowChips::commitRename(state, 4, "old row", rename);
    EXPECT_TRUE(renames.empty()) << "the edit moved to another row";
    EXPECT_EQ(state.inlineEdit.get(), PanelState::InlineEdit::window(5));

    WindowChips::commitRename(state, 5, "  ", rename);
    EXPECT_EQ(renames, (std::vector<std::pair<std::uint32_t, std::string>>{{5, "  "}}))
        << "passed on untrimmed; the model judges blank names";
    EXPECT_FALSE(state.inlineEdit.get()) << "the edit ended";
    // The edit was ended by the commit before, so a second one for the same window, such as from a
    // field losing its focus, is dropped.
    WindowChips::commitRename(state, 5, "late", rename);
    EXPECT_EQ(renames.size(), 1u) << "after Escape or a commit: nothing";
}

// Opens a panel over two terminal windows so that clicks go through a real controller. The
// controller is declared last and therefore destroyed first, before the platform and the model it
// was given.
class ChipClickTest : public ::testing::Test {
protected:
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;

    void SetUp() override {
        world.addTerminal({{"one"}, {"two"}});
        model = world.makeModel();
        model->start();
        // Lets the work queued by start run before the controller is made, so that the windows are
        // known when the panel opens.
        world.loop.runPending();
        controller = std::make_unique<PanelController>(*model, platform);
        controller->statusItemClicked();
        // Without this the opening fade would still be pending when a test begins. It also brings
        // the panel to its full alpha.
        platform.panel->finishFade();
        world.loop.runPending();
    }
    PanelState& state() { return controller->state(); }
    // A pending fade to 0 means that the panel is on its way out. Once such a fade is finished
    // this is false again, so ask before calling finishFade.
    bool closing() const { return platform.panel->fade && platform.panel->fade->to == 0; }
    WindowChips::WindowChip chip(std::size_t index) {
        // at throws for an index beyond the known windows, so a setup that found fewer than two
        // fails loudly here.
        const auto& w = model->windows().get().at(index);
        return WindowChips::windowChip(w, w.title, {}, Item::availableWindow(w.windowID), state());
    }
};

TEST_F(ChipClickTest, CommandClickTogglesAndAPlainClickClearsThenRaises) {
    const auto first = chip(0), second = chip(1);
    // The last argument tells whether Command is held: true toggles the selection, false activates
    // the window.
    WindowChips::clickWindowChip(*controller, first, true);
    const auto closed = WindowChips::closedChip(
        entry(ClosedWindowEntry::Source::recent(uuid(1)), "gone", "com.apple.Terminal"), std::nullopt, {}, {},
        state());
    WindowChips::clickClosedChip(*controller, closed, true);
    EXPECT_EQ(state().selection.get(), (std::vector<std::string>{first.payload, closed.payload}))
        << "one mixed selection";
    EXPECT_FALSE(closing()) << "nothing activated";
    // The second Command-click takes the closed chip out again and leaves the window's payload
    // selected.
    WindowChips::clickClosedChip(*controller, closed, true);
    EXPECT_EQ(state().selection.get(), std::vector<std::string>{first.payload});

    // The chip was built before the edit began, so its own isEditing is false. The clicks can be
    // ignored only by looking at the current state.
    WindowChips::startRename(state(), second.window.windowID);
    WindowChips::clickWindowChip(*controller, second, true);
    WindowChips::clickWindowChip(*controller, second, false);
    EXPECT_EQ(state().selection.get(), std::vector<std::string>{first.payload})
        << "editing: clicks do nothing";
    EXPECT_FALSE(closing());

    // Ends the edit, since the plain click below would otherwise be ignored like the two before.
    state().inlineEdit.set(std::nullopt);
    std::vector<std::size_t> selectionAtClose;
    // Notes the size at every change of the selection. One payload is selected at this point, so a
    // first entry of 0 shows that it was cleared by the click.
    Token t = state().selection.observe([&](const auto& s) { selectionAtClose.push_back(s.size()); });
    WindowChips::clickWindowChip(*controller, second, false);
    EXPECT_TRUE(closing()) << "activated: the panel closes";
    ASSERT_FALSE(selectionAtClose.empty());
    EXPECT_EQ(selectionAtClose.front(), 0u) << "emptied first";
    // The fake desktop lists its windows from front to back, so the clicked one must now come
    // first.
    EXPECT_EQ(world.desktop.frontToBack().front(), second.window.windowID) << "raised";
}

TEST_F(ChipClickTest, ClosingThePanelDetachesAndHidesTheColourPanel) {
    std::vector<std::string> colours;
    controller->colorPanelBridge().open(ProjectColor::red(),
                                        [&](const ProjectColor& c) { colours.push_back(c.hex()); });
    EXPECT_TRUE(platform.colors.visible);
    // Sent while the panel is open, as proof that the receiver was attached; it is the one colour
    // expected at the end.
    platform.colors.target(ProjectColor::Components{0, 0, 0});
    controller->close();
    // Checked straight after close, without finishing the fade: the colour panel must not linger
    // until the main panel has faded out.
    EXPECT_FALSE(platform.colors.visible);
    EXPECT_FALSE(platform.colors.target);
    // A report that arrives after closing goes nowhere, so white is missing from the list below.
    controller->colorPanelBridge().colorChanged(ProjectColor::Components{1, 1, 1});
    EXPECT_EQ(colours, std::vector<std::string>{"#000000"});
}

} // namespace
} // namespace corvane
