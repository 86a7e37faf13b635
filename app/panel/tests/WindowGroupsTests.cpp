/*
 * Checks how WindowGroups turns lists of window numbers, closed entries and panel state into the
 * three groups of the panel, in the fixed order available, open, closed. Most tests fill the
 * fixture's inputs, call build() and read the result by index. The tests of expansion and focus
 * then change the PanelState and either rebuild or update the groups already built. The summary
 * wording and the icon list are tested apart from the fixture, since they depend on their
 * arguments alone.
 */
#include "app/panel/WindowGroups.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Disclosure = PanelState::Disclosure;
using Item = PanelState::Item;

TerminalWindow window(std::uint32_t number, std::string title, std::string bundleID = "com.apple.Terminal") {
    TerminalWindow w;
    w.windowID = number;
    w.title = std::move(title);
    w.bundleID = bundleID;
    w.app = TerminalApp::app(bundleID).value_or(TerminalApp{"other", "Other", {bundleID}});
    return w;
}

// The prefix leaves room for exactly two digits, so n must stay between 0 and 89. For example,
// uuid(1) ends in 11 and uuid(9) in 19.
Uuid uuid(int n) {
    return Uuid::fromString("00000000-0000-0000-0000-0000000000" + std::to_string(10 + n)).value();
}

ClosedWindowEntry recent(int n, std::string title, std::string bundleID, std::vector<Uuid> projects = {}) {
    return ClosedWindowEntry{ClosedWindowEntry::Source::recent(uuid(n)), std::move(bundleID),
                             std::move(title), std::nullopt, std::move(projects)};
}

// GoogleTest makes a new fixture for each test, so sections, focus and selection start fresh.
// Calling build() again within a test reads the inputs as they are at that moment, which lets a
// test change them and compare.
struct GroupsFixture : ::testing::Test {
    PanelState state{[] { return false; }};
    WindowSections sections;
    std::vector<TerminalWindow> windows;
    std::vector<Project> projects;
    std::set<std::string> reopening;

    std::array<WindowGroups::Group, 3> build() {
        return WindowGroups::build(WindowGroups::Inputs{
            sections, windows, projects, reopening, state,
            [](const TerminalWindow& w) { return "name of " + std::to_string(w.windowID); },
            [](const ClosedWindowEntry& e) -> std::optional<std::string> {
                // Only the title "named" yields a custom name, so one closed entry can take the
                // custom label while another has to fall through to the later choices.
                if (e.title == "named") return "custom";
                return std::nullopt;
            }});
    }
};

TEST_F(GroupsFixture, EmptyGroupsReadTheirEmptySummaries) {
    // Only the closed section is filled, so the first two groups show their empty wording while
    // the third shows a count of 1.
    sections.closed = {recent(1, "old", "com.apple.Terminal")};
    const auto groups = build();
    EXPECT_EQ(groups[0].title, "Available to Add");
    EXPECT_EQ(groups[0].summary, "Every window is in a project");
    EXPECT_EQ(groups[1].title, "Open Windows");
    EXPECT_EQ(groups[1].summary, "No terminal windows open");
    EXPECT_EQ(groups[2].title, "Closed Windows");
    EXPECT_EQ(groups[2].summary, "1 closed or minimized");
    EXPECT_EQ(groups[2].count, 1u);
}

// Zero has its own sentence in each group. Only the open group changes its noun with the count, "1
// open window" against "2 open windows", so 1 and 2 are both in the table.
TEST(WindowGroupsTests, SummaryTable) {
    struct Case {
        Disclosure group;
        std::size_t count;
        const char* text;
    };
    const std::vector<Case> cases{
        {Disclosure::available, 0, "Every window is in a project"},
        {Disclosure::available, 1, "1 not in a project"},
        {Disclosure::available, 12, "12 not in a project"},
        {Disclosure::windows, 0, "No terminal windows open"},
        {Disclosure::windows, 1, "1 open window"},
        {Disclosure::windows, 2, "2 open windows"},
        {Disclosure::closed, 0, "No closed or minimized windows"},
        {Disclosure::closed, 1, "1 closed or minimized"},
        {Disclosure::closed, 7, "7 closed or minimized"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowGroups::summary(c.group, c.count), c.text);
}

// Each list mixes usable numbers with ones that match nothing, so the test shows both the dropping
// and the order kept. The available list 2, 99, 1 comes out as 2, 1, in the section's order and
// not the windows' order.
TEST_F(GroupsFixture, ChipsFollowTheSectionsDroppingWindowsThatAreGoneAndUnknownProjects) {
    const Project first{.id = uuid(1), .name = "api", .color = ProjectColor::red()};
    const Project twin{.id = uuid(1), .name = "same id", .color = ProjectColor::green()};
    const Project second{.id = uuid(2), .name = "web", .color = ProjectColor::teal()};
    projects = {first, twin, second};
    windows = {window(1, "a"), window(2, "b", "net.kovidgoyal.kitty"), window(3, "c"), window(1, "repeat")};
    sections.available = {2, 99, 1};
    // Window 3 is bound to ids 2, 9 and 1, which gives teal then red. Window 98 isn't live and
    // vanishes. Window 1 keeps its row although its one project is unknown, because its list of
    // ids isn't empty.
    sections.open = {{3, {uuid(2), uuid(9), uuid(1)}}, {98, {uuid(1)}}, {1, {uuid(9)}}};
    sections.closed = {recent(1, "named", "org.example.x", {uuid(2)}), recent(2, "", "org.example.x")};

    const auto groups = build();
    ASSERT_EQ(groups[0].windows.size(), 2u) << "99 has no live window";
    EXPECT_EQ(groups[0].windows[0].item, Item::availableWindow(2));
    EXPECT_EQ(groups[0].windows[1].window.title, "a") << "of a repeated number the first wins";
    EXPECT_TRUE(groups[0].windows[0].dots.empty());
    EXPECT_EQ(groups[0].summary, "2 not in a project");
    EXPECT_EQ(groups[0].bundleIDs, (std::vector<std::string>{"net.kovidgoyal.kitty", "com.apple.Terminal"}));

    ASSERT_EQ(groups[1].windows.size(), 2u);
    EXPECT_EQ(groups[1].windows[0].item, Item::window(3));
    EXPECT_EQ(groups[1].windows[0].dots,
              (std::vector<ProjectColor>{ProjectColor::teal(), ProjectColor::red()}))
        << "in the ids' order, the unknown id dropped, the first of two projects with one id";
    EXPECT_TRUE(groups[1].windows[1].dots.empty()) << "bound only to a project that is gone";
    EXPECT_EQ(groups[1].windows[1].name, "name of 1");
    EXPECT_EQ(groups[1].summary, "2 open windows");

    ASSERT_EQ(groups[2].closed.size(), 2u);
    EXPECT_EQ(groups[2].closed[0].dots, std::vector<ProjectColor>{ProjectColor::teal()});
    EXPECT_EQ(groups[2].closed[0].label, "custom");
    EXPECT_EQ(groups[2].closed[1].label, "Window") << "no name, no title, no known application";
    EXPECT_EQ(groups[2].bundleIDs, (std::vector<std::string>{"org.example.x", "org.example.x"}))
        << "repeats kept";
}

// The sections may report a window as open with no project ids. The open group leaves such a
// window out, so it doesn't show up twice in the panel.
TEST_F(GroupsFixture, AWindowOfNoProjectIsListedOnlyAsAvailable) {
    projects = {Project{.id = uuid(1), .name = "api", .color = ProjectColor::red()}};
    windows = {window(1, "a"), window(2, "b"), window(3, "c")};
    // With no bindings, the three windows land in both the available and the open list of the
    // sections. The filtering tested here is therefore done by build() and not by WindowSections.
    sections = WindowSections({MatchWindow{.id = 1}, MatchWindow{.id = 2}, MatchWindow{.id = 3}}, {},
                              ProjectBindings{}, {}, {});
    ASSERT_EQ(sections.open.size(), 3u) << "the model's open windows are every open window";
    auto groups = build();
    EXPECT_EQ(groups[0].count, 3u);
    EXPECT_TRUE(groups[1].windows.empty()) << "none belongs to a project";
    EXPECT_EQ(groups[1].summary, "No terminal windows open");
    EXPECT_TRUE(groups[1].bundleIDs.empty());

    // Windows 1 and 3 have empty id lists and stay available only. Window 2 has one id, so it
    // alone makes up the open group and the summary uses the singular.
    sections.available = {1, 3};
    sections.open = {{1, {}}, {2, {uuid(1)}}, {3, {}}};
    groups = build();
    ASSERT_EQ(groups[1].windows.size(), 1u);
    EXPECT_EQ(groups[1].windows[0].item, Item::window(2));
    EXPECT_EQ(groups[1].summary, "1 open window");
    EXPECT_EQ(groups[0].count, 2u);
}

// refocus() updates groups in place after a change of focus or selection and returns whether
// anything changed. It must end up equal to a full build, or chips would look different depending
// on which path ran last.
TEST_F(GroupsFixture, RefocusingMatchesARebuild) {
    windows = {window(1, "a"), window(2, "b")};
    sections.available = {1};
    sections.open = {{1, {}}, {2, {uuid(1)}}};
    sections.closed = {recent(1, "old", "com.apple.Terminal")};
    auto groups = build();
    // The groups were built before these three changes, so they are out of date until refocus()
    // runs. One change falls in each group, which makes a group that was skipped show up in the
    // comparison.
    state.focused.set(Item::window(2));
    state.toggleSelection(groups[2].closed[0].payload);
    state.toggleSelection(groups[0].windows[0].payload);
    EXPECT_TRUE(WindowGroups::refocus(groups, state));
    EXPECT_EQ(groups, build());
    EXPECT_FALSE(WindowGroups::refocus(groups, state)) << "nothing more to change";
}

TEST_F(GroupsFixture, TheContainerShowsChipsOnlyExpandedAndNotEmpty) {
    windows = {window(1, "a")};
    sections.available = {1};
    // Both groups are marked expanded, but only the available one has a window. This separates the
    // stored membership from what is shown, which also needs a count above zero.
    state.setExpanded(Disclosure::available, true);
    state.setExpanded(Disclosure::windows, true);
    auto groups = build();

    EXPECT_TRUE(WindowGroups::isExpanded(state.expanded.get(), Disclosure::available, groups[0].count));
    EXPECT_EQ(WindowGroups::header(groups[0], state.expanded.get()), (WindowGroups::Header{"1", true}));
    EXPECT_FALSE(WindowGroups::isExpanded(state.expanded.get(), Disclosure::windows, groups[1].count))
        << "expanded but empty: collapsed";
    EXPECT_EQ(WindowGroups::header(groups[1], state.expanded.get()), WindowGroups::Header{})
        << "no count, no chevron";

    // The line of an empty group is disabled and has the faintest fill, 0.025. A group with
    // windows has 0.045, and the focus replaces that with the accent fill.
    const auto empty = WindowGroups::summaryLine(groups[1], std::nullopt);
    EXPECT_FALSE(empty.isEnabled);
    EXPECT_TRUE(empty.iconBundleIDs.empty());
    EXPECT_FALSE(empty.showsChevron);
    EXPECT_EQ(empty.text, ThemeColor::secondary());
    EXPECT_EQ(empty.fill, ThemeColor::primary(0.025));
    EXPECT_EQ(empty.accessibilityLabel, "Open Windows: No terminal windows open");

    const auto focused = WindowGroups::summaryLine(groups[0], Item::disclosure(Disclosure::available));
    EXPECT_TRUE(focused.isEnabled);
    EXPECT_EQ(focused.fill, ThemeColor::accent(0.12));
    EXPECT_EQ(WindowGroups::summaryLine(groups[0], std::nullopt).fill, ThemeColor::primary(0.045));

    // The stored membership is still set for the empty group, so a click that wrongly toggled it
    // would be seen here. toggle() takes no count and therefore changes it even when the group is
    // empty.
    WindowGroups::clickSummary(state, Disclosure::windows, groups[1].count);
    EXPECT_TRUE(state.expanded.get().contains(Disclosure::windows)) << "an empty group's line does nothing";
    WindowGroups::toggle(state, Disclosure::windows);
    EXPECT_FALSE(state.expanded.get().contains(Disclosure::windows)) << "the header flips the raw membership";
    WindowGroups::clickSummary(state, Disclosure::available, groups[0].count);
    EXPECT_FALSE(state.expanded.get().contains(Disclosure::available));

    WindowGroups::hoverSummary(state, Disclosure::windows, groups[1].count, true);
    EXPECT_FALSE(state.focused.get()) << "an empty group never gains the focus by hover";
    WindowGroups::hoverSummary(state, Disclosure::available, groups[0].count, true);
    EXPECT_EQ(state.focused.get(), Item::disclosure(Disclosure::available));
}

// Groups keep repeated bundle IDs, so duplicates are removed here. The limit applies to distinct
// values: four entries with one repeat give three icons, and ten distinct ones are cut to the
// first six.
TEST(WindowGroupsTests, SummaryIconsKeepFirstOccurrencesUpToSix) {
    EXPECT_EQ(WindowGroups::summaryIcons({"a", "b", "a", "c"}), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(WindowGroups::summaryIcons({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
}

} // namespace
} // namespace corvane
