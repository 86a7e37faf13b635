/*
 * Edits projects through the model and compares its library with the JSON documents it writes.
 * Many tests remove a document before an operation, so that finding it again proves a write and
 * its absence proves none. Edits made by the user are written during the call, while titles picked
 * up from the desktop are written after a delay or at termination. Documents prepared by hand have
 * to be in place before the model starts, because it loads them then.
 */
#include "app/model/AppModel.hpp"

#include "app/model/HotkeyBindings.hpp"
#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"
#include "app/shell/AppDelegate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

// The names come in library order, which is the order the switch numbers follow.
std::vector<std::string> projectNames(const AppModel& model) {
    std::vector<std::string> names;
    for (const Project& project : model.projectLibrary().get().projects) names.push_back(project.name);
    return names;
}

TEST(AppModelProjects, CreatingRenamingAndDeletingKeepTheOrderOfTheSwitchNumbers) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"vim — ~/src/api"}});
    world.start();
    AppModel& model = *world.model;

    // The name is empty once trimmed, so creation is refused although the window exists.
    EXPECT_EQ(model.createProject(" \n\t", ProjectColor::blue(), ids[0]), std::nullopt);
    EXPECT_FALSE(world.hasDocument("projects.json")) << "nothing created, nothing written";

    const auto work = model.createProject("  Work ", ProjectColor::green(), ids[0]);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->name, "Work");
    EXPECT_EQ(work->color, ProjectColor::green());
    EXPECT_EQ(work->layout, ProjectLayout::preset(LayoutPreset::autoGrid));
    EXPECT_FALSE(work->minimizeOthers);
    ASSERT_EQ(work->members.size(), 1u);
    EXPECT_EQ(work->members[0].title, "vim — ~/src/api");
    // The directory is taken from the title: the path "~/src/api" ends in "api".
    EXPECT_EQ(work->members[0].directory, "api");
    EXPECT_EQ(model.projectBindings().get().window(work->members[0]), ids[0]) << "bound at once";
    EXPECT_EQ(model.memberIDs(ids[0]), std::vector<Uuid>{work->members[0].id});

    // A window number nobody has: a project without members all the same.
    const auto empty = model.createProject("Empty", ProjectColor::red(), 4242);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->members.empty());
    const auto last = model.createProject("Last", ProjectColor::teal(), std::nullopt);
    EXPECT_EQ(projectNames(model), (std::vector<std::string>{"Work", "Empty", "Last"}));
    // No time has passed since the three calls, so each creation is written at once and not
    // through the delayed save.
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model.projectLibrary().get());
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, std::nullopt) << "creating activates nothing";

    // With the file gone, the next three calls must not bring it back: a blank name, an unknown
    // project and an unknown member are all ignored without a write.
    world.removeDocument("projects.json");
    model.renameProject(last->id, "   ");
    model.renameProject(Uuid::random(), "Other");
    model.removeMember(Uuid::random(), Uuid::random());
    EXPECT_FALSE(world.hasDocument("projects.json"));
    model.renameProject(last->id, " Later ");
    EXPECT_EQ(projectNames(model), (std::vector<std::string>{"Work", "Empty", "Later"}));
    EXPECT_TRUE(world.hasDocument("projects.json"));

    // Deleting moves every later project up one number; deleting the active
    // project leaves none active; an unknown id still writes.
    model.activateProject(work->id);
    // Activation runs on the loop, so the active project can be checked only after time has
    // passed.
    world.loop.advance(1);
    ASSERT_EQ(model.projectLibrary().get().activeProjectID, work->id);
    model.deleteProject(work->id);
    EXPECT_EQ(projectNames(model), (std::vector<std::string>{"Empty", "Later"}));
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, std::nullopt);
    world.removeDocument("projects.json");
    model.deleteProject(Uuid::random());
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model.projectLibrary().get());
    EXPECT_TRUE(model.memberIDs(ids[0]).empty()) << "the next re-matching dropped the binding";
}

TEST(AppModelProjects, AddingAWindowToTwoProjectsAndNamesPassingToMembers) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api"}, {"logs"}});
    // Names are stored under "window:" and the window number. The document is written before the
    // start so that the model loads it.
    world.writeDocument("names.json", "{\"names\": {\"window:" + std::to_string(ids[0]) + "\": \"Server\"}}");
    world.start();
    AppModel& model = *world.model;
    const auto a = model.createProject("A", ProjectColor::blue(), std::nullopt);
    const auto b = model.createProject("B", ProjectColor::red(), std::nullopt);

    // An unknown project and an unknown window are both refused. createProject differs: it accepts
    // an unknown window number and leaves the member out.
    EXPECT_FALSE(model.addWindow(ids[0], Uuid::random()));
    EXPECT_FALSE(model.addWindow(4242, a->id));
    ASSERT_TRUE(model.addWindow(ids[0], a->id));
    // The value returned by createProject was made before the window was added, so the member is
    // read from the library.
    const Uuid memberA = model.projectLibrary().get().projects[0].members.at(0).id;
    // Asking without a window number reads the member's entry alone, and asking without members,
    // as below, reads the window's entry alone. Together they show that the name was copied and
    // not moved.
    EXPECT_EQ(model.windowNames().get().name(std::nullopt, {memberA}), "Server");
    EXPECT_EQ(model.windowNames().get().name(ids[0], {}), "Server") << "the window keeps its name";
    EXPECT_EQ(world.read<WindowNames>("names.json"), model.windowNames().get());

    // Both files are removed so that the refused second addition can be seen to write neither of
    // them.
    world.removeDocument("projects.json");
    world.removeDocument("names.json");
    EXPECT_FALSE(model.addWindow(ids[0], a->id)) << "a member of A has it already";
    EXPECT_FALSE(world.hasDocument("projects.json"));
    EXPECT_FALSE(world.hasDocument("names.json"));

    // The member of A, renamed meanwhile, keeps its own name.
    WindowNames names = model.windowNames().get();
    ASSERT_TRUE(model.addWindow(ids[0], b->id));
    const Uuid memberB = model.projectLibrary().get().projects[1].members.at(0).id;
    // One window may belong to several projects, through a separate member in each. The ids come
    // in project order.
    EXPECT_EQ(model.memberIDs(ids[0]), (std::vector<Uuid>{memberA, memberB}));
    EXPECT_EQ(model.windowNames().get().name(std::nullopt, {memberB}), "Server");
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model.projectLibrary().get());

    // members() pairs each member of a project with the live window bound to it, if there is one.
    const auto members = model.members(model.projectLibrary().get().projects[1]);
    ASSERT_EQ(members.size(), 1u);
    ASSERT_TRUE(members[0].window);
    EXPECT_EQ(members[0].window->windowID, ids[0]);
}

TEST(AppModelProjects, ANamedMemberLeavingAProjectLeavesItsNameWithTheWindow) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api"}, {"logs"}});
    world.start();
    AppModel& model = *world.model;
    const auto project = model.createProject("A", ProjectColor::blue(), ids[0]);
    ASSERT_TRUE(model.addWindow(ids[1], project->id));
    // This is a copy, so the member ids can still be used after the model is destroyed below.
    const auto members = model.projectLibrary().get().projects[0].members;
    // Member names as the user would give them, and a window name of its own.
    world.writeDocument("names.json", "{\"names\": {\"member:" + members[0].id.uuidString() + "\": \"Server\", \"member:" +
                                          members[1].id.uuidString() + "\": \"Tail\", \"window:" +
                                          std::to_string(ids[1]) + "\": \"Mine\"}}");
    // The names were changed behind the running model's back, so a new one has to load them. It
    // also binds the members to the live windows again, from the saved projects.
    world.model.reset();
    world.start();
    AppModel& again = *world.model;

    // The first window has no name of its own and takes over "Server". The second already has
    // "Mine", so the member's "Tail" does not replace it.
    again.removeFromProject(members[0].id, ids[0], project->id);
    again.removeFromProject(members[1].id, ids[1], project->id);
    EXPECT_TRUE(again.projectLibrary().get().projects[0].members.empty());
    EXPECT_TRUE(again.memberIDs(ids[0]).empty());
    const WindowNames names = world.read<WindowNames>("names.json");
    EXPECT_EQ(names.name(ids[0], {}), "Server");
    EXPECT_EQ(names.name(ids[1], {}), "Mine") << "its own name stays";
    EXPECT_EQ(names.name(std::nullopt, {members[0].id}), "Server") << "the member's entry stays";
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), again.projectLibrary().get());
}

TEST(AppModelProjects, UpdatingAProjectWritesEvenWithoutAChange) {
    ProjectWorld world;
    world.start();
    AppModel& model = *world.model;
    const auto project = model.createProject("A", ProjectColor::blue(), std::nullopt);
    world.removeDocument("projects.json");
    // The edit does nothing, so the file can come back only if the write does not depend on a
    // difference.
    model.updateProject(project->id, [](Project&) {});
    EXPECT_TRUE(world.hasDocument("projects.json"));
    model.updateProject(project->id, [](Project& p) { p.minimizeOthers = true; });
    EXPECT_TRUE(world.read<ProjectLibrary>("projects.json").projects[0].minimizeOthers);
}

// The library in memory follows a title at the next rescan, while the file follows later. Each
// further change starts the save delay again, which turns a burst into one write.
TEST(AppModelProjects, MembersFollowTitlesAndABurstIsWrittenOnceAfterTwoSeconds) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"zsh — ~/src/api"}, {"logs"}});
    world.start();
    AppModel& model = *world.model;
    const auto project = model.createProject("A", ProjectColor::blue(), ids[0]);
    world.removeDocument("projects.json");

    // The titles change at 0, 0.4 and 0.8 s, closer together than the save delay, so no write
    // falls between them.
    for (const char* title : {"vim — ~/src/api", "make — ~/src/api", "zsh — ~/src/web"}) {
        world.desktop.userSetTitle(ids[0], title);
        world.loop.advance(0.4);
    }
    // The last title's rescan came 0.25 s after it; the write 2 s after that.
    const double lastRescan = world.loop.now() - 0.4 + AppModel::windowListDelay;
    const ProjectMember member = model.projectLibrary().get().projects[0].members[0];
    // The model has the last title already, although nothing has been written yet.
    EXPECT_EQ(member.title, "zsh — ~/src/web");
    EXPECT_EQ(member.directory, "web");
    // Counted from the first title, the last rescan is at 1.05 s and the write is due at 3.05 s.
    // This stops at 3.0 s and the next step at 3.1 s. A delay that was not started again would
    // have written at 2.25 s.
    world.loop.advance(lastRescan + AppModel::projectSaveDelay - 0.05 - world.loop.now());
    EXPECT_FALSE(world.hasDocument("projects.json"));
    world.loop.advance(0.1);
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model.projectLibrary().get());

    // A title change of a window no member holds changes no rule: nothing is written.
    world.removeDocument("projects.json");
    world.desktop.userSetTitle(ids[1], "tail -f");
    // Five seconds is well beyond the rescan and the save delay together, so a missing file means
    // that no write was planned.
    world.loop.advance(5);
    EXPECT_FALSE(world.hasDocument("projects.json"));
    EXPECT_EQ(model.projectLibrary().get().projects[0].members.size(), 1u);
    (void)project;
}

TEST(AppModelProjects, APendingWriteIsMadeAtTerminationAndOnlyThen) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"zsh — ~/src/api"}});
    world.start();
    const auto project = world.model->createProject("A", ProjectColor::blue(), ids[0]);
    // The delegate below works on the same documents. The first model is destroyed so that it
    // cannot write projects.json as well and spoil the checks.
    world.model.reset();

    testing::FakePanelPlatform platform;
    // The least a shell needs here: it ignores the main menu and hands out the fake platform. It
    // holds only a reference, so the platform has to be declared before it and outlive it.
    struct Shell final : AppShell {
        explicit Shell(PanelPlatform& p) : platform(p) {}
        void installMainMenu(const std::vector<MainMenu::Item>&) override {}
        PanelPlatform& panelPlatform() override { return platform; }
        PanelPlatform& platform;
    } shell(platform);
    AppDelegate delegate(world.context());
    delegate.applicationDidFinishLaunching(shell);
    world.loop.advance(1);

    // Removed after the launch has settled, so that the file written when the project was created
    // is not taken for one written at termination.
    world.removeDocument("projects.json");
    delegate.applicationWillTerminate();
    EXPECT_FALSE(world.hasDocument("projects.json")) << "nothing pending, nothing written";

    world.desktop.userSetTitle(ids[0], "vim — ~/src/api");
    // Late enough for the rescan at 0.25 s to see the title, but before the save at 2.25 s, so a
    // write is pending when the application ends.
    world.loop.advance(0.5);
    delegate.applicationWillTerminate();
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json").projects.at(0).members.at(0).title, "vim — ~/src/api");
    world.removeDocument("projects.json");
    // This passes the moment at which the delayed write was due. Had it stayed planned, the file
    // would be back.
    world.loop.advance(5);
    EXPECT_FALSE(world.hasDocument("projects.json")) << "the delayed write was the one made";
    (void)project;
}

// The documents are well formed, but the ids in them point to nothing or repeat. The model has to
// start with them, keep what it can use and ignore the rest.
TEST(AppModelProjects, HandEditedDocumentsWithUnknownIdsAndRepeatedNumbers) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api", {100, 100, 500, 400}}, {"logs", {700, 100, 500, 400}}});
    const Uuid member = Uuid::random();
    ProjectLibrary library;
    // One member id in two projects, a layout that does not exist, an active
    // project that does not exist.
    library.projects.push_back({.id = Uuid::random(),
                                .name = "A",
                                .layout = ProjectLayout::saved(Uuid::random()),
                                .members = {{member, ProjectWorld::terminalID, "api"}}});
    library.projects.push_back(
        {.id = Uuid::random(), .name = "B", .members = {{member, ProjectWorld::terminalID, "api"}}});
    library.activeProjectID = Uuid::random();
    // Saved with the same file type the model uses, so only the references in the document are
    // wrong and not its form.
    JSONFile<ProjectLibrary>(world.documents() / "projects.json").save(library);
    // An override stored under a key no action has.
    world.writeDocument("settings.json", R"({"hotkeys": {"layout.00000000-0000-0000-0000-000000000001":
                                             {"keyCode": 41, "modifiers": 3}}})");
    // Two layouts with one hotkey, one naming a project that is gone.
    const Hotkey shared{40, Hotkey::Modifiers{Hotkey::Modifiers::control, Hotkey::Modifiers::option}};
    LayoutLibrary layouts;
    layouts.layouts.push_back({.id = Uuid::random(), .name = "First", .hotkey = shared, .projectID = Uuid::random()});
    layouts.layouts.push_back({.id = Uuid::random(), .name = "Second", .hotkey = shared});
    JSONFile<LayoutLibrary>(world.documents() / "layouts.json").save(layouts);
    // Two remembered windows under one number, which is live.
    RecentWindow closed{.id = Uuid::random(),
                        .windowID = ids[1],
                        .bundleID = ProjectWorld::terminalID,
                        .title = "x",
                        .frame = {},
                        .closedAt = Date{}};
    // The twin differs only in its id, so the list holds two separate entries for one window
    // number.
    RecentWindow twin = closed;
    twin.id = Uuid::random();
    JSONFile<RecentlyClosedWindows>(world.documents() / "closed.json").save(RecentlyClosedWindows({closed, twin}));

    world.start();
    AppModel& model = *world.model;
    EXPECT_EQ(model.memberIDs(ids[0]), (std::vector<Uuid>{member, member})) << "one id, listed per project";
    // Of two layouts with one hotkey, the first in the list keeps it and only the later one is
    // reported as a conflict.
    EXPECT_EQ(model.hotkeyConflicts().get(), std::set<std::string>{HotkeyBindings::layoutKey(layouts.layouts[1].id)});
    EXPECT_FALSE(world.press(41)) << "the stray override binds nothing";
    EXPECT_TRUE(model.recentlyClosed().get().entries.empty()) << "both forgotten: the number is live";

    // Switching to the project whose layout is gone moves nothing but
    // still makes it the active one; a layout for a project that is gone
    // changes nothing.
    world.press(Hotkey::KeyCode::digits[0]);
    EXPECT_EQ(world.frame(ids[0]), Rect(100, 100, 500, 400));
    EXPECT_EQ(model.projectLibrary().get().activeProjectID, library.projects[0].id);
    // A layout that cannot be found does not count as a failed switch, so there is no beep.
    EXPECT_EQ(world.desktop.beepCount(), 0u);
    const ProjectLibrary before = model.projectLibrary().get();
    // This layout does exist and only the project is unknown, so the call must leave the library
    // alone.
    model.assignLayout(ProjectLayout::saved(layouts.layouts[0].id), Uuid::random());
    EXPECT_EQ(model.projectLibrary().get(), before);
    // The prepared file named an active project that does not exist. That it now equals the
    // library shows that the switch was saved.
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), before);
}

} // namespace
} // namespace corvane
