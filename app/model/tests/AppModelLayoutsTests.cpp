/*
 * Saves, renames, updates, deletes and assigns layouts and checks that the library in memory
 * agrees with layouts.json and projects.json. Layouts that must exist beforehand are written to
 * the document before world.start(), which loads them. Other tests follow a layout into the places
 * that refer to it: deleting one takes it from the projects that use it and releases its hotkey. A
 * new hotkey has to pass checks against actions, other layouts and the system before it replaces
 * the previous one.
 */
#include "app/model/AppModel.hpp"

#include "app/model/HotkeyBindings.hpp"
#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ArrangingWorld;
using testing::ProjectWorld;

// The modifiers that world.press() uses when it is given a key alone, so press(k) reaches a layout
// that holds ⌃⌥K.
constexpr Hotkey::Modifiers controlOption{Hotkey::Modifiers::control, Hotkey::Modifiers::option};
// macOS virtual key codes, which stand for a key on the keyboard and not for a character.
constexpr std::uint16_t f5 = 96;
constexpr std::uint16_t k = 40;

std::vector<std::string> names(const AppModel& model) {
    std::vector<std::string> result;
    for (const SavedLayout& layout : model.library().get().layouts) result.push_back(layout.name);
    return result;
}

// A name is trimmed, and one that is empty after that becomes a numbered "Layout n". Gaps are not
// filled: "Layout 2" alone leads to 3, not 1, and 1 with 3 leads to 4, not 2. Counting the layouts
// and adding one would give 2 and 3 there, both already in use.
TEST(AppModelLayouts, SavingTheCurrentArrangementTrimsOrNumbersTheName) {
    struct Case {
        std::vector<std::string> existing;
        std::string given;
        std::string stored;
    };
    const std::vector<Case> cases{
        {{}, "  Desk \n", "Desk"},
        {{"Layout 1", "Layout 2"}, "", "Layout 3"},
        {{"Layout 2"}, " \t", "Layout 3"},
        {{"Layout 1", "Layout 3"}, "", "Layout 4"},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so no layout from one case can affect the number chosen in
        // the next.
        ProjectWorld world;
        world.openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}, {"min", {0, 0, 100, 100}, true}});
        LayoutLibrary library;
        for (const std::string& name : c.existing) library.layouts.push_back({.id = Uuid::random(), .name = name});
        JSONFile<LayoutLibrary>(world.documents() / "layouts.json").save(library);
        world.start();

        EXPECT_TRUE(world.model->saveCurrentLayout(c.given)) << c.given;
        // A new layout goes to the end of the library, after those loaded from the document.
        const SavedLayout& saved = world.model->library().get().layouts.back();
        EXPECT_EQ(saved.name, c.stored) << c.given;
        EXPECT_EQ(saved.slots.size(), 2u) << "the minimised window is left out";
        EXPECT_EQ(saved.hotkey, std::nullopt);
        EXPECT_EQ(saved.projectID, std::nullopt);
        EXPECT_EQ(world.read<LayoutLibrary>("layouts.json"), world.model->library().get());
    }
}

TEST(AppModelLayouts, NothingToCaptureBeepsAndUntrustedOpensOnboarding) {
    ProjectWorld world;
    // The only window is minimised, and minimised windows are left out of a layout, so there is
    // nothing to save.
    const auto ids = world.openTerminal({{"min", {0, 0, 400, 300}, true}});
    world.start();
    EXPECT_FALSE(world.model->saveCurrentLayout("Desk"));
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    EXPECT_FALSE(world.hasDocument("layouts.json"));

    // Restored first, so there would be something to capture and the second refusal comes from the
    // missing trust alone.
    world.desktop.userMinimize(ids[0], false);
    world.desktop.setTrusted(false);
    EXPECT_FALSE(world.model->saveCurrentLayout("Desk"));
    ASSERT_NE(world.windows.onboarding, nullptr);
    EXPECT_TRUE(world.windows.onboarding->visible);
    // Still the one beep from the first attempt: without trust the user gets the onboarding
    // instead of a sound.
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    EXPECT_TRUE(world.model->library().get().layouts.empty());
}

TEST(AppModelLayouts, RenamingUpdatingAndDeleting) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}});
    world.start();
    AppModel& model = *world.model;
    ASSERT_TRUE(model.saveCurrentLayout("Desk"));
    const Uuid id = model.library().get().layouts[0].id;

    // A blank name is ignored here, whereas saveCurrentLayout would turn it into a numbered one.
    model.renameLayout(id, "   ");
    model.renameLayout(Uuid::random(), "Other");
    EXPECT_EQ(names(model), std::vector<std::string>{"Desk"});
    model.renameLayout(id, " Split ");
    EXPECT_EQ(names(model), std::vector<std::string>{"Split"});
    EXPECT_EQ(world.read<LayoutLibrary>("layouts.json").layouts[0].name, "Split");

    // Updating takes the places of now and keeps the rest.
    const auto project = model.createProject("Work", ProjectColor::blue(), std::nullopt);
    // A copy from before the update, whose slots are compared with the new ones further down.
    LayoutLibrary library = model.library().get();
    // Set before the update, which must leave it alone, and pressed again after the deletion to
    // show that it was released.
    ASSERT_EQ(model.setLayoutHotkey(id, Hotkey{k, controlOption}), std::nullopt);
    world.desktop.userSetFrame(ids[1], {900, 100, 400, 300});
    // Gives the model time to take in the move before the layout is captured again.
    world.loop.advance(1);
    model.updateLayout(id);
    const SavedLayout updated = model.library().get().layouts[0];
    EXPECT_EQ(updated.id, id);
    EXPECT_EQ(updated.name, "Split");
    EXPECT_EQ(updated.hotkey, (Hotkey{k, controlOption}));
    // The logs window was moved from the right half to (900, 100), so its slot must differ, while
    // the count below shows that no slot was lost or added.
    EXPECT_NE(updated.slots, library.layouts[0].slots);
    EXPECT_EQ(updated.slots.size(), 2u);
    EXPECT_EQ(world.read<LayoutLibrary>("layouts.json").layouts[0], updated);

    // Deleting: both projects that use it lose it, with a note, and its
    // hotkey stops at once.
    const auto other = model.createProject("Side", ProjectColor::red(), std::nullopt);
    model.assignLayout(ProjectLayout::saved(id), project->id);
    model.assignLayout(ProjectLayout::saved(id), other->id);
    // An unknown id must leave the library alone; the real deletion follows only after that is
    // checked.
    model.deleteLayout(Uuid::random());
    EXPECT_EQ(model.library().get().layouts.size(), 1u);
    model.deleteLayout(id);
    EXPECT_TRUE(model.library().get().layouts.empty());
    EXPECT_TRUE(world.read<LayoutLibrary>("layouts.json").layouts.empty());
    for (const Project& p : world.read<ProjectLibrary>("projects.json").projects) {
        EXPECT_EQ(p.layout, std::nullopt) << p.name;
        // The note carries the name at the time of deletion, Split, and not Desk, under which the
        // layout was first saved.
        EXPECT_EQ(p.layoutNote, "Layout “Split” was deleted") << p.name;
    }
    EXPECT_EQ(model.projectLibrary().get(), world.read<ProjectLibrary>("projects.json"));
    EXPECT_FALSE(world.press(k)) << "nothing holds ⌃⌥K any more";
}

TEST(AppModelLayouts, AssigningWritesTheProjectsAndClearsTheNote) {
    ProjectWorld world;
    world.start();
    AppModel& model = *world.model;
    const auto project = model.createProject("Work", ProjectColor::blue(), std::nullopt);
    // Puts the project in the state that deleting its layout leaves behind, so the assignment has
    // a note to clear.
    model.updateProject(project->id, [](Project& p) { p.layoutNote = "Layout “Old” was deleted"; });
    model.assignLayout(ProjectLayout::preset(LayoutPreset::columns), project->id);
    const Project stored = world.read<ProjectLibrary>("projects.json").projects.at(0);
    EXPECT_EQ(stored.layout, ProjectLayout::preset(LayoutPreset::columns));
    EXPECT_EQ(stored.layoutNote, std::nullopt);

    // An unknown project changes nothing, but the document is still written.
    world.removeDocument("projects.json");
    model.assignLayout(std::nullopt, Uuid::random());
    EXPECT_EQ(world.read<ProjectLibrary>("projects.json"), model.projectLibrary().get());
}

TEST(AppModelLayouts, LayoutHotkeysAreCheckedAgainstActionsLayoutsAndTheSystem) {
    ProjectWorld world;
    world.openTerminal({{"api"}});
    world.start();
    AppModel& model = *world.model;
    ASSERT_TRUE(model.saveCurrentLayout("Desk"));
    ASSERT_TRUE(model.saveCurrentLayout("Side"));
    const Uuid desk = model.library().get().layouts[0].id;
    const Uuid side = model.library().get().layouts[1].id;
    // Gives Side ⌃⌥K, so that Desk has another layout to collide with.
    ASSERT_EQ(model.setLayoutHotkey(side, Hotkey{k, controlOption}), std::nullopt);
    // No action or layout of the model uses ⌃⌥F5, so only the attempt to register it can show that
    // it is taken.
    world.desktop.hotKeys().setTaken(f5, ArrangingWorld::controlOption);

    using Problem = AppModel::HotkeyProblem;
    struct Case {
        Hotkey hotkey;
        std::optional<Problem> problem;
        std::string text;
    };
    // The cases run through the reasons for a refusal: no modifier that counts, an action, a
    // project switch, another layout, and another application. Shift alone is treated like no
    // modifier at all. An action is named by its title and a layout by its name.
    const std::vector<Case> cases{
        {{f5, {}}, Problem::needsModifier(), "Include ⌃, ⌥ or ⌘"},
        {{f5, Hotkey::Modifiers::shift}, Problem::needsModifier(), "Include ⌃, ⌥ or ⌘"},
        {{Hotkey::KeyCode::z, controlOption}, Problem::alreadyUsed("Undo Arrangement"),
         "Already used for Undo Arrangement"},
        {{Hotkey::KeyCode::digits[0], controlOption}, Problem::alreadyUsed("Switch to Project 1"),
         "Already used for Switch to Project 1"},
        {{k, controlOption}, Problem::alreadyUsed("Side"), "Already used for Side"},
        {{f5, controlOption}, Problem::takenByAnotherApp(), "Taken by another app"},
    };
    // Gives Desk a hotkey that each refusal must leave in place. It shares the key with the taken
    // ⌃⌥F5 but not the modifiers, so it is accepted.
    ASSERT_EQ(model.setLayoutHotkey(desk, Hotkey{f5, Hotkey::Modifiers::command}), std::nullopt);
    for (const Case& c : cases) {
        const auto problem = model.setLayoutHotkey(desk, c.hotkey);
        EXPECT_EQ(problem, c.problem) << c.text;
        if (problem) {
            EXPECT_EQ(problem->text(), c.text);
        }
        EXPECT_EQ(model.library().get().layouts[0].hotkey, (Hotkey{f5, Hotkey::Modifiers::command}))
            << c.text << ": the previous hotkey stays";
        EXPECT_EQ(world.read<LayoutLibrary>("layouts.json").layouts[0].hotkey,
                  (Hotkey{f5, Hotkey::Modifiers::command}));
    }
    EXPECT_TRUE(model.hotkeyConflicts().get().empty()) << "the refused one is registered no more";
    // Trying ⌃⌥F5 must not cost Desk its registration of ⌘F5, so the key is pressed and not just
    // looked up in the library.
    EXPECT_TRUE(world.desktop.hotKeys().pressKey(f5, HotKeys::cmdKey)) << "the previous one works again";

    // The layout's own hotkey does not count; a switched-off action does not
    // either.
    EXPECT_EQ(model.setLayoutHotkey(side, Hotkey{k, controlOption}), std::nullopt);
    model.updateSettings([](AppSettings& s) { s.disabledHotkeys.insert(HotkeyAction::undo().id()); });
    // The same combination was refused for Undo Arrangement above. With that action switched off
    // nothing claims it, and Desk moves to it from ⌘F5.
    EXPECT_EQ(model.setLayoutHotkey(desk, Hotkey{Hotkey::KeyCode::z, controlOption}), std::nullopt);
    EXPECT_TRUE(world.press(Hotkey::KeyCode::z)) << "held by the layout now";

    // Removing always works and frees the combination at once; an unknown
    // layout answers none and changes nothing.
    EXPECT_EQ(model.setLayoutHotkey(side, std::nullopt), std::nullopt);
    EXPECT_FALSE(world.press(k));
    // The combination lacks a modifier, yet the answer is not needsModifier: for an unknown layout
    // the hotkey isn't judged at all.
    EXPECT_EQ(model.setLayoutHotkey(Uuid::random(), Hotkey{f5, {}}), std::nullopt);
    EXPECT_EQ(world.read<LayoutLibrary>("layouts.json"), model.library().get());
}

TEST(AppModelLayouts, ALayoutHotkeyArrangesByThatLayout) {
    ProjectWorld world;
    const auto ids = world.openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}});
    world.start();
    AppModel& model = *world.model;
    ASSERT_TRUE(model.saveCurrentLayout("Desk"));
    ASSERT_EQ(model.setLayoutHotkey(model.library().get().layouts[0].id, Hotkey{k, controlOption}), std::nullopt);
    // The layout was saved from the frames the windows opened with, two halves of 720. Moving one
    // away means the press has to bring it back exactly, while the other must end where it was.
    world.drag(ids[0], {300, 300, 400, 300});
    ASSERT_TRUE(world.press(k));
    EXPECT_EQ(world.frame(ids[0]), Rect(0, 25, 720, 875));
    EXPECT_EQ(world.frame(ids[1]), Rect(720, 25, 720, 875));
}

} // namespace
} // namespace corvane
