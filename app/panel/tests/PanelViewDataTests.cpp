// What the panel's views show: elements, sizing, the badge row and its
// captions, the footer, the cards and the looks of the shared buttons.
#include "app/panel/PanelViewData.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/ControlLooks.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

using namespace PanelViewData;
using testing::ModelWorld;
using Editor = PanelState::Editor;
using BadgeKind = PanelState::Badge;
using Item = PanelState::Item;

TEST(PanelViewData, TheElementsInOrderForTheMainStates) {
    const Uuid id = Uuid::random();
    using E = Element;
    // One row is one call of elements: the first three values go in and the list is what must come
    // out, in order from top to bottom.
    struct Case {
        const char* name;
        bool trusted;
        bool offer;
        std::optional<Editor> editor;
        std::vector<Element> elements;
    };
    // The first row sets an offer and an editor as well, to show that missing trust outranks both.
    // The last two rows show that project editors add no top editor, because they open inside the
    // sections area.
    const std::vector<Case> cases{
        {"untrusted: the card and the footer only",
         false,
         true,
         Editor::saveLayout(),
         {E::permissionCard, E::footer}},
        {"plain", true, false, std::nullopt, {E::badgeRow, E::sectionsArea, E::footer}},
        {"with the offer", true, true, std::nullopt, {E::badgeRow, E::offerCard, E::sectionsArea, E::footer}},
        {"a top editor under the offer",
         true,
         true,
         Editor::layoutHotkey(id),
         {E::badgeRow, E::offerCard, E::topEditor, E::sectionsArea, E::footer}},
        {"rename and add are top editors",
         true,
         false,
         Editor::addLayout(),
         {E::badgeRow, E::topEditor, E::sectionsArea, E::footer}},
        {"project editors open in their section",
         true,
         false,
         Editor::editProject(id),
         {E::badgeRow, E::sectionsArea, E::footer}},
        {"the new-project editor too",
         true,
         false,
         Editor::newProject(),
         {E::badgeRow, E::sectionsArea, E::footer}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elements(c.trusted, c.offer, c.editor), c.elements) << c.name;
    // The fourth argument stands for a running layout capture. Its banner comes right after the
    // badge row, before the offer and the editor.
    EXPECT_EQ(
        elements(true, true, Editor::saveLayout(), true),
        (std::vector{E::badgeRow, E::captureBanner, E::offerCard, E::topEditor, E::sectionsArea, E::footer}))
        << "a capture's banner above the editor, the sections kept";
    EXPECT_EQ(elements(true, false, Editor::editProject(id), true),
              (std::vector{E::badgeRow, E::captureBanner, E::sectionsArea, E::footer}));
    // Without trust the banner is left out too, so the capture flag does not bring back the normal
    // panel.
    EXPECT_EQ(elements(false, false, std::nullopt, true), (std::vector{E::permissionCard, E::footer}));
    EXPECT_TRUE(isTopEditor(Editor::renameLayout(id)));

    // The first number is the height available and the second the height of the content. The
    // result is the smaller of the two, and scrolling starts only when the content is larger: 450
    // in 450 still fits, while 900 in 310 is cut to 310 and scrolls.
    EXPECT_EQ(sectionsSizing(450, 120), (SectionsSizing{120, false})) << "as tall as its content";
    EXPECT_EQ(sectionsSizing(450, 450), (SectionsSizing{450, false}));
    EXPECT_EQ(sectionsSizing(310, 900), (SectionsSizing{310, true})) << "the budget, scrolling";
}

TEST(PanelViewData, BadgeCaptionsShortcutsAndTheRecordingDot) {
    BadgeInputs inputs;
    // The slots follow the badge order: 0 is undo, 2 new project, 3 history and 4 settings. An
    // empty slot leaves the badge with its name alone.
    inputs.shortcuts = {"⌃⌥Z", "⌃⌥⇧Z", "⌘N", std::nullopt, "⌘,"};
    auto row = badgeRow(inputs);
    // A single space, not an empty string, so the caption keeps its line while there is nothing to
    // say.
    EXPECT_EQ(row.caption, " ") << "nothing hovered or focused keeps the line";
    EXPECT_EQ(row.badges[0].symbol, "arrow.uturn.backward");
    EXPECT_EQ(row.badges[0].help, "Undo   ⌃⌥Z");
    EXPECT_EQ(row.badges[2].help, "New Project   ⌘N");
    EXPECT_EQ(row.badges[4].help, "Settings   ⌘,");

    inputs.shortcuts[0].reset();
    inputs.focused = Item::badge(BadgeKind::undo);
    // Focus and hover point at different badges here, so the caption shows which of them takes
    // precedence.
    inputs.hovered = BadgeKind::settings;
    row = badgeRow(inputs);
    EXPECT_EQ(row.caption, "Undo") << "the focus wins; no hotkey, no shortcut text";
    EXPECT_TRUE(row.badges[0].isFocused);
    // Quit is a valid focus but has no badge, so the caption falls back to the settings badge,
    // still hovered from above.
    inputs.focused = Item::quit();
    EXPECT_EQ(badgeRow(inputs).caption, "Settings   ⌘,") << "a focus off the badges leaves the hovered one";

    // The dot and the caption are decided separately. The dot needs a count above 0 and no pause;
    // the recording text also needs history to be enabled.
    struct Case {
        const char* name;
        bool enabled;
        bool paused;
        std::int64_t count;
        const char* caption;
        bool dot;
    };
    // With history off and a count of 2 the dot shows but the caption stays plain. Paused with the
    // same count gives the opposite: a suffix and no dot. A count of 1 takes the singular
    // "terminal".
    const std::vector<Case> cases{
        {"off, nothing recording", false, false, 0, "Session History", false},
        {"off while recorders still run", false, false, 2, "Session History", true},
        {"on and paused", true, true, 2, "Session History · paused", false},
        {"on, one recording", true, false, 1, "Session History · recording 1 terminal", true},
        {"on, three recording", true, false, 3, "Session History · recording 3 terminals", true},
        {"on, none recording", true, false, 0, "Session History", false},
    };
    for (const auto& c : cases) {
        inputs.historyEnabled = c.enabled;
        inputs.historyPaused = c.paused;
        inputs.recordingCount = c.count;
        // Puts the focus on the history badge so that its caption fills the row, over the settings
        // badge that is still hovered.
        inputs.focused = Item::badge(BadgeKind::history);
        row = badgeRow(inputs);
        EXPECT_EQ(row.caption, c.caption) << c.name;
        EXPECT_EQ(row.badges[3].showsDot, c.dot) << c.name;
    }
}

TEST(PanelViewData, HoveringBadgesMovesTheCaptionAndALateLeaveClearsNothing) {
    PanelState state([] { return false; });
    hoverBadge(state, BadgeKind::undo, true);
    // Redo is entered before undo is left, which is the order that makes the leave below a late
    // one. A leave must match the badge now hovered before it may clear anything.
    hoverBadge(state, BadgeKind::redo, true);
    EXPECT_EQ(state.hoveredBadge.get(), BadgeKind::redo);
    hoverBadge(state, BadgeKind::undo, false); // late
    EXPECT_EQ(state.hoveredBadge.get(), BadgeKind::redo);
    EXPECT_EQ(state.focused.get(), Item::badge(BadgeKind::redo));
    hoverBadge(state, BadgeKind::redo, false);
    EXPECT_FALSE(state.hoveredBadge.get());
    EXPECT_FALSE(state.focused.get());

    // Starts from a keyboard focus on Quit. Hovering the history badge takes the focus over, so
    // the later leave of Quit finds another item focused and has to leave it there.
    state.focused.set(Item::quit());
    state.keyboardActive.set(true);
    EXPECT_TRUE(footer(state, "Version 1.4 (27)", true).quitFocused);
    state.hover(Item::badge(BadgeKind::history), true);
    state.hover(Item::quit(), false);
    EXPECT_EQ(state.focused.get(), Item::badge(BadgeKind::history))
        << "leaving Quit after the focus moved on";
    // The last argument tells whether an update check is possible now; false disables that menu
    // entry and leaves the settings entry enabled.
    const Footer f = footer(state, "Version ? (27)", false);
    EXPECT_FALSE(f.quitFocused);
    EXPECT_EQ(f.moreHelp, "More");
    using Kind = MenuEntry::Kind;
    // The version entry is a disabled line of text made from the product name and the given
    // version, and the divider has an empty title. The order matters, since the check below finds
    // the update entry at index 2.
    EXPECT_EQ(f.moreMenu, (std::vector<MenuEntry>{
                              {Kind::version, "Corvane · Version ? (27)", false},
                              {Kind::divider, "", false},
                              {Kind::checkForUpdates, "Check for Updates…", false},
                              {Kind::settings, "Settings…", true},
                          }))
        << "no update check while the driver is busy";
    EXPECT_TRUE(footer(state, "Version 1.4 (27)", true).moreMenu[2].isEnabled);
}

TEST(PanelViewData, ButtonLooksFollowKindHoverAndEnabledState) {
    // The arguments after the kind are compact, hovered and enabled, in that order.
    const PillLook quiet = pillLook(PillKind::quiet, false, false, true);
    EXPECT_TRUE(quiet.fill.isClear());
    EXPECT_TRUE(quiet.border.isClear());
    EXPECT_TRUE(quiet.shadow.isClear());
    EXPECT_EQ(quiet.text, ThemeColor::secondary());
    EXPECT_EQ(quiet.sidePadding, 9);
    const PillLook quietHover = pillLook(PillKind::quiet, false, true, true);
    EXPECT_EQ(quietHover.text, ThemeColor::primary());
    EXPECT_EQ(quietHover.fill, ThemeColor::primary(0.07));

    PillLook disabled = pillLook(PillKind::primary, false, true, false);
    EXPECT_EQ(disabled.opacity, 0.45);
    // Equality of the whole look proves that hover has no effect on a disabled pill. It is drawn
    // in its resting look, shadow included, and faded to 0.45.
    EXPECT_EQ(disabled, pillLook(PillKind::primary, false, false, false)) << "no hover look when disabled";
    EXPECT_EQ(disabled.shadow, ThemeColor::accent(0.30));
    EXPECT_EQ(pillLook(PillKind::primary, false, true, true).shadowRadius, 6);

    // Compact lowers the height from 26 to 21. The side padding of 9 is the same number the quiet
    // pill has at full size.
    const PillLook compact = pillLook(PillKind::tinted, true, false, true);
    EXPECT_EQ(compact.height, 21);
    EXPECT_EQ(compact.iconSize, 9);
    EXPECT_EQ(compact.titleSize, 11);
    EXPECT_EQ(compact.sidePadding, 9);
    EXPECT_EQ(pillLook(PillKind::secondary, false, false, true).height, 26);

    // The second argument is the enabled state. With the first one set both times, it alone
    // decides between the faded plain symbol and the accent fill.
    EXPECT_EQ(badgeLook(true, false).symbol, ThemeColor::primary(0.8))
        << "a disabled badge never takes the accent";
    EXPECT_EQ(badgeLook(true, false).opacity, 0.35);
    EXPECT_EQ(badgeLook(true, true).fill, ThemeColor::accent(0.16));
}

// Holds a model, a platform and a controller for the card tests. Members are destroyed in reverse
// order, so the controller goes before the platform and the model it was built on; keep it
// declared last.
class PanelCardsTest : public ::testing::Test {
protected:
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    testing::FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;

    void make() {
        // The old controller goes first because it was built on the model that the next line
        // replaces. Calling make again acts like a restart: the model is new, but the world and
        // its stored defaults stay.
        controller.reset();
        model = world.makeModel();
        controller = std::make_unique<PanelController>(*model, platform);
    }
    SessionHistory& history() { return model->sessionHistory(); }
};

TEST_F(PanelCardsTest, TheOfferShowsOnceAndNotNowIsRemembered) {
    make();
    EXPECT_TRUE(showsOffer(history()));
    history().setOnboardingInProgress(true);
    EXPECT_FALSE(showsOffer(history())) << "onboarding makes the same offer";
    history().setOnboardingInProgress(false);

    declineOffer(history());
    EXPECT_FALSE(showsOffer(history()));
    // The refusal is stored in the world's defaults under offeredKey. These outlive the model, so
    // the one made next must find it and stay silent.
    EXPECT_EQ(world.defaults.boolean(SessionHistory::offeredKey), true);
    make();
    EXPECT_FALSE(showsOffer(history())) << "not offered again";
}

TEST_F(PanelCardsTest, TheOfferNeedsZshAndGoesWhenHistoryIsTurnedOn) {
    // The shell is changed on the world before make, so the model is built in a world where fish
    // is the login shell.
    world.history.loginShell = [] { return std::optional<std::string>("/usr/bin/fish"); };
    make();
    history().refreshShellStatus();
    EXPECT_FALSE(showsOffer(history())) << "the login shell is not zsh";

    world.history.loginShell = [] { return std::optional<std::string>("/bin/zsh"); };
    make();
    // Accepting turns history on, and that alone must end the offer; no refusal is made in this
    // test.
    acceptOffer(history());
    EXPECT_TRUE(history().isEnabled().get());
    EXPECT_FALSE(showsOffer(history()));
}

TEST_F(PanelCardsTest, TurningOnFailsAndTheCardStaysWithTheError) {
    std::filesystem::create_directories(world.zshrc()); // a folder cannot be written as a file
    make();
    acceptOffer(history());
    EXPECT_FALSE(history().isEnabled().get());
    // A failed attempt must not count as an answer: history stays off and the card remains, so the
    // user can read the error and try again.
    EXPECT_TRUE(showsOffer(history()));
    ASSERT_TRUE(history().lastError().get());
    // rfind with position 0 can match only at the very start, so this checks the prefix. The
    // reason that follows it is left open.
    EXPECT_EQ(history().lastError().get()->rfind("Couldn't turn on session history: ", 0), 0u);
}

TEST_F(PanelCardsTest, SetUpClosesThePanelThenAsksForAccess) {
    make();
    controller->statusItemClicked();
    // Ends the opening fade, so that the fade found further down can only come from closing.
    platform.panel->finishFade();
    EXPECT_EQ(permissionCard().message, "Corvane needs permission to move your terminal windows.");
    setUpAccessibility(*controller);
    ASSERT_TRUE(platform.panel->fade);
    // The closing fade is still pending here, yet the onboarding window must already be visible:
    // asking for access does not wait for the panel to be gone.
    EXPECT_EQ(platform.panel->fade->to, 0);
    ASSERT_TRUE(world.windows.onboarding);
    EXPECT_TRUE(world.windows.onboarding->visible);
}

TEST_F(PanelCardsTest, BadgeInputsComeFromTheControllerAndHistory) {
    make();
    const BadgeInputs inputs = badgeInputs(*controller, history());
    // Index 0 is undo, off in a fresh model, and index 2 is new project, which is available and
    // has its shortcut from the start.
    EXPECT_FALSE(inputs.enabled[0]) << "nothing to undo";
    EXPECT_TRUE(inputs.enabled[2]);
    EXPECT_EQ(inputs.shortcuts[2], "⌘N");
    EXPECT_FALSE(inputs.historyEnabled);
}

} // namespace
} // namespace corvane
