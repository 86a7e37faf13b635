/*
 * Checks what a project card shows and does: its member summary, rows, renames, removal,
 * background, badges and notes. Pure helpers such as the summary and the looks are fed tables of
 * cases, while the rest runs on a SectionWorld, whose section builds a card from a project and its
 * position. A card takes its rows from the fields it was built with but acts on the shared model
 * and panel state, so a test that wants fresh rows after a change asks for a new card. Work that
 * needs time is carried out by advancing the world's loop by hand.
 */
#include "app/projects/ProjectCard.hpp"

#include "app/projects/tests/ProjectsTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::SectionWorld;
using InlineEdit = PanelState::InlineEdit;
using Background = ProjectCardBackground;

// A closed member is one whose window is nullopt; the random id keeps members distinct though
// bundle ID and title are the same.
AppModel::MemberWindow pair(bool open) {
    AppModel::MemberWindow result{ProjectMember{.id = Uuid::random(), .bundleID = "b", .title = "t"}, std::nullopt};
    if (open) result.window = TerminalWindow{};
    return result;
}

TEST(ProjectCard, TheSummaryCountsOpenAndClosedMembers) {
    struct Case {
        int open;
        int closed;
        const char* summary;
    };
    // No members at all reads "Empty", not "0 open". The closed part is left out at zero, but the
    // open part stays: {0, 2} gives "0 open · 2 closed".
    const Case cases[] = {{0, 0, "Empty"}, {3, 0, "3 open"}, {1, 2, "1 open \u00b7 2 closed"},
                          {0, 2, "0 open \u00b7 2 closed"}};
    for (const Case& c : cases) {
        std::vector<AppModel::MemberWindow> members;
        for (int i = 0; i < c.open; ++i) members.push_back(pair(true));
        for (int i = 0; i < c.closed; ++i) members.push_back(pair(false));
        EXPECT_EQ(ProjectCard::summary(members), c.summary);
    }
}

TEST(ProjectCard, ShowsThreeMemberRowsAndCountsTheRest) {
    SectionWorld world(5);
    const Uuid id = world.project();
    // Builds a new card on each call, so every expectation sees the members as the last addWindow
    // left them.
    auto card = [&] { return world.section->card(world.get(id), 0); };
    EXPECT_TRUE(card().rows().empty());
    EXPECT_EQ(card().moreLine(), std::nullopt);
    EXPECT_EQ(card().accessibilityLabel(), "P1, Empty");
    // Three members just fill the rows, so there is still no extra line. The fourth leaves the
    // rows at 3 and gives 4 - 3, "+1 more", while the accessibility label counts all 4.
    for (int i = 0; i < 3; ++i) world.model->addWindow(world.numbers[static_cast<std::size_t>(i)], id);
    EXPECT_EQ(card().rows().size(), 3u);
    EXPECT_EQ(card().moreLine(), std::nullopt);
    world.model->addWindow(world.numbers[3], id);
    EXPECT_EQ(card().rows().size(), 3u);
    EXPECT_EQ(card().moreLine(), "+1 more");
    EXPECT_EQ(card().accessibilityLabel(), "P1, 4 open");
}

TEST(ProjectCard, MemberRowsShowNamesTitlesAndWindowStates) {
    SectionWorld world(std::vector<testing::TerminalSetup>{
        {"vim \u2014 ~/src/api \u2014 120\u00d740"}, {"\u25d0 make", {100, 100, 800, 600}, true}, {"logs"}});
    const auto numbers = world.numbers;
    const Uuid id = world.project(numbers);
    // Only the third window gets a given name. Its name and initial edit text become "Server",
    // while the placeholder stays "logs", the name that would show without it.
    world.model->renameWindow(numbers[2], std::nullopt, "Server");
    auto rows = world.section->card(world.get(id), 0).rows();
    ASSERT_EQ(rows.size(), 3u);
    // The size at the end of the title is cut from the name but kept in the help. With no given
    // name, initialName is empty, so the edit field starts blank over the placeholder.
    EXPECT_EQ(rows[0].name, "vim \u2014 ~/src/api");
    EXPECT_EQ(rows[0].placeholder, "vim \u2014 ~/src/api");
    EXPECT_EQ(rows[0].initialName, "");
    EXPECT_EQ(rows[0].help, "vim \u2014 ~/src/api \u2014 120\u00d740");
    EXPECT_EQ(rows[0].key, InlineEdit::window(numbers[0]));
    EXPECT_TRUE(rows[0].canClose);
    EXPECT_TRUE(rows[1].busy);
    EXPECT_TRUE(rows[1].minimized);
    EXPECT_EQ(rows[1].help, "Minimized \u00b7 \u25d0 make");
    EXPECT_EQ(rows[2].name, "Server");
    EXPECT_EQ(rows[2].initialName, "Server");
    EXPECT_EQ(rows[2].placeholder, "logs");

    // A window whose title is empty: the member's stored title, no help.
    ProjectCard::Fields fields{.project = world.get(id), .members = world.model->members(world.get(id))};
    // Changes the fields and not the model, where the window is still called "logs": the row has
    // to come from what the card was handed.
    fields.members[2].window->title = "";
    fields.members[2].member.title = "make \u2014 ~/src \u2014 80x24";
    // An empty name takes back "Server", which would otherwise win over the stored title. That
    // title loses its size too, here written with a plain x.
    world.model->renameWindow(numbers[2], std::nullopt, "");
    const ProjectCard untitled(fields, {}, *world.model, world.state);
    EXPECT_EQ(untitled.rows()[2].name, "make \u2014 ~/src");
    EXPECT_EQ(untitled.rows()[2].fullTitle, "");
    EXPECT_EQ(untitled.rows()[2].help, "");

    // Closing a window keeps its member, so the row stays at index 0. Without a window number to
    // go by, its edit key changes to the member's id.
    world.close(numbers[0]);
    rows = world.section->card(world.get(id), 0).rows();
    EXPECT_FALSE(rows[0].window);
    EXPECT_FALSE(rows[0].canClose);
    EXPECT_EQ(rows[0].key, InlineEdit::member(rows[0].member));
    EXPECT_EQ(rows[0].help, "vim \u2014 ~/src/api \u2014 120\u00d740") << "the member's title";
}

TEST(ProjectCard, RenamesCountOnlyWhileTheirEditIsStillOpen) {
    SectionWorld world;
    const Uuid id = world.project({world.numbers[0]});
    // One card serves the whole test, because whether a commit counts is decided by the shared
    // inlineEdit at that moment and not by the card.
    const auto card = world.section->card(world.get(id), 0);
    card.startRename();
    EXPECT_TRUE(card.isRenaming());
    // The first commit writes the name and also clears inlineEdit; with no edit open, the second
    // one finds nothing to finish.
    card.commitRename("Api");
    EXPECT_EQ(world.get(id).name, "Api");
    EXPECT_EQ(world.state.inlineEdit.get(), std::nullopt);
    card.commitRename("Late");
    EXPECT_EQ(world.get(id).name, "Api") << "a second commit comes too late";

    const Uuid member = card.rows()[0].member;
    card.startRename(member);
    // This member has an open window, so its edit is keyed by the window's number although the
    // rename was started with the member's id.
    EXPECT_EQ(world.state.inlineEdit.get(), InlineEdit::window(world.numbers[0]));
    EXPECT_TRUE(world.section->card(world.get(id), 0).rows()[0].isEditing);
    world.state.inlineEdit.set(std::nullopt); // Escape
    card.commitRename(member, "Lost");
    EXPECT_EQ(world.model->windowNames().get().name(world.numbers[0], {member}), std::nullopt);
    card.startRename(member);
    // There is one slot for the open edit, so starting another replaces it. The member's commit
    // then finds a key that is not its own and writes nothing.
    card.startRename(); // the project took the edit over
    card.commitRename(member, "Lost");
    EXPECT_EQ(world.model->windowNames().get().name(world.numbers[0], {member}), std::nullopt);
    card.startRename(member);
    card.commitRename(member, "Editor");
    EXPECT_EQ(world.model->windowNames().get().name(world.numbers[0], {member}), "Editor");
}

TEST(ProjectCard, RemoveKeepsTheWindowAndCloseClosesIt) {
    SectionWorld world;
    const Uuid id = world.project({world.numbers[0], world.numbers[1]});
    const auto card = world.section->card(world.get(id), 0);
    const auto rows = card.rows();
    card.remove(rows[0].member);
    EXPECT_EQ(world.get(id).members.size(), 1u);
    // Gives a close time to happen, so that the count of 3 shows remove touched the membership
    // alone.
    world.loop.advance(1);
    EXPECT_EQ(world.model->windows().get().size(), 3u) << "the window stays open";
    // The reverse of remove: the window goes, but its member stays in the project, which is why
    // one member is still counted at the end.
    card.close(rows[1].member);
    world.loop.advance(1);
    EXPECT_EQ(world.model->windows().get().size(), 2u);
    card.remove(Uuid::random()); // not a member of the card: nothing
    EXPECT_EQ(world.get(id).members.size(), 1u);
}

TEST(ProjectCard, TheBackgroundTakesItsTintAndBorderFromTheFirstMatch) {
    using T = Background::Tint;
    using B = Background::Border;
    struct Case {
        bool active, focused, targeted;
        T tint;
        double tintOpacity;
        B border;
        double borderOpacity;
        double width;
    };
    // Tint and border are chosen apart. The tint looks at active, then focused; the border at
    // targeted, then focused, then active. Active and focused together thus give the project tint
    // at 0.12 with the accent border at 0.6, and a drop target changes just the border, to full
    // opacity and width 2.
    const Case cases[] = {
        {false, false, false, T::none, 0, B::primary, 0.07, 1},
        {true, false, false, T::project, 0.12, B::project, 0.35, 1},
        {false, true, false, T::primary, 0.06, B::accent, 0.6, 1},
        {true, true, false, T::project, 0.12, B::accent, 0.6, 1},
        {true, true, true, T::project, 0.12, B::accent, 1, 2},
        {false, false, true, T::none, 0, B::accent, 1, 2},
    };
    for (const Case& c : cases) {
        const Background look = Background::look(c.active, c.focused, c.targeted, false);
        EXPECT_EQ(look, (Background{false, c.tint, c.tintOpacity, c.border, c.borderOpacity, c.width}))
            << c.active << c.focused << c.targeted;
    }
    // The fourth argument was false in the table; it sets opaque.
    EXPECT_TRUE(Background::look(false, false, false, true).opaque);
}

TEST(ProjectCard, TheReopenBadgeNotesAndDeleteHelp) {
    // With both flags set the badge reads "opening…", so the first flag wins over the second.
    EXPECT_EQ(NotOpenBadge::look(false, false), (NotOpenBadge{"not open", false, false, false, true}));
    EXPECT_EQ(NotOpenBadge::look(false, true), (NotOpenBadge{"open", false, true, true, true}));
    EXPECT_EQ(NotOpenBadge::look(true, true), (NotOpenBadge{"opening\u2026", true, false, false, false}));
    EXPECT_EQ(ProjectNote::text("Layout \u201cDesk\u201d was deleted"),
              "Layout \u201cDesk\u201d was deleted \u00b7 using None");
    EXPECT_EQ(ProjectCard::deleteConfirmHelp("Api"), "Click again to delete \u201c" "Api\u201d");

    SectionWorld world;
    ASSERT_TRUE(world.model->saveCurrentLayout("Desk"));
    const Uuid desk = world.model->library().get().layouts.back().id;
    const Uuid id = world.project();
    EXPECT_EQ(world.section->card(world.get(id), 0).note(), std::nullopt);
    // The order matters: the project must be using the layout when it is deleted, since that is
    // what leaves the note on the project. The card is built afterwards to pick up both the note
    // and the fallback to "None".
    world.model->assignLayout(ProjectLayout::saved(desk), id);
    world.model->deleteLayout(desk);
    const auto card = world.section->card(world.get(id), 0);
    EXPECT_EQ(card.fields().assigned->title, "None");
    ASSERT_TRUE(card.note());
    EXPECT_EQ(*card.note(), ProjectNote::text(*world.get(id).layoutNote));
}

} // namespace
} // namespace corvane
