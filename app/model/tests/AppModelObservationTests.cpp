/*
 * Checks that operations which leave the model's state as it was announce nothing to observers. A
 * counter subscribes to the model's observed values, one operation runs, the loop advances, and
 * the count must still be zero. A real rename at the end shows that the counter does notice
 * changes.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ProjectWorld;

// Counts the announcements of every observed value but the window list,
// which is announced on each refresh by design.
class Announcements {
public:
    explicit Announcements(const AppModel& model) {
        watch(model.settings());
        watch(model.hotkeyConflicts());
        watch(model.library());
        watch(model.projectLibrary());
        watch(model.projectBindings());
        watch(model.recentlyClosed());
        watch(model.reopening());
        watch(model.history());
        watch(model.windowNames());
    }
    int count() const { return count_; }

private:
    // The callbacks capture this, so a counter must stay where it was built. The test relies on
    // observe() not calling back at once, since a count of zero is expected after subscribing.
    template <class T> void watch(const Observable<T>& value) {
        tokens_.push_back(value.observe([this](const T&) { ++count_; }));
    }

    int count_ = 0;
    std::vector<Token> tokens_;
};

TEST(AppModelObservation, OperationsThatChangeNothingAnnounceNothing) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"zsh — ~/src/api"}});
    world.start();
    AppModel& model = *world.model;
    // The project name, layout and window name set from here on are the values that the cases
    // below assign again.
    const Uuid work = model.createProject("Work", ProjectColor::blue(), ids[0])->id;
    model.assignLayout(ProjectLayout::preset(LayoutPreset::columns), work);
    model.renameWindow(ids[0], std::nullopt, "Logs");
    // The first case changes nothing only if no closed window is remembered.
    ASSERT_TRUE(model.recentlyClosed().get().entries.empty());

    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    // The padded names equal the stored ones once trimmed: " Work " becomes "Work" and "  Logs "
    // becomes "Logs".
    const std::vector<Case> cases{
        {"clearing an empty list of closed windows", [&] { model.clearClosed(); }},
        {"a project change that changes nothing", [&] { model.updateProject(work, [](Project&) {}); }},
        {"a project field set to its value",
         [&] { model.updateProject(work, [](Project& p) { p.minimizeOthers = p.minimizeOthers; }); }},
        {"renaming a project to its name", [&] { model.renameProject(work, " Work "); }},
        {"assigning the layout the project has",
         [&] { model.assignLayout(ProjectLayout::preset(LayoutPreset::columns), work); }},
        {"renaming a window to its name", [&] { model.renameWindow(ids[0], std::nullopt, "  Logs "); }},
        {"deleting an unknown project", [&] { model.deleteProject(Uuid::random()); }},
    };
    for (const Case& c : cases) {
        // A new counter for each case keeps one case's announcements out of the next. The second
        // that passes afterwards catches those that come late.
        Announcements announcements(model);
        c.operation();
        world.loop.advance(1);
        EXPECT_EQ(announcements.count(), 0) << c.name;
    }

    // A real change is still announced.
    Announcements announcements(model);
    // The loop is not advanced here, so the announcement has to come during the call, and from
    // just one of the observed values.
    model.renameWindow(ids[0], std::nullopt, "Server");
    EXPECT_EQ(announcements.count(), 1);
}

} // namespace
} // namespace corvane
