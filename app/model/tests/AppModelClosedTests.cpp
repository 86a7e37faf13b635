/*
 * Closes, minimises and hides windows on a simulated desktop and checks the model's list of
 * recently closed windows: when a vanished window enters it, in what order, when it leaves again,
 * and when closed.json is written. Windows are opened and closed.json is seeded before
 * world.start(), because the first pass compares the loaded list with the live windows. After that
 * a test changes the desktop, lets a pass run through the loop or refreshWindows(), and compares
 * the model's list with the document. Removing closed.json between steps makes its presence or
 * absence show whether a step wrote.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

// Keeps the order of the list, newest first, so one comparison covers both order and content
// without the random ids and the dates.
std::vector<WindowNumber> closedNumbers(const AppModel& model) {
    std::vector<WindowNumber> numbers;
    for (const RecentWindow& entry : model.recentlyClosed().get().entries) numbers.push_back(entry.windowID);
    return numbers;
}

// Each call draws a new id, so a test has to keep the returned value if it wants to compare whole
// entries later. The date is the same for all, so tests tell entries apart by number, title and
// position, not by closedAt.
RecentWindow remembered(WindowNumber number, const std::string& title) {
    return RecentWindow{.id = Uuid::random(),
                        .windowID = number,
                        .bundleID = ProjectWorld::terminalID,
                        .title = title,
                        .frame = {10, 20, 300, 200},
                        .closedAt = Date{700000000}};
}

// Builds an argument for forgetClosed from a source alone. The title stays empty even where the
// remembered window has one, so a match can only come from the source.
ClosedWindowEntry entry(ClosedWindowEntry::Source source) {
    return ClosedWindowEntry{
        .source = source, .bundleID = ProjectWorld::terminalID, .title = "", .directory = std::nullopt, .projectIDs = {}};
}

TEST(AppModelClosed, ClosedWindowsAreRememberedNewestFirstAndWritten) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build"}, {"logs"}, {"docs"}});
    world.start();
    // Four windows are live and none has gone missing since the model started, so the first pass
    // has nothing to record.
    EXPECT_TRUE(world.model->recentlyClosed().get().entries.empty());
    EXPECT_FALSE(world.hasDocument("closed.json")) << "nothing closed, nothing written";

    world.close(ids[0]);
    ASSERT_EQ(closedNumbers(*world.model), (std::vector<WindowNumber>{ids[0]}));
    // Taken by value, so it outlives the later closes and can be compared with the same entry once
    // that has moved to index 2.
    const RecentWindow first = world.model->recentlyClosed().get().entries[0];
    EXPECT_EQ(first.title, "api");
    EXPECT_EQ(first.bundleID, ProjectWorld::terminalID);
    EXPECT_EQ(first.frame, Rect(40, 60, 600, 400)) << "as last seen";
    EXPECT_EQ(world.read<RecentlyClosedWindows>("closed.json"), world.model->recentlyClosed().get());

    // Two in one pass: the one later in the previous list stands first.
    world.desktop.userClose(ids[1]);
    world.desktop.userClose(ids[2]);
    // Both windows went before the loop moved, so one pass finds both missing. They go ahead of
    // the window closed earlier, and ids[2] stands before ids[1], which gives 2, 1, 0.
    world.loop.advance(1);
    EXPECT_EQ(closedNumbers(*world.model), (std::vector<WindowNumber>{ids[2], ids[1], ids[0]}));
    EXPECT_EQ(world.model->recentlyClosed().get().entries[2], first) << "the older entry is kept as it was";

    // A restart reads them back; the first pass records nothing new.
    const RecentlyClosedWindows kept = world.model->recentlyClosed().get();
    // Three of the four windows no longer exist on the desktop, so after the model is dropped the
    // list can only come back from closed.json.
    world.model.reset();
    world.start();
    EXPECT_EQ(world.model->recentlyClosed().get(), kept);

    // A minimised window is not closed; a pass where nothing went writes nothing.
    world.removeDocument("closed.json");
    world.desktop.userMinimize(ids[3], true);
    world.loop.advance(1);
    EXPECT_EQ(closedNumbers(*world.model).size(), 3u);
    world.model->refreshWindows();
    EXPECT_FALSE(world.hasDocument("closed.json"));
}

// The seeded list holds one number that is live and one, 4242, that is not. A live number means
// the window can't be closed, so that entry goes although its title, "was here", differs from the
// window's "api". The other stays, although no pass of this model has ever seen its window.
TEST(AppModelClosed, TheFirstPassOnlyForgetsEntriesWhoseNumberIsLiveAgain) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api"}});
    const RecentWindow live = remembered(ids[0], "was here");
    const RecentWindow gone = remembered(4242, "gone");
    JSONFile<RecentlyClosedWindows>(world.documents() / "closed.json").save(RecentlyClosedWindows({live, gone}));

    world.start();
    // Whole entries are compared, id and title included, so the surviving one must come through
    // unchanged.
    EXPECT_EQ(world.model->recentlyClosed().get().entries, std::vector<RecentWindow>{gone});
    EXPECT_EQ(world.read<RecentlyClosedWindows>("closed.json").entries, std::vector<RecentWindow>{gone})
        << "rewritten at once";
}

// Two views of the desktop decide whether a window is closed: the model's own discovery, seen in
// windows(), and the window server's list. A window that drops out of the first is recorded only
// if the second doesn't name it either.
TEST(AppModelClosed, AWindowTheWindowServerStillListsIsNotClosed) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"here"}, {"elsewhere"}});
    // Ties ids[1] to space 1, so showing space 2 hides it from discovery while ids[0] stays
    // listed.
    world.desktop.windowSetup(ids[1]).spaces = {1};
    world.start();

    // Its space is no longer shown: discovery loses it, the server has it.
    world.desktop.setCurrentSpace(0, 2);
    world.model->refreshWindows();
    EXPECT_EQ(world.model->windows().get().size(), 1u);
    EXPECT_TRUE(world.model->recentlyClosed().get().entries.empty());

    // Back on its space, then gone from everywhere while the server answers
    // nothing: every vanished window counts as closed.
    world.desktop.setCurrentSpace(0, 1);
    // Needed so that ids[1] is listed again: a window has to be in the previous list before it can
    // vanish from the next one.
    world.model->refreshWindows();
    // Stays set to the end of the test, so the return of ids[1] further down has to be noticed
    // through discovery alone.
    world.desktop.windowListFails = true;
    world.desktop.setCurrentSpace(0, 2);
    world.model->refreshWindows();
    EXPECT_EQ(closedNumbers(*world.model), std::vector<WindowNumber>{ids[1]});

    // It comes back with the same number: forgotten again.
    world.desktop.setCurrentSpace(0, 1);
    world.model->refreshWindows();
    EXPECT_TRUE(world.model->recentlyClosed().get().entries.empty());
    EXPECT_TRUE(world.read<RecentlyClosedWindows>("closed.json").entries.empty());
}

TEST(AppModelClosed, AtCapacityTheOldestEntryMakesRoom) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api"}});
    std::vector<RecentWindow> full;
    // Fills the list exactly, with the newest entry first and the oldest, 5000 + capacity - 1,
    // last.
    for (WindowNumber n = 0; n < RecentlyClosedWindows::capacity; ++n)
        full.push_back(remembered(5000 + n, "old " + std::to_string(n)));
    JSONFile<RecentlyClosedWindows>(world.documents() / "closed.json").save(RecentlyClosedWindows(full));
    world.start();

    world.close(ids[0]);
    const auto& entries = world.model->recentlyClosed().get().entries;
    ASSERT_EQ(entries.size(), RecentlyClosedWindows::capacity);
    EXPECT_EQ(entries.front().windowID, ids[0]);
    // The new entry pushes out the last one, so the one before it is now at the back. With a
    // capacity of 10 the seeded numbers would run from 5000 to 5009; 5009 goes and 5008, which is
    // 5000 + 10 - 2, is last.
    EXPECT_EQ(entries.back().windowID, 5000u + RecentlyClosedWindows::capacity - 2);
}

// No window is opened here, so none can vanish or take over 4001 or 4002, and each change to the
// list comes from the calls below.
TEST(AppModelClosed, ForgettingAndClearing) {
    ProjectWorld world;
    const RecentWindow a = remembered(4001, "a");
    const RecentWindow b = remembered(4002, "b");
    JSONFile<RecentlyClosedWindows>(world.documents() / "closed.json").save(RecentlyClosedWindows({a, b}));
    world.start();
    world.removeDocument("closed.json");

    // Only remembered windows can be forgotten.
    world.model->forgetClosed(entry(ClosedWindowEntry::Source::minimized(4001)));
    world.model->forgetClosed(entry(ClosedWindowEntry::Source::member(Uuid::random(), Uuid::random())));
    EXPECT_FALSE(world.hasDocument("closed.json"));
    EXPECT_EQ(world.model->recentlyClosed().get().entries.size(), 2u);

    world.model->forgetClosed(entry(ClosedWindowEntry::Source::recent(a.id)));
    EXPECT_EQ(world.model->recentlyClosed().get().entries, std::vector<RecentWindow>{b});
    EXPECT_EQ(world.read<RecentlyClosedWindows>("closed.json").entries, std::vector<RecentWindow>{b});

    // An entry already gone still writes the list.
    world.removeDocument("closed.json");
    world.model->forgetClosed(entry(ClosedWindowEntry::Source::recent(a.id)));
    EXPECT_TRUE(world.hasDocument("closed.json"));

    world.model->clearClosed();
    EXPECT_TRUE(world.model->recentlyClosed().get().entries.empty());
    world.removeDocument("closed.json");
    world.model->clearClosed();
    EXPECT_TRUE(world.read<RecentlyClosedWindows>("closed.json").entries.empty()) << "written when already empty";
}

// The project gets two members from live windows and two that never had one. closedMembers must
// leave out those with an open window and those whose application can't be found, and keep the
// order of the rest.
TEST(AppModelClosed, ClosedMembersHaveNoWindowAndALocatableApplicationInMemberOrder) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api"}, {"build"}});
    world.start();
    AppModel& model = *world.model;
    const auto project = model.createProject("Work", ProjectColor::blue(), ids[0]);
    ASSERT_TRUE(project);
    ASSERT_TRUE(model.addWindow(ids[1], project->id));
    model.updateProject(project->id, [](Project& p) {
        ASSERT_TRUE(p.addClosedMember("org.alacritty", "not installed"));
        ASSERT_TRUE(p.addClosedMember(ProjectWorld::terminalID, "closed earlier"));
    });
    // Takes the window from the first member. Of api, build, not installed and closed earlier,
    // build drops out because its window is open and the third because its application is missing,
    // which leaves api and closed earlier.
    world.close(ids[0]);

    const Project& stored = *model.projectLibrary().get().project(project->id);
    std::vector<std::string> titles;
    for (const ProjectMember& member : model.closedMembers(stored)) titles.push_back(member.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"api", "closed earlier"}));
}

// An id is a kind, a colon and a window number or uuid. The four windows cover the states it can
// refer to: ids[0] is open and a member, ids[1] a closed member, ids[2] minimised, and ids[3]
// closed without belonging to a project.
TEST(AppModelClosed, ClosedEntriesAreFoundByTheirIdAmongTheWindowSections) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api"}, {"build"}, {"docs", {0, 0, 400, 300}, true}, {"logs"}});
    world.start();
    AppModel& model = *world.model;
    const auto project = model.createProject("Work", ProjectColor::blue(), ids[0]);
    ASSERT_TRUE(model.addWindow(ids[1], project->id));
    world.close(ids[1]);
    // Closed last, so that the newest remembered entry, the one at index 0, is logs.
    world.close(ids[3]);
    const auto& members = model.projectLibrary().get().projects.at(0).members;
    const std::string recent = "recent:" + model.recentlyClosed().get().entries.at(0).id.uuidString();

    // A title of nullopt means that closedEntry must find nothing for the id.
    struct Case {
        std::string id;
        std::optional<std::string> title;
    };
    // A well-formed id is not enough. ids[0] is a real window but not minimised, and a random uuid
    // matches no entry, so both give nothing, just like text without a known kind.
    const std::vector<Case> cases{
        {"minimized:" + std::to_string(ids[2]), "docs"},
        {"member:" + members.at(1).id.uuidString(), "build"},
        {"member:" + members.at(0).id.uuidString(), std::nullopt}, // its window is open
        {recent, "logs"},
        {"recent:" + Uuid::random().uuidString(), std::nullopt},
        {"minimized:" + std::to_string(ids[0]), std::nullopt},
        {"nonsense", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto entry = model.closedEntry(c.id);
        EXPECT_EQ(entry.has_value(), c.title.has_value()) << c.id;
        // The expectation above doesn't stop the loop, so this guard keeps a mismatch from
        // dereferencing an empty optional.
        if (entry && c.title) {
            EXPECT_EQ(entry->title, *c.title) << c.id;
        }
    }
}

} // namespace
} // namespace corvane
