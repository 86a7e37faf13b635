/*
 * Checks the collapsed form of the projects list and the switch for reopening closed windows. The
 * stack is a plain value: tests fill its fields by hand and read the cards behind, the padding and
 * the line about windows computed from them, with no model involved. The switch is tested on a
 * SectionWorld instead, since a click has to reach both the model's settings and the settings
 * file.
 */
#include "app/projects/ProjectStack.hpp"

#include "app/projects/tests/ProjectsTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::SectionWorld;

Project named(const std::string& name) { return Project{.id = Uuid::random(), .name = name}; }

// An open member whose window carries the title. The app's name is set because the stack falls
// back to it when the title is empty.
AppModel::MemberWindow open(const std::string& title) {
    TerminalWindow window;
    window.title = title;
    window.app.name = "Terminal";
    return {ProjectMember{.id = Uuid::random(), .bundleID = "b", .title = title}, window};
}

TEST(ProjectStack, CardsBehindPeekOutNearestOnTop) {
    const ProjectStack alone({.top = named("Top"), .count = 1});
    EXPECT_TRUE(alone.behindCards().empty());
    EXPECT_EQ(alone.bottomPadding(), 0);
    EXPECT_EQ(alone.countText(), "1");

    const Project near = named("Near"), far = named("Far");
    // The cards behind are given nearest first and come back reversed, so that the nearer is
    // painted over the farther. One step back has the values 0.95, 5 and 0.75, two steps 0.9, 10
    // and 0.5, and the padding of 10 makes room for the farthest. The count is separate: 5
    // projects, though three are passed in.
    const ProjectStack stack({.top = named("Top"), .behind = {near, far}, .count = 5});
    const auto cards = stack.behindCards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0], (ProjectStack::BehindCard{far, 0.9, 10, 0.5})) << "the farther is drawn first";
    EXPECT_EQ(cards[1], (ProjectStack::BehindCard{near, 0.95, 5, 0.75}));
    EXPECT_EQ(stack.bottomPadding(), 10);
    EXPECT_EQ(stack.accessibilityLabel(), "5 projects, Top on top");
}

TEST(ProjectStack, TheWindowsLineShowsEightIconsAndAnyBusyWindow) {
    const ProjectStack closed({.top = named("Top"),
                               .members = {{ProjectMember{.id = Uuid::random(), .bundleID = "b", .title = "t"}, std::nullopt}}});
    // Only members with a window count, so a project whose members are all closed has no line.
    EXPECT_EQ(closed.windowsLine(), std::nullopt);

    const ProjectStack one({.top = named("Top"), .members = {open("vim")}});
    EXPECT_EQ(one.windowsLine()->text, "vim");
    EXPECT_FALSE(one.windowsLine()->busy);
    const ProjectStack untitled({.top = named("Top"), .members = {open("")}});
    EXPECT_EQ(untitled.windowsLine()->text, "Terminal");

    std::vector<AppModel::MemberWindow> twelve;
    // The busy window is at index 10, past the eight icons, so the search for busy windows must
    // cover all members and not just those with an icon.
    for (int i = 0; i < 12; ++i) twelve.push_back(open(i == 10 ? "\u23f3 build" : "w"));
    const auto line = ProjectStack({.top = named("Top"), .members = twelve}).windowsLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->icons.size(), 8u);
    EXPECT_EQ(line->text, "12 windows");
    EXPECT_TRUE(line->busy) << "the eleventh window is busy";
}

TEST(ReopenToggle, EachClickWritesTheOppositeToTheSettings) {
    SectionWorld world;
    ReopenToggle toggle(*world.model);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.accessibilityValue(), "On");
    EXPECT_EQ(toggle.help(), "Switching to a project opens new windows for members that aren't open");
    toggle.toggle();
    EXPECT_FALSE(world.model->settings().get().reopenClosedWindows);
    // Reads the file back, so the click must have saved the setting and not only changed it in
    // memory.
    EXPECT_FALSE(world.read<AppSettings>("settings.json").reopenClosedWindows);
    EXPECT_EQ(toggle.help(), "Switching to a project only arranges the windows that are open");
    EXPECT_EQ(toggle.accessibilityValue(), "Off");
    toggle.toggle();
    EXPECT_TRUE(world.model->settings().get().reopenClosedWindows);
    EXPECT_TRUE(world.read<AppSettings>("settings.json").reopenClosedWindows);
}

} // namespace
} // namespace corvane
