/*
 * Checks what switching to a project does to a simulated desktop: window places, stacking order,
 * minimised states, beeps, the undo history and the active project. The usual path is to open
 * windows, start the model, build projects through the fixture helper, activate one and read the
 * desktop back. State is read straight after a simulated key press, while frames moved by a direct
 * call are read only once the manual loop has been advanced, unless animation is off. Undo steps
 * are compared with a count taken beforehand, because setting up may record steps too.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"
#include "core/arrange/LayoutEngine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

const Rect mainArea{0, 25, 1440, 875}; // the main display's visible area

// Orders by left edge and then by top edge, so two lists compare equal whichever window received
// which frame. The list is taken by value, so the caller's order is untouched.
std::vector<Rect> sorted(std::vector<Rect> frames) {
    std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.origin.x, a.origin.y) < std::tie(b.origin.x, b.origin.y);
    });
    return frames;
}

// Expected frames come from the layout engine itself with default options. The tests therefore
// check the window count and area the model arranges for, not the column arithmetic.
std::vector<Rect> columns(std::int64_t count) {
    return sorted(LayoutEngine::frames(LayoutPreset::columns, count, mainArea, LayoutOptions::default_()));
}

class AppModelActivation : public ::testing::Test {
protected:
    ProjectWorld world;
    // Holds window numbers in the order the test lists them, so ids[0] is the first window opened.
    std::vector<WindowNumber> ids;

    // The project with the windows as members; the model is started first.
    Project project(const std::string& name, const std::vector<WindowNumber>& members,
                    std::optional<ProjectLayout> layout = ProjectLayout::preset(LayoutPreset::columns),
                    bool minimizeOthers = false) {
        // There must be a model to dereference here, hence the rule that the world is started
        // before this helper is called.
        AppModel& model = *world.model;
        auto created = model.createProject(name, ProjectColor::blue(), std::nullopt);
        // A window that cannot be added fails the test here, rather than showing up later as a
        // wrong arrangement.
        for (WindowNumber w : members) EXPECT_TRUE(model.addWindow(w, created->id));
        model.assignLayout(layout, created->id);
        model.updateProject(created->id, [&](Project& p) { p.minimizeOthers = minimizeOthers; });
        // Read from the library again, so the returned copy carries the members, layout and
        // minimising choice set after creation.
        return *model.projectLibrary().get().project(created->id);
    }
    std::vector<Rect> frames(const std::vector<WindowNumber>& windows) const {
        std::vector<Rect> result;
        for (WindowNumber w : windows) result.push_back(world.frame(w));
        return sorted(result);
    }
    bool minimized(WindowNumber window) const { return world.desktop.window(window).setup.minimized; }
    // The count is capped at the number of windows: front(3) with two windows gives a list of two
    // instead of running past the end.
    std::vector<WindowNumber> front(std::size_t count) const {
        const auto& order = world.desktop.frontToBack();
        return {order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(count, order.size()))};
    }
};

TEST_F(AppModelActivation, ProjectNumbersWithoutAProjectBeep) {
    world.start();
    EXPECT_TRUE(world.press(Hotkey::KeyCode::digits[0]));
    EXPECT_EQ(world.desktop.beepCount(), 1u) << "no project at all";
    project("A", {});
    project("B", {});
    // The digit keys count from zero, so digits[2] asks for the third project while two exist.
    EXPECT_TRUE(world.press(Hotkey::KeyCode::digits[2]));
    EXPECT_EQ(world.desktop.beepCount(), 2u) << "project 3 of two";
    // Both projects were made without members, so this beeps even though the list of projects is
    // no longer empty.
    world.model->activateProjectAt(0);
    EXPECT_EQ(world.desktop.beepCount(), 3u);
}

TEST_F(AppModelActivation, SwitchingRestoresRaisesArrangesAndMinimisesTheOthersAsOneStep) {
    // Each window stands for one case: two visible members, a minimised member (the trailing
    // true), a visible outsider, an outsider already minimised, and one that becomes full screen
    // below.
    ids = world.openTerminal({{"api", {40, 60, 600, 400}},
                              {"build", {700, 100, 600, 500}},
                              {"docs", {300, 300, 500, 300}, true},
                              {"mail", {100, 500, 400, 300}},
                              {"old", {200, 200, 400, 300}, true},
                              {"video", {0, 0, 1440, 900}}});
    world.desktop.windowSetup(ids[5]).fullScreen = true;
    world.start();
    const Project work = project("Work", {ids[0], ids[1], ids[2]}, ProjectLayout::preset(LayoutPreset::columns), true);
    // Forgets the writes made during set-up, so that writesTo later reports just what the switch
    // did. Without this the checks for untouched windows could fail for unrelated reasons.
    world.desktop.clearCalls();
    const auto stepsBefore = world.undoSteps();

    ASSERT_TRUE(world.press(Hotkey::KeyCode::digits[0]));
    EXPECT_EQ(frames({ids[0], ids[1], ids[2]}), columns(3));
    EXPECT_FALSE(minimized(ids[2])) << "its minimised member is back";
    EXPECT_EQ(front(3), (std::vector<WindowNumber>{ids[0], ids[1], ids[2]})) << "the first member frontmost";
    EXPECT_TRUE(minimized(ids[3])) << "the other window";
    EXPECT_TRUE(world.desktop.writesTo(ids[4]).empty()) << "already minimised";
    EXPECT_TRUE(world.desktop.writesTo(ids[5]).empty()) << "full screen";
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, work.id);
    // The file is read back as well, since the switch has to be stored and not just held in
    // memory.
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json").activeProjectID, work.id);
    ASSERT_EQ(world.undoSteps(), stepsBefore + 1);
    const ArrangementSnapshot& step = world.model->history().get().undoStack().back();
    EXPECT_TRUE(step.restoresOrder);
    // An undo point describes the state before the switch. No project was active then, which is
    // why undoing below ends with none active.
    EXPECT_EQ(step.activeProject, std::nullopt);
    // The docs window is visible by now, yet the step still says minimised, because it was
    // recorded before the window was restored.
    EXPECT_TRUE(step.windows.at(ids[2]).isMinimized);

    // Undo takes it all back as one step: places, minimised states, the
    // active project.
    ASSERT_TRUE(world.press(Hotkey::KeyCode::z));
    EXPECT_EQ(world.frame(ids[0]), Rect(40, 60, 600, 400));
    EXPECT_TRUE(minimized(ids[2]));
    EXPECT_FALSE(minimized(ids[3]));
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, std::nullopt);
}

TEST_F(AppModelActivation, WithoutALayoutOrWithItsLayoutGoneNothingMovesButTheRestHappens) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}, true}, {"mail"}});
    world.start();
    const Project bare = project("Bare", {ids[0], ids[1]}, std::nullopt);
    // A random id matches no saved layout, which imitates a project whose layout has been deleted.
    const Project ghost = project("Ghost", {ids[0]}, ProjectLayout::saved(Uuid::random()));

    for (const Project& p : {bare, ghost}) {
        // Puts the outsider in front before each pass. Otherwise the first member could already be
        // frontmost and the check for raising would prove nothing.
        world.desktop.userFocus(ids[2]);
        world.loop.advance(1);
        const auto steps = world.undoSteps();
        world.model->activateProject(p.id);
        world.loop.advance(1);
        EXPECT_EQ(world.frame(ids[0]), Rect(40, 60, 600, 400)) << p.name;
        EXPECT_EQ(front(1), std::vector<WindowNumber>{ids[0]}) << p.name << ": raised";
        EXPECT_EQ(world.undoSteps(), steps + 1) << p.name;
        EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, p.id) << p.name;
    }
    // Restored in the first pass, and still visible after the second, because neither project
    // minimises the others.
    EXPECT_FALSE(minimized(ids[1]));
    EXPECT_EQ(world.frame(ids[1]), Rect(700, 100, 600, 500)) << "restored where it was";
    EXPECT_EQ(world.desktop.beepCount(), 0u);
}

TEST_F(AppModelActivation, AFullScreenMemberIsNeitherMovedNorRaised) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"video", {0, 0, 1440, 900}}});
    world.desktop.windowSetup(ids[1]).fullScreen = true;
    world.start();
    const Project work = project("Work", {ids[0], ids[1]});
    world.desktop.clearCalls();
    world.model->activateProject(work.id);
    world.loop.advance(1);
    // The full-screen member must not take up a column. Had it been counted, this window would get
    // the first of two columns instead of the single one.
    EXPECT_EQ(world.frame(ids[0]), columns(1)[0]) << "arranged alone";
    EXPECT_TRUE(world.desktop.writesTo(ids[1]).empty());
}

TEST_F(AppModelActivation, WithoutAnimationEverythingHappensAtOnce) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}}, {"mail"}});
    world.start();
    const Project work = project("Work", {ids[0], ids[1]}, ProjectLayout::preset(LayoutPreset::columns), true);
    for (const bool reduceMotion : {false, true}) {
        // Each pass leaves one reason not to animate: first the setting is off and reduce motion
        // is off, then the setting is on but reduce motion is on.
        world.model->updateSettings([&](AppSettings& s) { s.animation.enabled = reduceMotion; });
        world.desktop.setReduceMotion(reduceMotion);
        // False means undo. In the second pass this takes back the arrangement of the first, so
        // the activation has work to do again, which the assertion below confirms.
        world.model->restore(false);
        world.loop.advance(1);
        ASSERT_NE(frames({ids[0], ids[1]}), columns(2));

        world.model->activateProject(work.id);
        // The loop is deliberately not advanced between activating and this check; frames still on
        // their way would fail it.
        EXPECT_EQ(frames({ids[0], ids[1]}), columns(2)) << "reduce motion " << reduceMotion;
        EXPECT_TRUE(minimized(ids[2]));
        EXPECT_FALSE(world.model->animator().isAnimating());
        world.loop.advance(1);
    }
}

TEST_F(AppModelActivation, NoWindowLeftBeepsAndOpensThePanel) {
    ids = world.openTerminal({{"api"}, {"mail"}});
    world.start();
    testing::FakePanelPlatform platform;
    PanelController panel(*world.model, platform);
    world.model->presenter().setPanel(&panel);
    const Project work = project("Work", {ids[0]});
    // With reopening switched off the closed member stays gone, which leaves the project without a
    // window to show.
    world.model->updateSettings([](AppSettings& settings) { settings.reopenClosedWindows = false; });
    world.close(ids[0]);
    const auto steps = world.undoSteps();

    world.model->activateProject(work.id);
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    ASSERT_NE(platform.panel, nullptr);
    EXPECT_TRUE(platform.panel->isVisible());
    EXPECT_EQ(panel.state().editor.get(), std::nullopt);
    EXPECT_EQ(world.undoSteps(), steps);
    // A switch that finds no window must not mark the project as active.
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, std::nullopt);
    // The panel is a local and is destroyed before the fixture's world, so the presenter has to
    // let go of its pointer first.
    world.model->presenter().setPanel(nullptr);
}

TEST_F(AppModelActivation, AnUnknownProjectOrNoTrustArrangesNothingWithoutABeep) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}});
    world.start();
    const Project work = project("Work", {ids[0]});
    world.model->activateProject(Uuid::random());
    // Trust is withdrawn after the unknown id has been tried, so the two causes are exercised
    // separately. The second call uses a real project, leaving trust as the sole obstacle.
    world.desktop.setTrusted(false);
    world.model->activateProject(work.id);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(ids[0]), Rect(40, 60, 600, 400));
    EXPECT_EQ(world.desktop.beepCount(), 0u);
    ASSERT_NE(world.windows.onboarding, nullptr);
    EXPECT_TRUE(world.windows.onboarding->visible);
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, std::nullopt);
}

TEST_F(AppModelActivation, ProjectsGatherOnTheWorkingDisplayAndSavedLayoutsKeepTheirDisplays) {
    world.desktop.addDisplay(SimDisplaySetup{.name = "Side", .displayNumber = 2, .frame = {1440, 0, 1920, 1080},
                                             .visibleFrame = {1440, 0, 1920, 1080}});
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {1500, 0, 800, 600}}, {"logs", {1600, 100, 500, 400}}});
    world.start();

    // A preset takes the member windows from the other display.
    const Project work = project("Work", {ids[0], ids[1]});
    world.model->activateProject(work.id);
    world.loop.advance(1);
    // The build window started at x 1500 on the side display, so matching the main display's
    // columns proves it was brought over.
    EXPECT_EQ(frames({ids[0], ids[1]}), columns(2));

    // A saved layout of two windows, one per display: a third member gets a
    // free place on the working display.
    world.drag(ids[0], {0, 25, 720, 875});
    // Window coordinates run down from the top of the main display, which is 900 high. The side
    // display is 1080 high with its bottom level with the main one, so its top lies at 900 - 1080
    // = -180. The width of 960 is half of 1920.
    world.drag(ids[1], {1440, -180, 960, 1080});
    // Minimised while the layout is saved, so that it gets no slot and later counts as the extra
    // third member.
    world.desktop.userMinimize(ids[2], true);
    world.loop.advance(1);
    ASSERT_TRUE(world.model->saveCurrentLayout("Two displays"));
    world.desktop.userMinimize(ids[2], false);
    // Both windows are moved off their saved places, and the second onto the main display, so the
    // layout must move them back across displays.
    world.drag(ids[0], {100, 100, 300, 300});
    world.drag(ids[1], {200, 200, 300, 300});
    // Focusing a window on the main display makes that the working display for the activation that
    // follows.
    world.desktop.userFocus(ids[0]);
    world.loop.advance(1);
    ASSERT_TRUE(world.model->addWindow(ids[2], work.id));
    world.model->assignLayout(ProjectLayout::saved(world.model->library().get().layouts[0].id), work.id);
    world.model->activateProject(work.id);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(ids[0]), Rect(0, 25, 720, 875));
    EXPECT_EQ(world.frame(ids[1]), Rect(1440, -180, 960, 1080)) << "on the display of its slot";
    // An intersection equal to the frame itself means the window lies wholly inside the main area,
    // without fixing the exact place.
    EXPECT_EQ(mainArea.intersection(world.frame(ids[2])), world.frame(ids[2])) << "a free place on the working display";
}

// An opening of windows that takes a while, as reopening does: it opens a
// window and gives its number.
Task<std::vector<WindowNumber>> openAfter(ManualLoop& loop, SimDesktop& desktop, Pid pid, std::string title) {
    // The title is a by-value parameter, so the coroutine keeps its own copy across this wait. The
    // loop and desktop are references and must outlive it.
    co_await sleep(loop, 0.5);
    const WindowNumber opened = desktop.openWindow(pid, {.title = title, .frame = {500, 500, 400, 300}});
    co_return std::vector<WindowNumber>{opened};
}

TEST_F(AppModelActivation, AfterOpeningTheUndoPointIsTheArrangementBeforeAndKnowsTheNewWindow) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}}});
    world.start();
    const Project work = project("Work", {ids[0], ids[1]});
    world.close(ids[1]);
    const Pid pid = world.desktop.window(ids[0]).pid;

    world.model->arrangeProjectAfterOpening(openAfter(world.loop, world.desktop, pid, "build"), work.id);
    const auto steps = world.undoSteps();
    // At 0.4 s the opening, which waits 0.5 s, is still pending. The next advance carries the
    // clock to 1.4 s, past the opening and the arranging.
    world.loop.advance(0.4);
    EXPECT_EQ(world.undoSteps(), steps) << "nothing recorded while windows open";
    world.loop.advance(1);
    const std::vector<WindowNumber> now = world.desktop.windowsOf(pid);
    ASSERT_EQ(now.size(), 2u);
    // Relies on the newest window being listed last.
    const WindowNumber reopened = now.back();
    EXPECT_EQ(frames({ids[0], reopened}), columns(2)) << "the new window is bound and arranged";
    ASSERT_EQ(world.undoSteps(), steps + 1);
    const ArrangementSnapshot& step = world.model->history().get().undoStack().back();
    // The new window is absent from the recorded places but listed as opened, which tells undo to
    // minimise it although it has no earlier place to return to.
    EXPECT_EQ(step.opened, std::set<WindowNumber>{reopened});
    EXPECT_FALSE(step.windows.contains(reopened)) << "taken before it opened";

    ASSERT_TRUE(world.press(Hotkey::KeyCode::z));
    EXPECT_EQ(world.frame(ids[0]), Rect(40, 60, 600, 400));
    EXPECT_TRUE(minimized(reopened)) << "undoing minimises what the switch opened";
}

} // namespace
} // namespace corvane
