/*
 * Covers recording a project's window places as a saved layout and editing such a layout later.
 * Beginning a capture or an edit switches to a project and arranges its windows, the test then
 * drags them like a user, and finishing turns the places they hold at that moment into slots.
 * Finishing with a layout id updates that layout instead of adding one, and the last argument
 * decides whether the project starts using the result. Results are checked in the model's
 * libraries and, for new captures, in the files too.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

class AppModelCapture : public ::testing::Test {
protected:
    ProjectWorld world;
    std::vector<WindowNumber> ids;

    AppModel& model() { return *world.model; }
    // A project of the windows, with no layout of its own.
    Uuid project(const std::string& name, const std::vector<WindowNumber>& members) {
        const Uuid id = model().createProject(name, ProjectColor::blue(), std::nullopt)->id;
        for (WindowNumber w : members) EXPECT_TRUE(model().addWindow(w, id));
        // Clears whatever layout the new project has, so that a layout found on it later must come
        // from finishing a capture or an explicit assignment.
        model().assignLayout(std::nullopt, id);
        return id;
    }
    // The id must belong to an existing project, since the lookup result is dereferenced
    // unchecked.
    const Project& projectOf(const Uuid& id) { return *model().projectLibrary().get().project(id); }
    std::vector<SavedLayout> layouts() { return model().library().get().layouts; }
};

TEST_F(AppModelCapture, ACaptureIsSavedUnderTheNextDefaultNameAndAppliedWhenAsked) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}},
                              {"build", {700, 100, 600, 500}},
                              {"video", {0, 0, 1440, 900}},
                              {"mail", {100, 500, 400, 300}}});
    world.desktop.windowSetup(ids[2]).fullScreen = true;
    world.start();
    const Uuid work = project("Work", {ids[0], ids[1], ids[2]});
    // Two saved layouts make the next default name number 3, even though neither is called Layout
    // 1 or Layout 2.
    ASSERT_TRUE(model().saveCurrentLayout("One"));
    ASSERT_TRUE(model().saveCurrentLayout("Two"));

    ASSERT_TRUE(model().beginLayoutCapture(work));
    world.loop.advance(1);
    EXPECT_EQ(model().projectLibrary().get().activeProjectID, work) << "the capture switches to the project";
    world.drag(ids[0], {0, 25, 720, 875});
    world.drag(ids[1], {720, 25, 720, 875});

    // A name of nothing but spaces and line breaks counts as empty and gets the default. The final
    // false saves the layout without assigning it.
    const auto saved = model().finishLayoutCapture("  \n", work, std::nullopt, false);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Layout 3");
    EXPECT_EQ(saved->projectID, work);
    // Of four windows, the full-screen member and the mail window, which is no member, drop out,
    // leaving two slots.
    EXPECT_EQ(saved->slots.size(), 2u) << "the full-screen window and other windows take no part";
    EXPECT_EQ(layouts().back(), *saved);
    EXPECT_EQ(world.read<LayoutLibrary>("layouts.json"), model().library().get());
    EXPECT_FALSE(projectOf(work).layout) << "not applied";

    const auto applied = model().finishLayoutCapture("Split", work, std::nullopt, true);
    ASSERT_TRUE(applied);
    EXPECT_EQ(projectOf(work).layout, ProjectLayout::saved(applied->id));
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model().projectLibrary().get());
}

TEST_F(AppModelCapture, AMinimisedMemberLetsACaptureStartButOneMinimisedAtTheEndIsLeftOut) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}, true}, {"build", {700, 100, 600, 500}}});
    world.start();
    const Uuid work = project("Work", {ids[0]});
    const Uuid empty = project("Empty", {});

    // A project without members is refused with a beep, whereas one whose sole member is minimised
    // is accepted below and has that window restored.
    EXPECT_FALSE(model().beginLayoutCapture(empty));
    EXPECT_EQ(world.desktop.beepCount(), 1u);

    ASSERT_TRUE(model().beginLayoutCapture(work));
    world.loop.advance(1);
    EXPECT_FALSE(world.desktop.window(ids[0]).setup.minimized) << "restored from the Dock";

    world.desktop.userMinimize(ids[0], true);
    world.loop.advance(1);
    // The places are read when finishing, not when beginning. The sole member has been minimised
    // since, so no slot remains and no layout is stored, even though applying it was requested.
    EXPECT_FALSE(model().finishLayoutCapture("Nothing", work, std::nullopt, true));
    EXPECT_EQ(world.desktop.beepCount(), 2u);
    EXPECT_TRUE(layouts().empty());
}

TEST_F(AppModelCapture, AnEditPutsTheWindowsInPlaceAndKeepsTheLayoutsIdNameAndHotkey) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}}, {"mail"}});
    world.start();
    const Uuid work = project("Work", {ids[0], ids[1]});
    const Uuid other = project("Other", {ids[2]});
    // Captured for the other project, with its windows side by side.
    world.drag(ids[0], {0, 25, 720, 875});
    world.drag(ids[1], {720, 25, 720, 875});
    // Saved without a project, which leaves the owner open for the later edit to fill in.
    const SavedLayout layout = *model().finishLayoutCapture("Halves", std::nullopt, std::nullopt, false);
    const Hotkey hotkey{Hotkey::KeyCode::v, Hotkey::Modifiers::command};
    // A false result means the hotkey was accepted.
    ASSERT_FALSE(model().setLayoutHotkey(layout.id, hotkey));
    model().assignLayout(ProjectLayout::saved(layout.id), work);
    // Both windows leave their saved places, so the edit has to move them and cancelling has
    // somewhere different to return to.
    world.drag(ids[0], {40, 60, 600, 400});
    world.drag(ids[1], {700, 100, 600, 500});
    const auto before = world.frames(ids);
    const std::size_t steps = world.undoSteps();

    // The project that uses the layout and has windows wins.
    const auto edit = model().beginLayoutEdit(layout.id);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->projectID, work);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(ids[0]), Rect(0, 25, 720, 875));
    EXPECT_EQ(world.frame(ids[1]), Rect(720, 25, 720, 875));
    EXPECT_EQ(world.undoSteps(), steps + 1);

    world.drag(ids[1], {720, 25, 720, 400});
    // An empty name keeps the existing one when a layout id is given, unlike in a new capture,
    // where it produces a default name.
    const auto finished = model().finishLayoutCapture("", work, layout.id, false);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->id, layout.id);
    EXPECT_EQ(finished->name, "Halves");
    EXPECT_EQ(finished->hotkey, hotkey);
    EXPECT_EQ(finished->projectID, work) << "it had no project: the edit's becomes its own";
    EXPECT_EQ(layouts().size(), 1u);
    // Shortening the second window from 875 to 400 must show in the slots, while id, name and
    // hotkey stay the same.
    EXPECT_NE(finished->slots, layout.slots);

    // Cancelling goes back to where the windows stood.
    model().restoreArrangement(edit->start);
    world.loop.advance(1);
    // The edit's starting arrangement still works after finishing, and brings back the places
    // noted before the edit began.
    EXPECT_EQ(world.frames(ids), before);
    (void)other;
}

} // namespace
} // namespace corvane
