/*
 * Follows a layout capture from start to end: the user arranges a project's windows by hand while
 * a HUD is shown, then saves or cancels. Saving stores the current frames as a new layout, or in
 * the layout being edited, and can also assign it to the project; cancelling restores the frames
 * from the start. The tests move windows on a simulated desktop and step its loop before checking,
 * so delayed moves would show. Texts and the HUD's position are checked apart, through static
 * functions.
 */
#include "app/panel/LayoutCaptureController.hpp"

#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"
#include "core/base/Log.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeCaptureHUD;
using testing::FakePanelPlatform;
using testing::ProjectWorld;

// Three windows on the simulated desktop; a project "Api" of the first two
// and a project "Empty" without windows; the panel controller, linked from
// the presenter, owns the capture.
class CaptureTest : public ::testing::Test {
protected:
    // The panel is linked to the presenter before any capture starts. Api is left without a layout
    // of its own, so a test can tell Save from Save and Apply by whether the project has one
    // afterwards.
    CaptureTest() {
        ids = world.openTerminal(
            {{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}}, {"mail", {100, 500, 400, 300}}});
        world.start();
        panel = std::make_unique<PanelController>(*world.model, platform);
        world.model->presenter().setPanel(panel.get());
        api = model().createProject("Api", ProjectColor::presets()[4], ids[0])->id;
        EXPECT_TRUE(model().addWindow(ids[1], api));
        model().assignLayout(std::nullopt, api);
        empty = model().createProject("Empty", ProjectColor::blue(), std::nullopt)->id;
    }
    // Runs before the members are destroyed. The panel goes before the world, so the presenter
    // would otherwise be left pointing at a deleted panel.
    ~CaptureTest() override { world.model->presenter().setPanel(nullptr); }

    AppModel& model() { return *world.model; }
    LayoutCaptureController& capture() { return panel->capture(); }
    // The cast relies on the fake platform building the HUDs. It gives null when there is no
    // capture, so tests check it before reading a field.
    const FakeCaptureHUD* hud() { return static_cast<const FakeCaptureHUD*>(capture().hud()); }
    // The lookup is dereferenced unchecked: the id must name a project still in the library.
    const Project& project(const Uuid& id) { return *model().projectLibrary().get().project(id); }
    // Where the user puts the project's windows by hand.
    void arrangeByHand() {
        // Two halves of a 1440 pt wide area, each 720 × 875, which differ from the frames both
        // windows opened with.
        world.drag(ids[0], {0, 25, 720, 875});
        world.drag(ids[1], {720, 25, 720, 875});
    }

    ProjectWorld world;
    FakePanelPlatform platform;
    std::unique_ptr<PanelController> panel;
    std::vector<WindowNumber> ids;
    Uuid api, empty;
};

TEST_F(CaptureTest, ACaptureIsSavedAsANewLayoutWhereTheWindowsWereLeft) {
    capture().begin(api);
    // Gives the loop time to run what begin has scheduled before the state is read.
    world.loop.advance(1);
    ASSERT_TRUE(capture().isActive.get());
    EXPECT_EQ(model().projectLibrary().get().activeProjectID, api) << "the project's windows come forward";
    ASSERT_TRUE(hud());
    // The count is 2 although three windows are open, because "mail" is not in the project.
    EXPECT_EQ(hud()->look, (CaptureHUDLook{ProjectColor::presets()[4].rgb(), "\u2303\u2325S", 2}));
    EXPECT_EQ(hud()->origin, (Point{440, 20})) << "centred, 20 pt above the visible bottom";
    EXPECT_EQ(hud()->fadeDuration, 0.2);
    EXPECT_EQ(capture().headline(), "Arrange \u201CApi\u201D exactly how you want it");
    EXPECT_EQ(capture().bannerTitle(), "Arranging \u201CApi\u201D");
    EXPECT_EQ(capture().placeholder(), "Api Layout");
    EXPECT_EQ(capture().hudIcon(), "rectangle.3.group");
    EXPECT_EQ(capture().saveAndApplyHelp(), "Save it and make it \u201CApi\u201D's layout");

    arrangeByHand();
    // Taken before saving, to be compared a second after it: a late move by the save would show up
    // there.
    const auto arranged = world.frames(ids);
    capture().name.set(" \n ");
    // Created just before the save, so the setup's log lines cannot satisfy the check.
    Log::Capture log;
    ASSERT_TRUE(capture().save(false));
    const SavedLayout saved = model().library().get().layouts.back();
    EXPECT_EQ(saved.name, "Api Layout") << "a blank name takes the placeholder";
    EXPECT_EQ(saved.slots.size(), 2u);
    EXPECT_EQ(saved.projectID, api);
    EXPECT_FALSE(project(api).layout) << "Save keeps the project's layout";
    EXPECT_TRUE(log.contains("Saved layout Api Layout"));
    EXPECT_FALSE(capture().isActive.get());
    EXPECT_FALSE(capture().hud());
    EXPECT_TRUE(panel->state().expanded.get().contains(PanelState::Disclosure::layouts));
    world.loop.advance(1);
    EXPECT_EQ(world.frames(ids), arranged) << "the windows stay where the user put them";
}

TEST_F(CaptureTest, AReCaptureKeepsTheLayoutAndAppliesItToTheProject) {
    arrangeByHand();
    // Saved without applying, then the windows are dragged away, so that beginEdit has something
    // to move back.
    const SavedLayout halves = *model().finishLayoutCapture("Halves", api, std::nullopt, false);
    world.drag(ids[0], {40, 60, 600, 400});
    world.drag(ids[1], {700, 100, 600, 500});

    capture().beginEdit(halves.id);
    world.loop.advance(1);
    ASSERT_TRUE(capture().isActive.get());
    EXPECT_EQ(world.frame(ids[0]), Rect(0, 25, 720, 875)) << "the windows go where the layout says";
    EXPECT_EQ(capture().name.get(), "Halves");
    EXPECT_EQ(capture().editingLayoutID.get(), halves.id);
    EXPECT_EQ(capture().headline(), "Editing \u201CHalves\u201D \u2014 move the windows, then save");
    EXPECT_EQ(capture().bannerTitle(), capture().headline());
    EXPECT_EQ(capture().hudIcon(), "pencil");

    // Shrinks the second window from 875 to 400 in height, which is why the saved slots must
    // differ from those of halves.
    world.drag(ids[1], {720, 25, 720, 400});
    capture().name.set("");
    ASSERT_TRUE(capture().save(true));
    const auto layouts = model().library().get().layouts;
    // Still one layout with the same id: saving an edit replaces it and adds none.
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].id, halves.id);
    EXPECT_EQ(layouts[0].name, "Api Layout") << "a cleared field saves the placeholder, not the old name";
    EXPECT_NE(layouts[0].slots, halves.slots);
    // beginEdit was given only the layout's id, so the project to apply to comes from the layout
    // itself.
    EXPECT_EQ(project(api).layout, ProjectLayout::saved(halves.id));
}

TEST_F(CaptureTest, CancelPutsTheWindowsBackAndANewStartDoesNot) {
    // These frames are the ones a cancel has to restore, as the capture starts from them.
    const auto before = world.frames(ids);
    capture().begin(api);
    world.loop.advance(1);
    arrangeByHand();
    capture().cancel();
    world.loop.advance(1);
    EXPECT_EQ(world.frames(ids), before);
    EXPECT_FALSE(capture().isActive.get());
    EXPECT_FALSE(capture().hud());

    capture().begin(api);
    world.loop.advance(1);
    arrangeByHand();
    const auto arranged = world.frames(ids);
    // Starting over while a capture is active ends that one, keeps the windows where they are and
    // takes those frames as the new starting point.
    capture().begin(api);
    world.loop.advance(1);
    // One HUD from the cancelled capture and two from the starts after it.
    EXPECT_EQ(platform.huds.size(), 3u) << "each start builds its own HUD";
    EXPECT_EQ(world.frames(ids), arranged) << "the first capture ended without moving the windows back";
    capture().cancel();
    world.loop.advance(1);
    // Had the second capture inherited the first one's starting frames, the windows would return
    // to before instead.
    EXPECT_EQ(world.frames(ids), arranged) << "back to where the second capture started";
}

TEST_F(CaptureTest, RefusalsLeaveTheStateAlone) {
    const auto beeps = world.desktop.beepCount();
    capture().begin(empty);
    EXPECT_EQ(world.desktop.beepCount(), beeps + 1);
    EXPECT_FALSE(capture().isActive.get());
    EXPECT_TRUE(platform.huds.empty());
    // An id that names no layout starts nothing, so the save after it returns false and the cancel
    // has nothing to undo.
    capture().beginEdit(Uuid::random());
    EXPECT_FALSE(capture().isActive.get());
    EXPECT_FALSE(capture().save(true));
    capture().cancel();

    // No window left to capture: the capture and its HUD stay.
    capture().begin(api);
    world.loop.advance(1);
    // Only the project's windows are closed. "mail" stays open, yet the save still fails, because
    // it does not belong to the capture.
    for (WindowNumber w : {ids[0], ids[1]})
        world.close(w);
    EXPECT_FALSE(capture().save(true));
    EXPECT_TRUE(capture().isActive.get());
    ASSERT_TRUE(hud());
    EXPECT_TRUE(hud()->visible);
    EXPECT_TRUE(model().library().get().layouts.empty());
}

TEST_F(CaptureTest, AGoneProjectFallsBackAndReduceMotionShowsAtOnce) {
    world.desktop.setReduceMotion(true);
    capture().begin(api);
    // Read right after begin without stepping the loop: the HUD already exists, and its fade takes
    // 0 s instead of 0.2 s.
    EXPECT_EQ(hud()->fadeDuration, 0);
    // Deleting the project during the capture changes the texts at once. The placeholder turns
    // into a text of its own rather than "your windows Layout".
    model().deleteProject(api);
    EXPECT_EQ(capture().projectName(), "your windows");
    EXPECT_EQ(capture().placeholder(), "Layout name");
    EXPECT_EQ(capture().headline(), "Arrange \u201Cyour windows\u201D exactly how you want it");
    EXPECT_EQ(capture().color(), std::nullopt);
    EXPECT_TRUE(capture().canApply());
}

TEST_F(CaptureTest, ThePanelStartsCapturesAndItsSaveLayoutSavesAndCloses) {
    panel->show(PanelState::Editor::addLayout());
    // Ends the opening fade, so that the fade checked after beginCapture is the closing one.
    platform.panel->finishFade();
    panel->beginCapture(api);
    EXPECT_EQ(panel->state().editor.get(), std::nullopt);
    EXPECT_EQ(platform.panel->fade->to, 0) << "the panel closes";
    EXPECT_TRUE(panel->isCapturing());

    panel->show();
    platform.panel->finishFade();
    arrangeByHand();
    // The same call has two meanings: during a capture it saves, applies and closes the panel, and
    // otherwise it opens an editor, as the end of this test shows.
    panel->saveLayout();
    EXPECT_FALSE(panel->isCapturing());
    EXPECT_EQ(project(api).layout, ProjectLayout::saved(model().library().get().layouts.back().id))
        << "the save-layout hotkey saves and applies";
    EXPECT_EQ(platform.panel->fade->to, 0);

    // Without a capture it opens the Save Current Arrangement editor.
    platform.panel->finishFade();
    panel->saveLayout();
    EXPECT_EQ(panel->state().editor.get(), PanelState::Editor::saveLayout());
}

TEST(LayoutCaptureTexts, DetailLines) {
    using C = LayoutCaptureController;
    const std::optional<std::string> none;
    // Only a count of 1 takes the singular, so 0 reads "0 windows". Without a hotkey the line
    // drops the key hint and ends in "then save".
    EXPECT_EQ(C::hudDetail(1, "\u2303\u2325S"),
              "1 window \u00B7 drag & resize \u00B7 \u2303\u2325S or Return saves & applies");
    EXPECT_EQ(C::hudDetail(0, none), "0 windows \u00B7 drag & resize, then save");
    EXPECT_EQ(C::hudDetail(3, none), "3 windows \u00B7 drag & resize, then save");
    EXPECT_EQ(C::bannerDetail("\u2303\u2325S"), "Save here or press \u2303\u2325S");
    EXPECT_EQ(C::bannerDetail(none), "Save when it looks right");
}

TEST(LayoutCaptureTexts, TheHUDOpensOnTheScreenUnderThePointer) {
    // Each screen has its full frame and its visible part. Only the visible part counts for the
    // HUD: the second one starts at y = 40, which puts the HUD at 40 + 20 = 60.
    const FloatingScreens::Screen main{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)};
    const FloatingScreens::Screen second{Rect(1440, 0, 1920, 1080), Rect(1440, 40, 1920, 1040)};
    struct Case {
        const char* name;
        FloatingScreens screens;
        Point origin;
    };
    // x centres a HUD 560 wide: (1440 - 560) / 2 = 440 on the first screen and 1440 + (1920 - 560)
    // / 2 = 2120 on the second. In the third row the index 1 makes the second screen the fallback.
    // Without a screen the sum starts from zero: -560 / 2 = -280.
    const Case cases[] = {
        {"pointer on the main screen", {{main, second}, 0, {10, 10}}, {440, 20}},
        {"pointer on the second screen", {{main, second}, 0, {2000, 500}}, {2120, 60}},
        {"pointer off every screen: the main one", {{main, second}, 1, {-50, 10}}, {2120, 60}},
        {"no screen", {{}, std::nullopt, {0, 0}}, {-280, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutCaptureController::hudOrigin(c.screens, {560, 70}), c.origin) << c.name;
}

} // namespace
} // namespace corvane
