/*
 * Reopens minimised windows, remembered closed windows and project members without a window, and
 * checks the result on a simulated desktop. A test looks up an entry by an id starting with
 * "minimized:", "recent:" or "member:", passes it to reopen() and advances the loop. While a
 * window is being opened, its id stands in the model's reopening() set, and it leaves the set on
 * success and on failure alike. Success is judged by frames, stacking order, bindings and undo
 * steps, and failure by a beep with nothing moved.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"
#include "core/arrange/LayoutEngine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

const Rect mainArea{0, 25, 1440, 875}; // the main display's visible area

class AppModelReopening : public ::testing::Test {
protected:
    ProjectWorld world;
    // Each test fills this before it uses the helpers below, since terminalWindows() reads the
    // first number.
    std::vector<WindowNumber> ids;

    AppModel& model() { return *world.model; }
    // A project with the windows as members, laid out in columns.
    Project project(const std::vector<WindowNumber>& members) {
        auto created = model().createProject("Work", ProjectColor::blue(), std::nullopt);
        // addWindow refuses unknown windows and repeated ones, so a wrong number in a test shows
        // up here.
        for (WindowNumber w : members) EXPECT_TRUE(model().addWindow(w, created->id));
        model().assignLayout(ProjectLayout::preset(LayoutPreset::columns), created->id);
        // The project is read again because the value returned at creation has neither the members
        // nor the layout.
        return *model().projectLibrary().get().project(created->id);
    }
    ClosedWindowEntry closed(const std::string& id) {
        const auto entry = model().closedEntry(id);
        EXPECT_TRUE(entry) << id;
        return entry.value(); // throws, failing the test, when there is none
    }
    // Whether the two windows stand side by side as the project's columns.
    bool inColumns(WindowNumber left, WindowNumber right) const {
        // Sorting by the left edge makes the order of the two arguments irrelevant. The frames
        // must then equal exactly what the layout engine gives for two windows in the main area.
        std::vector<Rect> frames{world.frame(left), world.frame(right)};
        std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.origin.x < b.origin.x; });
        return frames == LayoutEngine::frames(LayoutPreset::columns, 2, mainArea, LayoutOptions::default_());
    }
    std::set<WindowNumber> terminalWindows() const {
        // The process is found through the first window. One test calls this after closing that
        // window and relies on the desktop still knowing it.
        const auto numbers = world.desktop.windowsOf(world.desktop.window(ids.at(0)).pid);
        return {numbers.begin(), numbers.end()};
    }
    // The set has to be taken before the request. What is in the terminal now and was not then
    // counts as new.
    std::vector<WindowNumber> newWindows(const std::set<WindowNumber>& before) const {
        std::vector<WindowNumber> fresh;
        for (WindowNumber w : terminalWindows())
            if (!before.contains(w)) fresh.push_back(w);
        return fresh;
    }
};

TEST_F(AppModelReopening, AMinimisedWindowIsRestoredAndRaisedAtOnceWithoutAnUndoPoint) {
    ids = world.openTerminal({{"api"}, {"build", {100, 100, 800, 600}, true}});
    world.start();
    // The loop is not advanced after this, so restoring and raising must be finished when the call
    // returns.
    model().reopen(closed("minimized:" + std::to_string(ids[1])));
    EXPECT_FALSE(world.desktop.window(ids[1]).setup.minimized);
    EXPECT_EQ(world.desktop.frontToBack().front(), ids[1]);
    EXPECT_EQ(world.undoSteps(), 0u);
    EXPECT_TRUE(model().reopening().get().empty());
}

TEST_F(AppModelReopening, ARememberedWindowOpensOnceAtItsOldFrameAsOneUndoableStep) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build"}});
    world.start();
    world.close(ids[0]);
    // A copy, because the entry leaves the list once the window has been reopened and its frame is
    // still needed for comparison.
    const RecentWindow gone = model().recentlyClosed().get().entries.at(0);
    const std::string id = "recent:" + gone.id.uuidString();
    const std::set<WindowNumber> before = terminalWindows();

    const ClosedWindowEntry entry = closed(id);
    model().reopen(entry);
    // The id is in the set as soon as the call returns, before the loop has run.
    EXPECT_EQ(model().reopening().get(), std::set<std::string>{id});
    model().reopen(entry); // a second click while it opens
    world.loop.advance(2);

    const std::vector<WindowNumber> fresh = newWindows(before);
    ASSERT_EQ(fresh.size(), 1u) << "one reopening only";
    EXPECT_EQ(world.frame(fresh[0]), gone.frame);
    EXPECT_EQ(world.desktop.frontToBack().front(), fresh[0]);
    EXPECT_TRUE(model().recentlyClosed().get().entries.empty());
    // The saved list must be empty too, or the window would be offered again after the next start.
    EXPECT_TRUE(world.read<RecentlyClosedWindows>("closed.json").entries.empty());
    EXPECT_TRUE(model().reopening().get().empty());
    EXPECT_EQ(world.undoSteps(), 1u);

    // Undo goes back to the arrangement from before the reopening.
    model().restore(false);
    world.loop.advance(1);
    EXPECT_EQ(world.frame(fresh[0]), world.desktop.window(fresh[0]).setup.frame);
}

TEST_F(AppModelReopening, ARememberedWindowWhoseTerminalGivesNoneBeepsAndStaysListed) {
    // A terminal that opens no window when asked.
    world.desktop.installApplication({.bundleID = ProjectWorld::terminalID, .url = "/Applications/Terminal.app"});
    const Pid pid = world.desktop.addApplication({.bundleID = ProjectWorld::terminalID, .keystrokeOpensWindow = false});
    ids = {world.desktop.addWindow(pid, {.title = "api"}), world.desktop.addWindow(pid, {.title = "build"})};
    world.start();
    world.close(ids[0]);
    const std::string id = "recent:" + model().recentlyClosed().get().entries.at(0).id.uuidString();

    model().reopen(closed(id));
    // One second beyond the limit, so the wait for the pressed window has ended and the failure
    // has been reported.
    world.loop.advance(AppModel::pressedWait + 1);
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    EXPECT_EQ(model().recentlyClosed().get().entries.size(), 1u);
    EXPECT_TRUE(model().reopening().get().empty());
    EXPECT_EQ(world.undoSteps(), 0u);

    model().reopen(closed(id)); // and it can be tried again
    EXPECT_EQ(model().reopening().get(), std::set<std::string>{id});
}

// How the member's terminal answers the request for a new window.
struct MemberCase {
    const char* name;
    bool running;            // else only installed, and launched by the request
    bool opensOwnWindow;     // a launch opens a window of its own
    bool keystrokeOpens;     // command-N (or the menu) opens one
    // The expected result, not a property of the terminal: whether the member ends up with a
    // window.
    bool reopens;
};

class MemberReopening : public AppModelReopening, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(MemberReopening, TheNewWindowIsBoundAndTheProjectLaidOutAgainElseABeep) {
    const MemberCase& c = GetParam();
    const std::string warp = "dev.warp.Warp-Stable";
    // No menu is given, so a request to this terminal goes through the keystroke, and
    // keystrokeOpens alone decides whether it works.
    SimAppSetup setup{.bundleID = warp, .keystrokeOpensWindow = c.keystrokeOpens};
    if (c.running) {
        world.desktop.addApplication(setup);
    } else {
        world.desktop.installApplication({.bundleID = warp,
                                          .url = "/Applications/Warp.app",
                                          .setup = setup,
                                          .opensWindowAtLaunch = c.opensOwnWindow});
    }
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}});
    world.start();
    const Project work = project({ids[0]});
    // This member never had a window. It is put in through updateProject, because addWindow
    // accepts only windows that exist.
    const ProjectMember shell{.id = Uuid::random(), .bundleID = warp, .title = "shell"};
    model().updateProject(work.id, [&](Project& p) { p.members.push_back(shell); });
    const std::string id = "member:" + shell.id.uuidString();

    model().reopen(closed(id));
    // Starts the operation without letting time pass, so that the id can be seen in the set before
    // any answer comes.
    world.loop.runPending();
    EXPECT_EQ(model().reopening().get(), std::set<std::string>{id});
    // Covers the longest way, which is a launch, its full wait, a press and the wait for that. The
    // two extra seconds leave room for the launch itself and the arranging.
    world.loop.advance(AppModel::launchedWait + AppModel::pressedWait + 2);
    EXPECT_TRUE(model().reopening().get().empty());

    const std::optional<WindowNumber> bound = model().projectBindings().get().window(shell);
    if (!c.reopens) {
        EXPECT_FALSE(bound);
        EXPECT_EQ(world.desktop.beepCount(), 1u);
        // A failed reopening must not lay out the project, so the other member keeps the frame it
        // was opened with.
        EXPECT_EQ(world.frame(ids[0]), Rect(40, 60, 600, 400)) << "nothing moves";
        EXPECT_EQ(world.undoSteps(), 0u);
        return;
    }
    ASSERT_TRUE(bound);
    EXPECT_EQ(world.desktop.beepCount(), 0u);
    // The whole project is laid out again, the new window frontmost.
    EXPECT_TRUE(inColumns(ids[0], *bound));
    EXPECT_EQ(world.desktop.frontToBack().front(), *bound);
    // Opening the window and arranging the project are undone together, as one step.
    EXPECT_EQ(world.undoSteps(), 1u);
}

// In "launched" the keystroke is off, so only the launch can give the window. In
// "pressedAfterLaunch" the launch gives none, so only the second request can. In "never" the
// terminal runs but does not react to the keystroke.
INSTANTIATE_TEST_SUITE_P(
    Answers, MemberReopening,
    ::testing::Values(MemberCase{"running", true, false, true, true},
                      MemberCase{"launched", false, true, false, true},
                      MemberCase{"pressedAfterLaunch", false, false, true, true},
                      MemberCase{"never", true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModelReopening, MembersOpenOneAfterAnotherAndOneThatFailsIsLeftOut) {
    ids = world.openTerminal({{"api"}});
    world.start();
    const ProjectMember first{.id = Uuid::random(), .bundleID = ProjectWorld::terminalID, .title = "one"};
    // This application is neither running nor installed here, so it cannot be asked for a window
    // at all.
    const ProjectMember missing{.id = Uuid::random(), .bundleID = "org.alacritty", .title = "two"};
    const ProjectMember third{.id = Uuid::random(), .bundleID = ProjectWorld::terminalID, .title = "three"};
    const Project work = project({});
    model().updateProject(work.id, [&](Project& p) { p.members = {first, missing, third}; });
    TaskScope scope;
    std::vector<WindowNumber> opened;
    // Given a list, reopen() answers with the numbers of the windows that opened, in the order of
    // the members.
    scope.start(world.loop, model().reopen(std::vector<ProjectMember>{first, missing, third}),
                [&](std::vector<WindowNumber> numbers) { opened = std::move(numbers); });
    world.loop.advance(2 * AppModel::pressedWait);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(model().projectBindings().get().window(first), opened[0]);
    // The member that failed leaves no gap: the third member's window is at index 1, so an index
    // in the result is not an index in the request.
    EXPECT_EQ(model().projectBindings().get().window(third), opened[1]);
    EXPECT_TRUE(model().reopening().get().empty());
}

TEST_F(AppModelReopening, ASwitchReopensClosedMembersFirstAndArrangesThemWithTheOthers) {
    ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}}, {"mail"}});
    world.start();
    const Project work = project({ids[0], ids[1]});
    world.close(ids[1]);
    const ProjectMember build = work.members[1];
    // Taken after the member's window was closed. It includes "mail", which belongs to no project
    // and so must not count as new.
    const std::set<WindowNumber> before = terminalWindows();

    model().activateProject(work.id);
    world.loop.runPending();
    // The closed member is being reopened before the switch arranges anything.
    EXPECT_EQ(model().reopening().get(), std::set<std::string>{"member:" + build.id.uuidString()});
    world.loop.advance(2);

    const std::vector<WindowNumber> fresh = newWindows(before);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(model().projectBindings().get().window(build), fresh[0]);
    EXPECT_TRUE(inColumns(ids[0], fresh[0]));
    EXPECT_EQ(model().projectLibrary().get().activeProjectID, work.id);
    // The undo step records which window the switch opened, apart from those it only moved.
    EXPECT_EQ(model().history().get().undoStack().back().opened, std::set<WindowNumber>{fresh[0]});
}

} // namespace
} // namespace corvane
