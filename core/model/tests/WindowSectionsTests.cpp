/*
 * Checks how windows, project members and remembered windows are sorted into open, available and
 * closed lists, and how a newly opened window is found and bound to a member. The grouping works
 * on window numbers, titles and the bindings from members to windows; the link tests change those
 * same bindings.
 */
#include "core/arrange/WindowMatcher.hpp"
#include "core/model/NewWindowLink.hpp"
#include "core/model/WindowSections.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace corvane {
namespace {

const std::string terminal = "com.apple.Terminal";
const std::string iterm = "com.googlecode.iterm2";

// Twelve padded digits complete the 36 characters, and the 37th place holds the terminating NUL.
// The decimal digits are read as hex, so 901 ends in 0901. A negative number would give no valid
// UUID, and the dereference needs one.
Uuid uuid(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return *Uuid::fromString(text);
}

ProjectMember member(int n, std::string bundleID, std::string title,
                     std::optional<std::string> directory = {}) {
    return ProjectMember{uuid(n), std::move(bundleID), std::move(title), std::move(directory)};
}

MatchWindow window(std::uint32_t id, std::string bundleID, std::string title) {
    return MatchWindow{id, std::move(bundleID), std::move(title), Rect(0, 0, 400, 300)};
}

// Numbers from 500 up keep these apart from the windows 10 to 13 that are on screen.
RecentWindow recent(int n, std::string bundleID, std::string title) {
    return RecentWindow{uuid(n),
                        500u + static_cast<std::uint32_t>(n),
                        std::move(bundleID),
                        std::move(title),
                        Rect(0, 0, 400, 300),
                        Date{1}};
}

// The closed entry expected for a remembered window: its directory is derived from the title, and
// it belongs to no project.
ClosedWindowEntry recentEntry(const RecentWindow& r) {
    return ClosedWindowEntry{.source = ClosedWindowEntry::Source::recent(r.id),
                             .bundleID = r.bundleID,
                             .title = r.title,
                             .directory = WindowMatcher::directory(r.title),
                             .projectIDs = {}};
}

// Runs every kind of entry through one grouping, so that the order of the lists and the rules for
// repeats are checked together.
TEST(WindowSections, GroupsWindowsMembersAndRecentWindows) {
    const Uuid p1 = uuid(901), p2 = uuid(902);
    const std::vector<Project> projects = {
        Project{.id = p1,
                .members = {member(1, terminal, "alpha \xE2\x80\x94 ~/src/a"), member(2, terminal, "beta")}},
        Project{.id = p2,
                .members = {member(3, terminal, "gamma"), member(4, terminal, "delta"),
                            member(5, iterm, "~/work/x \xE2\x80\x94 zsh", "x"), member(6, terminal, "eps")}},
    };
    ProjectBindings bindings;
    // Two members of the first project and one of the second share window 10;
    // member 4's window is gone; member 6 stands for the minimised window 12.
    bindings.windowForMember = {{uuid(1), 10}, {uuid(2), 10}, {uuid(3), 10}, {uuid(4), 99}, {uuid(6), 12}};
    const std::vector<MatchWindow> windows = {
        window(11, terminal, "other"),
        window(12, terminal, "vim \xE2\x80\x94 ~/src/proj"),
        window(10, terminal, "alpha \xE2\x80\x94 ~/src/a"),
        window(13, iterm, "htop"),
    };
    const std::vector<RecentWindow> recents = {
        recent(1, terminal, "vim \xE2\x80\x94 ~/src/proj"), // repeats minimised window 12
        recent(2, iterm, "~/work/x \xE2\x80\x94 zsh"),      // repeats member 5
        recent(3, terminal, "VIM \xE2\x80\x94 ~/src/proj"), // differs in case only: kept
        recent(4, terminal, "other"),                       // open windows are not compared
        recent(5, terminal, "old \xE2\x80\x94 ~/tmp/q"),
        recent(6, terminal, "old \xE2\x80\x94 ~/tmp/q"), // recent entries are not compared with one another
        recent(7, iterm, "vim \xE2\x80\x94 ~/src/proj"), // another application
    };

    // The last argument names the minimised windows: 12, bound to a member, and 13, bound to none.
    const WindowSections s(windows, projects, bindings, recents, {12, 13});

    // The order of the input is kept. Window 10 names the first project once although two of its
    // members share it.
    EXPECT_EQ(s.open, (std::vector<WindowSections::OpenWindow>{{11, {}}, {10, {p1, p2}}}));
    // Window 10 is open too but is bound to members, so only 11 is available.
    EXPECT_EQ(s.available, (std::vector<std::uint32_t>{11}));

    // Minimised windows come first, then members, then remembered windows. Member 5 is listed
    // because it has no binding; member 4, bound to window 99, is not.
    std::vector<ClosedWindowEntry> closed = {
        {.source = ClosedWindowEntry::Source::minimized(12),
         .bundleID = terminal,
         .title = "vim \xE2\x80\x94 ~/src/proj",
         .directory = "proj",
         .projectIDs = {p2}},
        {.source = ClosedWindowEntry::Source::minimized(13),
         .bundleID = iterm,
         .title = "htop",
         .directory = WindowMatcher::directory("htop"),
         .projectIDs = {}},
        {.source = ClosedWindowEntry::Source::member(p2, uuid(5)),
         .bundleID = iterm,
         .title = "~/work/x \xE2\x80\x94 zsh",
         .directory = "x",
         .projectIDs = {p2}},
    };
    // Indices 2 to 6 are the remembered windows 3 to 7; the first two are left out as repeats.
    for (int i : {2, 3, 4, 5, 6})
        closed.push_back(recentEntry(recents[i]));
    ASSERT_EQ(s.closed.size(), closed.size());
    for (std::size_t i = 0; i < closed.size(); ++i)
        EXPECT_EQ(s.closed[i], closed[i]) << i << " " << s.closed[i].id();
}

// A minimised number that matches no window adds no entry.
TEST(WindowSections, NothingAtAll) {
    const WindowSections s({}, {}, ProjectBindings{}, {}, {4});
    EXPECT_EQ(s, WindowSections());
}

TEST(WindowSections, MinimisedWindowsAreNotOpen) {
    const WindowSections s({window(1, terminal, "a"), window(2, terminal, "b")}, {}, ProjectBindings{}, {},
                           {1});
    EXPECT_EQ(s.open, (std::vector<WindowSections::OpenWindow>{{2, {}}}));
    EXPECT_EQ(s.available, (std::vector<std::uint32_t>{2}));
    ASSERT_EQ(s.closed.size(), 1u);
    EXPECT_EQ(s.closed[0].id(), "minimized:1");
}

// Looks for a window of the given application that was not there before. Of the new terminal
// windows 4 and 5 the first is taken, and window 3 is passed over as it belongs to another
// application.
TEST(NewWindowLink, NewWindow) {
    const std::vector<MatchWindow> after = {window(1, terminal, "a"), window(3, iterm, "b"),
                                            window(4, terminal, "c"), window(5, terminal, "d")};
    EXPECT_EQ(NewWindowLink::newWindow(terminal, {1, 2}, after), 4u);
    EXPECT_EQ(NewWindowLink::newWindow(iterm, {1, 2}, after), 3u);
    EXPECT_FALSE(NewWindowLink::newWindow(terminal, {1, 4, 5}, after));
    // Application identifiers are compared with their case, so this finds nothing even though no
    // window was known before.
    EXPECT_FALSE(NewWindowLink::newWindow("com.apple.terminal", {}, after));
    EXPECT_FALSE(NewWindowLink::newWindow(terminal, {}, {}));
}

// Linking takes window 7 from members 1 and 2 and moves member 3 over from window 8, which is then
// bound to no one. Member 4 is not involved and keeps window 9.
TEST(NewWindowLink, LinkLeavesOneMemberOnTheWindow) {
    ProjectBindings bindings;
    bindings.windowForMember = {{uuid(1), 7}, {uuid(2), 7}, {uuid(3), 8}, {uuid(4), 9}};
    NewWindowLink::link(7, uuid(3), bindings);
    EXPECT_EQ(bindings.windowForMember, (std::map<Uuid, std::uint32_t>{{uuid(3), 7}, {uuid(4), 9}}));

    // Moving the window to another member leaves the first one unbound.
    NewWindowLink::link(7, uuid(1), bindings);
    EXPECT_EQ(bindings.windowForMember, (std::map<Uuid, std::uint32_t>{{uuid(1), 7}, {uuid(4), 9}}));
}

} // namespace
} // namespace corvane
