/*
 * Checks the picker that lists the layouts a project can use, filters them by a query and assigns
 * the chosen one. Choosing, submitting and starting a new layout end in the dismiss callback,
 * while the assignment itself is read back from the model's project library. Focus and the start
 * of a capture run on the world's loop, so the tests must advance or run it before they look.
 */
#include "app/layouts/LayoutPicker.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ProjectWorld;
constexpr Hotkey::Modifiers controlOptionKeys{Hotkey::Modifiers::control, Hotkey::Modifiers::option};

// Keeps the order, so a comparison also checks the sequence of the rows.
std::vector<std::string> titles(const std::vector<LayoutPicker::Choice>& choices) {
    std::vector<std::string> result;
    for (const auto& c : choices) result.push_back(c.title);
    return result;
}

// A started model with two windows, a saved layout "Desk" on ⌃⌥1 and a
// project "Api" using the columns preset; a picker for it that counts its
// dismissals and captures.
struct PickerWorld : ProjectWorld {
    // The picker comes last because it needs the project's id. The project starts on columns, so a
    // test can tell an untouched layout from a cleared or replaced one.
    PickerWorld() {
        openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}});
        start();
        EXPECT_TRUE(model->saveCurrentLayout("Desk"));
        desk = model->library().get().layouts.back();
        EXPECT_EQ(model->setLayoutHotkey(desk.id, Hotkey{18, {Hotkey::Modifiers::command, controlOptionKeys}}), std::nullopt);
        project = model->createProject("Api", ProjectColor::blue(), std::nullopt)->id;
        model->assignLayout(ProjectLayout::preset(LayoutPreset::columns), project);
        picker = std::make_unique<LayoutPicker>(*model, project, [this] { ++dismissed; },
                                                [this](const Uuid& id) { captured.push_back(id); });
    }
    // Asks the library on every call, so it shows the state after the latest change.
    std::optional<ProjectLayout> layout() const { return model->projectLibrary().get().project(project)->layout; }

    SavedLayout desk;
    Uuid project;
    int dismissed = 0;
    std::vector<Uuid> captured;
    // Declared last and so destroyed first, while the model it refers to and the records its
    // callbacks write to still exist.
    std::unique_ptr<LayoutPicker> picker;
};

TEST(LayoutPicker, OffersNonePresetsAndSavedLayoutsWithHotkeyCaptions) {
    PickerWorld world;
    const auto choices = world.picker->choices();
    ASSERT_EQ(choices.size(), 6u);
    EXPECT_EQ(titles(choices),
              (std::vector<std::string>{"None", "Auto Grid", "Columns", "Rows", "Main + Stack", "Desk"}));
    // The None row has an id and a title but no layout, frames or hotkey; choosing it therefore
    // means no layout.
    EXPECT_EQ(choices[0], (LayoutPicker::Choice{"none", std::nullopt, "None", std::nullopt, std::nullopt}));
    EXPECT_EQ(choices[1].id, "preset.autoGrid");
    EXPECT_EQ(choices[1].hotkey, "\u2303\u2325L");
    EXPECT_EQ(choices[2].id, "preset.columns");
    EXPECT_EQ(choices[2].hotkey, "\u2303\u2325V");
    // Saved rows use the layout's uuid as id, presets a "preset." name, the same name by which a
    // preset's hotkey is disabled below.
    EXPECT_EQ(choices[5].id, world.desk.id.uuidString());
    EXPECT_EQ(choices[5].layout, ProjectLayout::saved(world.desk.id));
    EXPECT_EQ(choices[5].frames, world.desk.thumbnailFrames());
    EXPECT_EQ(choices[5].hotkey, "\u2303\u2325\u23181");

    // A project without members draws presets for two windows, nine for six.
    for (const auto& [members, drawnFor] : std::vector<std::pair<std::size_t, std::int64_t>>{{0, 2}, {9, 6}}) {
        Project project{.id = Uuid::random()};
        project.members.resize(members, ProjectMember{.id = Uuid::random(), .bundleID = "", .title = ""});
        // Works from a project that is not in the library and applies no query, so index 3 is
        // always rows.
        const auto all = LayoutPicker::allChoices(project, *world.model);
        EXPECT_EQ(all[3].frames, LayoutPreset::rows.thumbnailFrames(drawnFor)) << members;
    }

    // Turning the auto grid's hotkey off removes its caption.
    world.model->updateSettings([](AppSettings& s) { s.disabledHotkeys.insert("preset.autoGrid"); });
    EXPECT_EQ(world.picker->choices()[1].hotkey, std::nullopt);
    EXPECT_EQ(world.picker->choices()[2].hotkey, "\u2303\u2325V");
}

TEST(LayoutPicker, FiltersByLocalizedCaseInsensitiveContainment) {
    PickerWorld world;
    struct Case {
        std::string query;
        std::vector<std::string> titles;
    };
    // Spaces and tabs around the query are dropped. "o" keeps the four titles that contain it and
    // leaves out "Main + Stack" and "Desk".
    const Case cases[] = {
        {"", {"None", "Auto Grid", "Columns", "Rows", "Main + Stack", "Desk"}},
        {"  grid\t", {"Auto Grid"}},
        {"ROWS", {"Rows"}},
        {"o", {"None", "Auto Grid", "Columns", "Rows"}},
        {"grid\n", {}},  // line breaks are not trimmed
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        world.picker->query.set(c.query);
        EXPECT_EQ(titles(world.picker->choices()), c.titles) << c.query;
    }
    world.picker->query.set(" zz ");
    // The message quotes the query as typed, with its spaces, although matching trims it.
    EXPECT_EQ(world.picker->noMatchText(), "No layouts match \u201C zz \u201D");
    world.picker->submit();
    EXPECT_EQ(world.dismissed, 0) << "nothing to submit";
    EXPECT_EQ(world.layout(), ProjectLayout::preset(LayoutPreset::columns));
}

TEST(LayoutPicker, SubmittingTakesTheFirstRowAndAnEmptySearchClearsTheLayout) {
    PickerWorld world;
    world.picker->query.set("desk");
    world.picker->submit();
    EXPECT_EQ(world.layout(), ProjectLayout::saved(world.desk.id));
    EXPECT_EQ(world.dismissed, 1);

    // An empty query lists everything with None on top, so submitting takes None and removes the
    // layout.
    world.picker->query.set("");
    world.picker->submit();
    EXPECT_EQ(world.layout(), std::nullopt);
    EXPECT_EQ(world.dismissed, 2);
    EXPECT_TRUE(world.picker->isCurrent(world.picker->choices().front())) << "None is current without a layout";
}

TEST(LayoutPicker, ChoosingAssignsAndClearsTheNoteAndAGoneLayoutHasNoCurrentRow) {
    PickerWorld world;
    // Deleting a layout takes it from its projects and leaves a note; a
    // layout id that names nothing (a document edited by hand) is no row.
    world.model->assignLayout(ProjectLayout::saved(world.desk.id), world.project);
    world.model->deleteLayout(world.desk.id);
    // Makes sure there is a note to clear; otherwise the check after choosing would prove nothing.
    ASSERT_TRUE(world.model->projectLibrary().get().project(world.project)->layoutNote);
    world.model->updateProject(world.project, [](Project& p) { p.layout = ProjectLayout::saved(Uuid::random()); });
    // None is not current either: it needs a project with no layout at all, and this one still
    // holds an id.
    for (const auto& choice : world.picker->choices()) EXPECT_FALSE(world.picker->isCurrent(choice)) << choice.id;

    // Row 3 is rows. Choosing replaces the dangling id, drops the note and dismisses once.
    world.picker->choose(world.picker->choices()[3]);
    const Project* project = world.model->projectLibrary().get().project(world.project);
    EXPECT_EQ(project->layout, ProjectLayout::preset(LayoutPreset::rows));
    EXPECT_EQ(project->layoutNote, std::nullopt);
    EXPECT_TRUE(world.picker->isCurrent(world.picker->choices()[3]));
    EXPECT_EQ(world.dismissed, 1);
}

TEST(LayoutPicker, NewLayoutDismissesFirstAndStartsTheCaptureOnTheNextTurn) {
    PickerWorld world;
    EXPECT_EQ(world.picker->addTitle(), "New Layout from \u201CApi\u201D");
    world.picker->startNewLayout();
    EXPECT_EQ(world.dismissed, 1);
    EXPECT_TRUE(world.captured.empty());
    // The capture is still queued here, so the queued work must not rely on the picker being
    // alive.
    world.picker.reset(); // the popover is gone by then
    world.loop.runPending();
    EXPECT_EQ(world.captured, std::vector<Uuid>{world.project});
}

TEST(LayoutPicker, ViewStateFocusHoverAndClearButton) {
    PickerWorld world;
    LayoutPicker& picker = *world.picker;
    EXPECT_FALSE(picker.searchFocused.get());
    // The flag turns true only once the delay has passed on the loop, which the test moves by
    // hand.
    world.loop.advance(LayoutPicker::focusDelay);
    EXPECT_TRUE(picker.searchFocused.get());

    picker.hover("none", true);
    picker.hover("preset.rows", true);
    // A leave counts only for the row that is hovered now. If it cleared unconditionally, moving
    // from one row to the next could lose the highlight.
    picker.hover("none", false); // the late leave of the previous row
    EXPECT_EQ(picker.hovered.get(), "preset.rows");
    picker.hover("preset.rows", false);
    EXPECT_EQ(picker.hovered.get(), std::nullopt);

    EXPECT_FALSE(picker.showsClearButton());
    // A single space filters nothing once trimmed, but the button goes by the raw text and shows.
    picker.query.set(" ");
    EXPECT_TRUE(picker.showsClearButton());
}

} // namespace
} // namespace corvane
