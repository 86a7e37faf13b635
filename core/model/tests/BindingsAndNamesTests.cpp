/*
 * Checks how project members stay attached to open windows and how names given to windows are
 * kept. The binding tests pass hand-made projects and window lists to ProjectBindings and mostly
 * compare its whole windowForMember map, so a stray entry fails just as a missing one does. Within
 * a test the calls share one object, and later expectations build on the state that earlier calls
 * left, so the steps cannot be reordered freely. The name tests work the same way on WindowNames
 * and then pin its JSON text, both in memory and through a file.
 */
#include "core/base/JSONFile.hpp"
#include "core/model/ProjectBindings.hpp"
#include "core/model/WindowNames.hpp"

#include "core/base/Files.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const char* const terminal = "com.apple.Terminal";

// Puts n in the last of the sixteen bytes and leaves the rest zero, so ids are stable between
// runs. The cast keeps only the low eight bits: id(256) would equal id(0), so stay within 0 to
// 255.
Uuid id(int n) {
    Uuid::Bytes b{};
    b[15] = static_cast<std::uint8_t>(n);
    return Uuid(b);
}

// Uses the same application as window(), so that only titles and directories can tell members
// apart.
ProjectMember member(int n, std::string title, std::optional<std::string> directory = std::nullopt) {
    return ProjectMember{id(n), terminal, std::move(title), std::move(directory)};
}

Project project(int n, std::vector<ProjectMember> members) {
    return Project{.id = id(n), .name = "P", .members = std::move(members)};
}

MatchWindow window(std::uint32_t n, std::string title) {
    return MatchWindow{n, terminal, std::move(title), {}};
}

using Map = std::map<Uuid, std::uint32_t>;

TEST(ProjectBindings, BindingsLastWhileTheirWindowIsListed) {
    const std::vector<Project> projects{
        project(1, {member(11, "build — ~/src/app", "app"), member(12, "logs")})};
    ProjectBindings bindings;
    // Both titles equal a member's title exactly, so 11 takes window 10 and 12 takes window 20.
    bindings.update(projects, {window(10, "build — ~/src/app"), window(20, "logs")});
    EXPECT_EQ(bindings.windowForMember, (Map{{id(11), 10}, {id(12), 20}}));

    // The title changed completely: still the same window.
    bindings.update(projects, {window(10, "htop"), window(20, "logs")});
    EXPECT_EQ(bindings.windowForMember, (Map{{id(11), 10}, {id(12), 20}}));

    // The window is gone: matched again, here by the directory its title shows.
    bindings.update(projects, {window(20, "logs"), window(30, "make — ~/src/app")});
    // Member 12 still has 20: matching one member again must not disturb the others.
    EXPECT_EQ(bindings.windowForMember, (Map{{id(11), 30}, {id(12), 20}}));

    // Nothing resembles the member any more: unbound.
    bindings.update(projects, {window(20, "logs"), window(40, "mail")});
    // The entry for 11 is erased, not left pointing at window 30, which is no longer listed.
    EXPECT_EQ(bindings.windowForMember, (Map{{id(12), 20}}));

    // Members of projects that are gone lose their bindings.
    bindings.update({}, {window(20, "logs")});
    // Window 20 is still listed here, so it is the missing project that removes the entry.
    EXPECT_TRUE(bindings.windowForMember.empty());
}

TEST(ProjectBindings, SharedWindowsAcrossProjectsOnly) {
    // Two projects describing the same window are both bound to it; within
    // one project, two equal rules never share it.
    const std::vector<Project> projects{project(1, {member(11, "logs"), member(12, "logs")}),
                                        project(2, {member(21, "logs")})};
    ProjectBindings bindings;
    bindings.update(projects, {window(10, "logs")});
    // Member 11 comes first in its project and takes window 10, which leaves 12 without an entry.
    // Member 21 is in another project and may take the same window.
    EXPECT_EQ(bindings.windowForMember, (Map{{id(11), 10}, {id(21), 10}}));
    EXPECT_EQ(bindings.windowIDs(projects[0]), std::vector<std::uint32_t>{10});
    EXPECT_EQ(bindings.memberIDs(10, projects), (std::vector<Uuid>{id(11), id(21)}));
    // The result follows the order of the projects passed in. The order of the map would put 11
    // first in both calls.
    EXPECT_EQ(bindings.memberIDs(10, {projects[1], projects[0]}), (std::vector<Uuid>{id(21), id(11)}));
    EXPECT_TRUE(bindings.memberIDs(99, projects).empty());

    // The same member in two projects keeps what the first project found.
    const std::vector<Project> twice{project(1, {member(11, "alpha")}), project(2, {member(11, "beta")})};
    bindings.update(twice, {window(10, "alpha"), window(20, "beta")});
    // The rule "beta" would fit window 20, but the map has one slot per member id and the first
    // project has already filled it.
    EXPECT_EQ(bindings.windowForMember, (Map{{id(11), 10}}));
}

TEST(ProjectBindings, RefreshRulesFollowsTitles) {
    std::vector<Project> projects{
        project(1, {member(11, "vim — ~/src/app", "app"), member(12, "logs"), member(13, "idle", "idle")}),
        project(2, {member(21, "old — ~/x", "x"), member(22, "unbound")})};
    ProjectBindings bindings;
    // Set by hand so that the test does not depend on matching. Member 22 is left out on purpose,
    // as the unbound case.
    bindings.windowForMember = {{id(11), 10}, {id(12), 20}, {id(13), 30}, {id(21), 40}};

    // The result tells whether a rule changed. Windows 10 and 20 still show the stored titles, and
    // the windows of 13 and 21 are not listed.
    EXPECT_FALSE(bindings.refreshRules(projects, {window(10, "vim — ~/src/app"), window(20, "logs")}));
    // refreshRules edits the projects in place, so a copy is needed to compare with.
    const auto before = projects;
    // An empty title changes nothing; the first of a repeated number counts.
    EXPECT_FALSE(bindings.refreshRules(projects, {window(10, ""), window(20, "logs"), window(20, "other")}));
    EXPECT_EQ(projects, before);

    // Windows 10, 30 and 40 each update their member. Window 50 is bound to nobody, and its
    // likeness to the title of member 22 must not count.
    EXPECT_TRUE(bindings.refreshRules(projects, {window(10, "make — ~/src/Web"), window(30, "htop"),
                                                 window(40, "new — ~/y"), window(50, "unbound x")}));
    EXPECT_EQ(projects[0].members[0].title, "make — ~/src/Web");
    // The directory is the last part of the path in lower case: "~/src/Web" gives "web".
    EXPECT_EQ(projects[0].members[0].directory, "web");
    // No directory in the new title: the old one stays.
    EXPECT_EQ(projects[0].members[2].title, "htop");
    EXPECT_EQ(projects[0].members[2].directory, "idle");
    EXPECT_EQ(projects[0].members[1], before[0].members[1]); // its window is not listed
    EXPECT_EQ(projects[1].members[0].directory, "y");
    EXPECT_EQ(projects[1].members[1], before[1].members[1]); // unbound
    // The id must survive a refresh, because the bindings are keyed by it.
    EXPECT_EQ(projects[0].members[0].id, id(11));

    std::vector<Project> none;
    // Window 10 is bound, but without projects there is no rule to change.
    EXPECT_FALSE(bindings.refreshRules(none, {window(10, "x")}));
}

TEST(ProjectBindings, AddBindAndUnbind) {
    Project first = project(1, {});
    Project second = project(2, {});
    ProjectBindings bindings;
    const MatchWindow w = window(10, "vim — ~/src/Corvane");
    // One call both appends a member made from the window and binds it.
    EXPECT_TRUE(bindings.add(w, first));
    ASSERT_EQ(first.members.size(), 1u);
    EXPECT_EQ(first.members[0].title, w.title);
    EXPECT_EQ(first.members[0].directory, "corvane");
    EXPECT_EQ(bindings.window(first.members[0]), 10u);
    EXPECT_TRUE(bindings.contains(10, first));
    // The question is asked per project: the window is bound, but to no member of this one.
    EXPECT_FALSE(bindings.contains(10, second));

    // Refused because a member of this project already holds window 10; nothing is appended.
    EXPECT_FALSE(bindings.add(w, first));
    EXPECT_EQ(first.members.size(), 1u);
    EXPECT_TRUE(bindings.add(w, second)); // bound in another project: does not count
    EXPECT_TRUE(bindings.contains(10, second));

    // A number bound to two members of one project is listed twice.
    first.members.push_back(member(12, "x"));
    first.members.push_back(member(13, "y"));
    bindings.bind(id(12), 20);
    bindings.bind(id(13), 10);
    // One number per bound member, in member order: the added member has 10, then 12 has 20 and 13
    // has 10.
    EXPECT_EQ(bindings.windowIDs(first), (std::vector<std::uint32_t>{10, 20, 10}));
    bindings.bind(id(12), 30); // replaces the earlier window
    EXPECT_EQ(bindings.windowIDs(first), (std::vector<std::uint32_t>{10, 30, 10}));

    // Clears the number everywhere: the added member and 13 in the first project, and the added
    // member of the second. Only 12 with window 30 is left.
    bindings.unbind(10);
    EXPECT_EQ(bindings.windowIDs(first), std::vector<std::uint32_t>{30});
    EXPECT_TRUE(bindings.windowIDs(second).empty());
    EXPECT_EQ(bindings.window(member(13, "y")), std::nullopt);
    bindings.unbind(99);
    EXPECT_EQ(bindings.windowForMember.size(), 1u);
}

TEST(WindowNames, KeysNamesAndCarryOver) {
    // Given in lower case, while the key below is in upper case, so the spelling of the input does
    // not affect the key.
    const Uuid m1 = *Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const Uuid m2 = id(2);
    EXPECT_EQ(WindowNames::keyWindow(4711), "window:4711");
    EXPECT_EQ(WindowNames::keyWindow(0), "window:0");
    EXPECT_EQ(WindowNames::keyMember(m1), "member:E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    WindowNames names;
    // One call stores the trimmed name under the window key and under each member key.
    names.set("  Build box \n", 4711, {m1, m2});
    EXPECT_EQ(names.names, (std::map<std::string, std::string>{{WindowNames::keyMember(m1), "Build box"},
                                                               {WindowNames::keyMember(m2), "Build box"},
                                                               {"window:4711", "Build box"}}));
    // U+2003 is an em space, so trimming covers more than ASCII. The name of m1 stays because m1
    // is not passed.
    names.set("\u2003\t\r\n", 4711, {m2}); // only white space: removes those keys
    EXPECT_EQ(names.names, (std::map<std::string, std::string>{{WindowNames::keyMember(m1), "Build box"}}));
    const WindowNames before = names;
    // With neither a window nor members there is no key to write to.
    names.set("Ignored", std::nullopt, {});
    EXPECT_EQ(names, before);

    names.set("Second", std::nullopt, {m2});
    names.set("Window", 7, {});
    // Window 7 has a name of its own too, but members are asked before the window.
    EXPECT_EQ(names.name(7, {m2, m1}), "Second"); // the first member with a name wins
    EXPECT_EQ(names.name(7, {id(9), m1}), "Build box");
    // Member 9 has no name, so the lookup falls back to the window.
    EXPECT_EQ(names.name(7, {id(9)}), "Window");
    EXPECT_EQ(names.name(std::nullopt, {id(9)}), std::nullopt);
    EXPECT_EQ(names.name(8, {}), std::nullopt);

    // Copies the name to the member and keeps the entry of the window.
    names.carryOver(7, id(9));
    EXPECT_EQ(names.names[WindowNames::keyMember(id(9))], "Window");
    EXPECT_EQ(names.names["window:7"], "Window");
    names.carryOver(7, m1); // has its own name
    EXPECT_EQ(names.names[WindowNames::keyMember(m1)], "Build box");
    // Counted after the lookups above, since operator[] on a map inserts a missing key.
    const std::size_t count = names.names.size();
    names.carryOver(8, id(10)); // the window has no name
    EXPECT_EQ(names.names.size(), count);
}

TEST(WindowNames, StrictDocument) {
    WindowNames names;
    names.set("Logs / errors", 45, {});
    names.set("Build", 123, {});
    names.set("Ünïcode", std::nullopt, {id(1)});
    // Keys are sorted as text, so "window:123" comes before "window:45". Slashes are escaped and
    // "Ünïcode" is written unescaped.
    const char* const golden = R"({
  "names" : {
    "member:00000000-0000-0000-0000-000000000001" : "Ünïcode",
    "window:123" : "Build",
    "window:45" : "Logs \/ errors"
  }
})";
    EXPECT_EQ(writeJSON(toJSON(names)), golden);
    testing::TempDir dir;
    JSONFile<WindowNames> file(dir / "names.json");
    file.save(names);
    EXPECT_EQ(readFile(file.url), golden);
    EXPECT_EQ(file.load(), names);
    EXPECT_EQ(writeJSON(toJSON(WindowNames{})), "{\n  \"names\" : {\n\n  }\n}");

    const auto decode = [](const char* text) { return JsonReader(parseJSON(text)).decode<WindowNames>(); };
    // Keys are taken as they are.
    EXPECT_EQ(decode(R"({"names": {"anything": "x"}, "other": 1})").names.at("anything"), "x");
    // One bad value rejects the whole document: the null at "window:2" fails it although
    // "window:1" is fine.
    for (const char* bad : {"{}", R"({"names": null})", R"({"names": []})", R"({"names": {"window:1": 5}})",
                            R"({"names": {"window:1": "a", "window:2": null}})", "[]", "null"})
        EXPECT_THROW(decode(bad), JsonDecodingError) << bad;
}

} // namespace
} // namespace corvane
