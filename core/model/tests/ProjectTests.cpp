/*
 * Checks the project document from its smallest part upwards: colours, members, layouts, and then
 * the whole library as JSON. The helpers build projects with predictable ids, and one golden text
 * with its matching library is compared in both directions and then reused as the starting point
 * for random damage. The lenient tests record which mistakes cost a single field, which empty a
 * whole list and which reject the document. Those outcomes matter because whatever is read may
 * later be saved over the old file.
 */
#include "core/base/JSONFile.hpp"
#include "core/model/ProjectLibrary.hpp"

#include "core/base/Files.hpp"
#include "core/base/tests/TempDir.hpp"
#include "core/model/tests/DocumentTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

// Only the last byte is set, so id(10) ends in 0A and id(100) in 64 in the JSON texts below.
// Values above 255 would wrap and collide.
Uuid id(int n) {
    Uuid::Bytes b{};
    b[15] = static_cast<std::uint8_t>(n);
    return Uuid(b);
}

using testing::decode;

// Turns a missing colour into text, so that accepted and refused input fit into one table.
std::string hexOf(const std::optional<ProjectColor>& c) {
    return c ? c->hex() : "none";
}

// The layout is left unset, which differs from a project read from JSON without a layout: that one
// gets autoGrid.
Project project(int n, ProjectColor color = ProjectColor::blue()) {
    return Project{.id = id(n), .name = "P" + std::to_string(n), .color = color};
}

TEST(ProjectColor, FromHexText) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Text is trimmed, may begin with one "#", and must then give three or six hex digits. Three
    // digits are doubled one by one, so "abc" becomes AABBCC. Length is judged after upper-casing:
    // the ligature and four zeros are five characters, but make the six digits FF0000.
    const Case cases[] = {
        {" 0a84ff ", "#0A84FF"},
        {"\t#0a84ff\u00A0", "#0A84FF"}, // tabs and any space separator are trimmed
        {"#abc", "#AABBCC"},
        {"abc", "#AABBCC"},
        {"ﬀ0000", "#FF0000"}, // upper-cased per Unicode: the ligature becomes FF
        {"##0A84FF", "none"},
        {"0A84F", "none"},
        {"GGGGGG", "none"},
        {"#0A84FF00", "none"},
        {"#0A84FF\n", "none"}, // line breaks are not trimmed
        {"#0A 84F", "none"},
        {"#", "none"},
        {"", "none"},
        {"０Ａ８４ＦＦ", "none"}, // full-width digits are no hex digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexOf(ProjectColor::fromHex(c.text)), c.expected) << c.text;
}

TEST(ProjectColor, ReadingStoredColours) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // An old name is tried first, then hex, and any other string gives the default blue. A stored
    // string therefore does not fail to load just because its colour is unknown.
    const Case cases[] = {
        {R"("Graphite")", "#8E8E93"},  {R"("teal")", "#30B0C7"},
        {R"("indigo")", "#0A84FF"}, // neither an old name nor hex
        {R"("bad")", "#BBAADD"},    // no old name, but three hex digits
        {R"("")", "#0A84FF"},          {R"(" #ff8000 ")", "#FF8000"},
        {R"("#FF8000\n")", "#0A84FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode<ProjectColor>(c.json).hex(), c.expected) << c.json;
    // Only strings get that fallback; another JSON type is an error that the caller has to handle.
    EXPECT_THROW(decode<ProjectColor>("7"), JsonDecodingError);
    EXPECT_THROW(decode<ProjectColor>("null"), JsonDecodingError);
    // Colours are written as hex even if they were read from an old name, so saving replaces the
    // name.
    EXPECT_EQ(writeJSON(toJSON(ProjectColor::teal())), R"("#30B0C7")");
}

TEST(ProjectColor, ComponentsAndPresets) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ProjectColor::fromRedGreenBlue(1, 0.5, 0).hex(), "#FF8000"); // 127.5 rounds up
    // Values are clamped to 0 to 1 before scaling: -0.2 gives 00 and 1.7 gives FF. 0.25 * 255 =
    // 63.75 rounds to 64, which is 40 in hex.
    EXPECT_EQ(ProjectColor::fromRedGreenBlue(-0.2, 1.7, 0.25).hex(), "#00FF40");
    // NaN counts as 0, and the infinities are clamped like other values out of range.
    EXPECT_EQ(ProjectColor::fromRedGreenBlue(nan, inf, -inf).hex(), "#00FF00");
    // 0.002 * 255 = 0.51 rounds up to 1, while 0.001 * 255 = 0.255 rounds down to 0.
    EXPECT_EQ(ProjectColor::fromRedGreenBlue(0.002, 0.001, 1e-300).hex(), "#010000");

    // Going through hex loses precision: 0.5 was stored as 80, which is 128, and comes back as 128
    // / 255.
    EXPECT_EQ(ProjectColor::fromHex("#FF8000")->rgb(), (ProjectColor::Components{1, 128.0 / 255, 0}));
    EXPECT_EQ(ProjectColor::blue().rgb(), (ProjectColor::Components{10.0 / 255, 132.0 / 255, 1}));

    // The order matters as well as the values, since nextColor picks presets by position.
    const char* hex[] = {"#0A84FF", "#5E5CE6", "#AF52DE", "#FF375F", "#FF453A",
                         "#FF9F0A", "#F2B600", "#34C759", "#30B0C7", "#8E8E93"};
    // Stops the test on a mismatch, so that the loop does not index past the end.
    ASSERT_EQ(ProjectColor::presets().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(ProjectColor::presets()[i].hex(), hex[i]);
        EXPECT_TRUE(ProjectColor::presets()[i].isPreset());
    }
    EXPECT_EQ(ProjectColor::indigo().hex(), "#5E5CE6");
    EXPECT_EQ(ProjectColor::graphite().hex(), "#8E8E93");
    EXPECT_EQ(ProjectColor().hex(), "#0A84FF");
    EXPECT_FALSE(ProjectColor::fromHex("#FF8000")->isPreset());
    EXPECT_EQ(ProjectColor::legacyNames().size(), 9u);
    // Indigo is a preset without an old name, which is why a stored "indigo" is read as the
    // default blue.
    EXPECT_FALSE(ProjectColor::legacyNames().contains("indigo"));
}

TEST(ProjectLibrary, NextColor) {
    // Builds a library with one project per colour given, numbered from 1, and returns the colour
    // it would offer next.
    const auto colours = [](std::initializer_list<ProjectColor> cs) {
        ProjectLibrary library;
        int n = 0;
        for (const auto& c : cs)
            library.projects.push_back(project(++n, c));
        return library.nextColor().hex();
    };
    const auto& p = ProjectColor::presets();
    EXPECT_EQ(ProjectLibrary{}.nextColor().hex(), "#0A84FF");
    // The first unused preset is offered, even when a later one is taken: blue and purple are in
    // use, so indigo between them is next.
    EXPECT_EQ(colours({ProjectColor::blue(), ProjectColor::purple()}), "#5E5CE6");
    // A colour outside the presets uses up none.
    EXPECT_EQ(colours({*ProjectColor::fromHex("123456")}), "#0A84FF");
    // With every preset in use, the number of projects picks the position: 10 mod 10 = 0, which is
    // blue again.
    EXPECT_EQ(colours({p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9]}), "#0A84FF"); // 10 mod 10
    // Repeated colours still count as projects: 12 mod 10 = 2 gives the third preset.
    EXPECT_EQ(colours({p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[3], p[3]}),
              "#AF52DE"); // 12 mod 10
}

TEST(Project, AddClosedMember) {
    Project p = project(1);
    // No directory is passed, so it is taken from the path in the title, in lower case.
    EXPECT_TRUE(p.addClosedMember("com.apple.Terminal", "vim — ~/src/Corvane"));
    ASSERT_EQ(p.members.size(), 1u);
    EXPECT_EQ(p.members[0].directory, "corvane");
    EXPECT_EQ(p.members[0].bundleID, "com.apple.Terminal");
    // Same application and title: nothing, whatever the directory.
    EXPECT_FALSE(p.addClosedMember("com.apple.Terminal", "vim — ~/src/Corvane", "elsewhere"));
    // Canonically equal titles are the same title.
    EXPECT_TRUE(p.addClosedMember("com.apple.Terminal", "café"));
    // Here é is written as e followed by a combining accent. The bytes differ from the title
    // above, so a plain string comparison would add a duplicate.
    EXPECT_FALSE(p.addClosedMember("com.apple.Terminal", "cafe\u0301"));
    // The same title in another application is a new member, and a directory that is passed in
    // wins over the one in the title.
    EXPECT_TRUE(p.addClosedMember("com.googlecode.iterm2", "vim — ~/src/Corvane", "given"));
    ASSERT_EQ(p.members.size(), 3u);
    EXPECT_EQ(p.members[2].directory, "given");
    EXPECT_NE(p.members[0].id, p.members[2].id);
    EXPECT_TRUE(p.addClosedMember("com.apple.Terminal", "plain"));
    // A title without a path gives no directory at all, not an empty one.
    EXPECT_EQ(p.members[3].directory, std::nullopt);

    // A member made from an open window gets its directory by the same rule.
    const auto fromWindow = ProjectMember::fromWindow(MatchWindow{7, "com.apple.Terminal", "~/notes", {}});
    EXPECT_EQ(fromWindow.title, "~/notes");
    EXPECT_EQ(fromWindow.directory, "notes");
}

TEST(ProjectLibrary, LayoutsOfProjects) {
    const auto desk = ProjectLayout::saved(id(100));
    const auto other = ProjectLayout::saved(id(101));
    const auto columns = ProjectLayout::preset(LayoutPreset::columns);
    // The fifth project never gets a layout, so it would show up if a missing layout matched by
    // mistake.
    ProjectLibrary library{.projects = {project(1), project(2), project(3), project(4), project(5)}};
    library.projects[0].layout = desk;
    library.projects[1].layout = columns;
    library.projects[1].layoutNote = "kept";
    library.projects[2].layout = desk;
    library.projects[3].layout = other;

    EXPECT_EQ(library.projectsUsing(desk).size(), 2u);
    // Layouts are compared by value, so a freshly made one finds the project.
    EXPECT_EQ(library.projectsUsing(ProjectLayout::preset(LayoutPreset::columns))[0].id, id(2));
    EXPECT_TRUE(library.projectsUsing(ProjectLayout::preset(LayoutPreset::rows)).empty());

    // Returns the affected ids in library order, and also clears each layout and leaves a note
    // naming what was deleted.
    EXPECT_EQ(library.layoutDeleted(id(100), "Desk"), (std::vector<Uuid>{id(1), id(3)}));
    for (int i : {0, 2}) {
        EXPECT_EQ(library.projects[i].layout, std::nullopt);
        EXPECT_EQ(library.projects[i].layoutNote, "Layout \u201CDesk\u201D was deleted");
    }
    EXPECT_EQ(library.projects[1].layout, columns);
    EXPECT_EQ(library.projects[1].layoutNote, "kept");
    EXPECT_EQ(library.projects[3].layout, other);
    // No project without a layout matches, and nothing is left to delete.
    EXPECT_TRUE(library.projectsUsing(desk).empty());
    // The first call has already cleared the layouts, so a second one finds no project and returns
    // nothing.
    EXPECT_TRUE(library.layoutDeleted(id(100), "Desk").empty());
    EXPECT_TRUE(ProjectLibrary{}.layoutDeleted(id(100), "Desk").empty());

    // Assigning a layout also removes the note about the deleted one, which no longer applies.
    library.assignLayout(ProjectLayout::preset(LayoutPreset::rows), id(1));
    EXPECT_EQ(library.projects[0].layout, ProjectLayout::preset(LayoutPreset::rows));
    EXPECT_EQ(library.projects[0].layoutNote, std::nullopt);
    // Choosing no layout is an assignment too, so the note "kept" goes away as well.
    library.assignLayout(std::nullopt, id(2));
    EXPECT_EQ(library.projects[1].layout, std::nullopt);
    EXPECT_EQ(library.projects[1].layoutNote, std::nullopt);
    const ProjectLibrary before = library;
    // An unknown id must leave the library exactly as it was.
    library.assignLayout(columns, id(99));
    EXPECT_EQ(library, before);

    EXPECT_EQ(library.project(id(4))->layout, other);
    // An unknown id gives a null pointer, so callers must test the result before using it.
    EXPECT_EQ(library.project(id(99)), nullptr);
}

// The three projects cover a preset layout, no layout and a saved one. A missing layout is written
// as null, while a missing directory or note is left out: on reading, an absent "layout" means
// autoGrid, so leaving it out would give the project a layout it did not have. Keys are sorted,
// slashes are escaped, and an empty list keeps a blank line. Each of these details is compared
// byte for byte.
const char* const golden = R"({
  "activeProjectID" : "00000000-0000-0000-0000-000000000002",
  "projects" : [
    {
      "color" : "#5E5CE6",
      "id" : "00000000-0000-0000-0000-000000000001",
      "layout" : {
        "preset" : {
          "_0" : "columns"
        }
      },
      "members" : [
        {
          "bundleID" : "com.apple.Terminal",
          "directory" : "web",
          "id" : "00000000-0000-0000-0000-00000000000A",
          "title" : "npm run dev — ~\/src\/web"
        },
        {
          "bundleID" : "com.googlecode.iterm2",
          "id" : "00000000-0000-0000-0000-00000000000B",
          "title" : "logs"
        }
      ],
      "minimizeOthers" : true,
      "name" : "Web"
    },
    {
      "color" : "#FF8000",
      "id" : "00000000-0000-0000-0000-000000000002",
      "layout" : null,
      "layoutNote" : "Layout “Desk” was deleted",
      "members" : [

      ],
      "minimizeOthers" : false,
      "name" : ""
    },
    {
      "color" : "#0A84FF",
      "id" : "00000000-0000-0000-0000-000000000003",
      "layout" : {
        "saved" : {
          "_0" : "00000000-0000-0000-0000-000000000064"
        }
      },
      "members" : [

      ],
      "minimizeOthers" : false,
      "name" : "Desk"
    }
  ],
  "version" : 1
})";

// Must mirror the golden text field for field; change both together, or the round trip fails.
ProjectLibrary goldenLibrary() {
    Project web{.id = id(1),
                .name = "Web",
                .color = ProjectColor::indigo(),
                .layout = ProjectLayout::preset(LayoutPreset::columns),
                .minimizeOthers = true,
                .members = {{id(10), "com.apple.Terminal", "npm run dev — ~/src/web", "web"},
                            {id(11), "com.googlecode.iterm2", "logs", std::nullopt}}};
    // No layout is set here, which is what becomes the null in the text.
    Project notes{.id = id(2),
                  .name = "",
                  .color = *ProjectColor::fromHex("ff8000"),
                  .layoutNote = "Layout “Desk” was deleted"};
    Project desk{.id = id(3), .name = "Desk", .layout = ProjectLayout::saved(id(100))};
    return ProjectLibrary{.projects = {web, notes, desk}, .activeProjectID = id(2)};
}

TEST(ProjectLibrary, DocumentRoundTrip) {
    const ProjectLibrary library = goldenLibrary();
    // Writing and reading are checked separately, so two errors that cancel each other out cannot
    // pass.
    EXPECT_EQ(writeJSON(toJSON(library)), golden);
    EXPECT_EQ(decode<ProjectLibrary>(golden), library);

    testing::TempDir dir;
    JSONFile<ProjectLibrary> file(dir / "projects.json");
    file.save(library);
    // The file holds the same bytes as the text in memory, with nothing added at the end.
    EXPECT_EQ(readFile(file.url), golden);
    EXPECT_EQ(file.load(), library);

    // The empty library the program starts from.
    const ProjectLibrary empty;
    EXPECT_EQ(empty.version, 1);
    EXPECT_TRUE(empty.projects.empty());
    EXPECT_EQ(empty.activeProjectID, std::nullopt);
    // Without an active project the key is left out, unlike the layout of a project, which becomes
    // null.
    EXPECT_EQ(writeJSON(toJSON(empty)), "{\n  \"projects\" : [\n\n  ],\n  \"version\" : 1\n}");
    // UUIDs are read in either case.
    EXPECT_EQ(decode<ProjectLibrary>(R"({"activeProjectID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})")
                  .activeProjectID->uuidString(),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(ProjectLibrary, LenientProjects) {
    // Reads a project through a library, because that is where damage would show as a missing
    // entry. The size is checked with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the fallback project then avoids indexing an empty list.
    const auto one = [](const std::string& projectJSON) {
        const auto library = decode<ProjectLibrary>(R"({"projects": [)" + projectJSON + "]}");
        EXPECT_EQ(library.projects.size(), 1u) << projectJSON;
        return library.projects.empty() ? Project{} : library.projects[0];
    };
    // The id is the one field a project cannot do without, so every case starts with it.
    const std::string idOnly = R"("id": "00000000-0000-0000-0000-000000000001")";

    const Project bare = one("{" + idOnly + "}");
    EXPECT_EQ(bare, (Project{.id = id(1),
                             .name = "Project",
                             .color = ProjectColor::blue(),
                             .layout = ProjectLayout::preset(LayoutPreset::autoGrid)}));

    // "members" holds the text of one more field, placed after the id; "expected" is the whole
    // project that must result.
    struct Case {
        const char* members;
        Project expected;
    };
    // Copies the bare project and applies one change, so that each case states only how it differs
    // from the defaults.
    const auto with = [&](auto change) {
        Project p = bare;
        change(p);
        return p;
    };
    const auto autoGrid = ProjectLayout::preset(LayoutPreset::autoGrid);
    // A layout has three outcomes: null means none, a readable value is used, and anything
    // unreadable falls back to autoGrid just like an absent key. Naming both a preset and a saved
    // layout counts as unreadable, while an unknown extra key is ignored. For the other fields
    // null or a wrong type gives the default, but an empty name is a real value and stays empty.
    const Case cases[] = {
        {R"("layout": null)", with([](Project& p) { p.layout = std::nullopt; })},
        {R"("layout": {"preset": {"_0": "rows"}})",
         with([](Project& p) { p.layout = ProjectLayout::preset(LayoutPreset::rows); })},
        {R"("layout": {"saved": {"_0": "00000000-0000-0000-0000-000000000064"}})",
         with([](Project& p) { p.layout = ProjectLayout::saved(id(100)); })},
        {R"("layout": {"preset": {"_0": "rows"}, "extra": 1})",
         with([](Project& p) { p.layout = ProjectLayout::preset(LayoutPreset::rows); })},
        {R"("layout": {"preset": {"_0": "Rows"}})", with([&](Project& p) { p.layout = autoGrid; })},
        {R"("layout": {"saved": {"_0": "not-a-uuid"}})", with([&](Project& p) { p.layout = autoGrid; })},
        {R"("layout": {"preset": {"_0": "rows"}, "saved": {"_0": "00000000-0000-0000-0000-000000000064"}})",
         with([&](Project& p) { p.layout = autoGrid; })},
        {R"("layout": {})", with([&](Project& p) { p.layout = autoGrid; })},
        {R"("layout": {"preset": {}})", with([&](Project& p) { p.layout = autoGrid; })},
        {R"("layout": "columns")", with([&](Project& p) { p.layout = autoGrid; })},
        {R"("name": "")", with([](Project& p) { p.name = ""; })},
        {R"("name": null)", bare},
        {R"("name": 3)", bare},
        {R"("color": 3)", bare},
        {R"("color": "teal")", with([](Project& p) { p.color = ProjectColor::teal(); })},
        {R"("layoutNote": "n")", with([](Project& p) { p.layoutNote = "n"; })},
        {R"("layoutNote": false)", bare},
        {R"("minimizeOthers": true)", with([](Project& p) { p.minimizeOthers = true; })},
        {R"("minimizeOthers": 1)", bare},
        {R"("members": {})", bare},
        {R"("members": [{"id": "00000000-0000-0000-0000-00000000000A", "bundleID": "b", "title": "t",
                         "directory": null}])",
         with([](Project& p) {
             // A null directory is the same as none and keeps the member, whereas a directory of
             // the wrong type further down empties the list.
             p.members = {{id(10), "b", "t", std::nullopt}};
         })},
        // One member without a title empties the list; the project stays.
        {R"("members": [{"id": "00000000-0000-0000-0000-00000000000A", "bundleID": "b", "title": "t"},
                        {"id": "00000000-0000-0000-0000-00000000000B", "bundleID": "b"}])",
         bare},
        {R"("members": [{"id": "00000000-0000-0000-0000-00000000000A", "bundleID": "b", "title": "t",
                         "directory": 5}])",
         bare},
        {R"("members": [{"id": "00000000-0000-0000-0000-00000000000A", "bundleID": null, "title": "t"}])",
         bare},
        {R"("members": [7])", bare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one("{" + idOnly + ", " + c.members + "}"), c.expected) << c.members;
}

TEST(ProjectLibrary, LenientLibrary) {
    const std::string good = R"({"id": "00000000-0000-0000-0000-000000000001"})";
    struct Case {
        std::string json;
        std::int64_t version;
        std::size_t projects;
        // Tells only whether an id was read. It is not looked up among the projects: one case
        // below has an active id and no project at all.
        bool active;
    };
    // The version must be a whole number, so "2" and 7.5 both give 1, while 7 is kept although the
    // default is 1. An active id in braces is refused.
    const Case cases[] = {
        {"{}", 1, 0, false},
        {R"({"version": "2"})", 1, 0, false},
        {R"({"version": 7})", 7, 0, false},
        {R"({"version": 7.5})", 1, 0, false},
        {R"({"version": null, "projects": null, "activeProjectID": null})", 1, 0, false},
        {R"({"projects": [)" + good + "]}", 1, 1, false},
        // A project without a readable id empties the whole list.
        {R"({"projects": [)" + good + R"(, {"name": "x"}]})", 1, 0, false},
        {R"({"projects": [)" + good + R"(, {"id": "nope"}]})", 1, 0, false},
        {R"({"projects": [)" + good + R"(, 3]})", 1, 0, false},
        {R"({"projects": {}})", 1, 0, false},
        {R"({"activeProjectID": "00000000-0000-0000-0000-000000000001"})", 1, 0, true},
        {R"({"activeProjectID": "{00000000-0000-0000-0000-000000000001}"})", 1, 0, false},
        {R"({"activeProjectID": 1})", 1, 0, false},
    };
    for (const auto& c : cases) {
        const auto library = decode<ProjectLibrary>(c.json);
        EXPECT_EQ(library.version, c.version) << c.json;
        EXPECT_EQ(library.projects.size(), c.projects) << c.json;
        EXPECT_EQ(library.activeProjectID.has_value(), c.active) << c.json;
    }
    // The version is written back as read.
    EXPECT_EQ(writeJSON(toJSON(decode<ProjectLibrary>(R"({"version": 7})"))),
              "{\n  \"projects\" : [\n\n  ],\n  \"version\" : 7\n}");
    // Fields may be damaged, but the text must be valid JSON with an object at the top. Syntax
    // errors and a wrong top level both arrive as JsonDecodingError, so callers need one handler.
    for (const char* bad : {"[]", "null", "\"x\"", "", "{", "{\"projects\": [}"})
        EXPECT_THROW(decode<ProjectLibrary>(bad), JsonDecodingError) << bad;
}

TEST(ProjectLayout, StrictOnItsOwn) {
    // Written as a try block because the message is checked too, not just the type of the
    // exception. FAIL is reached only if nothing was thrown.
    try {
        decode<ProjectLayout>(R"({"preset": {"_0": "rows"}, "saved": {"_0": "x"}})");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid number of keys found, expected one.");
    }
    // Exactly one kind must be present, so no key is as wrong as two. Inside a project the same
    // error turns into autoGrid.
    EXPECT_THROW(decode<ProjectLayout>("{}"), JsonDecodingError);
    // The value must sit under "_0"; a similar key does not count.
    EXPECT_THROW(decode<ProjectLayout>(R"({"saved": {"0": "x"}})"), JsonDecodingError);
    EXPECT_EQ(writeJSON(toJSON(ProjectLayout::preset(LayoutPreset::mainStack))),
              "{\n  \"preset\" : {\n    \"_0\" : \"mainStack\"\n  }\n}");
}

// Damaged documents of every kind read as an error or as some library, and
// what is read can be written again.
TEST(ProjectLibrary, DamagedDocumentsNeverCrash) {
    // The fixed seed makes std::mt19937 produce the same sequence in every run, so a failure can
    // be repeated. Any exception other than JsonDecodingError escapes the helper and fails the
    // test.
    testing::expectDamagedDocumentsReadOrFail<ProjectLibrary>(golden, 4);
}

} // namespace
} // namespace corvane
