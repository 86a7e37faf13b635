/*
 * Drives the project picker through its controller with a fake platform, which hands out a fake
 * panel and keeps the key handler so that tests can type into it. The controller changes its
 * observable state and the model; the tests read both, and get the list as rows computed from
 * them. Showing the picker installs a key and a mouse monitor, and closing it takes them away
 * again. A choice or a new project first sets a confirmation, and the panel closes once the loop
 * has been advanced far enough.
 */
#include "app/projects/ProjectPicker.hpp"

#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeFloatingPanel;

constexpr std::uint16_t escapeKey = 53, returnKey = 36, tabKey = 48, downKey = 125, upKey = 126;

class FakePickerPlatform final : public ProjectPickerPlatform {
public:
    // The caller owns the panel. The raw pointer kept here is for the tests to look at and is
    // valid as long as the controller keeps that panel.
    std::unique_ptr<FloatingPanel> makePickerPanel(ProjectPickerController&) override {
        auto made = std::make_unique<FakeFloatingPanel>();
        panel = made.get();
        return made;
    }
    Token addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) override {
        ++monitorsAdded;
        keyHandler = std::make_shared<std::function<bool(const KeyPress&)>>(std::move(handler));
        std::weak_ptr<std::function<bool(const KeyPress&)>> weak = keyHandler;
        // The token removes its own handler and no other. If a newer monitor has replaced it, the
        // weak pointer has expired and no longer equals keyHandler, so a late release of the old
        // token leaves the new monitor in place.
        return Token([this, weak] {
            if (weak.lock() == keyHandler) keyHandler.reset();
        });
    }
    // A key-down: false when no monitor is installed or it passes the key on.
    bool type(std::uint16_t code, std::string characters = "") {
        return keyHandler && (*keyHandler)(KeyPress{code, 0, characters, characters});
    }

    FakeFloatingPanel* panel = nullptr;
    std::shared_ptr<std::function<bool(const KeyPress&)>> keyHandler;
    int monitorsAdded = 0;
};

// Three terminal windows and `projects` projects "P1"...; the picker is
// shown for the first window.
struct PickerWorld : testing::ProjectWorld {
    // The second window has no title and the third is the shortest; tests pick them by index.
    // Project "P1" is ids[0], so names run one ahead of indices. Creating a project must succeed
    // here, because its result is dereferenced at once.
    explicit PickerWorld(int projects) {
        numbers = openTerminal({{"vim", {0, 25, 720, 875}}, {"", {720, 25, 720, 875}}, {"logs", {0, 25, 720, 400}}});
        start();
        for (int i = 1; i <= projects; ++i)
            ids.push_back(model->createProject("P" + std::to_string(i), ProjectColor::presets()[0], std::nullopt)->id);
        picker = std::make_unique<ProjectPickerController>(*model, platform);
    }
    // Fetches the window from the model by its number, since show takes a whole TerminalWindow;
    // throws if the model no longer has it.
    TerminalWindow window(std::size_t i) const {
        for (const auto& w : model->windows().get())
            if (w.windowID == numbers[i]) return w;
        throw std::runtime_error("no window");
    }
    ProjectPickerState& state() { return picker->state(); }
    // Takes a position in the library, not an id: "P5" is 4.
    std::size_t members(std::size_t project) const {
        return model->projectLibrary().get().projects[project].members.size();
    }

    // Declared before the picker and so destroyed after it: the monitor's token reaches back into
    // the platform when it is released.
    FakePickerPlatform platform;
    std::vector<WindowNumber> numbers;
    std::vector<Uuid> ids;
    std::unique_ptr<ProjectPickerController> picker;
};

TEST(ProjectPicker, WithoutProjectsItOpensToCreateAndABlankNameBeeps) {
    PickerWorld world(0);
    world.picker->show(world.window(0));
    // With no project to list, show goes straight to the create form, with the first preset as its
    // color.
    EXPECT_TRUE(world.state().creating.get());
    EXPECT_EQ(world.state().newColor.get(), ProjectColor::presets()[0]);
    EXPECT_FALSE(world.platform.type(40, "k")) << "typing goes to the name field";
    // A name of blanks counts as empty: create beeps, stays in the form and leaves the text as
    // typed.
    world.state().newName.set("  ");
    world.picker->create();
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    EXPECT_TRUE(world.state().creating.get());
    EXPECT_EQ(world.state().newName.get(), "  ");

    world.state().newName.set("Api");
    world.state().newColor.set(ProjectColor::teal());
    // One call makes the project, adds the shown window to it and sets the confirmation, from
    // which the closing delay runs.
    world.picker->create();
    EXPECT_EQ(world.state().confirmation.get(), "Added to Api");
    const Project& made = world.model->projectLibrary().get().projects.at(0);
    EXPECT_EQ(made.color, ProjectColor::teal());
    EXPECT_TRUE(world.model->projectBindings().get().contains(world.numbers[0], made));
    // 0.6 s is still short of the delay; the next 0.1 s makes 0.7 and passes it.
    world.loop.advance(0.6);
    EXPECT_TRUE(world.platform.panel->isVisible());
    world.loop.advance(0.1);
    EXPECT_FALSE(world.platform.panel->isVisible()) << "closed 0.65 s after confirming";
    EXPECT_FALSE(world.platform.keyHandler);

    // Needs a new world, because the first one now has a project, and Esc in the create form would
    // then lead back to the list.
    PickerWorld again(0);
    again.picker->show(again.window(0));
    EXPECT_TRUE(again.platform.type(escapeKey));
    EXPECT_FALSE(again.platform.panel->isVisible()) << "Esc without projects closes";
}

TEST(ProjectPicker, KeysMoveTheSelectionAndDigitsChooseTheFirstNine) {
    PickerWorld world(12);
    world.picker->show(world.window(2));
    EXPECT_FALSE(world.state().creating.get());
    const auto rows = ProjectPickerView::rows(world.state(), *world.model);
    // Twelve projects and the "New Project…" row make 13, with that row at index 12. Digits 1 to 9
    // belong to rows 0 to 8.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[8].digit, 9);
    EXPECT_EQ(rows[9].digit, std::nullopt);
    EXPECT_EQ(rows[12].title, "New Project\u2026");
    EXPECT_TRUE(rows[0].selected);

    // The key is consumed although the selection is already at the top and does not wrap around.
    EXPECT_TRUE(world.platform.type(upKey));
    EXPECT_EQ(world.state().selection.get(), 0u);
    // Twenty steps, Down and Tab in turn, are more than the 12 it takes to reach the last row, so
    // this shows that Tab moves like Down and that neither wraps.
    for (int i = 0; i < 20; ++i) world.platform.type(i % 2 ? tabKey : downKey);
    EXPECT_EQ(world.state().selection.get(), 12u) << "stops on New Project…";
    EXPECT_TRUE(ProjectPickerView::rows(world.state(), *world.model)[12].selected);
    // The choice goes by the characters typed and not by the key code: the same code with "x" or
    // with no characters is passed on, and "0" names no row.
    EXPECT_FALSE(world.platform.type(18, "x"));
    EXPECT_FALSE(world.platform.type(29, "0"));
    EXPECT_FALSE(world.platform.type(18, "")) << "a key without characters";

    // Digit 5 picks row 4 directly, wherever the selection is; it stands on "New Project…" here.
    EXPECT_TRUE(world.platform.type(23, "5"));
    EXPECT_EQ(world.state().confirmation.get(), "Added to P5");
    EXPECT_EQ(world.members(4), 1u);
    EXPECT_FALSE(world.platform.type(returnKey)) << "keys pass on while confirming";
    // Esc is the exception while confirming: it is still handled and does not wait for the delay.
    EXPECT_TRUE(world.platform.type(escapeKey));
    EXPECT_FALSE(world.platform.panel->isVisible()) << "Esc closes at once";
}

TEST(ProjectPicker, ADigitWithoutAProjectPassesOnAndAMemberShowsItsCheckmark) {
    PickerWorld world(2);
    // The window joins P2 before the picker is shown, so that choosing P2 later meets an existing
    // member.
    ASSERT_TRUE(world.model->addWindow(world.numbers[1], world.ids[1]));
    world.picker->show(world.window(1));
    EXPECT_EQ(ProjectPickerView::windowLabel(world.state()), "Terminal") << "an untitled window";
    const auto rows = ProjectPickerView::rows(world.state(), *world.model);
    EXPECT_FALSE(rows[0].containsWindow);
    EXPECT_TRUE(rows[1].containsWindow);
    // Two projects leave no row for 5. The handler returns false and the key goes on to whoever
    // else wants it.
    EXPECT_FALSE(world.platform.type(23, "5"));
    // Down moves from row 0 to row 1 and Return chooses P2. The window is already there, so the
    // member count stays 1, but the picker confirms and closes as after an addition.
    EXPECT_TRUE(world.platform.type(downKey));
    EXPECT_TRUE(world.platform.type(returnKey));
    EXPECT_EQ(world.state().confirmation.get(), "Already in P2");
    EXPECT_EQ(world.members(1), 1u);
    world.loop.advance(0.7);
    EXPECT_FALSE(world.platform.panel->isVisible());
}

TEST(ProjectPicker, EscInCreateModeReturnsToTheListKeepingTheName) {
    PickerWorld world(1);
    world.picker->show(world.window(0));
    // With one project, "New Project…" is row 1, a single step down; Return on it opens the create
    // form.
    world.platform.type(downKey);
    world.platform.type(returnKey);
    EXPECT_TRUE(world.state().creating.get());
    world.state().newName.set("Draft");
    EXPECT_TRUE(world.platform.type(escapeKey));
    EXPECT_FALSE(world.state().creating.get());
    EXPECT_TRUE(world.platform.panel->isVisible());
    // Chooses the same row by index. The draft is still there because leaving the form with Esc
    // does not clear the name.
    world.picker->choose(1);
    EXPECT_TRUE(world.state().creating.get());
    EXPECT_EQ(world.state().newName.get(), "Draft");
}

TEST(ProjectPicker, ItSitsOneThirdDownTheWindowsDisplayAndGrowsDownwards) {
    PickerWorld world(1);
    world.picker->show(world.window(0));
    // The display's visible frame is 1440 by 875 at the origin.
    const Rect frame = world.platform.panel->frame();
    // Centered across the display: (1440 - 320) / 2 = 560.
    EXPECT_DOUBLE_EQ(frame.minX(), 560);
    // Y grows upwards, so a third down is 875 - 291.67 = 583.33. That is where the middle of the
    // 200 high panel lies, hence the further 100 to its lower edge at 483.33.
    EXPECT_DOUBLE_EQ(frame.minY(), 875 - 875.0 / 3 - 100);
    EXPECT_EQ(frame.size, (Size{320, 200}));
    // The width asked for is ignored and stays 320; the height is rounded up from 151.2 to 152.
    // Keeping the top edge at 683.33 moves the lower edge up to 531.33.
    world.picker->resize({300, 151.2});
    const Rect resized = world.platform.panel->frame();
    EXPECT_EQ(resized.size, (Size{320, 152}));
    EXPECT_DOUBLE_EQ(resized.maxY(), frame.maxY()) << "the top edge stays";
    world.picker->close();
    world.picker->show(world.window(0));
    EXPECT_EQ(world.platform.panel->frame().size, (Size{320, 152})) << "the last size is kept";
}

TEST(ProjectPicker, AClickElsewhereOrLosingKeyClosesAndTheNextShowIsFresh) {
    PickerWorld world(2);
    world.picker->show(world.window(0));
    // Moves the selection off row 0, so that finding 0 after the next show proves it was reset.
    world.platform.type(downKey);
    world.desktop.userMouseDown();
    // Runs the loop's pending work before the checks, so that a close queued by the click has
    // taken place.
    world.loop.runPending();
    EXPECT_FALSE(world.platform.panel->isVisible());
    EXPECT_FALSE(world.picker->isShown());
    EXPECT_FALSE(world.platform.type(downKey)) << "no monitor while hidden";
    EXPECT_EQ(world.desktop.mouseDownMonitorCount(), 0u);

    world.picker->show(world.window(0));
    EXPECT_EQ(world.state().selection.get(), 0u);
    // The monitor stays installed but handles keys only while the panel is the key window;
    // otherwise typing meant for another window would move the selection.
    world.platform.panel->key = false;
    EXPECT_FALSE(world.platform.type(downKey)) << "not the key window: passed on";
    world.platform.panel->key = true;
    world.picker->windowDidResignKey();
    EXPECT_FALSE(world.platform.panel->isVisible());

    world.picker->show(world.window(0));
    // No close comes in between. A count of 1 shows that the second show did not stack a mouse
    // monitor on the first, and the state now holds the later window.
    world.picker->show(world.window(1)); // shown again: the monitors are replaced
    EXPECT_EQ(world.desktop.mouseDownMonitorCount(), 1u);
    EXPECT_EQ(world.state().window.get()->windowID, world.numbers[1]);
}

} // namespace
} // namespace corvane
