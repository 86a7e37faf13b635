/*
 * Checks how a project and the model's library turn into a badge of title, frames and note. The
 * projects are built by hand and never put into the model, which is asked only to resolve saved
 * layouts by id. A preset takes its frames from the member count, a saved layout from its library
 * entry, and a project without a usable layout reads "None".
 */
#include "app/layouts/AssignedLayoutBadge.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ProjectWorld;

// Each member gets its own random id, so they count as distinct members; the tests vary only how
// many there are.
Project projectWith(std::size_t members, std::optional<ProjectLayout> layout,
                    std::optional<std::string> note = std::nullopt) {
    Project project{.id = Uuid::random(), .name = "Api", .layout = layout, .layoutNote = note};
    for (std::size_t i = 0; i < members; ++i) project.members.push_back(ProjectMember{.id = Uuid::random(), .bundleID = "", .title = ""});
    return project;
}

TEST(AssignedLayoutBadge, PresetsAreDrawnForTheMemberCountKeptWithinTwoToSix) {
    ProjectWorld world;
    world.start();
    struct Case {
        std::size_t members;
        LayoutPreset preset;
        std::int64_t drawnFor;
    };
    // 0 and 1 members are raised to 2 and 9 is lowered to 6, while 4 and 6, inside the range, stay
    // as they are.
    const Case cases[] = {{0, LayoutPreset::columns, 2}, {1, LayoutPreset::rows, 2}, {4, LayoutPreset::autoGrid, 4},
                          {6, LayoutPreset::mainStack, 6}, {9, LayoutPreset::columns, 6}};
    for (const Case& c : cases) {
        const AssignedLayoutBadge badge(projectWith(c.members, ProjectLayout::preset(c.preset)), *world.model);
        EXPECT_EQ(badge.title, c.preset.title());
        EXPECT_EQ(badge.frames, c.preset.thumbnailFrames(c.drawnFor)) << c.members;
        EXPECT_EQ(badge.note, std::nullopt);
    }
}

TEST(AssignedLayoutBadge, SavedLayoutsByNameAndFramesAndNoneWhenGoneOrAbsent) {
    ProjectWorld world;
    world.openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}});
    world.start();
    ASSERT_TRUE(world.model->saveCurrentLayout("Desk"));
    const SavedLayout desk = world.model->library().get().layouts.back();

    const AssignedLayoutBadge saved(projectWith(3, ProjectLayout::saved(desk.id), "kept"), *world.model);
    EXPECT_EQ(saved.title, "Desk");
    EXPECT_EQ(saved.frames, desk.thumbnailFrames());
    EXPECT_EQ(saved.note, "kept");

    // The random id matches no library entry, yet the note must survive, since it tells the user
    // why the layout is missing.
    const AssignedLayoutBadge gone(projectWith(3, ProjectLayout::saved(Uuid::random()), "“Old” was deleted"),
                                   *world.model);
    EXPECT_EQ(gone.title, "None");
    EXPECT_EQ(gone.frames, std::nullopt);
    EXPECT_EQ(gone.note, "“Old” was deleted");

    const AssignedLayoutBadge none(projectWith(2, std::nullopt), *world.model);
    // Two projects with different ids and member counts give equal badges: without a layout
    // neither plays a part.
    EXPECT_EQ(none, (AssignedLayoutBadge{projectWith(0, std::nullopt), *world.model}));
    EXPECT_EQ(none.title, "None");
    EXPECT_EQ(none.frames, std::nullopt);
    EXPECT_EQ(none.note, std::nullopt);
}

} // namespace
} // namespace corvane
