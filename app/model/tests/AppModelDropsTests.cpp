/*
 * Drops texts on a project and checks what the model makes of them: open windows and closed
 * entries become members, a layout is assigned, and other text is ignored. WindowDrag builds the
 * valid payloads. The fixture starts a model with four terminal windows, the last one minimised,
 * and a project without members that receives every drop. drop() answers whether anything changed,
 * and removing projects.json beforehand shows whether an unchanged project was written all the
 * same.
 */
#include "app/model/AppModel.hpp"

#include "app/model/WindowDrag.hpp"
#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

// The text for one window; several of them joined by line breaks make up a multi-selection.
std::string window(WindowNumber number) {
    return WindowDrag::open(number).text();
}
std::string closed(const std::string& id) {
    return WindowDrag::closed(id).text();
}

class AppModelDrops : public ::testing::Test {
protected:
    ProjectWorld world;
    std::vector<WindowNumber> ids;
    // The id is kept and not the project, because the project is edited by the drops.
    Uuid work;

    void SetUp() override {
        ids = world.openTerminal({{"~/api — zsh"}, {"build"}, {"logs"}, {"docs", {100, 100, 800, 600}, true}});
        world.start();
        // Created without a window, so the members a test finds come from its own drops.
        work = world.model->createProject("Work", ProjectColor::blue(), std::nullopt)->id;
    }
    AppModel& model() { return *world.model; }
    // Looks the project up again on each call, so an expectation sees the library as the last drop
    // left it.
    const Project& project() { return *model().projectLibrary().get().project(work); }
    bool drop(const std::vector<std::string>& texts) { return model().drop(texts, work); }
};

TEST_F(AppModelDrops, AMultiSelectionAddsEveryWindowOnceAndOtherTextsNothing) {
    world.removeDocument("projects.json");
    // The last two texts start like payloads but lead to no window and no layout the model
    // accepts, so they count for as little as plain text.
    EXPECT_FALSE(drop({"hello", "", "corvane-window:", "corvane-layout:preset:grid"}));
    EXPECT_FALSE(world.hasDocument("projects.json")) << "nothing changed, nothing written";

    // One text with three lines, not three texts: the model has to split it to find the windows,
    // and their order becomes the order of the members.
    const std::string three = window(ids[0]) + "\n" + window(ids[1]) + "\n" + window(ids[2]);
    EXPECT_TRUE(drop({three}));
    EXPECT_EQ(model().projectBindings().get().windowIDs(project()),
              (std::vector<WindowNumber>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model().projectLibrary().get());
    EXPECT_FALSE(drop({three})) << "all three are members already";
}

TEST_F(AppModelDrops, ClosedEntriesBecomeMembersAndStayWhereTheyWere) {
    // A minimised window is live: it joins bound.
    EXPECT_TRUE(drop({closed("minimized:" + std::to_string(ids[3]))}));
    EXPECT_EQ(model().projectBindings().get().windowIDs(project()), std::vector<WindowNumber>{ids[3]});

    // A remembered window joins as a rule without a window.
    world.close(ids[0]);
    const RecentWindow gone = model().recentlyClosed().get().entries.at(0);
    EXPECT_TRUE(drop({closed("recent:" + gone.id.uuidString())}));
    ASSERT_EQ(project().members.size(), 2u);
    // Index 1, because the minimised window joined first. Bundle and title come from the
    // remembered entry, while the directory is drawn from the title: "~/api — zsh" gives "api".
    const ProjectMember& rule = project().members[1];
    EXPECT_EQ(rule.bundleID, ProjectWorld::terminalID);
    EXPECT_EQ(rule.title, "~/api — zsh");
    EXPECT_EQ(rule.directory, "api") << "as the title shows it";
    EXPECT_FALSE(model().projectBindings().get().window(rule));
    EXPECT_EQ(model().recentlyClosed().get().entries.size(), 1u) << "still in the closed windows";

    // The project's own closed member, and entries that are gone, change nothing.
    EXPECT_FALSE(drop({closed("member:" + rule.id.uuidString())}));
    EXPECT_FALSE(drop({closed("recent:" + Uuid::random().uuidString()), closed("")}));
    EXPECT_EQ(project().members.size(), 2u);
}

TEST_F(AppModelDrops, ALayoutIsAssignedUnlessTheProjectHasItOrItIsGone) {
    const ProjectLayout rows = ProjectLayout::preset(LayoutPreset::rows);
    EXPECT_TRUE(drop({WindowDrag::payload(rows)}));
    EXPECT_EQ(project().layout, rows);
    world.removeDocument("projects.json");
    EXPECT_FALSE(drop({WindowDrag::payload(rows)}));
    EXPECT_FALSE(world.hasDocument("projects.json"));

    // A project that lost its saved layout carries a note; the same drop clears it.
    model().updateProject(work, [](Project& p) { p.layoutNote = "Old layout"; });
    // The layout is rows before and after this drop, so the true can only come from clearing the
    // note.
    EXPECT_TRUE(drop({WindowDrag::payload(rows)}));
    EXPECT_FALSE(project().layoutNote);

    // A random id belongs to no saved layout. The drop is refused and rows stays, so the project
    // never refers to a layout that doesn't exist.
    EXPECT_FALSE(drop({WindowDrag::payload(ProjectLayout::saved(Uuid::random()))})) << "deleted meanwhile";
    EXPECT_EQ(project().layout, rows);

    // A mixed drop applies both parts.
    const ProjectLayout columns = ProjectLayout::preset(LayoutPreset::columns);
    EXPECT_TRUE(drop({window(ids[1]), WindowDrag::payload(columns)}));
    EXPECT_EQ(project().layout, columns);
    EXPECT_EQ(model().projectBindings().get().windowIDs(project()), std::vector<WindowNumber>{ids[1]});
}

} // namespace
} // namespace corvane
